/*
 * Turns date text into a checked calendar moment and measures the distance between two such
 * moments in a named unit. Parsing walks the text with one shared index that the small readers
 * advance, then checks the calendar and converts to a day number. The difference uses the calendar
 * fields for years, quarters and months, the day number for weeks and days, and a microsecond
 * total for smaller units, so a moment's fields must describe the same day.
 */
#include "standin/DateArithmetic.h"

#include "standin/StandinError.h"
#include "standin/TextUtilities.h"

namespace standin {

namespace {

// Days since 1970-01-01 of a civil date (Howard Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // The year is counted from March, which puts the leap day last: 1970-01-01 becomes month 10 of
    // 1969, with era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Stops after digitsMax digits, so a longer run leaves its rest for the caller's next check to
// reject. The index moves and value is overwritten even when the result is false.
bool readNumber(std::string_view text, std::size_t &i, int digitsMin, int digitsMax, int &value)
{
    int count = 0;
    value = 0;
    while (i < text.size() && count < digitsMax && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i] - '0');
        ++i;
        ++count;
    }
    return count >= digitsMin;
}

bool readTime(std::string_view text, std::size_t &i, std::int64_t &microseconds)
{
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!readNumber(text, i, 1, 2, hour) || i >= text.size() || text[i] != ':')
        return false;
    ++i;
    if (!readNumber(text, i, 2, 2, minute))
        return false;
    std::int64_t fraction = 0;
    if (i < text.size() && text[i] == ':') {
        ++i;
        if (!readNumber(text, i, 2, 2, second))
            return false;
        if (i < text.size() && text[i] == '.') {
            ++i;
            std::int64_t scale = 100000;
            // The first digit counts 100000 microseconds, so ".5" gives 500000. After six digits
            // the scale is 0: further digits are consumed but add nothing.
            while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
                fraction += (text[i] - '0') * scale;
                scale /= 10;
                ++i;
            }
        }
    }
    if (hour > 23 || minute > 59 || second > 59)
        return false;
    microseconds = ((hour * 60 + minute) * 60 + second) * std::int64_t(1000000) + fraction;
    return true;
}

// C++ division truncates toward zero, which would merge the weeks on both sides of the origin: -1
// / 7 is 0, but the floor needed here is -1.
std::int64_t floorDivide(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

} // namespace

std::optional<DateArithmetic::Moment> DateArithmetic::parse(std::string_view input)
{
    const std::string text = trim(input);
    Moment moment;
    std::size_t i = 0;
    int year = 0;
    int month = 0;
    int day = 0;
    if (text.find(':') != std::string::npos &&
        (text.find('-') == std::string::npos && text.find('/') == std::string::npos)) {
        year = 1900;
        month = 1;
        day = 1;
        if (!readTime(text, i, moment.microseconds) || i != text.size())
            return std::nullopt;
    } else {
        if (!readNumber(text, i, 4, 4, year) || i >= text.size() || (text[i] != '-' && text[i] != '/'))
            return std::nullopt;
        // The second separator must equal the first, so "2024-01/02" is rejected.
        const char separator = text[i++];
        if (!readNumber(text, i, 1, 2, month) || i >= text.size() || text[i] != separator)
            return std::nullopt;
        ++i;
        if (!readNumber(text, i, 1, 2, day))
            return std::nullopt;
        if (i < text.size()) {
            if (text[i] != ' ' && text[i] != 'T')
                return std::nullopt;
            while (i < text.size() && (text[i] == ' ' || text[i] == 'T'))
                ++i;
            if (!readTime(text, i, moment.microseconds) || i != text.size())
                return std::nullopt;
        }
        static const int monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // The month is checked before it indexes the table. February allows 29 here, and the leap
        // test below then refuses it for years such as 1900.
        if (month < 1 || month > 12 || day < 1 || day > monthDays[month - 1])
            return std::nullopt;
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        if (month == 2 && day == 29 && !leap)
            return std::nullopt;
    }
    moment.year = year;
    moment.month = month;
    moment.day = day;
    moment.days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    return moment;
}

std::int64_t DateArithmetic::difference(std::string_view unitText, const Moment &from, const Moment &to)
{
    const std::string unit = lower(trim(unitText));
    auto is = [&unit](std::initializer_list<const char *> names) {
        for (const char *name : names)
            if (unit == name)
                return true;
        return false;
    };
    const std::int64_t fromMicro = from.days * 86400000000LL + from.microseconds;
    const std::int64_t toMicro = to.days * 86400000000LL + to.microseconds;
    const std::int64_t elapsed = toMicro - fromMicro;
    if (is({"year", "yy", "yyyy", "years"}))
        return to.year - from.year;
    // Quarters are numbered through from year 0: 2023-12-31 is 8095 and 2024-01-01 is 8096, so one
    // day apart counts as one quarter.
    if (is({"quarter", "qq", "q", "quarters"}))
        return (to.year * 4 + (to.month - 1) / 3) - (from.year * 4 + (from.month - 1) / 3);
    if (is({"month", "mm", "m", "months"}))
        return (to.year * 12 + to.month) - (from.year * 12 + from.month);
    if (is({"week", "wk", "ww", "weeks"})) {
        // Sundays crossed: 1970-01-04 was a Sunday.
        return floorDivide(to.days - 3, 7) - floorDivide(from.days - 3, 7);
    }
    // "y" means day of year and so counts days, not years; likewise "m" above is months, while
    // minutes are "mi" or "n".
    if (is({"day", "dd", "d", "days", "dayofyear", "dy", "y", "weekday", "dw"}))
        return to.days - from.days;
    if (is({"hour", "hh", "hours"}))
        return elapsed / 3600000000LL;
    if (is({"minute", "mi", "n", "minutes"}))
        return elapsed / 60000000LL;
    if (is({"second", "ss", "s", "seconds"}))
        return elapsed / 1000000LL;
    if (is({"millisecond", "ms", "milliseconds"}))
        return elapsed / 1000LL;
    if (is({"microsecond", "mcs", "us", "microseconds"}))
        return elapsed;
    throw StandinError("22023", -1046, "Invalid date part '" + std::string(unitText) + "'");
}

} // namespace standin
