/*
 * Keeps a fixed table of named colour sets and derives palettes and gallery pictures from them.
 * Lookups go through findSkin, which ignores letter case, so the functions that take a name agree
 * on which names exist. paletteFrom does the real work: it expands ten colours into the roles of
 * the three colour groups, and it also serves callers whose colours are not in the table.
 */
#include "platform/widgets/LookAndFeelSkins.h"

#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct Skin
{
    const char *name;
    // Filled by position in the table below, so the order must match the members of Colors:
    // window, windowText, base, alternateBase, text, button, buttonText, highlight,
    // highlightedText, link.
    LookAndFeelSkins::Colors colors;
};

const std::vector<Skin> &skins()
{
    static const std::vector<Skin> list = {
        {"Light",
         {QColor(0xf3, 0xf3, 0xf3), QColor(0x1e, 0x1e, 0x1e), QColor(0xff, 0xff, 0xff),
          QColor(0xf6, 0xf7, 0xf9), QColor(0x1e, 0x1e, 0x1e), QColor(0xe8, 0xe8, 0xe8),
          QColor(0x1e, 0x1e, 0x1e), QColor(0x00, 0x78, 0xd4), QColor(0xff, 0xff, 0xff),
          QColor(0x00, 0x5a, 0x9e)}},
        {"Dark",
         {QColor(0x2d, 0x2d, 0x30), QColor(0xf0, 0xf0, 0xf0), QColor(0x1e, 0x1e, 0x1e),
          QColor(0x25, 0x25, 0x26), QColor(0xf0, 0xf0, 0xf0), QColor(0x3c, 0x3c, 0x3f),
          QColor(0xf0, 0xf0, 0xf0), QColor(0x38, 0x72, 0xbc), QColor(0xff, 0xff, 0xff),
          QColor(0x4a, 0xa3, 0xff)}},
        {"Blue",
         {QColor(0xdf, 0xe9, 0xf5), QColor(0x1b, 0x29, 0x3e), QColor(0xff, 0xff, 0xff),
          QColor(0xee, 0xf4, 0xfb), QColor(0x1b, 0x29, 0x3e), QColor(0xd0, 0xdf, 0xf2),
          QColor(0x1b, 0x29, 0x3e), QColor(0x2b, 0x57, 0x9a), QColor(0xff, 0xff, 0xff),
          QColor(0x1f, 0x4e, 0x9c)}},
        {"High Contrast",
         {QColor(0x00, 0x00, 0x00), QColor(0xff, 0xff, 0xff), QColor(0x00, 0x00, 0x00),
          QColor(0x1a, 0x1a, 0x1a), QColor(0xff, 0xff, 0xff), QColor(0x00, 0x00, 0x00),
          QColor(0xff, 0xff, 0xff), QColor(0x1a, 0xeb, 0xff), QColor(0x00, 0x00, 0x00),
          QColor(0xff, 0xff, 0x00)}},
    };
    return list;
}

// The result points into the static table, so callers do not free it; null means there is no such
// skin.
const Skin *findSkin(const QString &name)
{
    for (const Skin &skin : skins())
        if (name.compare(QLatin1String(skin.name), Qt::CaseInsensitive) == 0)
            return &skin;
    return nullptr;
}

bool isDark(const QColor &color)
{
    // Lightness runs from 0 to 255. The Dark skin's button (0x3c, 0x3c, 0x3f) has about 61 and
    // counts as dark; the Light skin's 0xe8 grey has 232 and does not.
    return color.lightness() < 128;
}

} // namespace

