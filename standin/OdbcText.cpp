/*
 * Moves text between application buffers and the driver's UTF-8 strings. The read function decodes
 * an argument into UTF-8, and the SQLLEN overload of write does the encoding, cutting and
 * terminating. The two narrower write overloads delegate to it and only convert the reported
 * length, so the truncation rules live in one place. Nothing is kept between calls; a cut is
 * reported through the caller's diagnostics.
 */
#include "standin/OdbcText.h"

#include "standin/TextUtilities.h"

#include <cstring>

namespace standin::OdbcText {

std::string read(const void *text, SQLLEN length, bool wide)
{
    if (!text)
        return {};
    if (wide) {
        const auto *units = static_cast<const char16_t *>(text);
        // Stays 0 for a zero length or a negative one other than SQL_NTS, which gives an empty
        // string.
        std::size_t count = 0;
        if (length == SQL_NTS) {
            while (units[count] != 0)
                ++count;
        } else if (length > 0) {
            count = static_cast<std::size_t>(length);
        }
        return utf16ToUtf8(std::u16string_view(units, count));
    }
    const auto *bytes = static_cast<const char *>(text);
    if (length == SQL_NTS)
        return std::string(bytes);
    return length > 0 ? std::string(bytes, static_cast<std::size_t>(length)) : std::string();
}

SQLRETURN write(const std::string &utf8, SQLPOINTER buffer, SQLLEN bufferLength, SQLLEN *length, bool wide,
                bool lengthInBytes, OdbcDiagnostics &diagnostics)
{
    std::string bytes;
    std::size_t unit = 1;
    std::size_t characters = 0;
    if (wide) {
        const std::u16string text = utf8ToUtf16(utf8);
        bytes.assign(reinterpret_cast<const char *>(text.data()), text.size() * 2);
        unit = 2;
        characters = text.size();
    } else {
        bytes = utf8;
        characters = utf8.size();
    }
    // Set before the buffer is looked at, so a caller can pass a null buffer to learn the length
    // first.
    if (length)
        *length = static_cast<SQLLEN>(lengthInBytes ? bytes.size() : characters);
    if (!buffer || bufferLength <= 0)
        return SQL_SUCCESS;
    // bufferLength counts bytes when lengths do, otherwise characters.
    const std::size_t capacityBytes = static_cast<std::size_t>(bufferLength) * (lengthInBytes ? 1 : unit);
    if (capacityBytes < unit)
        return SQL_SUCCESS;
    // Keeps one unit back for the terminator, then rounds down so no UTF-16 unit is split. Wide
    // "hello" into 7 bytes: room is 5, then 4, so "he" and a two-byte zero are written while the
    // reported length is 10.
    std::size_t room = capacityBytes - unit;
    room -= room % unit;
    const std::size_t copied = std::min(room, bytes.size());
    std::memcpy(buffer, bytes.data(), copied);
    std::memset(static_cast<char *>(buffer) + copied, 0, unit);
    if (copied < bytes.size()) {
        diagnostics.add("01004", 0, "String data, right truncated");
        return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_SUCCESS;
}

SQLRETURN write(const std::string &utf8, SQLPOINTER buffer, SQLLEN bufferLength, SQLSMALLINT *length,
                bool wide, bool lengthInBytes, OdbcDiagnostics &diagnostics)
{
    SQLLEN whole = 0;
    const SQLRETURN result = write(utf8, buffer, bufferLength, &whole, wide, lengthInBytes, diagnostics);
    // Capped at the SQLSMALLINT maximum instead of wrapping negative: 40000 is reported as 32767.
    if (length)
        *length = static_cast<SQLSMALLINT>(std::min<SQLLEN>(whole, 32767));
    return result;
}

SQLRETURN write(const std::string &utf8, SQLPOINTER buffer, SQLLEN bufferLength, SQLINTEGER *length,
                bool wide, bool lengthInBytes, OdbcDiagnostics &diagnostics)
{
    SQLLEN whole = 0;
    const SQLRETURN result = write(utf8, buffer, bufferLength, &whole, wide, lengthInBytes, diagnostics);
    if (length)
        *length = static_cast<SQLINTEGER>(whole);
    return result;
}

} // namespace standin::OdbcText
