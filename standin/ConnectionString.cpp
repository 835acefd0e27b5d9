/*
 * Parses connection strings and answers questions about them. One scanner, splitPairs(), serves
 * both the constructor, which folds the keys into a map, and masked(), which needs the offsets of
 * the values in the original text. Sharing it means that masking and parsing agree on where a
 * password ends. networkHost() then takes a link value apart with a second, similar scan, because
 * commas and semicolons have their own meaning there.
 */
#include "standin/ConnectionString.h"

#include "standin/TextUtilities.h"

#include <vector>

namespace standin {

namespace {

struct Pair
{
    std::string key;
    std::string value;
    std::size_t valueStart = 0; // offset of the value in the text, for masking
    std::size_t valueEnd = 0;
};

// Keeps the pairs in text order, duplicates included: the constructor relies on the order to let a
// later key win, masked() to hide every occurrence.
std::vector<Pair> splitPairs(std::string_view text)
{
    std::vector<Pair> pairs;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t keyStart = i;
        while (i < text.size() && text[i] != '=' && text[i] != ';')
            ++i;
        if (i >= text.size() || text[i] == ';') { // a part without "=": skipped
            ++i;
            continue;
        }
        Pair pair;
        pair.key = trim(text.substr(keyStart, i - keyStart));
        ++i; // '='
        pair.valueStart = i;
        // A brace counts only directly after "=". In "PWD={x;}}y}" the doubled brace yields one
        // and the last one closes, giving "x;}y". An unclosed brace takes the rest of the text.
        if (i < text.size() && text[i] == '{') {
            ++i;
            while (i < text.size()) {
                if (text[i] == '}') {
                    if (i + 1 < text.size() && text[i + 1] == '}') {
                        pair.value += '}';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                pair.value += text[i++];
            }
            // Text between the closing brace and the semicolon is left out of the value but stays
            // within valueEnd, so masked() covers it too.
            while (i < text.size() && text[i] != ';')
                ++i;
        } else {
            int depth = 0;
            const std::size_t start = i;
            // In "CommLinks=tcpip(host=a;port=1);ENG=b" the first semicolon is at depth 1 and is
            // kept, the second at depth 0 ends the value. A stray ")" does not take the depth
            // below zero.
            while (i < text.size() && (text[i] != ';' || depth > 0)) {
                if (text[i] == '(')
                    ++depth;
                else if (text[i] == ')' && depth > 0)
                    --depth;
                ++i;
            }
            pair.value = trim(text.substr(start, i - start));
        }
        pair.valueEnd = i;
        if (i < text.size())
            ++i; // ';'
        if (!pair.key.empty())
            pairs.push_back(std::move(pair));
    }
    return pairs;
}

// These are the key names the router reads passwords from; a further name added there must be
// added here as well, or masked() would show its value.
bool isPasswordKey(const std::string &key)
{
    const std::string folded = lower(key);
    return folded == "pwd" || folded == "password";
}

} // namespace

ConnectionString::ConnectionString(std::string_view text)
{
    for (Pair &pair : splitPairs(text))
        m_attributes[lower(pair.key)] = std::move(pair.value);
}

bool ConnectionString::has(std::string_view key) const
{
    return m_attributes.count(lower(key)) > 0;
}

// A key that is present with an empty value ends the search: "UID=;User=x" asked for UID, then
// User, gives "".
std::string ConnectionString::value(std::initializer_list<std::string_view> keys) const
{
    for (std::string_view key : keys) {
        const auto it = m_attributes.find(lower(key));
        if (it != m_attributes.end())
            return it->second;
    }
    return {};
}

// A non-empty HOST wins over the links. Among the links the first tcpip or tcp one decides, even
// without a host: "shmem,tcpip(host=a:2638)" skips shmem and gives "a".
std::optional<std::string> ConnectionString::networkHost() const
{
    const std::string host = value({"Host"});
    if (!host.empty())
        return host;
    const std::string links = value({"CommLinks", "Links"});
    // Links are separated by commas outside parentheses: "shmem,tcpip(host=a;port=1)".
    std::size_t i = 0;
    while (i < links.size()) {
        std::size_t end = i;
        int depth = 0;
        while (end < links.size() && (links[end] != ',' || depth > 0)) {
            if (links[end] == '(' || links[end] == '{')
                ++depth;
            else if ((links[end] == ')' || links[end] == '}') && depth > 0)
                --depth;
            ++end;
        }
        const std::string link = trim(std::string_view(links).substr(i, end - i));
        i = end + 1;
        const std::size_t open = link.find_first_of("({");
        const std::string name = lower(trim(std::string_view(link).substr(0, open)));
        if (name != "tcpip" && name != "tcp")
            continue;
        if (open == std::string::npos)
            return std::string();
        std::string parameters = link.substr(open + 1);
        // The closing bracket must go before the split, or "tcpip(port=1;host=a)" would give the
        // host "a)".
        if (!parameters.empty() && (parameters.back() == ')' || parameters.back() == '}'))
            parameters.pop_back();
        for (const std::string &part : split(parameters, ';')) {
            const std::size_t equals = part.find('=');
            if (equals == std::string::npos)
                continue;
            const std::string key = lower(trim(std::string_view(part).substr(0, equals)));
            if (key == "host" || key == "ip") {
                std::string value = trim(std::string_view(part).substr(equals + 1));
                // "host:port" names the port as well; only the host matters here.
                const std::size_t colon = value.find(':');
                if (colon != std::string::npos)
                    value.resize(colon);
                return value;
            }
        }
        return std::string();
    }
    return std::nullopt;
}

// Copies the stretches between password values unchanged: "UID=a;PWD=b;ENG=c" becomes
// "UID=a;PWD=***;ENG=c". The semicolon survives because valueEnd stops before it.
std::string ConnectionString::masked(std::string_view text)
{
    std::string result;
    std::size_t copied = 0;
    for (const Pair &pair : splitPairs(text)) {
        if (!isPasswordKey(pair.key))
            continue;
        result.append(text.substr(copied, pair.valueStart - copied));
        result += "***";
        copied = pair.valueEnd;
    }
    result.append(text.substr(copied));
    return result;
}

} // namespace standin
