/*
 * Cuts SQL text into tokens in one pass from left to right. The first character, sometimes with
 * the next one, picks a branch; the branch moves the position past the token and push records the
 * stretch it covered. Blanks and comments become tokens too, so joining the text of all tokens
 * gives back the input exactly. The order of the branches matters where two could match, as with
 * comments and operators. Unclosed comments, strings and quoted names throw.
 */
#include "standin/SqlLexer.h"

#include "standin/StandinError.h"
#include "standin/TextUtilities.h"

namespace standin {

bool SqlToken::isWord(std::string_view keyword) const
{
    return kind == Kind::Word && iequals(text, keyword);
}

namespace {

// Bytes from 0x80 up count as letters, which keeps names with multi-byte UTF-8 characters in one
// piece. The parameter is unsigned because a signed char would hold such bytes as negative numbers
// and fail the comparison.
bool isWordStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

bool isWordPart(unsigned char c)
{
    return isWordStart(c) || (c >= '0' && c <= '9') || c == '$' || c == '#' || c == '@';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Quotes at most 20 bytes, fewer near the end of the text, so that a long statement does not fill
// the error message.
std::string excerpt(std::string_view sql, std::size_t at)
{
    return "'" + std::string(sql.substr(at, 20)) + "'";
}

} // namespace

std::vector<SqlToken> SqlLexer::tokenize(std::string_view sql, Dialect dialect)
{
    std::vector<SqlToken> tokens;
    std::size_t i = 0;
    const std::size_t n = sql.size();
    // Call this after moving i past the token: it captures i by reference and takes the text from
    // start up to, but not including, i.
    auto push = [&](SqlToken::Kind kind, std::size_t start, std::string value) {
        SqlToken token;
        token.kind = kind;
        token.text = std::string(sql.substr(start, i - start));
        token.value = std::move(value);
        tokens.push_back(std::move(token));
    };
    while (i < n) {
        const std::size_t start = i;
        const char c = sql[i];
        const auto uc = static_cast<unsigned char>(c);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            while (i < n && (sql[i] == ' ' || sql[i] == '\t' || sql[i] == '\r' || sql[i] == '\n' ||
                             sql[i] == '\f' || sql[i] == '\v'))
                ++i;
            push(SqlToken::Kind::Space, start, {});
        } else if ((c == '-' && i + 1 < n && sql[i + 1] == '-') ||
                   (dialect == Dialect::SqlAnywhere && c == '/' && i + 1 < n && sql[i + 1] == '/')) {
            // The line break is left for the next round, where it becomes part of a Space token.
            // In dialects other than SQL Anywhere, "//" does not come here and gives two "/"
            // tokens.
            while (i < n && sql[i] != '\n')
                ++i;
            push(SqlToken::Kind::Comment, start, {});
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const std::size_t end = sql.find("*/", i + 2);
            if (end == std::string_view::npos)
                throw StandinError::syntax(excerpt(sql, start) + ": the comment is not closed");
            i = end + 2;
            push(SqlToken::Kind::Comment, start, {});
        } else if (c == '\'' || ((c == 'N' || c == 'n') && i + 1 < n && sql[i + 1] == '\'')) {
            // This branch has to come before the one for words, which would otherwise split N'abc'
            // into the word N and a string.
            if (c != '\'')
                ++i; // N'...' (national text) reads like '...'
            ++i;
            std::string value;
            bool closed = false;
            while (i < n) {
                const char d = sql[i];
                if (d == '\'') {
                    // Looks one character ahead to tell a doubled quote from the closing one:
                    // 'it''s' has the value it's, while the token's text keeps both quotes.
                    if (i + 1 < n && sql[i + 1] == '\'') {
                        value += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                // A backslash that matches none of these forms falls through and is kept as an
                // ordinary character. That includes one before a quote, so the quote after it
                // still closes or doubles as usual.
                if (d == '\\' && dialect == Dialect::SqlAnywhere && i + 1 < n) {
                    const char e = sql[i + 1];
                    if (e == '\\') {
                        value += '\\';
                        i += 2;
                        continue;
                    }
                    if (e == 'n') {
                        value += '\n';
                        i += 2;
                        continue;
                    }
                    if (e == 'x' && i + 3 < n && hexDigit(sql[i + 2]) >= 0 && hexDigit(sql[i + 3]) >= 0) {
                        // For \x41 this is 4 * 16 + 1 = 65, the letter A.
                        value += static_cast<char>(hexDigit(sql[i + 2]) * 16 + hexDigit(sql[i + 3]));
                        i += 4;
                        continue;
                    }
                }
                value += d;
                ++i;
            }
            if (!closed)
                throw StandinError::syntax(excerpt(sql, start) + ": the string is not closed");
            push(SqlToken::Kind::String, start, std::move(value));
        } else if (c == '"' || c == '[' || c == '`') {
            // Only the closing character is doubled to stand for itself: [a]]b] names a]b, and an
            // opening bracket inside needs no doubling.
            const char close = c == '[' ? ']' : c;
            ++i;
            std::string value;
            bool closed = false;
            while (i < n) {
                if (sql[i] == close) {
                    if (i + 1 < n && sql[i + 1] == close) {
                        value += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += sql[i++];
            }
            if (!closed)
                throw StandinError::syntax(excerpt(sql, start) + ": the quoted name is not closed");
            push(SqlToken::Kind::QuotedName, start, std::move(value));
        } else if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(sql[i + 1]))) {
            if (c == '0' && i + 1 < n && (sql[i + 1] == 'x' || sql[i + 1] == 'X')) {
                i += 2;
                while (i < n && hexDigit(sql[i]) >= 0)
                    ++i;
            } else {
                // A leading sign is not part of the number: -5 gives the Punct "-" and the Number
                // "5".
                while (i < n && (isDigit(sql[i]) || sql[i] == '.'))
                    ++i;
                if (i < n && (sql[i] == 'e' || sql[i] == 'E')) {
                    // Looks ahead with j and moves i only once a digit follows: 1e-3 is one
                    // number, but 1em gives the number 1 and the word em.
                    std::size_t j = i + 1;
                    if (j < n && (sql[j] == '+' || sql[j] == '-'))
                        ++j;
                    if (j < n && isDigit(sql[j])) {
                        i = j;
                        while (i < n && isDigit(sql[i]))
                            ++i;
                    }
                }
            }
            push(SqlToken::Kind::Number, start, std::string(sql.substr(start, i - start)));
        } else if (c == '?') {
            ++i;
            push(SqlToken::Kind::Parameter, start, "?");
        } else if (c == ':' && i + 1 < n && isWordStart(static_cast<unsigned char>(sql[i + 1]))) {
            // A word character must follow the colon, so the first colon of "::" does not start a
            // parameter and the pair reaches the operators below.
            ++i;
            while (i < n && isWordPart(static_cast<unsigned char>(sql[i])))
                ++i;
            push(SqlToken::Kind::Parameter, start, std::string(sql.substr(start, i - start)));
        } else if (c == '@') {
            // Takes the run of @ signs first, so @name and @@name each become one Variable token.
            while (i < n && sql[i] == '@')
                ++i;
            while (i < n && isWordPart(static_cast<unsigned char>(sql[i])))
                ++i;
            push(SqlToken::Kind::Variable, start, std::string(sql.substr(start, i - start)));
        } else if (isWordStart(uc) || c == '#') {
            // A # may begin a word here although isWordStart refuses it, so #t is one name.
            ++i;
            while (i < n && isWordPart(static_cast<unsigned char>(sql[i])))
                ++i;
            push(SqlToken::Kind::Word, start, std::string(sql.substr(start, i - start)));
        } else {
            static const char *const pairs[] = {
                "<=", ">=", "<>", "!=", "||", "==", "::", "<<", ">>", "!<", "!>"};
            std::size_t length = 1;
            // Each entry has two characters, so at most one can match and their order does not
            // matter. An unlisted character becomes a token of its own, which also guarantees that
            // the loop moves on.
            for (const char *pair : pairs)
                if (sql.substr(i, 2) == pair)
                    length = 2;
            i += length;
            push(SqlToken::Kind::Punct, start, std::string(sql.substr(start, length)));
        }
    }
    return tokens;
}

} // namespace standin
