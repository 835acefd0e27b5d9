#pragma once

#include "platform/printing/PrintReport.h"

#include <QFont>
#include <QList>
#include <QPointer>
#include <QTableView>

#include <optional>

class QAbstractItemModel;
class QFontMetricsF;

// What a table view shows: its visible columns in their shown order under a shaded row of their
// header captions (repeated on every page), then its rows in the model's order, each cell's
// display text on one line in the cell's alignment. Columns keep their widths on the screen; a
// table wider than the page is scaled down, text and all, to the page width. Rows are read from
// the model as the pages are painted.
class TablePrintReport : public PrintReport
{
public:
    // Not owned: a view that went prints an empty page.
    explicit TablePrintReport(QTableView *view);
    ~TablePrintReport() override;

    [[nodiscard]] QTableView *view() const { return m_view; }

protected:
    void beginPages(QPainter &painter, const QRectF &body) override;
    [[nodiscard]] bool paintPage(QPainter &painter, const QRectF &body) override;
    void endPages() override;
    [[nodiscard]] std::any pagePosition() const override { return m_nextRow; }
    void setPagePosition(const std::any &position) override;

private:
    struct Column
    {
        int column = -1; // in the model
        QString caption;
        double x = 0;
        double width = 0;
    };
    void paintRules(QPainter &painter, double y) const;

    QPointer<QTableView> m_view;
    QAbstractItemModel *m_model = nullptr;
    QList<Column> m_columns;
    QFont m_font;
    QFont m_bold;
    double m_rowHeight = 0;
    double m_padding = 0;
    double m_tableWidth = 0;
    double m_scale = 1;
    double m_line = 0;
    int m_nextRow = 0;
    int m_rowCount = 0;
};
