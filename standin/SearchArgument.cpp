/*
 * Prepares a catalogue argument once, in the constructor, and then tests object names against it,
 * as a whole or with a pattern matcher. An argument that restricts nothing passes every name
 * before either comparison.
 */
#include "standin/SearchArgument.h"

#include "standin/TextUtilities.h"

namespace standin {

SearchArgument::SearchArgument(std::optional<std::string> text, Kind kind)
    : m_kind(kind)
{
    if (text && kind == Kind::Identifier) {
        std::string name = trim(*text);
        // The size test keeps a lone quote mark from counting as both ends.
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
            name = name.substr(1, name.size() - 2);
        text = std::move(name);
    }
    m_text = std::move(text);
}

bool SearchArgument::matches(std::string_view name) const
{
    if (!restricts())
        return true;
    if (m_kind == Kind::Identifier)
        return iequals(*m_text, name);
    return matchPattern(lower(*m_text), lower(name));
}

bool SearchArgument::matchPattern(std::string_view pattern, std::string_view name)
{
    // Iterative matching with one backtrack point (the last "%"), linear in practice.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starPattern = std::string_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size()) {
            const char c = pattern[p];
            if (c == '%') {
                starPattern = ++p;
                starName = n;
                continue;
            }
            if (c == '\\' && p + 1 < pattern.size()) {
                if (pattern[p + 1] == name[n]) {
                    p += 2;
                    ++n;
                    continue;
                }
            } else if (c == '_' || c == name[n]) {
                ++p;
                ++n;
                continue;
            }
        }
        if (starPattern == std::string_view::npos)
            return false;
        // The last "%" takes one more character and matching resumes behind it. With "%bc" and
        // "abbc", "a" fails, then "b" matches but the second "b" is not "c"; the retry from that
        // second "b" matches to the end.
        p = starPattern;
        n = ++starName;
    }
    // The name is used up, so only "%" can match the empty rest.
    while (p < pattern.size() && pattern[p] == '%')
        ++p;
    return p == pattern.size();
}

} // namespace standin
