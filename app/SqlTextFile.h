#pragma once

#include <QByteArray>
#include <QString>

// SQL files are plain text holding one editor line per text line, read and written whole.
//
// The editor's text is taken as its lines joined by '\n'. Read, CR LF, a lone LF and a lone CR all
// end a line, and the line end after the last line is not a line of its own: "a\r\nb\r\n", "a\nb"
// and "a\rb\r" all read as "a\nb". (A file holding a single empty line therefore reads as an empty
// text, which the editor cannot tell apart from no lines at all.)
//
// A file is written back the way it was read (SqlTextFormat): its encoding and byte order mark,
// the line end its first line ended with, and whether its last line had one; so an edit of one line
// changes one line of the file. A new file is UTF-8 without a mark, with LF after every line.
//
// Reading takes UTF-8 with or without the mark, and UTF-16 (either byte order) with its mark; a
// file that is not valid UTF-8 was written by something else, most likely in a Western single-byte
// code page, and is read as Latin-1 so that every byte keeps a character of its own.

enum class SqlTextEncoding { Utf8, Latin1, Utf16LE, Utf16BE };
enum class SqlLineEnd { Lf, CrLf, Cr };

// How a file's text was written, so that it can be written back the same way.
struct SqlTextFormat
{
    SqlTextEncoding encoding = SqlTextEncoding::Utf8;
    bool byteOrderMark = false; // UTF-16 is always written with one
    SqlLineEnd lineEnd = SqlLineEnd::Lf;
    bool endsWithLineEnd = true; // a line end after the last line too

    bool operator==(const SqlTextFormat &) const = default;
};

// format, when given, receives how the bytes were written.
[[nodiscard]] QString DecodeSqlText(const QByteArray &bytes, SqlTextFormat *format = nullptr);
// Latin-1 only when every character fits in it, UTF-8 otherwise; used, when given, receives the
// format written. An empty text gives no bytes but the mark, when the format has one.
[[nodiscard]] QByteArray EncodeSqlText(const QString &text, const SqlTextFormat &format = {},
                                       SqlTextFormat *used = nullptr);

// Throws Exception naming the file and giving the system's reason when the file cannot be opened
// or read, and saying why when it is no SQL text: not a regular file (a folder, device or FIFO,
// which is never opened), more than kMaxSqlFileBytes, holding NUL bytes (NUL characters in UTF-16),
// or UTF-16 with an odd number of bytes.
[[nodiscard]] QString ReadSqlTextFile(const QString &path, SqlTextFormat *format = nullptr);
inline constexpr qint64 kMaxSqlFileBytes = 64 * 1024 * 1024;

// Replaces the file through a temporary file in the same folder, so that a failure leaves the old
// file (or no file) exactly as it was, never a partly written one. Throws Exception naming the file
// and giving the system's reason. Returns the format written (see EncodeSqlText).
SqlTextFormat WriteSqlTextFile(const QString &path, const QString &text, const SqlTextFormat &format = {});
