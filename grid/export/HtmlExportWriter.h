#pragma once

#include "grid/export/ExportOutput.h"
#include "grid/export/ExportWriter.h"

#include <optional>

// One HTML document in UTF-8, written so that it is also well-formed XML (XHTML syntax): a title,
// then a table with a header row of th captions, a row per group row (its text in one cell spanning
// every column, class "group", indented by level) and per data row (numbers right-aligned, nulls as
// empty cells of class "null"), and the footer texts in a tfoot row. Every text is escaped; line
// breaks inside values are kept and shown as such.
class HtmlExportWriter final : public ExportWriter
{
public:
    void begin(QIODevice &out, const QList<ExportColumn> &columns, const QString &title) override;
    void groupRow(int level, const QString &text) override;
    void row(const ExportRow &cells) override;
    void footer(const QStringList &texts) override;
    void end() override;

private:
    void cell(int column, const QString &text, const char *extraClass = nullptr);

    std::optional<ExportOutput> m_out;
    QList<bool> m_right; // per column: right-aligned
    bool m_bodyOpen = false;
};
