#pragma once

#include "grid/export/ExportOutput.h"
#include "grid/export/ExportWriter.h"

#include <optional>

// Plain text in the grid's layout, UTF-8 with "\n" line ends: the captions, a rule of dashes under
// each, then one line per row with every cell in its column's width (ExportColumn::width in
// characters, or the caption's length when that is 0), padded or cut to it, numbers right-aligned,
// one space between columns; line breaks and tabs inside a cell become spaces. A group row is its
// text on a line of its own, indented two spaces per level; the footer follows a second rule.
// Trailing spaces are left off every line. Widths count UTF-16 code units and never cut a
// surrogate pair in two.
class TextExportWriter final : public ExportWriter
{
public:
    void begin(QIODevice &out, const QList<ExportColumn> &columns, const QString &title) override;
    void groupRow(int level, const QString &text) override;
    void row(const ExportRow &cells) override;
    void footer(const QStringList &texts) override;
    void end() override;

private:
    void cell(int column, QStringView text);
    void rule();
    void endLine();

    std::optional<ExportOutput> m_out;
    QList<int> m_widths;
    QList<bool> m_right;
    QString m_line; // the line being built
};
