#pragma once

#include "grid/export/ExportWriter.h"

#include <QList>
#include <QString>

#include <memory>

class Biff8SharedStrings;
class Biff8Stream;
class QTemporaryDir;

// Writes an export as a native Excel workbook (.xls: BIFF8 records in an OLE2 compound file).
//
// The first row of every sheet holds the captions in bold. Numbers become number cells, booleans
// boolean cells, dates, times and date-times numbers with an ISO date/time format, texts and blobs
// (as the grid shows them) text cells; nulls and empty texts leave the cell empty. Integers beyond
// the 15 digits a spreadsheet keeps exactly, dates before 1900 and non-finite reals are written as
// their text. A text longer than 32,767 characters, the most a cell holds, is cut there. Group rows
// hold their text in the first column, in bold; the footer is the last row, in bold.
//
// A sheet holds 65,536 rows; rows beyond them continue on further sheets, each with the captions
// again. Sheets are named after the title ("Sheet" without one), numbered when there is more than
// one.
//
// Memory does not grow with the rows: texts go to the workbook's shared string table and the
// sheets' cells to temporary files as they come (equal short texts share one table entry while a
// bounded cache remembers them), and end() assembles the workbook from those files with libgsf and
// copies it to the device. Failures (a full disk, libgsf, the device) throw Exception with the
// reason; the device may then hold part of a file.
class ExcelWriter final : public ExportWriter
{
public:
    ExcelWriter();
    ~ExcelWriter() override;

    // Throws Exception for more than kMaxColumns columns or when the temporary files cannot be made.
    void begin(QIODevice &out, const QList<ExportColumn> &columns, const QString &title) override;
    void groupRow(int level, const QString &text) override;
    void row(const ExportRow &cells) override;
    void footer(const QStringList &texts) override;
    void end() override;
    // How many texts were cut to kMaxTextLength, when any were.
    [[nodiscard]] QStringList notes() const override;

    static constexpr int kMaxRowsPerSheet = 65536;
    static constexpr int kMaxColumns = 256;
    static constexpr int kMaxTextLength = 32767;

private:
    void startSheet();
    void finishSheet();
    // Starts a new sheet when the current one is full.
    void makeRoom();
    void textCell(int column, QStringView text, quint16 xf);
    void numberCell(int column, double value, quint16 xf);
    void booleanCell(int column, bool value);
    void valueCell(int column, const ExportRow &cells);
    [[nodiscard]] QByteArray globals(const QList<QString> &sheetNames) const;
    [[nodiscard]] QList<QString> sheetNames() const;
    void assemble(const QString &path);
    void copyTo(const QString &path);

    QIODevice *m_out = nullptr;
    QList<ExportColumn> m_columns;
    QString m_title;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<Biff8SharedStrings> m_strings;
    std::unique_ptr<Biff8Stream> m_sheets;
    // Where each sheet's BOF record starts in m_sheets.
    QList<qint64> m_sheetStarts;
    qint64 m_dimensionsAt = 0;
    int m_row = 0; // next row of the current sheet
    qint64 m_cutTexts = 0;
    qint64 m_textNumbers = 0; // numbers a double cannot hold exactly, written as text
};
