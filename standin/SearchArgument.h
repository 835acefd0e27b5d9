#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace standin {

// One name argument of an ODBC catalogue function (SQLTables, SQLColumns ...), matched against
// the names of the database's objects in the driver, never pasted into SQL.
//
// Absent (a null pointer) and empty arguments restrict nothing. A search pattern takes "%" for
// any run of characters, "_" for one character, and "\" before either (or itself) for the
// character itself. An identifier (SQL_ATTR_METADATA_ID on, or an ordinary argument) compares
// whole; surrounding double quotes are dropped. Names compare without regard to ASCII letter case,
// as the stand-in's databases do.
class SearchArgument
{
public:
    enum class Kind { Pattern, Identifier };

    SearchArgument() = default;
    SearchArgument(std::optional<std::string> text, Kind kind);

    [[nodiscard]] bool matches(std::string_view name) const;
    [[nodiscard]] bool restricts() const { return m_text.has_value() && !m_text->empty(); }
    // The argument as given: for the special enumerations of SQLTables ("%" alone, or "").
    [[nodiscard]] bool is(std::string_view text) const { return m_text && *m_text == text; }

private:
    [[nodiscard]] static bool matchPattern(std::string_view pattern, std::string_view name);

    std::optional<std::string> m_text;
    Kind m_kind = Kind::Pattern;
};

} // namespace standin
