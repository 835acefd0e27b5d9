#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QKeyEvent;
class QLineEdit;
class QListView;
class SqlHistoryFilter;
class SqlHistoryModel;

// The History panel's list of executed statements: each distinct statement once (letter case
// aside), in the order first executed, shown on one row each with the whole text as its hint.
// Double-click or Enter recalls the current item into the editor through the recall function;
// Delete removes the selected items. A key acts on its release, and only when the list also had
// its press: the Return that closes a dialog is released over whatever gets the focus back.
//
// The list view shows a filter over a model of all statements (Statements()), so that a History
// of a hundred thousand statements shows at once and filters as fast as it is typed.
class SqlHistory : public QObject
{
    Q_OBJECT
public:
    using Recall = std::function<void(const QString &statement)>;

    // Gives the list its model; the list must outlive this object or be its child.
    SqlHistory(QListView *list, Recall recall, QObject *parent = nullptr);

    [[nodiscard]] bool Contains(const QString &statement) const;
    // Appends the statement unless an item equals it without regard to letter case. A statement
    // over kMaxStatementBytes (UTF-8) is not kept: false then. The history is saved with the
    // window's layout and read at every start, so one huge statement would slow every start.
    bool Add(const QString &statement);
    // Every statement, shown or not.
    [[nodiscard]] QStringList Items() const;
    // Every statement, as the model that the list's filter shows; it tells of every change.
    [[nodiscard]] SqlHistoryModel *Statements() const { return m_statements; }
    // The statements the list shows, in order.
    [[nodiscard]] QStringList ShownItems() const;
    // Shows only the statements that hold the text (ignoring case and the text's outer blanks);
    // an empty text shows all. The items themselves do not change; the current item moves to the
    // first one shown when it is hidden, and hidden items are deselected.
    void SetFilter(const QString &text);
    [[nodiscard]] const QString &Filter() const;
    // The field the user types the filter into: its text filters the list; Down, Page Down and
    // Enter move into the list (onto the first statement shown when none is current), Escape
    // empties it.
    void SetFilterField(QLineEdit *field);
    // Replaces the items; statements over kMaxStatementBytes are left out.
    void SetItems(const QStringList &statements);
    [[nodiscard]] static bool IsKeepable(const QString &statement);
    static constexpr qsizetype kMaxStatementBytes = 1024 * 1024;
    void Clear();

    void ListBoxSQLHistoryClick();
    void ListBoxSQLHistoryDblClick();
    // Enter recalls, Delete removes the selected items (both tested, in this order).
    void ListBoxSQLHistoryKeyUp(int key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void RecallCurrent();
    void RemoveSelected();
    [[nodiscard]] bool FilterFieldKey(const QKeyEvent &key);
    [[nodiscard]] QString CurrentStatement() const;

    QListView *m_list;
    SqlHistoryModel *m_statements;
    SqlHistoryFilter *m_shown;
    QLineEdit *m_filterField = nullptr;
    Recall m_recall;
    // The key last pressed while the list had the focus, until its release or the focus leaves.
    int m_pressedKey = 0;
};
