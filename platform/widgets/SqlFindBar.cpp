/*
 * Turns clicks and keys in the bar into search and replace calls on the editor, and shows their
 * outcome in the status label. The bar keeps no search state: texts and options are read from the
 * fields at each call. The opening shortcuts sit on the editor as actions, while Enter and Esc in
 * the two text fields arrive through eventFilter.
 */
#include "platform/widgets/SqlFindBar.h"

#include "platform/widgets/SqlEditor.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

SqlFindBar::SqlFindBar(SqlEditor *editor, QWidget *parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_find(new QLineEdit(this))
    , m_replace(new QLineEdit(this))
    , m_case(new QCheckBox(QStringLiteral("Match case"), this))
    , m_words(new QCheckBox(QStringLiteral("Whole words"), this))
    , m_status(new QLabel(this))
    , m_replaceRow(new QWidget(this))
{
    setObjectName(QStringLiteral("SqlFindBar"));
    m_find->setPlaceholderText(QStringLiteral("Find"));
    m_replace->setPlaceholderText(QStringLiteral("Replace with"));
    auto *next = new QPushButton(QStringLiteral("Next"), this);
    auto *previous = new QPushButton(QStringLiteral("Previous"), this);
    auto *replace = new QPushButton(QStringLiteral("Replace"), m_replaceRow);
    auto *replaceAll = new QPushButton(QStringLiteral("Replace All"), m_replaceRow);
    auto *closeButton = new QToolButton(this);
    closeButton->setText(QStringLiteral("\u2715"));
    closeButton->setToolTip(QStringLiteral("Close (Esc)"));
    closeButton->setAutoRaise(true);
    // In a dialog, a push button is an auto-default one and could be pressed by Enter typed in a
    // text field.
    for (QPushButton *button : {next, previous, replace, replaceAll})
        button->setAutoDefault(false);

    auto *findRow = new QHBoxLayout;
    findRow->addWidget(m_find, 1);
    findRow->addWidget(next);
    findRow->addWidget(previous);
    findRow->addWidget(m_case);
    findRow->addWidget(m_words);
    findRow->addWidget(m_status);
    findRow->addWidget(closeButton);
    // The replace controls sit in a widget of their own, not just a layout, so that open() can
    // show or hide them together.
    auto *replaceRow = new QHBoxLayout(m_replaceRow);
    replaceRow->setContentsMargins(0, 0, 0, 0);
    replaceRow->addWidget(m_replace, 1);
    replaceRow->addWidget(replace);
    replaceRow->addWidget(replaceAll);
    replaceRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addLayout(findRow);
    layout->addWidget(m_replaceRow);

    connect(next, &QPushButton::clicked, this, &SqlFindBar::findNext);
    connect(previous, &QPushButton::clicked, this, &SqlFindBar::findPrevious);
    connect(replace, &QPushButton::clicked, this, &SqlFindBar::replaceNext);
    connect(replaceAll, &QPushButton::clicked, this, &SqlFindBar::replaceAll);
    connect(closeButton, &QToolButton::clicked, this, &SqlFindBar::close);
    // A message about the previous search text would mislead once the text changes.
    connect(m_find, &QLineEdit::textChanged, m_status, &QLabel::clear);
    m_find->installEventFilter(this);
    m_replace->installEventFilter(this);

    // Ctrl+F and Ctrl+H belong to the editor: elsewhere (the grid) they keep their own meaning.
    auto *find = new QAction(this);
    find->setShortcut(QKeySequence::Find);
    // With this context the action fires only while the widget it was added to, the editor, has
    // the focus itself; focus in the bar's own fields does not count.
    find->setShortcutContext(Qt::WidgetShortcut);
    connect(find, &QAction::triggered, this, &SqlFindBar::showFind);
    editor->addAction(find);
    auto *replacing = new QAction(this);
    replacing->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    replacing->setShortcutContext(Qt::WidgetShortcut);
    connect(replacing, &QAction::triggered, this, &SqlFindBar::showReplace);
    editor->addAction(replacing);
    hide();
}

void SqlFindBar::showFind()
{
    open(false);
}

void SqlFindBar::showReplace()
{
    open(true);
}

void SqlFindBar::open(bool replacing)
{
    const QString selected = m_editor->selectedText();
    // A selection spanning lines does not suit a single-line field. In that case, or with nothing
    // selected, the previous search text stays.
    if (!selected.isEmpty() && !selected.contains(QLatin1Char('\n')))
        m_find->setText(selected);
    // Set on each opening, so Ctrl+F on a bar opened with Ctrl+H hides the replace row again.
    m_replaceRow->setVisible(replacing);
    show();
    m_find->setFocus();
    // Typing then replaces the old search text at once.
    m_find->selectAll();
}

// Hides QWidget::close by name without overriding it: the bar is merely hidden and gets no close
// event, so it can be opened again with its texts kept.
void SqlFindBar::close()
{
    hide();
    m_editor->setFocus();
}

// A success writes an empty text, which removes an earlier "No match".
void SqlFindBar::found(bool any)
{
    m_status->setText(any ? QString() : QStringLiteral("No match"));
}

void SqlFindBar::findNext()
{
    // The second argument is the direction: true here, false in findPrevious.
    found(m_editor->findText(m_find->text(), true, m_case->isChecked(), m_words->isChecked()));
}

void SqlFindBar::findPrevious()
{
    found(m_editor->findText(m_find->text(), false, m_case->isChecked(), m_words->isChecked()));
}

void SqlFindBar::replaceNext()
{
    // Success leaves the status empty; a count is shown by replaceAll alone.
    found(m_editor->replaceText(m_find->text(), m_replace->text(), m_case->isChecked(), m_words->isChecked()));
}

void SqlFindBar::replaceAll()
{
    const int count = m_editor->replaceAll(m_find->text(), m_replace->text(), m_case->isChecked(), m_words->isChecked());
    // Counts of 0, 1 and 5 give "No match", "1 replaced" and "5 replaced".
    m_status->setText(count == 0   ? QStringLiteral("No match")
                      : count == 1 ? QStringLiteral("1 replaced")
                                   : QStringLiteral("%1 replaced").arg(count));
}

// Returning true consumes the key, so that a surrounding dialog does not also act on Esc or Enter.
bool SqlFindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_find || watched == m_replace)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        // Key_Return is the main key and Key_Enter the keypad's. Shift matters in the find field
        // alone; in the replace field both forms replace.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == m_replace)
                replaceNext();
            else if (key->modifiers() & Qt::ShiftModifier)
                findPrevious();
            else
                findNext();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
