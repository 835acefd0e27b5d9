#include "platform/data/SqlStatementSplitter.h"

#include <algorithm>

namespace {

// A piece between separators, before trimming, and whether it holds anything but blanks and comments.
struct Piece
{
    qsizetype start = 0;
    qsizetype end = 0; // the separator's position (or the text's end)
    bool hasCode = false;
};

bool IsLineBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\f' || c == u'\v';
}

QList<Piece> Pieces(QStringView text, SqlStatementSplitter::BlankLines blankLines)
{
    QList<Piece> pieces;
    const qsizetype n = text.size();
    Piece current;
    auto finish = [&](qsizetype end, qsizetype next) {
        current.end = end;
        pieces.append(current);
        current = Piece{next, next, false};
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        const QChar following = i + 1 < n ? text.at(i + 1) : QChar();
        if (c == u'\'' || c == u'"') {
            current.hasCode = true;
            ++i;
            while (i < n) {
                if (text.at(i) == c) {
                    if (i + 1 < n && text.at(i + 1) == c) { // doubled: the quote itself
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i; // past the closing quote
        } else if (c == u'-' && following == u'-') {
            while (i < n && text.at(i) != u'\n' && text.at(i) != u'\r')
                ++i;
        } else if (c == u'/' && following == u'*') {
            const qsizetype end = text.indexOf(QLatin1StringView("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u';') {
            finish(i, i + 1);
            ++i;
        } else if (c == u'\n' && blankLines == SqlStatementSplitter::BlankLines::Separate) {
            qsizetype j = i + 1;
            while (j < n && IsLineBlank(text.at(j)))
                ++j;
            if (j < n && text.at(j) == u'\n') {
                finish(i, i + 1); // the blank line that follows belongs to the next piece
                i = j;
            } else {
                ++i;
            }
        } else {
            if (!c.isSpace())
                current.hasCode = true;
            ++i;
        }
    }
    finish(n, n);
    return pieces;
}

SqlStatementSplitter::Range Trimmed(QStringView text, const Piece &piece)
{
    qsizetype start = piece.start;
    qsizetype end = piece.end;
    while (start < end && text.at(start).isSpace())
        ++start;
    while (end > start && text.at(end - 1).isSpace())
        --end;
    return {start, end};
}

} // namespace

QList<SqlStatementSplitter::Range> SqlStatementSplitter::Ranges(QStringView text, BlankLines blankLines)
{
    QList<Range> ranges;
    for (const Piece &piece : Pieces(text, blankLines))
        if (piece.hasCode)
            ranges.append(Trimmed(text, piece));
    return ranges;
}

std::optional<SqlStatementSplitter::Range> SqlStatementSplitter::StatementAt(QStringView text, qsizetype position)
{
    const QList<Piece> pieces = Pieces(text, BlankLines::Separate);
    position = std::clamp<qsizetype>(position, 0, text.size());
    qsizetype at = 0;
    // The piece holding the position; a position right after its separator still belongs to it.
    while (at + 1 < pieces.size() && position > pieces.at(at).end + 1)
        ++at;
    if (pieces.at(at).hasCode)
        return Trimmed(text, pieces.at(at));
    // Between statements: the one before when it ends on the cursor's line, else the next, else
    // the one before anyway.
    qsizetype before = at - 1;
    while (before >= 0 && !pieces.at(before).hasCode)
        --before;
    qsizetype after = at + 1;
    while (after < pieces.size() && !pieces.at(after).hasCode)
        ++after;
    if (before >= 0) {
        const Range previous = Trimmed(text, pieces.at(before));
        const bool sameLine = !text.mid(previous.end, position - previous.end).contains(u'\n');
        if (sameLine || after >= pieces.size())
            return previous;
    }
    if (after < pieces.size())
        return Trimmed(text, pieces.at(after));
    return std::nullopt;
}
