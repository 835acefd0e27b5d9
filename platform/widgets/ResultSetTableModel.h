#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <memory>

class ResultSet;

// A read-only table over the rows a ResultSet has fetched so far. The model never fetches; it
// shares the result set with whoever gave it, so the rows stay readable whatever goes first. The
// giver calls refresh() after fetching more rows into it, and setResultSet(nullptr) to empty it.
// Dates and times show in the process's display formats, and again when those change.
class ResultSetTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // A column bound to a field by name (compared without letter case).
    struct Column
    {
        QString field;
        QString caption; // shown in the header; the field name when empty
        // A text field that holds a date and time (a server's report as text): shown in the
        // display formats like a date-and-time field.
        bool dateTimeText = false;
    };

    explicit ResultSetTableModel(QObject *parent = nullptr);

    void setResultSet(std::shared_ptr<const ResultSet> rows);
    [[nodiscard]] const ResultSet *resultSet() const { return m_rows.get(); }
    // With a list, the model shows exactly these columns in this order, also without a result
    // set; a field the result does not have shows empty cells. Without one (the default), it
    // shows every visible field of the result, headed by its display label or else its name.
    void setColumns(QList<Column> columns);
    void refresh();

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Shown
    {
        QString caption;
        int field = -1; // index into the result's fields, -1 when it has none of that name
        bool dateTimeText = false;
    };
    void bindColumns();

    std::shared_ptr<const ResultSet> m_rows;
    QList<Column> m_columns;
    QList<Shown> m_shown;
};
