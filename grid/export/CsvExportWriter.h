#pragma once

#include "grid/export/ExportOutput.h"
#include "grid/export/ExportWriter.h"

#include <optional>

// Comma-separated values as RFC 4180 has them, in UTF-8 without a byte order mark: records end
// with CRLF, the first record holds the captions, and a field that holds a comma, a double quote
// or a line break is enclosed in double quotes with its quotes doubled. Cells are the texts the
// grid shows; null and empty cells are both empty fields. A group row is a record with its text
// in the first field, the footer a last record; every record has one field per column.
class CsvExportWriter final : public ExportWriter
{
public:
    void begin(QIODevice &out, const QList<ExportColumn> &columns, const QString &title) override;
    void groupRow(int level, const QString &text) override;
    void row(const ExportRow &cells) override;
    void footer(const QStringList &texts) override;
    void end() override;

private:
    void field(QStringView text);
    void endRecord();

    std::optional<ExportOutput> m_out;
    qsizetype m_columns = 0;
};
