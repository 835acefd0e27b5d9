/*
 * Supplies stateless text helpers: ASCII case folding, trimming, splitting, quoting for SQL and
 * conversion between UTF-8 and UTF-16. Each one takes a view and returns a new value, so the input
 * is left untouched. Both converters replace malformed input with U+FFFD and carry on, which means
 * a round trip of broken text need not give back the original bytes.
 */
#include "standin/TextUtilities.h"

namespace standin {

// Bytes outside A to Z pass through unchanged, so multi-byte UTF-8 sequences stay intact and the
// length stays the same.
std::string lower(std::string_view text)
{
    std::string result(text);
    for (char &c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return result;
}

std::string upper(std::string_view text)
{
    std::string result(text);
    for (char &c : result)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return result;
}

bool iequals(std::string_view a, std::string_view b)
{
    // Folding never changes the length, so texts of different sizes cannot match and are rejected
    // before any copy is made.
    return a.size() == b.size() && lower(a) == lower(b);
}

std::string trim(std::string_view text)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    // The bound is the new begin, so a text of blanks alone stops here with begin equal to end and
    // yields an empty string.
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

// Empty parts are kept: "a,,b" gives "a", "" and "b", a trailing separator adds an empty last
// part, and an empty text gives one empty part.
std::vector<std::string> split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.emplace_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// Example: it's becomes 'it''s'.
std::string quoteLiteral(std::string_view text)
{
    std::string result = "'";
    for (char c : text) {
        result += c;
        if (c == '\'')
            result += '\'';
    }
    return result + "'";
}

std::string quoteName(std::string_view name)
{
    std::string result = "\"";
    for (char c : name) {
        result += c;
        if (c == '"')
            result += '"';
    }
    return result + "\"";
}

std::u16string utf8ToUtf16(std::string_view text)
{
    std::u16string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // These defaults describe a bad byte: one U+FFFD, advancing by a single byte. They hold
        // unless a complete sequence is accepted below, so decoding resumes at the very next byte.
        std::uint32_t code = 0xFFFD;
        std::size_t length = 1;
        if (byte < 0x80) {
            code = byte;
        } else {
            int extra = 0;
            std::uint32_t minimum = 0;
            if ((byte & 0xE0) == 0xC0) {
                extra = 1;
                code = byte & 0x1F;
                // The smallest code point that needs this many bytes. C0 80 decodes to 0, which is
                // below 0x80, so this overlong form is refused.
                minimum = 0x80;
            } else if ((byte & 0xF0) == 0xE0) {
                extra = 2;
                code = byte & 0x0F;
                minimum = 0x800;
            } else if ((byte & 0xF8) == 0xF0) {
                extra = 3;
                code = byte & 0x07;
                minimum = 0x10000;
            }
            // A stray continuation byte or an impossible lead byte leaves extra at 0. The second
            // test makes sure the last continuation byte lies inside the text before it is read.
            bool valid = extra > 0 && i + static_cast<std::size_t>(extra) < text.size();
            for (int k = 1; valid && k <= extra; ++k) {
                const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
                if ((next & 0xC0) != 0x80)
                    valid = false;
                else
                    code = (code << 6) | (next & 0x3F);
            }
            // Surrogate code points and values above 0x10FFFF are not valid in UTF-8 even when the
            // bit pattern fits.
            if (valid && code >= minimum && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                length = static_cast<std::size_t>(extra) + 1;
            } else {
                code = 0xFFFD;
            }
        }
        // Beyond the 16-bit range a surrogate pair is needed. For U+1F600 the remainder is 0xF600,
        // whose upper bits 0x3D give D83D and lower ten bits 0x200 give DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            result += static_cast<char16_t>(0xD800 + (code >> 10));
            result += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            result += static_cast<char16_t>(code);
        }
        i += length;
    }
    return result;
}

std::string utf16ToUtf8(std::u16string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Reverses the split: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
            // increment skips the low half, which would otherwise be taken for a lone surrogate.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD; // a lone surrogate
        }
        if (code < 0x80) {
            result += static_cast<char>(code);
        } else if (code < 0x800) {
            result += static_cast<char>(0xC0 | (code >> 6));
            result += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
            result += static_cast<char>(0xE0 | (code >> 12));
            result += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            result += static_cast<char>(0xF0 | (code >> 18));
            result += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            result += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return result;
}

} // namespace standin
