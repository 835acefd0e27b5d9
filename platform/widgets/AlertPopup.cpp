/*
 * Builds and runs a small notice window around a message list, a current index and a single-shot
 * timer. Changes to the list or the index go through showCurrent(), which refills the labels,
 * updates the paging controls and, once the window is visible, fits it to its content again.
 * popUp() places the window, shows it and starts the timer; the timeout closes the window, and
 * closing deletes it.
 */
#include "platform/widgets/AlertPopup.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int popupWidth = 320;
constexpr int imageSize = 32;

QFont tahoma(int pixelSize, bool bold)
{
    // Qt substitutes an installed face when Tahoma is missing.
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QToolButton *createArrowButton(QWidget *parent, Qt::ArrowType arrow)
{
    auto *button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(8, 8));
    return button;
}

} // namespace

AlertPopup::AlertPopup(const Message &first, int displayTime, QWidget *parent)
    : QFrame(parent,
             Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_messages{first}
    , m_timer(new QTimer(this))
    , m_image(new QLabel(this))
    , m_caption(new QLabel(this))
    , m_text(new QLabel(this))
    , m_navigation(new QWidget(this))
    , m_previous(createArrowButton(m_navigation, Qt::LeftArrow))
    , m_counter(new QLabel(m_navigation))
    , m_next(createArrowButton(m_navigation, Qt::RightArrow))
{
    // close() therefore ends the object's life, whether it comes from the timer or from the close
    // button.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);

    m_timer->setSingleShot(true);
    // A coarse timer may be off by about 5 percent, which is 100 ms in a display time of 2000.
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(displayTime);
    connect(m_timer, &QTimer::timeout, this, &QWidget::close);

    m_image->setFixedSize(imageSize, imageSize);
    m_caption->setFont(tahoma(13, true));
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setWordWrap(true);
    m_text->setFont(tahoma(11, false));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_counter->setFont(tahoma(11, false));

    auto *close = new QToolButton(this);
    close->setText(QStringLiteral("\u00D7"));
    close->setToolTip(tr("Close"));
    close->setAutoRaise(true);
    close->setFocusPolicy(Qt::NoFocus);
    connect(close, &QToolButton::clicked, this, &QWidget::close);
    connect(m_previous, &QToolButton::clicked, this, &AlertPopup::showPrevious);
    connect(m_next, &QToolButton::clicked, this, &AlertPopup::showNext);

    auto *navigation = new QHBoxLayout(m_navigation);
    navigation->setContentsMargins(0, 0, 0, 0);
    navigation->setSpacing(2);
    navigation->addWidget(m_previous);
    navigation->addWidget(m_counter);
    navigation->addWidget(m_next);
    navigation->addStretch();

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(m_caption);
    texts->addWidget(m_text, 1);
    texts->addWidget(m_navigation);

    auto *body = new QHBoxLayout;
    body->setSpacing(10);
    body->addWidget(m_image, 0, Qt::AlignTop);
    body->addLayout(texts, 1);
    body->addWidget(close, 0, Qt::AlignTop);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 4, 8);
    layout->addLayout(body);

    setFixedWidth(popupWidth);
    setMinimumHeight(72);
    showCurrent();
}

void AlertPopup::addMessage(const Message &message)
{
    m_messages.append(message);
    // Needed although the message stays, because the counter and the next arrow depend on the list
    // size: going from 1 message to 2 turns an empty counter into "1 of 2".
    showCurrent();
}

void AlertPopup::setCurrentIndex(int index)
{
    // showNext() and showPrevious() rely on this check: at the last of 3 messages, index 3 is
    // refused and nothing changes.
    if (index < 0 || index >= messageCount() || index == m_current)
        return;
    m_current = index;
    showCurrent();
}

QString AlertPopup::counterText() const
{
    if (messageCount() < 2)
        return {};
    return tr("%1 of %2").arg(m_current + 1).arg(messageCount());
}

int AlertPopup::displayTime() const
{
    return m_timer->interval();
}

void AlertPopup::setDisplayTime(int milliseconds)
{
    m_timer->setInterval(milliseconds);
}

void AlertPopup::restartDisplayTime()
{
    m_timer->start();
}

int AlertPopup::remainingDisplayTime() const
{
    return m_timer->remainingTime();
}

void AlertPopup::popUp()
{
    // Comes before show(), so that the window appears in its corner and at its final size.
    placeInCorner();
    show();
    restartDisplayTime();
}

void AlertPopup::enterEvent(QEnterEvent *event)
{
    m_timer->stop();
    QFrame::enterEvent(event);
}

void AlertPopup::leaveEvent(QEvent *event)
{
    restartDisplayTime();
    QFrame::leaveEvent(event);
}

void AlertPopup::showCurrent()
{
    const Message &message = m_messages.at(m_current);
    // A null icon clears the pixmap and hides the label, so the texts move left into its place.
    m_image->setPixmap(message.image.isNull() ? QPixmap() : message.image.pixmap(imageSize, imageSize));
    m_image->setVisible(!message.image.isNull());
    m_caption->setText(message.caption);
    m_caption->setVisible(!message.caption.isEmpty());
    m_text->setText(message.text);
    m_counter->setText(counterText());
    m_previous->setEnabled(m_current > 0);
    m_next->setEnabled(m_current + 1 < messageCount());
    m_navigation->setVisible(messageCount() > 1);
    // The height depends on the message, so a visible window is resized and moved to keep its
    // bottom edge in the corner. Before that, popUp() does the placing.
    if (isVisible())
        placeInCorner();
}

void AlertPopup::placeInCorner()
{
    QLayout *content = layout();
    // Applies pending layout changes first, since showCurrent() has just changed texts and
    // visibility and the height below must include them.
    content->activate();
    // Word-wrapped labels need more height the narrower they are, so the height is asked for at
    // the fixed width.
    const int contentHeight = content->hasHeightForWidth() ? content->totalHeightForWidth(popupWidth)
                                                           : content->totalSizeHint().height();
    resize(popupWidth, qMax(contentHeight, minimumHeight()));
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // QRect::right() is the last pixel inside, hence the + 1: with right() at 1919 and a width
        // of 320, the window starts at 1600 and covers 1600 to 1919.
        move(available.right() - width() + 1, available.bottom() - height() + 1);
    }
}
