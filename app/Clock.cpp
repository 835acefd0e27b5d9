#include "app/Clock.h"

#include <ctime>

namespace {

using Int = std::int32_t;
using UInt = std::uint32_t;

// All of the clock's arithmetic wraps around at 32 bits. Signed overflow is undefined in C++, so
// sums and products go through unsigned values, whose conversion back is modular.
Int Add(Int a, Int b)
{
    return static_cast<Int>(static_cast<UInt>(a) + static_cast<UInt>(b));
}

Int Sub(Int a, Int b)
{
    return static_cast<Int>(static_cast<UInt>(a) - static_cast<UInt>(b));
}

Int Mul(Int a, Int b)
{
    return static_cast<Int>(static_cast<UInt>(a) * static_cast<UInt>(b));
}

// Truncating division; the one overflowing quotient, INT32_MIN / -1, wraps to INT32_MIN instead
// of trapping. The divisor must not be 0.
Int Div(Int a, Int b)
{
    if (b == -1)
        return Sub(0, a);
    return a / b;
}

// Remainder with the sign of the dividend; INT32_MIN % -1 is 0 instead of trapping.
Int Rem(Int a, Int b)
{
    if (b == -1)
        return 0;
    return a % b;
}

Int SystemTickCount()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u
                    + static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000u;
    return static_cast<Int>(static_cast<UInt>(ms));
}

struct ClockState
{
    Int origin = 0;
    Int pollsPerPeriod = 0; // 0 until calibrated
    Int unitSize = 0;       // milliseconds per unit, 1000 / resolution
    Int resolution = 0;     // units per second
    Int tickPeriod = 0;     // milliseconds between two changes of the tick counter
    Int correctionDivisor = 0;
    Int correctionMultiplier = 0;
};

ClockState g_state;
ClockTickSource g_tickSource = &SystemTickCount;

Int TickCount()
{
    return g_tickSource();
}

} // namespace

std::int32_t ClockWaitTick(std::int32_t tick, std::int32_t &reads)
{
    Int value = 0;
    do {
        reads = Add(reads, 1);
        value = TickCount();
    } while (value == tick);
    return value;
}

std::int32_t ClockSetResolution(std::int32_t resolution)
{
    g_state.resolution = resolution != 0 ? resolution : 1000;
    g_state.unitSize = Div(1000, g_state.resolution);
    return g_state.unitSize;
}

void ClockCalibrate(std::int32_t resolution)
{
    if (g_state.pollsPerPeriod != 0)
        return;
    // The first wait only lines the start up with a change of the counter; the two after it
    // each span one whole period.
    Int ignored = 0;
    const Int start = ClockWaitTick(TickCount(), ignored);
    Int firstReads = 0;
    const Int first = ClockWaitTick(start, firstReads);
    Int secondReads = 0;
    const Int second = ClockWaitTick(first, secondReads);
    g_state.pollsPerPeriod = Div(Add(firstReads, secondReads), 2);
    g_state.tickPeriod = Div(Sub(second, start), 2);
    ClockSetResolution(resolution);
}

std::int32_t ClockMsToUnits(std::int32_t ms)
{
    const Int unit = Div(1000, g_state.resolution);
    const Int rest = Rem(ms, unit);
    Int units = Div(Mul(ms, g_state.resolution), 1000);
    if (rest >= 5)
        units = Add(units, 1);
    return units;
}

std::int32_t ClockRead()
{
    const ClockState &s = g_state;
    Int tick = TickCount();
    Int interpolated = 0;
    if (s.unitSize < s.tickPeriod) {
        // The fewer reads it takes until the next change, the more of the period had passed.
        Int reads = 0;
        ClockWaitTick(tick, reads);
        // Taking P reads or more means the thread was held up; the estimate would be
        // meaningless, so the reading falls back to the bare tick.
        if (reads < s.pollsPerPeriod) {
            interpolated = Mul(s.tickPeriod, Sub(s.pollsPerPeriod, reads));
            if (s.resolution > 1000)
                interpolated = Mul(interpolated, Div(s.resolution, 1000));
            interpolated = Div(interpolated, s.pollsPerPeriod);
        }
    }
    if (s.resolution > 1000)
        tick = Mul(tick, Div(s.resolution, 1000));
    const Int value = Add(interpolated, tick);
    if (s.resolution >= 1000)
        return Sub(value, s.origin);
    return Sub(ClockMsToUnits(value), s.origin);
}

std::int32_t ClockReset()
{
    g_state.origin = 0;
    g_state.origin = ClockRead();
    return g_state.origin;
}

std::int32_t ClockElapsed(std::int32_t from, std::int32_t to)
{
    return Sub(to, from);
}

std::int32_t ClockResolution()
{
    return g_state.resolution;
}

void ClockSetCorrection(std::int32_t divisor, std::int32_t multiplier)
{
    g_state.correctionDivisor = divisor;
    g_state.correctionMultiplier = multiplier;
}

void ClockMeasureCorrection(std::int32_t referenceElapsed, std::int32_t clockElapsed, std::int32_t step)
{
    g_state.correctionDivisor = 0;
    if (step == 0)
        return;
    const Int steps = Div(Sub(referenceElapsed, clockElapsed), step);
    if (steps != 0) {
        g_state.correctionDivisor = Div(clockElapsed, steps);
        g_state.correctionMultiplier = step;
    }
}

std::int32_t ClockReadCorrected()
{
    const Int value = ClockRead();
    if (g_state.correctionDivisor == 0 || g_state.origin == 0)
        return value;
    return Add(value, Div(Mul(value, g_state.correctionMultiplier), g_state.correctionDivisor));
}

void ClockSetTickSource(ClockTickSource source)
{
    g_tickSource = source != nullptr ? source : &SystemTickCount;
}

void ClockClearState()
{
    g_state = ClockState{};
}
