/*
 * Collects a search text and emits findRequested from apply(), the one place that signals. Typing
 * reaches it through a timer that each edit restarts; Enter, the buttons and Esc call it directly.
 * The panel searches nothing itself.
 */
#include "platform/widgets/GridFindPanel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

GridFindPanel::GridFindPanel(QWidget *parent)
    : QWidget(parent)
    , m_editor(new QLineEdit(this))
    , m_find(new QPushButton(QStringLiteral("Find"), this))
    , m_clear(new QPushButton(QStringLiteral("Clear"), this))
    , m_delay(new QTimer(this))
{
    setObjectName(QStringLiteral("FindPanel"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    m_editor->setObjectName(QStringLiteral("FindPanelEditor"));
    m_editor->setPlaceholderText(QStringLiteral("Enter text to search..."));
    layout->addWidget(m_editor, 1);
    layout->addWidget(m_find);
    layout->addWidget(m_clear);
    m_delay->setSingleShot(true);
    m_delay->setInterval(400);
    connect(m_delay, &QTimer::timeout, this, &GridFindPanel::apply);
    connect(m_editor, &QLineEdit::textEdited, this, [this] { m_delay->start(); });
    connect(m_editor, &QLineEdit::returnPressed, this, &GridFindPanel::apply);
    connect(m_find, &QPushButton::clicked, this, &GridFindPanel::apply);
    // clear() does not emit textEdited and so starts no timer: apply() has to be called here.
    connect(m_clear, &QPushButton::clicked, this, [this] {
        m_editor->clear();
        apply();
    });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_editor);
    // Esc counts only while the editor itself has the focus.
    escape->setContext(Qt::WidgetShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        m_editor->clear();
        apply();
    });
}

QString GridFindPanel::text() const
{
    return m_editor->text();
}

void GridFindPanel::setText(const QString &text)
{
    // Drops a search still pending from typing; the timer would otherwise signal the text set
    // here.
    m_delay->stop();
    m_editor->setText(text);
}

void GridFindPanel::focusEditor()
{
    m_editor->setFocus(Qt::ShortcutFocusReason);
    m_editor->selectAll();
}

void GridFindPanel::apply()
{
    // Stops the countdown so that Enter soon after typing signals once, not twice.
    m_delay->stop();
    Q_EMIT findRequested(m_editor->text());
}
