/*
 * Keeps the statements in three forms that must stay in step: the texts, their case-folded forms
 * row by row, and a count for each folded form. Append, SetStatements and removeRows change all
 * three between the model's begin and end calls, because the filter reads the folded rows as soon
 * as it is told of a change. The filter then compares already folded texts and folds only the text
 * searched for.
 */
#include "app/SqlHistoryModel.h"

SqlHistoryModel::SqlHistoryModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int SqlHistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_statements.size());
}

QVariant SqlHistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_statements.size())
        return {};
    const QString &statement = m_statements.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return OneLine(statement);
    case Qt::ToolTipRole:
    case Qt::UserRole:
        return statement;
    default:
        return {};
    }
}

bool SqlHistoryModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > m_statements.size())
        return false;
    beginRemoveRows({}, row, row + count - 1);
    for (int i = row; i < row + count; ++i) {
        // The count falls with each row, and the entry goes with the last: with "A" and "a" in the
        // list, removing one leaves 1 and Contains still finds it. This must come before the rows
        // are removed, as it reads their folded texts.
        const auto found = m_folded.find(m_foldedRows.at(i));
        if (found != m_folded.end() && --*found == 0)
            m_folded.erase(found);
    }
    m_statements.remove(row, count);
    m_foldedRows.remove(row, count);
    endRemoveRows();
    return true;
}

bool SqlHistoryModel::Contains(const QString &statement) const
{
    return m_folded.contains(statement.toCaseFolded());
}

void SqlHistoryModel::Append(const QString &statement)
{
    const int row = static_cast<int>(m_statements.size());
    beginInsertRows({}, row, row);
    m_statements.append(statement);
    m_foldedRows.append(statement.toCaseFolded());
    // A form not yet in the hash starts from 0.
    ++m_folded[m_foldedRows.last()];
    endInsertRows();
}

void SqlHistoryModel::SetStatements(const QStringList &statements)
{
    // A reset makes the view drop its current item and selection.
    beginResetModel();
    m_statements = statements;
    m_foldedRows.clear();
    m_foldedRows.reserve(statements.size());
    m_folded.clear();
    m_folded.reserve(statements.size());
    for (const QString &statement : statements) {
        m_foldedRows.append(statement.toCaseFolded());
        ++m_folded[m_foldedRows.last()];
    }
    endResetModel();
}

QString SqlHistoryModel::OneLine(const QString &statement)
{
    if (!statement.contains(QLatin1Char('\n')) && !statement.contains(QLatin1Char('\r')))
        return statement;
    QString text = statement;
    // Pairs go first; otherwise "\r\n" would become two line ends and show two marks in place of
    // one.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral(" \u21b5 "));
    return text;
}

SqlHistoryFilter::SqlHistoryFilter(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

void SqlHistoryFilter::SetText(const QString &text)
{
    // SetFilter trims its text, so typing a blank at the end comes here unchanged and costs no new
    // pass over the rows.
    if (text == m_text)
        return;
    m_text = text;
    m_folded.setPattern(text.toCaseFolded());
    // Runs the rows through Accepts again, so the text and the pattern must both be new by now.
    invalidateFilter();
}

bool SqlHistoryFilter::Accepts(const QString &folded) const
{
    // The matcher compares case exactly, which is why the caller must pass a folded statement.
    return m_text.isEmpty() || m_folded.indexIn(folded) >= 0;
}

bool SqlHistoryFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // The cast is unchecked: the source model must be a SqlHistoryModel.
    const auto *statements = static_cast<const SqlHistoryModel *>(sourceModel());
    return sourceParent.isValid() || Accepts(statements->Folded().at(sourceRow));
}
