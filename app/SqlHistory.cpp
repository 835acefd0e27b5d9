#include "app/SqlHistory.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

namespace {
constexpr int kStatementRole = Qt::UserRole;

// A multi-line statement on one row: its lines joined by a return mark.
QString OneLine(const QString &statement)
{
    QString text = statement;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral(" \u21b5 "));
    return text;
}
} // namespace

SqlHistory::SqlHistory(QListWidget *list, Recall recall, QObject *parent)
    : QObject(parent)
    , m_list(list)
    , m_recall(std::move(recall))
{
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setUniformItemSizes(true);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->installEventFilter(this);
    connect(m_list, &QListWidget::itemClicked, this, [this] { ListBoxSQLHistoryClick(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { ListBoxSQLHistoryDblClick(); });
}

bool SqlHistory::Contains(const QString &statement) const
{
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->data(kStatementRole).toString().compare(statement, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool SqlHistory::IsKeepable(const QString &statement)
{
    // UTF-8 takes at least one byte and at most three per UTF-16 unit: most texts need no count.
    if (statement.size() <= kMaxStatementBytes / 3)
        return true;
    return statement.size() <= kMaxStatementBytes && statement.toUtf8().size() <= kMaxStatementBytes;
}

bool SqlHistory::Add(const QString &statement)
{
    if (!IsKeepable(statement))
        return false;
    if (!Contains(statement))
        Append(statement);
    return true;
}

void SqlHistory::Append(const QString &statement)
{
    auto *item = new QListWidgetItem(OneLine(statement), m_list);
    item->setData(kStatementRole, statement);
    item->setToolTip(statement);
    item->setHidden(!Matches(statement));
}

bool SqlHistory::Matches(const QString &statement) const
{
    return m_filter.isEmpty() || statement.contains(m_filter, Qt::CaseInsensitive);
}

void SqlHistory::SetFilter(const QString &text)
{
    m_filter = text.trimmed();
    QListWidgetItem *firstShown = nullptr;
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        const bool shown = Matches(item->data(kStatementRole).toString());
        item->setHidden(!shown);
        // Nothing hidden stays selected: Delete acts on what the user sees.
        if (!shown && item->isSelected())
            item->setSelected(false);
        if (shown && !firstShown)
            firstShown = item;
    }
    QListWidgetItem *current = m_list->currentItem();
    if ((!current || current->isHidden()) && firstShown)
        m_list->setCurrentItem(firstShown, QItemSelectionModel::ClearAndSelect);
}

void SqlHistory::SetFilterField(QLineEdit *field)
{
    m_filterField = field;
    field->installEventFilter(this);
    connect(field, &QLineEdit::textChanged, this, &SqlHistory::SetFilter);
}

bool SqlHistory::FilterFieldKey(const QKeyEvent &key)
{
    const int code = key.key();
    if (code == Qt::Key_Escape && !m_filterField->text().isEmpty()) {
        m_filterField->clear();
        return true;
    }
    if (code != Qt::Key_Down && code != Qt::Key_PageDown && code != Qt::Key_Return && code != Qt::Key_Enter)
        return false;
    QListWidgetItem *firstShown = nullptr;
    for (int i = 0; i < m_list->count() && !firstShown; ++i)
        if (!m_list->item(i)->isHidden())
            firstShown = m_list->item(i);
    if (!firstShown)
        return code == Qt::Key_Down || code == Qt::Key_PageDown;
    m_list->setFocus(Qt::TabFocusReason);
    const QListWidgetItem *current = m_list->currentItem();
    if (!current || current->isHidden())
        m_list->setCurrentItem(firstShown, QItemSelectionModel::ClearAndSelect);
    return true;
}

QStringList SqlHistory::Items() const
{
    QStringList items;
    for (int i = 0; i < m_list->count(); ++i)
        items << m_list->item(i)->data(kStatementRole).toString();
    return items;
}

void SqlHistory::SetItems(const QStringList &statements)
{
    m_list->clear();
    for (const QString &statement : statements)
        if (IsKeepable(statement))
            Append(statement);
}

void SqlHistory::Clear()
{
    m_list->clear();
}

void SqlHistory::ListBoxSQLHistoryClick()
{
    if (const QListWidgetItem *item = m_list->currentItem())
        m_list->setToolTip(item->data(kStatementRole).toString());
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
        qDeleteAll(m_list->selectedItems());
}

void SqlHistory::RecallCurrent()
{
    const QListWidgetItem *item = m_list->currentItem();
    if (!item || item->isHidden() || !m_recall)
        return;
    m_recall(item->data(kStatementRole).toString());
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
        if (key->isAutoRepeat())
            break;
        const bool pressedHere = key->key() == m_pressedKey;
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
