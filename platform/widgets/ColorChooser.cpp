/*
 * A tool button that holds a current colour and offers others in a drop-down panel. Swatches and
 * the colour dialog both end in setColor(), which stores the colour, redraws the icon and emits
 * colorChanged, in that order. A click on the button's main part skips that path and emits the
 * stored colour directly. The icon depends on both m_color and the palette, so it is redrawn when
 * either changes.
 */
#include "platform/widgets/ColorChooser.h"

#include <QColorDialog>
#include <QEvent>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {
constexpr int kColumns = 8;
constexpr int kSwatch = 16;

// A thin frame, so that a colour shows on a background of the same colour (black on a high
// contrast skin's black, white on white). Mid grey stands out from both ends of the swatches'
// menu; on the button the frame takes the button's text colour.
void FrameSwatch(QPixmap &picture, const QRect &area, const QColor &frame = QColor(0x80, 0x80, 0x80))
{
    QPainter painter(&picture);
    painter.setPen(frame);
    // A one-pixel outline drawn by drawRect reaches one pixel beyond the rectangle's width and
    // height. Shrinking a 16 by 16 area to 15 by 15 keeps the right and bottom edges inside the
    // picture.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
}
} // namespace

ColorChooser::ColorChooser(QWidget *parent)
    : QToolButton(parent)
{
    setPopupMode(QToolButton::MenuButtonPopup);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setToolTip(QStringLiteral("Font Color"));

    auto *menu = new QMenu(this);
    auto *panel = new QWidget(menu);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *grid = new QGridLayout;
    grid->setSpacing(2);
    const QList<QColor> colors = standardColors();
    for (qsizetype i = 0; i < colors.size(); ++i) {
        auto *swatch = new QToolButton(panel);
        swatch->setObjectName(QStringLiteral("ColorSwatch"));
        swatch->setAutoRaise(true);
        QPixmap picture(kSwatch, kSwatch);
        picture.fill(colors[i]);
        FrameSwatch(picture, QRect(0, 0, kSwatch, kSwatch));
        swatch->setIcon(QIcon(picture));
        swatch->setToolTip(colors[i].name());
        const QColor color = colors[i];
        connect(swatch, &QToolButton::clicked, this, [this, menu, color] {
            // The swatch is a widget inside the menu rather than a menu action, so the menu has to
            // be closed by hand. Doing it first means that colorChanged slots run with the
            // drop-down gone.
            menu->close();
            setColor(color);
        });
        // Fills row by row: index 10 lands in row 1, column 2.
        grid->addWidget(swatch, static_cast<int>(i / kColumns), static_cast<int>(i % kColumns));
    }
    layout->addLayout(grid);
    auto *custom = new QPushButton(QStringLiteral("More Colors..."), panel);
    custom->setObjectName(QStringLiteral("CustomColorButton"));
    custom->setFlat(true);
    connect(custom, &QPushButton::clicked, this, [this, menu] {
        // The menu closes before the modal dialog opens, so the two are never up together.
        menu->close();
        chooseCustomColor();
    });
    layout->addWidget(custom);
    // A menu takes actions, not plain widgets; the QWidgetAction carries the whole panel as one
    // entry.
    auto *action = new QWidgetAction(menu);
    action->setDefaultWidget(panel);
    menu->addAction(action);
    setMenu(menu);
    // A click on the button itself applies the colour shown again.
    connect(this, &QToolButton::clicked, this, [this] { Q_EMIT colorChanged(m_color); });
    updateIcon();
}

// Forty colours, which make five rows of eight in the drop-down; the order here is the order on
// screen.
QList<QColor> ColorChooser::standardColors()
{
    return {
        QColor(0x00, 0x00, 0x00), QColor(0x99, 0x33, 0x00), QColor(0x33, 0x33, 0x00), QColor(0x00, 0x33, 0x00),
        QColor(0x00, 0x33, 0x66), QColor(0x00, 0x00, 0x80), QColor(0x33, 0x33, 0x99), QColor(0x33, 0x33, 0x33),
        QColor(0x80, 0x00, 0x00), QColor(0xFF, 0x66, 0x00), QColor(0x80, 0x80, 0x00), QColor(0x00, 0x80, 0x00),
        QColor(0x00, 0x80, 0x80), QColor(0x00, 0x00, 0xFF), QColor(0x66, 0x66, 0x99), QColor(0x80, 0x80, 0x80),
        QColor(0xFF, 0x00, 0x00), QColor(0xFF, 0x99, 0x00), QColor(0x99, 0xCC, 0x00), QColor(0x33, 0x99, 0x66),
        QColor(0x33, 0xCC, 0xCC), QColor(0x33, 0x66, 0xFF), QColor(0x80, 0x00, 0x80), QColor(0x99, 0x99, 0x99),
        QColor(0xFF, 0x00, 0xFF), QColor(0xFF, 0xCC, 0x00), QColor(0xFF, 0xFF, 0x00), QColor(0x00, 0xFF, 0x00),
        QColor(0x00, 0xFF, 0xFF), QColor(0x00, 0xCC, 0xFF), QColor(0x99, 0x33, 0x66), QColor(0xC0, 0xC0, 0xC0),
        QColor(0xFF, 0x99, 0xCC), QColor(0xFF, 0xCC, 0x99), QColor(0xFF, 0xFF, 0x99), QColor(0xCC, 0xFF, 0xCC),
        QColor(0xCC, 0xFF, 0xFF), QColor(0x99, 0xCC, 0xFF), QColor(0xCC, 0x99, 0xFF), QColor(0xFF, 0xFF, 0xFF),
    };
}

void ColorChooser::setColor(const QColor &color)
{
    // An unchanged colour emits nothing, so choosing the current swatch again has no effect. This
    // is why the button's own click handler emits the signal itself instead of calling setColor().
    if (!color.isValid() || color == m_color)
        return;
    m_color = color;
    updateIcon();
    Q_EMIT colorChanged(m_color);
}

void ColorChooser::chooseCustomColor()
{
    const QColor chosen = QColorDialog::getColor(m_color, window(), QStringLiteral("Font Color"));
    // The dialog returns an invalid colour when it is cancelled, and the current one then stays.
    if (chosen.isValid())
        setColor(chosen);
}

void ColorChooser::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        updateIcon();
}

void ColorChooser::updateIcon()
{
    // The letter A over a bar of the colour, as font-colour buttons usually look.
    QPixmap picture(16, 16);
    // A new pixmap has undefined contents, so it is cleared before drawing.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(QRect(0, 0, 16, 12), Qt::AlignCenter, QStringLiteral("A"));
    painter.fillRect(QRect(1, 12, 14, 4), m_color);
    // Only one painter may be active on a pixmap, and FrameSwatch opens its own, so this one must
    // end first.
    painter.end();
    FrameSwatch(picture, QRect(1, 12, 14, 4), palette().color(QPalette::ButtonText));
    setIcon(QIcon(picture));
}
