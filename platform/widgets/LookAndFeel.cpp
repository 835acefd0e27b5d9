/*
 * Turns look and feel settings into a style and a palette for the application. EffectiveLook::of
 * reduces the settings to a single base, and createStyle and palette each build their half from
 * that base. The native base reads a process-wide record of the desktop's style name and palette,
 * which is filled once. That record has to be filled before the application's style is replaced,
 * or the native look would return the replacement.
 */
#include "platform/widgets/LookAndFeel.h"

#include "platform/widgets/LookAndFeelSkins.h"
#include "platform/widgets/LookStyle.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <memory>

namespace {

struct Desktop
{
    bool captured = false;
    QString styleName;
    QPalette palette;
};

Desktop &desktop()
{
    static Desktop state;
    return state;
}

// A copy with every role of every group set, so that QApplication takes it as it is whatever the
// style's own palette says.
QPalette fullyResolved(const QPalette &source)
{
    QPalette result;
    // NoRole lies inside the range that NColorRoles counts but stands for no brush, so the loop
    // steps over it.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (int role = 0; role < QPalette::NColorRoles; ++role)
            if (role != QPalette::NoRole)
                result.setBrush(group, static_cast<QPalette::ColorRole>(role),
                                source.brush(group, static_cast<QPalette::ColorRole>(role)));
    return result;
}

QPalette fusionPalette()
{
    // The style is needed only to read its palette; the palette is returned by value and outlives
    // it.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}

QPalette flatPalette()
{
    // Light and midlight equal to the button colour leave no bevel highlight to draw.
    QPalette palette = LookAndFeelSkins::paletteFrom(
        {QColor(0xf0, 0xf0, 0xf0), QColor(Qt::black), QColor(Qt::white), QColor(0xf7, 0xf7, 0xf7),
         QColor(Qt::black), QColor(0xf0, 0xf0, 0xf0), QColor(Qt::black), QColor(0x33, 0x99, 0xff),
         QColor(Qt::white), QColor(0x00, 0x66, 0xcc)});
    // For the 0xf0 grey button, paletteFrom derives white for both roles, as lighter(125) and
    // lighter(110) exceed 255; they are set back to 0xf0 here.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Light, palette.color(group, QPalette::Button));
        palette.setColor(group, QPalette::Midlight, palette.color(group, QPalette::Button));
    }
    return palette;
}

QPalette office11Palette()
{
    return LookAndFeelSkins::paletteFrom(
        {QColor(0xd6, 0xe5, 0xf5), QColor(Qt::black), QColor(Qt::white), QColor(0xee, 0xf4, 0xfc),
         QColor(Qt::black), QColor(0xc4, 0xda, 0xf6), QColor(Qt::black), QColor(0x31, 0x6a, 0xc5),
         QColor(Qt::white), QColor(0x00, 0x33, 0xcc)});
}

} // namespace

QString LookAndFeelKindName(LookAndFeelKind kind)
{
    switch (kind) {
    case LookAndFeelKind::Standard:
        return QStringLiteral("Standard");
    case LookAndFeelKind::UltraFlat:
        return QStringLiteral("UltraFlat");
    case LookAndFeelKind::Office11:
        return QStringLiteral("Office11");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return QStringLiteral("UltraFlat");
}

std::optional<LookAndFeelKind> LookAndFeelKindFromName(QStringView name)
{
    // Compares against LookAndFeelKindName, so both directions share one spelling: "ultraflat"
    // gives UltraFlat, and an unknown name gives nullopt, leaving the default to the caller.
    for (const LookAndFeelKind kind :
         {LookAndFeelKind::Standard, LookAndFeelKind::UltraFlat, LookAndFeelKind::Office11})
        if (name.compare(LookAndFeelKindName(kind), Qt::CaseInsensitive) == 0)
            return kind;
    return std::nullopt;
}

EffectiveLook EffectiveLook::of(const LookAndFeel &look, bool useSkins, bool touch)
{
    EffectiveLook result;
    result.touch = touch;
    // The order of the tests is the precedence. With skins in use, an unknown skin name and kind
    // Office11, the second test fails and the result is Office11. The skin is copied only for
    // Base::Skin, so a leftover name does not make two otherwise equal looks differ.
    if (look.nativeStyle) {
        result.base = Base::Native;
    } else if (useSkins && LookAndFeelSkins::contains(look.skinName)) {
        result.base = Base::Skin;
        result.skin = look.skinName;
    } else {
        switch (look.kind) {
        case LookAndFeelKind::Standard:
            result.base = Base::Standard;
            break;
        case LookAndFeelKind::UltraFlat:
            result.base = Base::Flat;
            break;
        case LookAndFeelKind::Office11:
            result.base = Base::Office11;
            break;
        }
    }
    return result;
}

QStyle *EffectiveLook::createStyle() const
{
    QStyle *drawing = nullptr;
    if (base == Base::Native)
        drawing = QStyleFactory::create(DesktopLook::styleName());
    // The factory returns null for a style it cannot make, so Fusion stands in. LookStyle is a
    // proxy style and takes ownership of the style it wraps.
    if (!drawing)
        drawing = QStyleFactory::create(QStringLiteral("Fusion"));
    return new LookStyle(drawing, base == Base::Flat, touch);
}

QPalette EffectiveLook::palette() const
{
    switch (base) {
    case Base::Native:
        return DesktopLook::palette();
    case Base::Standard:
        return fullyResolved(fusionPalette());
    case Base::Flat:
        return flatPalette();
    case Base::Office11:
        return office11Palette();
    case Base::Skin:
        return LookAndFeelSkins::palette(skin);
    }
    return DesktopLook::palette();
}

void DesktopLook::capture()
{
    Desktop &state = desktop();
    if (state.captured)
        return;
    // Set for both branches: a first call without a QApplication fixes Fusion as the desktop look
    // for the rest of the process.
    state.captured = true;
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        state.styleName = QApplication::style()->name();
        state.palette = fullyResolved(QApplication::palette());
    } else {
        state.styleName = QStringLiteral("Fusion");
        state.palette = fullyResolved(fusionPalette());
    }
}

QString DesktopLook::styleName()
{
    // Captures on demand, so a caller that never called capture still gets a filled record.
    capture();
    return desktop().styleName;
}

QPalette DesktopLook::palette()
{
    capture();
    return desktop().palette;
}
