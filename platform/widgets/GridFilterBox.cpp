/*
 * Shows a filter's text beside a clear button. The button only emits clearRequested; the display
 * changes when setFilterText is called again.
 */
#include "platform/widgets/GridFilterBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

GridFilterBox::GridFilterBox(QWidget *parent)
    : QWidget(parent)
    , m_clear(new QToolButton(this))
    , m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("FilterBox"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    m_clear->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    m_clear->setToolTip(QStringLiteral("Clear the filter"));
    m_clear->setAutoRaise(true);
    m_text->setObjectName(QStringLiteral("FilterBoxText"));
    // Plain text, because the placeholder and typed filter values can hold angle brackets that
    // must show as they are.
    m_text->setTextFormat(Qt::PlainText);
    layout->addWidget(m_clear);
    layout->addWidget(m_text, 1);
    connect(m_clear, &QToolButton::clicked, this, &GridFilterBox::clearRequested);
    setFilterText(QString());
}

void GridFilterBox::setFilterText(const QString &text)
{
    m_text->setText(text.isEmpty() ? QStringLiteral("<no filter>") : text);
    m_clear->setEnabled(!text.isEmpty());
}

// Reads the label back, so an empty filter returns the placeholder, not an empty string.
QString GridFilterBox::filterText() const
{
    return m_text->text();
}
