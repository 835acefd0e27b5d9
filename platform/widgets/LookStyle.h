#pragma once

#include <QProxyStyle>

// A style drawn by a base style, optionally flat (buttons, tool buttons and headers as plain
// filled rectangles with a one-pixel frame, no gradient or bevel) and optionally in touch mode
// (icons and indicators half as large again, rows, buttons, menu items and tabs taller), so that
// touch mode needs no style sheet and works over any base style.
class LookStyle : public QProxyStyle
{
    Q_OBJECT
public:
    // Takes over base.
    LookStyle(QStyle *base, bool flat, bool touch);

    [[nodiscard]] bool isFlat() const { return m_flat; }
    [[nodiscard]] bool isTouch() const { return m_touch; }

    [[nodiscard]] int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                                  const QWidget *widget = nullptr) const override;
    [[nodiscard]] QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                         const QWidget *widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;

private:
    bool m_flat;
    bool m_touch;
};
