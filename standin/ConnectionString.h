#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace standin {

// The attributes of an ODBC connection string ("KEY=value;KEY={value};..."), keys matched without
// regard to letter case. A value in braces may hold ";" and "=", with "}}" standing for "}"; a
// semicolon inside parentheses does not end a value either, so that the SQL Anywhere form
// "CommLinks=tcpip(host=a;port=2638)" stays one value.
class ConnectionString
{
public:
    ConnectionString() = default;
    // Never throws: a part without "=" is ignored, a later key replaces an earlier one.
    explicit ConnectionString(std::string_view text);

    [[nodiscard]] bool has(std::string_view key) const;
    // The value of the first of the keys that is present, or "".
    [[nodiscard]] std::string value(std::initializer_list<std::string_view> keys) const;

    // The host named by a "tcpip(host=...)" link in a CommLinks/LINKS value, or by HOST=; an
    // empty text for a tcpip link without a host; nothing when no network link is named.
    [[nodiscard]] std::optional<std::string> networkHost() const;

    // The text with the value of every password key (PWD, Password) replaced by "***".
    [[nodiscard]] static std::string masked(std::string_view text);

    // Case-folded keys to values, for the callers that iterate.
    [[nodiscard]] const std::map<std::string, std::string> &attributes() const { return m_attributes; }

private:
    std::map<std::string, std::string> m_attributes;
};

} // namespace standin
