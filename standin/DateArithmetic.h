#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace standin {

// Dates and times as the servers' date functions read them: "YYYY-MM-DD", "YYYY/MM/DD",
// optionally followed by " HH:MM[:SS[.fraction]]" (or "T"), or a time alone (on 1900-01-01).
class DateArithmetic
{
public:
    struct Moment
    {
        std::int64_t days = 0;         // since 1970-01-01, proleptic Gregorian
        std::int64_t microseconds = 0; // into the day
        int year = 1970;
        int month = 1;
        int day = 1;
    };

    [[nodiscard]] static std::optional<Moment> parse(std::string_view text);

    // DATEDIFF(unit, from, to): year, quarter, month, week and day count the boundaries crossed
    // (first days of years, quarters and months, Sundays, midnights); hour, minute, second,
    // millisecond and microsecond the whole units elapsed, truncated toward zero. Units may be
    // abbreviated as the servers allow (yy, mm, dd, hh, mi, ss, ms ...). Throws StandinError
    // 22023 for an unknown unit.
    [[nodiscard]] static std::int64_t difference(std::string_view unit, const Moment &from, const Moment &to);
};

} // namespace standin
