/*
 * Turns INI text into an ordered set of keys and values, and back again. Parse cuts the bytes into
 * lines, decodes names with UnescapeName and values with UnescapeValue, and stores each pair
 * through setValue; toBytes goes the other way through EscapeName and EscapeValue. A key and its
 * value sit at the same position in two lists, and a hash maps the key to that position, so
 * setValue and remove have to change all three together. Damaged lines are counted and skipped
 * instead of raising an error, which leaves it to the caller to look at the counters after Parse.
 */
#include "app/IniDocument.h"

#include <QUtf8StringView>

#include <algorithm>

namespace {

bool IsHexDigit(char32_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Needs a character that IsHexDigit accepts; it makes no check of its own. Setting bit 0x20 folds
// upper case to lower, so 'F' (0x46) becomes 'f' (0x66) and gives 15.
char32_t HexValue(char32_t c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// Section and key names: percent escapes ("%2F", "%U00E9") as QSettings writes them for
// characters other than letters, digits, '_', '-' and '.'.
QString UnescapeName(QStringView name)
{
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        // The long form takes six characters, from the '%' at i up to i + 5: "%U00E9" gives
        // U+00E9. The loop's own ++i accounts for one of them, so i moves by the other five here.
        // Where the digits do not parse, the '%' is kept as an ordinary character and reading goes
        // on right after it.
        if (c == QLatin1Char('%') && i + 5 < name.size() && name[i + 1] == QLatin1Char('U')) {
            bool ok = false;
            const uint code = name.mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(static_cast<char16_t>(code));
                i += 5;
                continue;
            }
        } else if (c == QLatin1Char('%') && i + 2 < name.size()) {
            bool ok = false;
            const uint code = name.mid(i + 1, 2).toUInt(&ok, 16);
            if (ok) {
                out += QChar(static_cast<char16_t>(code));
                i += 2;
                continue;
            }
        }
        out += c == QLatin1Char('\\') ? QLatin1Char('/') : c;
    }
    return out;
}

// Inverse of UnescapeName. A space becomes "%20" and U+20AC becomes "%U20AC". A real backslash is
// written as "%5C", which keeps it apart from the one that stands for '/'. As '=', ']' and '%' are
// escaped too, a written name cannot end early or look like an escape.
QString EscapeName(QStringView name)
{
    QString out;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
            u == '-' || u == '.')
            out += c;
        else if (u == '/')
            out += QLatin1Char('\\');
        else if (u < 256)
            out += QStringLiteral("%%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
        else
            out += QStringLiteral("%U%1").arg(u, 4, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

// A line that holds bytes no text file has: NUL and control characters other than the tab.
bool HasControlBytes(QByteArrayView line)
{
    for (const char c : line)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
            return true;
    return false;
}

} // namespace

IniDocument IniDocument::Parse(const QByteArray &bytes)
{
    IniDocument doc;
    QString section;
    bool sectionBroken = false;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const bool ended = end >= 0;
        // An unended last line runs to the end of the bytes; start then becomes size + 1, which
        // ends the loop.
        if (!ended)
            end = bytes.size();
        QByteArrayView raw = QByteArrayView(bytes).sliced(start, end - start);
        start = end + 1;
        // Drops one '\r' right before the line end; a '\r' anywhere else makes HasControlBytes
        // reject the line.
        if (raw.endsWith('\r'))
            raw.chop(1);

        // Checked on the raw bytes, because fromUtf8 puts replacement characters in place of
        // invalid bytes and would hide the damage.
        if (!QUtf8StringView(raw).isValidUtf8() || HasControlBytes(raw)) {
            ++doc.m_brokenLines;
            continue;
        }
        QString line = QString::fromUtf8(raw);
        if (doc.m_keys.isEmpty() && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        const QStringView text = QStringView(line).trimmed();
        if (text.isEmpty() || text.startsWith(QLatin1Char(';')) || text.startsWith(QLatin1Char('#')))
            continue;
        if (text.startsWith(QLatin1Char('['))) {
            // Stays set until the next header, so that keys below an unreadable header are not
            // filed under the section before it.
            sectionBroken = !text.endsWith(QLatin1Char(']'));
            if (sectionBroken) {
                ++doc.m_brokenLines;
                continue;
            }
            // A lone '[' was turned away above, so the text has at least two characters here and
            // size - 2 is not negative.
            section = UnescapeName(text.sliced(1, text.size() - 2).trimmed());
            // Keys of [General] carry no section prefix: "a=1" below it is stored as "a". toBytes
            // puts keys without a '/' back under that header.
            if (section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
                section.clear();
            continue;
        }
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        // -1 means there is no '=' and 0 means an empty name. Only the first '=' splits, so
        // "q=a=b" gives the key "q" and the value "a=b".
        if (equals <= 0) {
            ++doc.m_otherLines;
            continue;
        }
        if (sectionBroken)
            continue;
        const QString name = UnescapeName(text.first(equals).trimmed());
        const QString key = section.isEmpty() ? name : section + QLatin1Char('/') + name;
        doc.setValue(key, UnescapeValue(text.sliced(equals + 1).toString()));
        if (!ended)
            doc.m_unendedKey = key;
    }
    return doc;
}

bool IniDocument::contains(const QString &key) const
{
    return m_index.contains(key);
}

QString IniDocument::value(const QString &key) const
{
    const auto found = m_index.constFind(key);
    return found == m_index.cend() ? QString() : m_values.at(*found);
}

void IniDocument::remove(const QString &key)
{
    const auto found = m_index.constFind(key);
    if (found == m_index.cend())
        return;
    // Both lists are cut before the index is cleared, because found points into the index. Entries
    // behind the removed one move down by one place, so the positions are built anew.
    m_keys.removeAt(*found);
    m_values.removeAt(*found);
    m_index.clear();
    for (qsizetype i = 0; i < m_keys.size(); ++i)
        m_index.insert(m_keys.at(i), i);
}

void IniDocument::setValue(const QString &key, const QString &value)
{
    const auto found = m_index.constFind(key);
    if (found != m_index.cend()) {
        m_values[*found] = value;
        return;
    }
    // The size before the append is the position the new key is about to take.
    m_index.insert(key, m_keys.size());
    m_keys.append(key);
    m_values.append(value);
}

QByteArray IniDocument::toBytes() const
{
    // Sections in the order first set, each written once with all of its keys.
    QStringList sections;
    QHash<QString, QList<qsizetype>> members;
    for (qsizetype i = 0; i < m_keys.size(); ++i) {
        const QString &key = m_keys.at(i);
        // Only the first '/' parts section from key: "RecentFiles/1/Path" goes to the section
        // "RecentFiles" as "1/Path", which EscapeName writes as "1\Path".
        const qsizetype slash = key.indexOf(QLatin1Char('/'));
        const QString section = slash < 0 ? QStringLiteral("General") : key.first(slash);
        auto found = members.find(section);
        if (found == members.end()) {
            sections << section;
            found = members.insert(section, {});
        }
        found->append(i);
    }
    QByteArray bytes;
    for (const QString &section : sections) {
        if (!bytes.isEmpty())
            bytes += '\n';
        bytes += '[' + EscapeName(section).toUtf8() + "]\n";
        for (const qsizetype i : members.value(section)) {
            const QString &key = m_keys.at(i);
            const qsizetype slash = key.indexOf(QLatin1Char('/'));
            bytes += EscapeName(slash < 0 ? QStringView(key) : QStringView(key).sliced(slash + 1)).toUtf8();
            bytes += '=';
            bytes += EscapeValue(m_values.at(i)).toUtf8();
            bytes += '\n';
        }
    }
    return bytes;
}

QString IniDocument::EscapeValue(const QString &given)
{
    // Most statements need nothing escaped: they are written as they are.
    const bool plain = std::none_of(given.cbegin(), given.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || u == 0x7f || u == '"' || u == '\\' || u == ';' || u == ',' || u == '=';
    });
    if (plain && !given.startsWith(QLatin1Char('@')) && !given.startsWith(QLatin1Char(' ')) &&
        !given.endsWith(QLatin1Char(' ')))
        return given;

    // QSettings marks its typed values with a leading '@' ("@ByteArray(...)"); a text of that
    // form is written with the '@' doubled.
    const QString value = given.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + given : given;
    QString out;
    out.reserve(value.size() + 2);
    bool quote = false;
    bool escapeHexDigit = false; // after a numeric escape, which would take a following digit along
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u == ';' || u == ',' || u == '=')
            quote = true;
        // The character 0x01 followed by 'a' is written as "\x1\x61", since "\x1a" would read back
        // as the single character 0x1A. The flag stays set, because the digit's own escape is
        // numeric as well.
        if (escapeHexDigit && IsHexDigit(u)) {
            out += QStringLiteral("\\x%1").arg(u, 0, 16);
            continue;
        }
        escapeHexDigit = false;
        switch (u) {
        case '\0':
            out += QLatin1String("\\0");
            escapeHexDigit = true;
            break;
        case '\a':
            out += QLatin1String("\\a");
            break;
        case '\b':
            out += QLatin1String("\\b");
            break;
        case '\f':
            out += QLatin1String("\\f");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\v':
            out += QLatin1String("\\v");
            break;
        case '"':
        case '\\':
            out += QLatin1Char('\\');
            out += c;
            break;
        default:
            if (u < 0x20 || u == 0x7f) {
                out += QStringLiteral("\\x%1").arg(u, 0, 16);
                escapeHexDigit = true;
            } else {
                out += c;
            }
        }
    }
    // Blanks at either end would be trimmed on reading, so they need quotes, as do ';', ',' and
    // '='. Quotes inside the text are already escaped by now: a,b becomes "a,b", while say "hi"
    // becomes say \"hi\" with no outer pair.
    if (quote || out.startsWith(QLatin1Char(' ')) || out.endsWith(QLatin1Char(' ')))
        return QLatin1Char('"') + out + QLatin1Char('"');
    return out;
}

