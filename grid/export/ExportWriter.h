#pragma once

#include "platform/data/Field.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <Qt>

class QIODevice;

// A column of an export: its caption (the grid's header text), the type of the field it shows and
// how the grid aligns it, and the characters its grid column holds (0: as wide as the caption).
struct ExportColumn
{
    QString caption;
    FieldType type = FieldType::Text;
    Qt::Alignment alignment = Qt::AlignLeft;
    int width = 0;
};

// One data row of an export, read cell by cell in the order of the export's columns. Valid only
// during the writer's row() call.
class ExportRow
{
public:
    virtual ~ExportRow() = default;
    // The cells of the row: one per column of the export.
    [[nodiscard]] virtual int size() const = 0;
    [[nodiscard]] virtual bool isNull(int column) const = 0;
    // The cell whole, as text: what the grid shows, except that dates and times are written in
    // full, ISO 8601 style ("2024-02-29 18:29:59.123456+00:00": the fraction when the value has
    // one, the offset when it carries one) rather than in the grid's display formats, and numbers
    // with all their digits. Empty for null.
    [[nodiscard]] virtual QString text(int column) const = 0;
    // The cell typed: qint64, double, bool, QDate, QTime, QDateTime, QString or QByteArray; a null
    // QVariant for null.
    [[nodiscard]] virtual QVariant value(int column) const = 0;
};

// One export format. The grid's rows stream through a writer in the order the grid shows them:
// begin() once, then groupRow() and row() as they come (every group expanded; a group row before
// the rows under it), then footer() when the grid shows footer summaries, then end(). A writer
// keeps no more than it needs for the current row, so results of any size export in bounded
// memory. Writing failures throw the product's Exception with the reason.
class ExportWriter
{
public:
    virtual ~ExportWriter() = default;
    // out is open for writing and outlives the writer's use of it; title names the document.
    virtual void begin(QIODevice &out, const QList<ExportColumn> &columns, const QString &title) = 0;
    // A writer that lays its columns out by their contents sees every data row and the footer once
    // before begin(), through measure() and measureFooter(); the others are not asked.
    [[nodiscard]] virtual bool measuresFirst() const { return false; }
    virtual void measure(const ExportRow &cells) { (void)cells; }
    virtual void measureFooter(const QStringList &texts) { (void)texts; }
    // level 0 is the outermost grouping; text as the grid shows the group row (caption, value,
    // count and group summaries).
    virtual void groupRow(int level, const QString &text) = 0;
    virtual void row(const ExportRow &cells) = 0;
    // The footer's text under each column ("" where it has none).
    virtual void footer(const QStringList &texts) = 0;
    virtual void end() = 0;
    // After end(): what the user should know about the file (values the format could not hold
    // whole); empty when nothing.
    [[nodiscard]] virtual QStringList notes() const { return {}; }
};
