#pragma once

#include <QColor>
#include <QIcon>
#include <QPalette>
#include <QSize>
#include <QStringList>

// The skins a look and feel can use: named looks drawn by Fusion in a palette of their own.
// Names match without regard to letter case.
class LookAndFeelSkins
{
public:
    // The colours a palette is built from; the 3D shades (light, midlight, mid, dark, shadow),
    // the disabled colours, tool tips and placeholders are derived from them.
    struct Colors
    {
        QColor window, windowText, base, alternateBase, text, button, buttonText, highlight, highlightedText,
            link;
    };
    [[nodiscard]] static QPalette paletteFrom(const Colors &colors);

    // "Light", "Dark", "Blue", "High Contrast", in the order a gallery offers them.
    [[nodiscard]] static QStringList names();
    [[nodiscard]] static bool contains(const QString &name);
    // The skin's palette, every role of every group set; the standard Fusion palette for a name
    // that is no skin.
    [[nodiscard]] static QPalette palette(const QString &name);
    // A small picture of the skin for a gallery: a window with a title bar in the highlight
    // colour, a text area and a button. A null icon for a name that is no skin.
    [[nodiscard]] static QIcon previewIcon(const QString &name, const QSize &size = QSize(48, 48));
};