QString IniDocument::UnescapeValue(const QString &text)
{
    const bool plain = std::none_of(text.cbegin(), text.cend(),
                                    [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\\'); });
    // Text that no step below would change is returned at once. A leading '@' takes the long way,
    // as it may mark a typed value or a doubled '@'.
    if (plain && !text.startsWith(QLatin1Char('@')) &&
        (text.isEmpty() || (!text.front().isSpace() && !text.back().isSpace())))
        return text;

    QString out;
    out.reserve(text.size());
    bool quoted = false;
    qsizetype kept = 0; // the length that trailing blanks outside quotes may not cut into
    qsizetype i = 0;
    while (i < text.size() && !quoted && text[i].isSpace())
        ++i;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            // For "a " followed by two blanks, out grows to four characters while kept stays at 2,
            // so the final trim takes the outer blanks and leaves the one inside the quotes.
            kept = out.size();
            continue;
        }
        // A backslash that ends the text has nothing to escape and is added as it stands.
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const char16_t next = text[++i].unicode();
            switch (next) {
            case 'a':
                out += QLatin1Char('\a');
                break;
            case 'b':
                out += QLatin1Char('\b');
                break;
            case 'f':
                out += QLatin1Char('\f');
                break;
            case 'n':
                out += QLatin1Char('\n');
                break;
            case 'r':
                out += QLatin1Char('\r');
                break;
            case 't':
                out += QLatin1Char('\t');
                break;
            case 'v':
                out += QLatin1Char('\v');
                break;
            case 'x': {
                char32_t code = 0;
                // The limit keeps the result within 16 bits: "\x12345" stops at 0x1234, and the
                // '5' follows as ordinary text.
                while (i + 1 < text.size() && IsHexDigit(text[i + 1].unicode()) && code < 0x1000)
                    code = code * 16 + HexValue(text[++i].unicode());
                out += QChar(static_cast<char16_t>(code));
                break;
            }
            default:
                if (next >= '0' && next <= '7') {
                    char32_t code = next - '0';
                    while (i + 1 < text.size() && text[i + 1] >= QLatin1Char('0') &&
                           text[i + 1] <= QLatin1Char('7'))
                        code = code * 8 + (text[++i].unicode() - '0');
                    out += QChar(static_cast<char16_t>(code));
                } else {
                    out += QChar(next); // \" \\ \' \? \; \, \= and any other character stand for themselves
                }
            }
            kept = out.size();
            continue;
        }
        out += c;
        if (quoted)
            kept = out.size();
    }
    qsizetype end = out.size();
    while (end > kept && out[end - 1].isSpace())
        --end;
    out.truncate(end);

    // The doubled '@' is tested first, so that the text "@Invalid()", stored as "@@Invalid()",
    // comes back as text and not as an empty value. The numbers below are marker lengths:
    // "@ByteArray(abc)" has 15 characters, and mid(11, 3) leaves abc.
    if (out.startsWith(QLatin1String("@@")))
        out.remove(0, 1);
    else if (out == QLatin1String("@Invalid()"))
        out.clear();
    else if (out.startsWith(QLatin1String("@ByteArray(")) && out.endsWith(QLatin1Char(')')))
        out = out.mid(11, out.size() - 12);
    else if (out.startsWith(QLatin1String("@String(")) && out.endsWith(QLatin1Char(')')))
        out = out.mid(8, out.size() - 9); // QSettings' form of a text that holds NUL characters
    return out;
}
