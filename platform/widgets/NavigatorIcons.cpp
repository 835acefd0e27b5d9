/*
 * Paints the navigator arrows at run time into transparent pixmaps, one in the palette's active
 * and one in its disabled button text colour, and joins the two into one icon that keeps nothing
 * else of the palette.
 */
#include "platform/widgets/NavigatorIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

namespace {

constexpr int kSize = 16;
constexpr int kScale = 2; // drawn at twice the size, for high-density screens

QPixmap Arrow(NavigatorIcons::Kind kind, const QColor &color)
{
    QPixmap pixmap(kSize * kScale, kSize * kScale);
    // From here on painter coordinates run from 0 to 16, while the pixmap holds 32 by 32 pixels.
    pixmap.setDevicePixelRatio(kScale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool forward = kind == NavigatorIcons::Kind::Next || kind == NavigatorIcons::Kind::Last;
    const bool bar = kind == NavigatorIcons::Kind::First || kind == NavigatorIcons::Kind::Last;
    // A triangle pointing the way, with a bar at its tip for the first and the last.
    const double tip = forward ? 11.5 : 4.5;
    const double back = forward ? 5.0 : 11.0;
    QPainterPath triangle;
    triangle.moveTo(back, 3.5);
    triangle.lineTo(tip, 8.0);
    triangle.lineTo(back, 12.5);
    triangle.closeSubpath();
    painter.fillPath(triangle, color);
    // For Last the bar spans x 11.5 to 13.5, for First 2.5 to 4.5, so it touches the tip.
    if (bar)
        painter.fillRect(QRectF(forward ? 11.5 : 2.5, 3.5, 2.0, 9.0), color);
    return pixmap;
}

} // namespace

QIcon NavigatorIcons::icon(Kind kind, const QPalette &palette)
{
    QIcon icon;
    icon.addPixmap(Arrow(kind, palette.color(QPalette::Active, QPalette::ButtonText)), QIcon::Normal);
    icon.addPixmap(Arrow(kind, palette.color(QPalette::Disabled, QPalette::ButtonText)), QIcon::Disabled);
    return icon;
}
