#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Small text helpers shared by the stand-in's parts. Letter case is ASCII only: the names the
// servers compare without regard to case (users, options, keys) are ASCII in practice.
namespace standin {

[[nodiscard]] std::string lower(std::string_view text);
[[nodiscard]] std::string upper(std::string_view text);
[[nodiscard]] bool iequals(std::string_view a, std::string_view b);
[[nodiscard]] std::string trim(std::string_view text);
[[nodiscard]] std::vector<std::string> split(std::string_view text, char separator);

// The text in single quotes for SQLite, quotes doubled.
[[nodiscard]] std::string quoteLiteral(std::string_view text);
// The name in double quotes for SQLite, double quotes doubled.
[[nodiscard]] std::string quoteName(std::string_view name);

// UTF-8 to UTF-16 and back. Invalid input never throws: bad bytes become U+FFFD.
[[nodiscard]] std::u16string utf8ToUtf16(std::string_view text);
[[nodiscard]] std::string utf16ToUtf8(std::u16string_view text);

} // namespace standin
