#pragma once

#include <QByteArray>
#include <QString>

// SQL files are plain text holding one editor line per text line, read and written whole.
//
// The editor's text is taken as its lines joined by '\n'. Written, every line is followed by CR LF,
// so "a\nb" becomes "a\r\nb\r\n" and an empty text an empty file. Read, CR LF, a lone LF and a lone
// CR all end a line, and the line end after the last line is not a line of its own: "a\r\nb\r\n",
// "a\nb" and "a\rb\r" all read as "a\nb". (A file holding a single empty line therefore reads as
// an empty text, which the editor cannot tell apart from no lines at all.)
//
// Files are written in UTF-8 without a byte order mark. Reading accepts UTF-8 with or without the
// mark; a file that is not valid UTF-8 was written by something else, most likely in a Western
// single-byte code page, and is read as Latin-1 so that every byte keeps a character of its own.

// How a file's bytes were read, so that it can be written back the same way.
enum class SqlTextEncoding { Utf8, Latin1 };

// encoding, when given, receives how the bytes were read.
[[nodiscard]] QString DecodeSqlText(const QByteArray &bytes, SqlTextEncoding *encoding = nullptr);
// Latin-1 only when every character fits in it; UTF-8 otherwise. used, when given, receives the
// encoding written.
[[nodiscard]] QByteArray EncodeSqlText(const QString &text, SqlTextEncoding encoding = SqlTextEncoding::Utf8,
                                       SqlTextEncoding *used = nullptr);

// Throws Exception naming the file and giving the system's reason when the file cannot be opened
// or read, and saying why when it is no SQL text: not a regular file (a folder, device or FIFO,
// which is never opened), more than kMaxSqlFileBytes, or holding NUL bytes.
[[nodiscard]] QString ReadSqlTextFile(const QString &path, SqlTextEncoding *encoding = nullptr);
inline constexpr qint64 kMaxSqlFileBytes = 64 * 1024 * 1024;

// Replaces the file through a temporary file in the same folder, so that a failure leaves the old
// file (or no file) exactly as it was, never a partly written one. Throws Exception naming the file
// and giving the system's reason.
// Writes in the given encoding when the text fits it, else in UTF-8; returns the encoding written.
SqlTextEncoding WriteSqlTextFile(const QString &path, const QString &text,
                                 SqlTextEncoding encoding = SqlTextEncoding::Utf8);
