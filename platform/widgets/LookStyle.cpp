/*
 * Wraps another style and changes it in two independent ways. In touch mode it lets the base
 * compute metrics and sizes first and then enlarges chosen ones. In flat mode it paints button
 * panels, button frames and header sections itself, with plain fills and one-pixel lines from the
 * option's palette. Whatever neither mode covers goes to the base unchanged.
 */
#include "platform/widgets/LookStyle.h"

#include <QPainter>
#include <QStyleOption>

namespace {

// Extra height (and width of buttons) of controls in touch mode, in pixels.
constexpr int kTouchPadding = 8;

int scaled(int value)
{
    // Integer arithmetic rounds down: 16 becomes 24 and 13 becomes 19.
    return value * 3 / 2;
}

void drawFlatPanel(const QStyleOption *option, QPainter *painter)
{
    const QPalette &palette = option->palette;
    QColor fill = palette.color(QPalette::Button);
    // Pressed or checked comes before hover, so a hovered button still darkens when pressed; a
    // disabled one does not react to hover. A button grey of 240 becomes about 214 when pressed
    // and 254 when hovered.
    if (option->state & (QStyle::State_Sunken | QStyle::State_On))
        fill = fill.darker(112);
    else if ((option->state & QStyle::State_MouseOver) && (option->state & QStyle::State_Enabled))
        fill = fill.lighter(106);
    // The painter belongs to the caller, so the pen set here must not leak into later drawing.
    painter->save();
    painter->fillRect(option->rect, fill);
    const bool focus = option->state & QStyle::State_HasFocus;
    painter->setPen(focus ? palette.color(QPalette::Highlight) : palette.color(QPalette::Mid));
    // Shrunk by one because the outline would otherwise fall one pixel outside the control on the
    // right and bottom.
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

} // namespace

// QProxyStyle takes ownership of the base, so the caller must not delete it.
LookStyle::LookStyle(QStyle *base, bool flat, bool touch)
    : QProxyStyle(base)
    , m_flat(flat)
    , m_touch(touch)
{
}

int LookStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    const int value = QProxyStyle::pixelMetric(metric, option, widget);
    if (!m_touch)
        return value;
    switch (metric) {
    case PM_SmallIconSize:
    case PM_ToolBarIconSize:
    case PM_ButtonIconSize:
    case PM_ListViewIconSize:
    case PM_TabBarIconSize:
    case PM_LargeIconSize:
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
    case PM_ScrollBarExtent:
    case PM_ScrollBarSliderMin:
    case PM_SliderThickness:
    case PM_SliderControlThickness:
    case PM_SliderLength:
    case PM_MenuButtonIndicator:
    case PM_SplitterWidth:
        // Icons, indicators and handles grow in proportion, by half.
        return scaled(value);
    case PM_ButtonMargin:
    case PM_MenuHMargin:
    case PM_MenuVMargin:
    case PM_MenuBarItemSpacing:
    case PM_ToolBarItemMargin:
    case PM_TabBarTabVSpace:
        // Margins and spacings are small, so they get a fixed 4 pixels: a margin of 2 becomes 6,
        // where scaling would give only 3.
        return value + kTouchPadding / 2;
    default:
        return value;
    }
}

QSize LookStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                  const QWidget *widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (!m_touch)
        return result;
    switch (type) {
    case CT_PushButton:
    case CT_ToolButton:
        // Buttons grow both ways, so 80 by 24 becomes 88 by 32; the types below grow in height
        // only, since their width follows their content or layout.
        return result + QSize(kTouchPadding, kTouchPadding);
    case CT_ComboBox:
    case CT_LineEdit:
    case CT_SpinBox:
    case CT_MenuItem:
    case CT_MenuBarItem:
    case CT_TabBarTab:
    case CT_ItemViewItem:
    case CT_HeaderSection:
    case CT_CheckBox:
    case CT_RadioButton:
        return result + QSize(0, kTouchPadding);
    default:
        return result;
    }
}

void LookStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                              const QWidget *widget) const
{
    if (m_flat) {
        switch (element) {
        case PE_PanelButtonCommand:
        case PE_PanelButtonBevel:
            drawFlatPanel(option, painter);
            return;
        case PE_PanelButtonTool:
            // An auto-raise tool button shows a panel only while it is hovered, pressed or on.
            if (option->state & (State_Raised | State_Sunken | State_On | State_MouseOver))
                drawFlatPanel(option, painter);
            // Returns even when no panel was drawn; otherwise the base would paint its own panel
            // on an idle tool button.
            return;
        case PE_FrameButtonBevel:
        case PE_FrameButtonTool:
            // A frame that is neither raised, pressed nor on draws nothing at all.
            if (option->state & (State_Raised | State_Sunken | State_On)) {
                painter->save();
                painter->setPen(option->palette.color(QPalette::Mid));
                painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
                painter->restore();
            }
            return;
        default:
            break;
        }
    }
    // Reached by other elements in flat mode and by every element when flat is off.
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void LookStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                            const QWidget *widget) const
{
    // Covers only the section's background; the label and sort arrow are separate elements and
    // still come from the base.
    if (m_flat && element == CE_HeaderSection) {
        const QRect r = option->rect;
        painter->save();
        painter->fillRect(r, option->palette.color(QPalette::Button));
        painter->setPen(option->palette.color(QPalette::Mid));
        // Only the right and bottom edges are drawn, so neighbouring sections are parted by a
        // single line, not a double one.
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}
