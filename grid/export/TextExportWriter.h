#pragma once

#include "grid/export/ExportOutput.h"
#include "grid/export/ExportWriter.h"

#include <optional>

// Plain text in columns, UTF-8 with "\n" line ends: the captions, a rule of dashes under each, then
// one line per row with every cell whole, padded to its column's width, numbers right-aligned, one
// space between columns; line breaks and tabs inside a cell become spaces. A column is as wide as
// its widest caption, value or footer text (measured before the first line is written), counted in
// display columns (see DisplayWidth): CJK text lines up in a monospaced font. A group row is its
// text on a line of its own, indented two spaces per level; the footer follows a second rule.
// Trailing spaces are left off every line.
class TextExportWriter final : public ExportWriter
{
public:
    [[nodiscard]] bool measuresFirst() const override { return true; }
    void measure(const ExportRow &cells) override;
    void measureFooter(const QStringList &texts) override;
    void begin(QIODevice &out, const QList<ExportColumn> &columns, const QString &title) override;
    void groupRow(int level, const QString &text) override;
    void row(const ExportRow &cells) override;
    void footer(const QStringList &texts) override;
    void end() override;

private:
    void cell(int column, QStringView text);
    void measureCell(int column, QStringView text);
    void rule();
    void endLine();

    std::optional<ExportOutput> m_out;
    QList<qsizetype> m_measured; // widest value per column, before begin()
    QList<qsizetype> m_widths;
    QList<bool> m_right;
    QString m_line; // the line being built
};
