#pragma once

#include "platform/printing/PrintReport.h"
#include "platform/widgets/DataGridView.h" // complete for QPointer<DataGridView>

#include <QFontMetricsF>
#include <QLineF>
#include <QList>
#include <QModelIndex>
#include <QPointer>

#include <optional>
#include <vector>

class DataGridModel;

// What a data grid shows, as a table: its visible columns in their shown order under a shaded row
// of their captions (repeated on every page), the rows in the grid's order with every group row
// (shaded: its text, its row count and its group summaries) followed by everything under it,
// expanded or not, and, when the grid shows its footer, the footer summaries under their columns.
// Columns keep their widths on the grid's screen; a table wider than the page is scaled down,
// text and all, to the page width.
//
// Rows the grid has not fetched yet are loaded first (the grid shows progress and the user may
// cancel; then the rows that came are printed). The rows are read from the grid's model as the
// pages are painted, nothing copied: printing holds one path of group rows, not the rows.
class GridPrintReport : public PrintReport
{
public:
    // Not owned: a grid that went prints an empty page.
    explicit GridPrintReport(DataGridView *grid);
    ~GridPrintReport() override;

    [[nodiscard]] DataGridView *grid() const { return m_grid; }

    // For a file rather than paper: every value whole (dates and times with their fractions and
    // offsets, see DataGridModel::wholeText), each column widened to its widest value (at most
    // the page's width) before the table is scaled to the page. Off by default: printing shows
    // what the grid shows, in its column widths.
    void setWholeValues(bool whole) { m_wholeValues = whole; }
    [[nodiscard]] bool wholeValues() const { return m_wholeValues; }
    // The data rows painted since the pages began.
    [[nodiscard]] qsizetype rowsPainted() const { return m_rowsPainted; }

protected:
    void beginPages(QPainter &painter, const QRectF &body) override;
    [[nodiscard]] bool paintPage(QPainter &painter, const QRectF &body) override;
    void endPages() override;
    [[nodiscard]] std::any pagePosition() const override;
    void setPagePosition(const std::any &position) override;

private:
    struct Column
    {
        int column = -1; // in the model
        QString caption;
        QString footer;
        double x = 0;
        double width = 0;
    };
    // A level of the walk through the model: the rows under parent, and the next of them.
    struct Level
    {
        QModelIndex parent;
        int next = 0;
        int count = 0;
    };

    [[nodiscard]] QModelIndex nextRow();
    void paintCaptions(QPainter &painter, double y) const;
    void paintGroupRow(QPainter &painter, const QModelIndex &row, double y) const;
    void paintDataRow(QPainter &painter, const QModelIndex &row, double y) const;
    // The rules of the data rows painted since the last call.
    void paintRowRules(QPainter &painter) const;
    void paintFooter(QPainter &painter, double y) const;

    // Where a page begins: the walk, and whether the footer is still to come.
    struct Position
    {
        std::vector<Level> walk;
        qsizetype rowsPainted = 0;
        bool footerPending = false;
    };

    QPointer<DataGridView> m_grid;
    DataGridModel *m_model = nullptr;
    QList<Column> m_columns;
    double m_tableWidth = 0;
    double m_scale = 1;
    double m_rowHeight = 0;
    double m_padding = 0;
    double m_indent = 0;
    double m_line = 0;
    QFont m_font;
    QFont m_bold;
    std::optional<QFontMetricsF> m_metrics; // of m_font on the device
    std::optional<QFontMetricsF> m_boldMetrics;
    const QPaintDevice *m_device = nullptr;
    std::vector<Level> m_walk;
    mutable qsizetype m_rowsPainted = 0;
    mutable QList<QLineF> m_rules; // of the run of data rows being painted
    mutable double m_runTop = -1;  // where that run began; negative when none
    mutable double m_runBottom = 0;
    bool m_footerPending = false;
    bool m_wholeValues = false;
};
