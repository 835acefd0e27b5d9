#pragma once

#include <QList>
#include <QStringView>

#include <optional>

// Where the statements of an SQL text are: the pieces between ";" outside '...' literals ('' inside
// is a quote), "..." identifiers and comments (-- to the end of the line, /* ... */), and, where
// asked, between lines that hold nothing but blanks (outside literals and comments too). Each piece
// is trimmed of blanks; a piece of blanks and comments alone is no statement. An unterminated quote
// or comment runs to the end of the text.
class SqlStatementSplitter
{
public:
    enum class BlankLines { Join, Separate };

    struct Range
    {
        qsizetype start = 0; // first character of the statement
        qsizetype end = 0;   // one past its last character (the ";" is not part of it)
        bool operator==(const Range &) const = default;
    };

    [[nodiscard]] static QList<Range> Ranges(QStringView text, BlankLines blankLines);

    // The statement that a cursor at position (0 .. text size) is in: the piece that holds the
    // position, its ";" included (a cursor right after the ";" of a statement means that statement);
    // in blanks or comments between statements, the statement before on the same line, else the next
    // one, else the one before. Pieces are separated by blank lines too. Nothing when the text holds
    // no statement.
    [[nodiscard]] static std::optional<Range> StatementAt(QStringView text, qsizetype position);
};
