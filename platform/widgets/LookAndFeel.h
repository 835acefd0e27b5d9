#pragma once

#include <QPalette>
#include <QString>
#include <QStringView>

#include <optional>

class QStyle;

// The drawing kinds of the look and feel when neither the desktop's style nor a skin is used.
enum class LookAndFeelKind {
    Standard,  // Fusion with its own palette
    UltraFlat, // Fusion drawn flat: no gradients, no bevels ("Flat")
    Office11,  // Fusion with a bluish palette after the 2003 office suite
};

// "Standard", "UltraFlat", "Office11": the names kept in settings files.
[[nodiscard]] QString LookAndFeelKindName(LookAndFeelKind kind);
[[nodiscard]] std::optional<LookAndFeelKind> LookAndFeelKindFromName(QStringView name);

// A look and feel as a component holds it. The desktop's native style, when on, wins over the
// skin, and the skin (a name LookAndFeelSkins knows) wins over the kind.
struct LookAndFeel
{
    LookAndFeelKind kind = LookAndFeelKind::UltraFlat;
    bool nativeStyle = true;
    QString skinName;
    bool operator==(const LookAndFeel &) const = default;
};

// What a look and feel comes to on screen.
struct EffectiveLook
{
    enum class Base { Native, Standard, Flat, Office11, Skin };
    Base base = Base::Native;
    QString skin;       // for Base::Skin
    bool touch = false; // larger controls and icons
    bool operator==(const EffectiveLook &) const = default;

    // The look of `look`; its skin counts only when skins are in use and the name is known.
    [[nodiscard]] static EffectiveLook of(const LookAndFeel &look, bool useSkins, bool touch);

    // A new style drawing this look; the caller owns it (QApplication::setStyle takes it over).
    [[nodiscard]] QStyle *createStyle() const;
    // The palette of this look, every role set.
    [[nodiscard]] QPalette palette() const;
};

// The application's style and palette as they were before any look was applied: what the native
// style means. Taken on the first call, so the first look-and-feel object calls it before it
// changes anything.
class DesktopLook
{
public:
    static void capture();
    [[nodiscard]] static QString styleName();
    [[nodiscard]] static QPalette palette();
};
