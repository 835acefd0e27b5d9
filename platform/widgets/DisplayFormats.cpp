/*
 * Turns stored or Qt dates and times into display text by user-set patterns. setValues() compiles
 * the four patterns into lists of pieces once, so that formatting a value only walks a list. The
 * display methods take stored text and hand it back unchanged when it does not parse; the format
 * methods take Qt values and give an empty string for invalid ones. Both end in format(), which
 * reads the date separator and the AM and PM names from m_values.
 */
#include "platform/widgets/DisplayFormats.h"

#include <algorithm>

namespace {

// Accepts ASCII digits only. QChar::isDigit() also accepts digits of other scripts, for which
// subtracting '0' gives a wrong value.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The number spelled by count digits at pos, or -1 when one of them is not a digit.
int digits(QStringView text, qsizetype pos, int count)
{
    // Text that ends too early also gives -1, so the parsers can call this before they know the
    // length.
    if (pos + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text[pos + i];
        if (!isDigit(c))
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// The month must be 1 to 12, as it indexes the table. The century rule makes 2000 a leap year and
// 1900 not.
int daysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Digits come out lowest first, so they are buffered and appended backwards. The width is a
// minimum: 7 at width 2 gives "07", 123 at width 1 stays "123", and 0 still yields one digit. The
// value must not be negative.
void appendNumber(QString &out, int value, int width)
{
    char buffer[8];
    int n = 0;
    do {
        buffer[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 8);
    for (int i = n; i < width; ++i)
        out.append(QLatin1Char('0'));
    while (n > 0)
        out.append(QLatin1Char(buffer[--n]));
}

} // namespace

DisplayFormats &DisplayFormats::instance()
{
    static DisplayFormats formats;
    return formats;
}

DisplayFormats::DisplayFormats()
{
    // Compiles the default patterns, so the object can format before anyone sets values.
    setValues(Values());
}

void DisplayFormats::setValues(const Values &values)
{
    m_values = values;
    m_shortDate = compile(values.shortDateFormat);
    m_longDate = compile(values.longDateFormat);
    m_shortTime = compile(values.shortTimeFormat);
    m_longTime = compile(values.longTimeFormat);
    // Emitted last, so that a listener which formats again at once gets the new values and
    // patterns together.
    Q_EMIT changed();
}

DisplayFormats::Pattern DisplayFormats::compile(const QString &pattern)
{
    Pattern result;
    // Joins neighbouring literals, since plain characters arrive one at a time: a comma and a
    // space become one piece.
    auto add = [&result](Token token, QString literal = {}) {
        if (token == Token::Literal && !result.pieces.empty() && result.pieces.back().token == Token::Literal)
            result.pieces.back().literal += literal;
        else
            result.pieces.push_back({token, std::move(literal)});
    };
    auto run = [&pattern](qsizetype at) {
        qsizetype end = at;
        while (end < pattern.size() && pattern[end] == pattern[at])
            ++end;
        return end - at;
    };
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        // Text in single or double quotes is taken as it is. Without a closing quote it runs to
        // the end of the pattern, and the index then lands past the end, which stops the loop. Two
        // quotes in a row add empty text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = pattern.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? pattern.size() : close;
            add(Token::Literal, pattern.mid(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        // Must come before the switch, which would take the "a" as a literal and the "m" as
        // minutes. All lower case gives a lower case suffix, any other spelling an upper case one.
        // The flag holds for the whole pattern, so it also affects hours placed before the marker.
        if (pattern.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            add(pattern.mid(i, 5) == QLatin1String("am/pm") ? Token::AmPmLower : Token::AmPmUpper);
            result.twelveHour = true;
            i += 5;
            continue;
        }
        const qsizetype n = run(i);
        switch (c.unicode()) {
        case 'y':
            add(n >= 3 ? Token::Year4 : Token::Year2);
            // Three or four letters make one four-digit year. A fifth starts a new token: "yyyyy"
            // gives Year4, then Year2.
            i += n >= 3 ? std::min<qsizetype>(n, 4) : n;
            continue;
        case 'M':
            add(n >= 2 ? Token::Month2 : Token::Month1);
            break;
        case 'd':
            add(n >= 2 ? Token::Day2 : Token::Day1);
            break;
        case 'h':
        // Both letters mean the same; only an am/pm marker switches to the 12-hour clock.
        case 'H':
            add(n >= 2 ? Token::Hour2 : Token::Hour1);
            break;
        case 'm':
            add(n >= 2 ? Token::Minute2 : Token::Minute1);
            break;
        case 's':
            add(n >= 2 ? Token::Second2 : Token::Second1);
            break;
        case 'z':
            // One to three letters all give a single token of three digits.
            add(Token::Millisecond);
            i += std::min<qsizetype>(n, 3);
            continue;
        case '/':
            // Only the slash stands for the configured separator; a dash or a dot in the pattern
            // is kept as typed.
            add(Token::DateSeparator);
            i += 1;
            continue;
        default:
            add(Token::Literal, QString(c));
            i += 1;
            continue;
        }
        // Takes at most two letters, so a longer run begins another token: "MMM" gives Month2,
        // then Month1.
        i += std::min<qsizetype>(n, 2);
    }
    return result;
}

void DisplayFormats::format(QString &out, const Pattern &pattern, const Parts &parts) const
{
    // On the 12-hour clock 0 and 12 both show as 12, and 13 as 1. The suffix goes by the original
    // hour, so 0 is AM and 12 is PM.
    const int hour = pattern.twelveHour ? (parts.hour % 12 == 0 ? 12 : parts.hour % 12) : parts.hour;
    const QString &suffix = parts.hour < 12 ? m_values.timeAMString : m_values.timePMString;
    for (const Piece &piece : pattern.pieces) {
        switch (piece.token) {
        case Token::Literal:
            out += piece.literal;
            break;
        case Token::Year4:
            appendNumber(out, parts.year, 4);
            break;
        case Token::Year2:
            appendNumber(out, parts.year % 100, 2);
            break;
        case Token::Month2:
            appendNumber(out, parts.month, 2);
            break;
        case Token::Month1:
            appendNumber(out, parts.month, 1);
            break;
        case Token::Day2:
            appendNumber(out, parts.day, 2);
            break;
        case Token::Day1:
            appendNumber(out, parts.day, 1);
            break;
        case Token::Hour2:
            appendNumber(out, hour, 2);
            break;
        case Token::Hour1:
            appendNumber(out, hour, 1);
            break;
        case Token::Minute2:
            appendNumber(out, parts.minute, 2);
            break;
        case Token::Minute1:
            appendNumber(out, parts.minute, 1);
            break;
        case Token::Second2:
            appendNumber(out, parts.second, 2);
            break;
        case Token::Second1:
            appendNumber(out, parts.second, 1);
            break;
        case Token::Millisecond:
            appendNumber(out, parts.millisecond, 3);
            break;
        case Token::DateSeparator:
            out += m_values.dateSeparator;
            break;
        case Token::AmPmLower:
            // The case comes from the pattern, whatever the case of the configured string.
            out += suffix.toLower();
            break;
        case Token::AmPmUpper:
            out += suffix.toUpper();
            break;
        }
    }
}

namespace {

// "yyyy-MM-dd" at pos.
bool parseDate(QStringView text, qsizetype pos, int &year, int &month, int &day)
{
    year = digits(text, pos, 4);
    month = digits(text, pos + 5, 2);
    day = digits(text, pos + 8, 2);
    // The order matters: a day of at least 1 proves that the text reaches the last digit, so the
    // dashes can be read without a length check, and the month is in range before daysInMonth()
    // uses it.
    return year >= 0 && month >= 1 && month <= 12 && day >= 1 && text[pos + 4] == QLatin1Char('-') &&
           text[pos + 7] == QLatin1Char('-') && day <= daysInMonth(year, month);
}

// "hh:mm", "hh:mm:ss" or "hh:mm:ss.f..." from pos to the end of the text.
bool parseTime(QStringView text, qsizetype pos, int &hour, int &minute, int &second, int &millisecond)
{
    hour = digits(text, pos, 2);
    minute = digits(text, pos + 3, 2);
    second = 0;
    millisecond = 0;
    // A minute that parsed proves that the colon before it lies within the text.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || text[pos + 2] != QLatin1Char(':'))
        return false;
    pos += 5;
    if (pos == text.size())
        return true;
    second = digits(text, pos + 1, 2);
    if (text[pos] != QLatin1Char(':') || second < 0 || second > 59)
        return false;
    pos += 3;
    if (pos == text.size())
        return true;
    // A dot needs at least one digit after it.
    if (text[pos] != QLatin1Char('.') || pos + 1 == text.size())
        return false;
    for (qsizetype i = pos + 1; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return false;
        // Digits after the third are checked but dropped, not rounded: ".1239" gives 123.
        if (i - pos <= 3)
            millisecond = millisecond * 10 + (text[i].unicode() - '0');
    }
    // Scales a short fraction up to milliseconds: ".5" has one digit, so 5 is multiplied by ten
    // twice and gives 500.
    for (qsizetype i = text.size() - pos - 1; i < 3; ++i)
        millisecond *= 10;
    return true;
}

} // namespace

QString DisplayFormats::displayDate(QStringView stored) const
{
    Parts parts;
    // The length is tested here because parseDate() ignores whatever follows the day.
    if (stored.size() != 10 || !parseDate(stored, 0, parts.year, parts.month, parts.day))
        return stored.toString();
    QString out;
    out.reserve(12);
    format(out, m_shortDate, parts);
    return out;
}

QString DisplayFormats::displayTime(QStringView stored) const
{
    Parts parts;
    if (stored.size() < 5 || !parseTime(stored, 0, parts.hour, parts.minute, parts.second, parts.millisecond))
        return stored.toString();
    QString out;
    out.reserve(12);
    format(out, m_shortTime, parts);
    return out;
}

QString DisplayFormats::displayDateTime(QStringView stored) const
{
    Parts parts;
    if (stored.size() < 10 || !parseDate(stored, 0, parts.year, parts.month, parts.day))
        return stored.toString();
    const bool dateOnly = stored.size() == 10;
    // 16 is the shortest full value: ten characters of date, one separator and "hh:mm".
    // parseTime() reads to the end of the text, so a time zone suffix makes it fail and the stored
    // text is shown unchanged.
    if (!dateOnly &&
        (stored.size() < 16 || (stored[10] != QLatin1Char(' ') && stored[10] != QLatin1Char('T')) ||
         !parseTime(stored, 11, parts.hour, parts.minute, parts.second, parts.millisecond)))
        return stored.toString();
    QString out;
    out.reserve(24);
    format(out, m_shortDate, parts);
    if (!dateOnly) {
        out += QLatin1Char(' ');
        format(out, m_shortTime, parts);
    }
    return out;
}

QString DisplayFormats::formatDate(QDate date) const
{
    if (!date.isValid())
        return {};
    QString out;
    format(out, m_shortDate, {date.year(), date.month(), date.day()});
    return out;
}

QString DisplayFormats::formatLongDate(QDate date) const
{
    if (!date.isValid())
        return {};
    QString out;
    format(out, m_longDate, {date.year(), date.month(), date.day()});
    return out;
}

QString DisplayFormats::formatTime(QTime time) const
{
    if (!time.isValid())
        return {};
    QString out;
    // The leading 0, 1, 1 fill the year, month and day, which come before the time in Parts.
    format(out, m_shortTime, {0, 1, 1, time.hour(), time.minute(), time.second(), time.msec()});
    return out;
}

QString DisplayFormats::formatLongTime(QTime time) const
{
    if (!time.isValid())
        return {};
    QString out;
    format(out, m_longTime, {0, 1, 1, time.hour(), time.minute(), time.second(), time.msec()});
    return out;
}

QString DisplayFormats::formatDateTime(const QDateTime &dateTime) const
{
    // Without this test an invalid value could come out as a lone space, the joiner between two
    // empty parts.
    if (!dateTime.isValid())
        return {};
    return formatDate(dateTime.date()) + QLatin1Char(' ') + formatTime(dateTime.time());
}

QString DisplayFormats::formatDateLongTime(const QDateTime &dateTime) const
{
    if (!dateTime.isValid())
        return {};
    return formatDate(dateTime.date()) + QLatin1Char(' ') + formatLongTime(dateTime.time());
}

QString DisplayFormats::displayText(FieldType type, QStringView stored) const
{
    switch (type) {
    case FieldType::Date:
        return displayDate(stored);
    case FieldType::Time:
        return displayTime(stored);
    case FieldType::DateTime:
        return displayDateTime(stored);
    // Values of other types are passed through as stored.
    default:
        return stored.toString();
    }
}
