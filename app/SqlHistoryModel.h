#pragma once

#include <QAbstractListModel>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QStringMatcher>

// The History's statements, in the order first executed: each shown on one row (its lines joined by
// a return mark), the whole text as its hint and as Qt::UserRole. Finding an equal statement
// (letter case aside) does not read the list, so a long History does not slow each execution.
class SqlHistoryModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit SqlHistoryModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override;

    [[nodiscard]] const QStringList &Statements() const { return m_statements; }
    // The statements case-folded, row by row (for searches that ignore case).
    [[nodiscard]] const QStringList &Folded() const { return m_foldedRows; }
    [[nodiscard]] bool Contains(const QString &statement) const;
    // Appends the statement as it is (no check for an equal one).
    void Append(const QString &statement);
    void SetStatements(const QStringList &statements);

    // A multi-line statement as one row shows it.
    [[nodiscard]] static QString OneLine(const QString &statement);

private:
    QStringList m_statements;
    QStringList m_foldedRows; // shares its texts with m_folded
    // Case-folded statements and how many of the list fold to each (the list may hold equal ones
    // that were set, not added).
    QHash<QString, int> m_folded;
};

// The statements that hold a text, ignoring case; an empty text lets all through.
class SqlHistoryFilter final : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit SqlHistoryFilter(QObject *parent = nullptr);

    void SetText(const QString &text);
    [[nodiscard]] const QString &Text() const { return m_text; }
    // Whether a case-folded statement holds the text.
    [[nodiscard]] bool Accepts(const QString &folded) const;

protected:
    [[nodiscard]] bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_text;
    QStringMatcher m_folded; // the text case-folded
};