QPalette LookAndFeelSkins::paletteFrom(const Colors &c)
{
    // Shades go towards the contrast side of the button colour, so dark looks keep their bevels.
    const bool dark = isDark(c.button);
    // The factors are percentages of the colour's HSV value: lighter(125) multiplies it by 1.25,
    // darker(160) divides it by 1.6. The Light skin's button value of 232 gives about 145 for
    // Dark. Black has value 0 and cannot be scaled up, so all five shades of High Contrast stay
    // black.
    const QColor light = dark ? c.button.lighter(160) : c.button.lighter(125);
    const QColor midlight = dark ? c.button.lighter(130) : c.button.lighter(110);
    const QColor mid = dark ? c.button.lighter(115) : c.button.darker(135);
    const QColor shade = dark ? c.button.darker(150) : c.button.darker(160);
    const QColor shadow = dark ? QColor(Qt::black) : c.button.darker(250);
    QColor disabled = c.windowText;
    disabled.setAlpha(110);
    // An opaque colour halfway between text and window: in the Light skin 0x1e (30) and 0xf3 (243)
    // give a grey of about 137. Mixing with the window keeps disabled text faint on light and dark
    // skins alike.
    const QColor disabledText =
        QColor::fromRgbF((disabled.redF() + c.window.redF()) / 2, (disabled.greenF() + c.window.greenF()) / 2,
                         (disabled.blueF() + c.window.blueF()) / 2);
    QColor placeholder = c.text;
    // About half transparent, so the placeholder blends with whatever background the field has.
    placeholder.setAlpha(128);

    QPalette palette;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Disabled differs from the other two groups in its texts, in Base, which takes the window
        // colour so that fields sink into the form, and in Highlight, which drops to the mid
        // shade.
        const bool off = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, c.window);
        palette.setColor(group, QPalette::WindowText, off ? disabledText : c.windowText);
        palette.setColor(group, QPalette::Base, off ? c.window : c.base);
        palette.setColor(group, QPalette::AlternateBase, c.alternateBase);
        palette.setColor(group, QPalette::Text, off ? disabledText : c.text);
        palette.setColor(group, QPalette::Button, c.button);
        palette.setColor(group, QPalette::ButtonText, off ? disabledText : c.buttonText);
        palette.setColor(group, QPalette::BrightText, Qt::red);
        palette.setColor(group, QPalette::Light, light);
        palette.setColor(group, QPalette::Midlight, midlight);
        palette.setColor(group, QPalette::Mid, mid);
        palette.setColor(group, QPalette::Dark, shade);
        palette.setColor(group, QPalette::Shadow, shadow);
        palette.setColor(group, QPalette::Highlight, off ? mid : c.highlight);
        palette.setColor(group, QPalette::HighlightedText, off ? disabledText : c.highlightedText);
        palette.setColor(group, QPalette::Link, c.link);
        palette.setColor(group, QPalette::LinkVisited, c.link.darker(120));
        // A light look gets black on pale yellow whatever its own colours are; a dark one reuses
        // its button colours to avoid a glaring tip.
        palette.setColor(group, QPalette::ToolTipBase, dark ? c.button : QColor(0xff, 0xff, 0xe1));
        palette.setColor(group, QPalette::ToolTipText, dark ? c.buttonText : QColor(Qt::black));
        palette.setColor(group, QPalette::PlaceholderText, placeholder);
    }
    return palette;
}

QStringList LookAndFeelSkins::names()
{
    QStringList result;
    for (const Skin &skin : skins())
        result << QLatin1String(skin.name);
    return result;
}

bool LookAndFeelSkins::contains(const QString &name)
{
    return findSkin(name) != nullptr;
}

QPalette LookAndFeelSkins::palette(const QString &name)
{
    if (const Skin *skin = findSkin(name))
        return paletteFrom(skin->colors);
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}

QIcon LookAndFeelSkins::previewIcon(const QString &name, const QSize &size)
{
    const Skin *skin = findSkin(name);
    // A width or height of zero or less gives no pixmap to paint on, so it returns the same null
    // icon as an unknown name.
    if (!skin || size.isEmpty())
        return {};
    const Colors &c = skin->colors;
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // One less than the pixmap, because drawRect with a thin pen reaches one pixel beyond the
    // rectangle's size: at 48 by 48 the outline lands on row and column 47.
    const QRect frame(0, 0, size.width() - 1, size.height() - 1);
    // At 48 by 48 the title is 9 high and the margin 4, so the text area runs from y 13 to 32 and
    // the button from 36 to 43. The minimums keep the parts visible in tiny icons: a height of 10
    // would give a title of 2 and gets 3.
    const int title = std::max(3, size.height() / 5);
    const int margin = std::max(2, size.width() / 10);
    painter.fillRect(frame, c.window);
    painter.fillRect(QRect(0, 0, size.width(), title), c.highlight);
    const QRect text(margin, title + margin, size.width() - 2 * margin, size.height() / 2 - margin);
    painter.fillRect(text, c.base);
    painter.setPen(c.text);
    // Stands for lines of text, each two thirds of the area's width; at 48 by 48 they fall at y
    // 16, 20, 24 and 28.
    for (int y = text.top() + 3; y < text.bottom() - 1; y += 4)
        painter.drawLine(text.left() + 2, y, text.left() + 2 + text.width() * 2 / 3, y);
    const QRect button(size.width() / 2, text.bottom() + margin, size.width() / 2 - margin,
                       std::max(3, size.height() - text.bottom() - 2 * margin));
    painter.fillRect(button, c.button);
    // A darker shade would not show up against a dark window, so the outline takes the text colour
    // there.
    painter.setPen(isDark(c.window) ? c.windowText : c.button.darker(160));
    painter.drawRect(button.adjusted(0, 0, -1, -1));
    painter.setPen(isDark(c.window) ? c.windowText : c.window.darker(170));
    painter.drawRect(frame);
    // The painter is still in scope, so it is ended explicitly before the icon takes the pixmap.
    painter.end();
    return QIcon(pixmap);
}
