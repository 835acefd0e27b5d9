/*
 * Puts a list view over a filter over a model of statements, and turns clicks and keys into
 * recalls and removals. Statements come in through Add or SetItems, which both drop the ones
 * IsKeepable refuses. The view's indexes are rows of the filter, so anything that changes the
 * model maps them to its own rows first. Keys of the list and of the filter field arrive in
 * eventFilter, which pairs each release in the list with its press before acting.
 */
#include "app/SqlHistory.h"

#include "app/SqlHistoryModel.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>

#include <algorithm>

SqlHistory::SqlHistory(QListView *list, Recall recall, QObject *parent)
    : QObject(parent)
    , m_list(list)
    , m_statements(new SqlHistoryModel(this))
    , m_shown(new SqlHistoryFilter(this))
    , m_recall(std::move(recall))
{
    m_shown->setSourceModel(m_statements);
    m_list->setModel(m_shown);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setUniformItemSizes(true);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->installEventFilter(this);
    connect(m_list, &QAbstractItemView::clicked, this, [this] { ListBoxSQLHistoryClick(); });
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { ListBoxSQLHistoryDblClick(); });
}

bool SqlHistory::Contains(const QString &statement) const
{
    return m_statements->Contains(statement);
}

bool SqlHistory::IsKeepable(const QString &statement)
{
    // UTF-8 takes at least one byte and at most three per UTF-16 unit: most texts need no count.
    if (statement.size() <= kMaxStatementBytes / 3)
        return true;
    // Reached above 349,525 units. Past 1,048,576 units the length alone refuses the text; between
    // the two it is converted and counted: 400,000 ASCII letters pass, 400,000 three-byte
    // characters make 1,200,000 bytes and do not.
    return statement.size() <= kMaxStatementBytes && statement.toUtf8().size() <= kMaxStatementBytes;
}

bool SqlHistory::Add(const QString &statement)
{
    if (!IsKeepable(statement))
        return false;
    // An equal statement keeps its place and its spelling, and the answer is still true: after
    // "SELECT 1", adding "select 1" makes no new row.
    if (!Contains(statement))
        m_statements->Append(statement);
    return true;
}

QStringList SqlHistory::Items() const
{
    return m_statements->Statements();
}

QStringList SqlHistory::ShownItems() const
{
    QStringList shown;
    // The user role gives the whole text; the display role would give the lines joined into one.
    for (int row = 0; row < m_shown->rowCount(); ++row)
        shown << m_shown->index(row, 0).data(Qt::UserRole).toString();
    return shown;
}

const QString &SqlHistory::Filter() const
{
    return m_shown->Text();
}

void SqlHistory::SetFilter(const QString &text)
{
    // Held as a model index, because the filter's own row numbers change with the next line while
    // the model's do not.
    const QModelIndex current = m_shown->mapToSource(m_list->currentIndex());
    m_shown->SetText(text.trimmed());
    // The view moves a current item that went to a neighbour; it goes to the first shown instead.
    const QModelIndex stillShown = current.isValid() ? m_shown->mapFromSource(current) : QModelIndex();
    // NoUpdate keeps the selection as it is. The other branch also runs when nothing was current
    // before, so a filter that leaves rows always leaves a current one.
    if (stillShown.isValid())
        m_list->selectionModel()->setCurrentIndex(stillShown, QItemSelectionModel::NoUpdate);
    else if (m_shown->rowCount() > 0)
        m_list->selectionModel()->setCurrentIndex(m_shown->index(0, 0), QItemSelectionModel::ClearAndSelect);
}

void SqlHistory::SetFilterField(QLineEdit *field)
{
    m_filterField = field;
    field->installEventFilter(this);
    connect(field, &QLineEdit::textChanged, this, &SqlHistory::SetFilter);
}

