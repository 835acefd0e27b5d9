#pragma once

#include "standin/Personality.h"

#include <string>
#include <string_view>
#include <vector>

namespace standin {

struct SqlToken
{
    enum class Kind { Space, Comment, Word, QuotedName, String, Number, Parameter, Variable, Punct };

    Kind kind = Kind::Punct;
    std::string text;  // as written
    std::string value; // names without their quotes, strings decoded; otherwise the text

    [[nodiscard]] bool isBlank() const { return kind == Kind::Space || kind == Kind::Comment; }
    // A word (not a quoted name) equal to the keyword, letter case ignored.
    [[nodiscard]] bool isWord(std::string_view keyword) const;
    [[nodiscard]] bool isPunct(std::string_view punct) const { return kind == Kind::Punct && text == punct; }
    // A word or a quoted name: something that names an object.
    [[nodiscard]] bool isName() const { return kind == Kind::Word || kind == Kind::QuotedName; }
};

// Splits SQL text into tokens the way the server of the dialect reads it. String literals of SQL
// Anywhere decode their escapes ("\\" is one backslash, "\n" a line break, "\xHH" a byte; any other
// backslash stays as it is); quotes are doubled to stand for themselves in every dialect. Names
// come in double quotes or brackets. Comments are "--", "//" (SQL Anywhere) and "/* */".
// An unterminated literal, name or comment throws a syntax error (StandinError 42000).
class SqlLexer
{
public:
    [[nodiscard]] static std::vector<SqlToken> tokenize(std::string_view sql, Dialect dialect);
};

} // namespace standin
