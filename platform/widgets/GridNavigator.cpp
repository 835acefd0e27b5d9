/*
 * Shows a record position between four navigation buttons, and a notice in its place when one is
 * set. Clicks only emit requests; the owner moves and reports back through setPosition, which
 * rewrites the text and enables the buttons. Position and notice are stored apart, and showText
 * picks which one the label shows.
 */
#include "platform/widgets/GridNavigator.h"

#include "platform/widgets/NavigatorIcons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QToolButton>

namespace {
QToolButton *NavigatorButton(QWidget *parent, const char *name, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    return button;
}
} // namespace

GridNavigator::GridNavigator(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(1);
    First = NavigatorButton(this, "NavigatorFirst", QStringLiteral("First record"));
    Prior = NavigatorButton(this, "NavigatorPrior", QStringLiteral("Prior record"));
    Next = NavigatorButton(this, "NavigatorNext", QStringLiteral("Next record"));
    Last = NavigatorButton(this, "NavigatorLast", QStringLiteral("Last record"));
    // Needs all four buttons, so it comes after the last of them is made.
    updateIcons();
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("NavigatorInfo"));
    m_info->setMinimumWidth(160);
    m_info->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(First);
    layout->addWidget(Prior);
    layout->addWidget(m_info);
    layout->addWidget(Next);
    layout->addWidget(Last);
    layout->addStretch(1);
    connect(First, &QToolButton::clicked, this, &GridNavigator::firstRequested);
    connect(Prior, &QToolButton::clicked, this, &GridNavigator::priorRequested);
    connect(Next, &QToolButton::clicked, this, &GridNavigator::nextRequested);
    connect(Last, &QToolButton::clicked, this, &GridNavigator::lastRequested);
    // Starts as "Record - of 0" with every button disabled; the label and buttons must exist by
    // now.
    setPosition(0, 0, false);
}

void GridNavigator::updateIcons()
{
    const QPalette &look = palette();
    First->setIcon(NavigatorIcons::icon(NavigatorIcons::Kind::First, look));
    Prior->setIcon(NavigatorIcons::icon(NavigatorIcons::Kind::Previous, look));
    Next->setIcon(NavigatorIcons::icon(NavigatorIcons::Kind::Next, look));
    Last->setIcon(NavigatorIcons::icon(NavigatorIcons::Kind::Last, look));
}

void GridNavigator::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The icons are drawn for a palette, so a new one needs new icons. First stands for all four
    // buttons: before they are made there is nothing to update.
    if (event->type() == QEvent::PaletteChange && First)
        updateIcons();
}

// Records count from 1, and 0 or less shows as a dash. A record of 5, a total of 200 and more set
// give "Record 5 of 200+", with digits grouped as the default locale does it.
void GridNavigator::setPosition(qsizetype record, qsizetype total, bool more)
{
    const QLocale locale;
    m_position = QStringLiteral("Record %1 of %2%3")
                     .arg(record > 0 ? locale.toString(static_cast<qlonglong>(record)) : QStringLiteral("-"),
                          locale.toString(static_cast<qlonglong>(total)), more ? QStringLiteral("+") : QString());
    First->setEnabled(record > 1);
    Prior->setEnabled(record > 1);
    // At record 200 of 200 these stay enabled while more is set, since the total is then not the
    // end.
    Next->setEnabled(record < total || more);
    Last->setEnabled(record < total || more);
    showText();
}

// Covers the position until an empty notice is set; positions arriving meanwhile are stored and
// show afterwards.
void GridNavigator::setNotice(const QString &notice)
{
    m_notice = notice;
    showText();
}

void GridNavigator::setInfoPanelVisible(bool visible)
{
    m_info->setVisible(visible);
}

// Returns what the label shows, so the notice while there is one.
QString GridNavigator::infoText() const
{
    return m_info->text();
}

void GridNavigator::showText()
{
    m_info->setText(m_notice.isEmpty() ? m_position : m_notice);
}