// True means the key is used up and the field does not see it. Escape in an empty field is passed
// on, so it keeps its usual effect there.
bool SqlHistory::FilterFieldKey(const QKeyEvent &key)
{
    const int code = key.key();
    if (code == Qt::Key_Escape && !m_filterField->text().isEmpty()) {
        m_filterField->clear();
        return true;
    }
    if (code != Qt::Key_Down && code != Qt::Key_PageDown && code != Qt::Key_Return && code != Qt::Key_Enter)
        return false;
    // With nothing to move to, the two Down keys are swallowed and Enter is left to the field.
    if (m_shown->rowCount() == 0)
        return code == Qt::Key_Down || code == Qt::Key_PageDown;
    // When Enter brought the focus here, its release reaches the list without a press recorded in
    // m_pressedKey, so it does not recall the statement as well.
    m_list->setFocus(Qt::TabFocusReason);
    if (!m_list->currentIndex().isValid())
        m_list->setCurrentIndex(m_shown->index(0, 0));
    return true;
}

void SqlHistory::SetItems(const QStringList &statements)
{
    QStringList kept;
    kept.reserve(statements.size());
    // Order and equal statements are kept, unlike in Add: "a" and "A" make two rows.
    for (const QString &statement : statements)
        if (IsKeepable(statement))
            kept << statement;
    m_statements->SetStatements(kept);
}

void SqlHistory::Clear()
{
    m_statements->SetStatements({});
}

QString SqlHistory::CurrentStatement() const
{
    return m_list->currentIndex().data(Qt::UserRole).toString();
}

void SqlHistory::ListBoxSQLHistoryClick()
{
    if (m_list->currentIndex().isValid())
        m_list->setToolTip(CurrentStatement());
}

void SqlHistory::ListBoxSQLHistoryDblClick()
{
    RecallCurrent();
}

void SqlHistory::ListBoxSQLHistoryKeyUp(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        RecallCurrent();
    if (key == Qt::Key_Delete)
        RemoveSelected();
}

void SqlHistory::RemoveSelected()
{
    // Statements' rows, from the last: each run of neighbours goes in one removal.
    QList<int> rows;
    // Collected as plain row numbers before anything is removed, since each removal changes the
    // selection. Rows next to each other in the view may lie apart in the model, and the hidden
    // ones between them stay.
    for (const QModelIndex &shown : m_list->selectionModel()->selectedRows())
        rows << m_shown->mapToSource(shown).row();
    std::sort(rows.begin(), rows.end(), std::greater<>());
    qsizetype i = 0;
    // Going from the last row up keeps the remaining numbers right. Rows 7, 4, 3, 2 become
    // removeRows(7, 1), then removeRows(2, 3).
    while (i < rows.size()) {
        qsizetype j = i + 1;
        while (j < rows.size() && rows[j] == rows[j - 1] - 1)
            ++j;
        m_statements->removeRows(rows[j - 1], static_cast<int>(j - i));
        i = j;
    }
}

void SqlHistory::RecallCurrent()
{
    // The recall function may be empty; calling an empty std::function would throw.
    if (!m_list->currentIndex().isValid() || !m_recall)
        return;
    m_recall(CurrentStatement());
}

bool SqlHistory::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_filterField && event->type() == QEvent::KeyPress)
        return FilterFieldKey(*static_cast<QKeyEvent *>(event)) || QObject::eventFilter(watched, event);
    if (watched != m_list)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        m_pressedKey = static_cast<QKeyEvent *>(event)->key();
        break;
    case QEvent::KeyRelease: {
        const auto *key = static_cast<QKeyEvent *>(event);
        // A key held down may send repeated releases; only the real one counts, so holding Delete
        // removes once.
        if (key->isAutoRepeat())
            break;
        const bool pressedHere = key->key() == m_pressedKey;
        // Cleared before the handler runs, so that no later release matches this press. With two
        // keys overlapping (Enter down, Delete down, Enter up, Delete up) neither acts: Enter does
        // not match Delete, and by then Delete is compared with 0.
        m_pressedKey = 0;
        if (pressedHere)
            ListBoxSQLHistoryKeyUp(key->key());
        break;
    }
    case QEvent::FocusOut:
        m_pressedKey = 0;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
