#pragma once

#include <QString>
#include <QStringList>

// Reading PDF files back with poppler's tools (pdftotext, pdfinfo).

// Whether pdftotext and pdfinfo are installed.
[[nodiscard]] bool HavePdfTools();

// The text of each page as `pdftotext -layout` lays it out, without trailing blank lines; empty
// when the file cannot be read.
[[nodiscard]] QStringList PdfPages(const QString &path);

// The non-empty lines of a page's text, each trimmed.
[[nodiscard]] QStringList PdfLines(const QString &pageText);

// A field of `pdfinfo` ("Page size", "Pages", "Title", "Creator" ...), trimmed; empty when absent.
[[nodiscard]] QString PdfInfo(const QString &path, const QString &field);
