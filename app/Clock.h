#pragma once

#include <cstdint>

// A clock finer than the system's millisecond tick counter, which only advances in coarse steps
// (4 ms here, 10 to 16 ms on other systems). ClockCalibrate measures once how many reads of the
// tick counter fit into one step; each ClockRead then spins until the counter's next change,
// counts the reads that took, and adds the share of the step that had already passed to the
// tick value.
//
// Readings are in units of 1/R second (R = ClockResolution(), 1000 = milliseconds) and use
// 32-bit arithmetic that wraps around, so only differences of readings taken less than 2^31
// units apart are meaningful.
//
// ClockRead needs ClockCalibrate (or at least ClockSetResolution) first: with no resolution set
// it divides by zero. Each reading busy-waits on the calling thread for up to one tick period.
// The state is process-wide and unlocked: set it up and read it from one thread.

// Calibrates the clock and sets the resolution to `resolution` units per second (0 means 1000).
// Spins for two to three tick periods. Only the first call of a process does anything; later
// calls, whatever their resolution, change nothing.
void ClockCalibrate(std::int32_t resolution);

// The current reading in units, minus the origin set by ClockReset.
[[nodiscard]] std::int32_t ClockRead();

// The units from reading `from` to the later reading `to`, across the 32-bit wrap (a plain
// to - from overflows there).
[[nodiscard]] std::int32_t ClockElapsed(std::int32_t from, std::int32_t to);

// Makes the current moment the origin of later readings and returns the new origin (the reading
// taken with the previous origin cleared).
std::int32_t ClockReset();

// Units per second; 0 before ClockCalibrate or ClockSetResolution.
[[nodiscard]] std::int32_t ClockResolution();

// Sets the resolution (0 means 1000) without calibrating and returns the unit size, 1000 / R in
// whole milliseconds (0 when R > 1000).
std::int32_t ClockSetResolution(std::int32_t resolution);

// Converts milliseconds to units for a resolution below 1000. A remainder of 5 ms or more of
// one unit rounds up, a fixed threshold, not half a unit. Requires 0 < R < 1000. The product
// ms * R wraps around at 32 bits, so the result is only meaningful while |ms| < 2^31 / R.
[[nodiscard]] std::int32_t ClockMsToUnits(std::int32_t ms);

// Spins until the tick counter differs from `tick` and returns the new value. Adds to `reads`
// the number of reads made, including the one that saw the change.
std::int32_t ClockWaitTick(std::int32_t tick, std::int32_t &reads);

// Drift correction for ClockReadCorrected: a reading v becomes v + v * multiplier / divisor.
// A divisor of 0 switches the correction off.
void ClockSetCorrection(std::int32_t divisor, std::int32_t multiplier);

// Derives the drift correction from an interval measured both by a reference clock
// (`referenceElapsed`) and by this clock (`clockElapsed`), with `step` as the multiplier. When
// the two differ by less than one step the correction is switched off; a step of 0 also
// switches it off.
void ClockMeasureCorrection(std::int32_t referenceElapsed, std::int32_t clockElapsed, std::int32_t step);

// ClockRead with the drift correction applied. Without a correction, or while the origin is 0
// (ClockReset never called), it returns the plain reading.
[[nodiscard]] std::int32_t ClockReadCorrected();

// Where the clock takes its milliseconds from. By default the system's coarse monotonic clock
// (CLOCK_MONOTONIC_COARSE) truncated to 32 bits.
using ClockTickSource = std::int32_t (*)();

// Replaces the tick counter, for tests; nullptr restores the system's.
void ClockSetTickSource(ClockTickSource source);

// Returns every value of the clock's state to 0 as at process start, so the next ClockCalibrate
// measures again. For tests; the tick source is left as it is.
void ClockClearState();
