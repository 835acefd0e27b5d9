#include "app/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A tick counter that plays a script: each run returns its tick `reads` times, then the next run
// takes over. Reading past the end is a test failure; the values returned then keep changing so
// that a clock spinning on the counter still comes back.
struct Run
{
    std::int32_t tick;
    int reads;
};

struct TickScript
{
    std::vector<Run> runs;
    std::size_t run = 0;
    int readsInRun = 0;
    int totalReads = 0;
    bool overrun = false;
};

TickScript g_script;

std::int32_t ScriptedTick()
{
    ++g_script.totalReads;
    while (g_script.run < g_script.runs.size() && g_script.readsInRun == g_script.runs[g_script.run].reads) {
        ++g_script.run;
        g_script.readsInRun = 0;
    }
    if (g_script.run == g_script.runs.size()) {
        if (!g_script.overrun)
            ADD_FAILURE() << "the clock read the tick counter past the end of the script";
        g_script.overrun = true;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(g_script.runs.back().tick) + 1u
                                         + static_cast<std::uint32_t>(g_script.totalReads));
    }
    ++g_script.readsInRun;
    return g_script.runs[g_script.run].tick;
}

void Play(std::vector<Run> runs)
{
    g_script = TickScript{};
    g_script.runs = std::move(runs);
}

// Every read of the script made, and none beyond it.
bool PlayedThrough()
{
    return !g_script.overrun && g_script.run + 1 == g_script.runs.size()
           && g_script.readsInRun == g_script.runs.back().reads;
}

class ClockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClockClearState();
        ClockSetTickSource(&ScriptedTick);
    }
    void TearDown() override
    {
        ClockSetTickSource(nullptr);
        ClockClearState();
    }

    // Calibrates against a counter that steps by `period` ms and is read `polls` times per step.
    static void CalibrateWith(std::int32_t resolution, std::int32_t period, int polls)
    {
        Play({{1000, 1}, {1000 + period, polls}, {1000 + 2 * period, polls}, {1000 + 3 * period, 1}});
        ClockCalibrate(resolution);
        EXPECT_TRUE(PlayedThrough());
    }
};

TEST_F(ClockTest, waiting_for_a_tick_adds_every_read_including_the_one_that_saw_the_change)
{
    Play({{7, 3}, {8, 1}});
    std::int32_t reads = 5;
    EXPECT_EQ(ClockWaitTick(7, reads), 8);
    EXPECT_EQ(reads, 9);
    EXPECT_TRUE(PlayedThrough());
}

TEST_F(ClockTest, calibrating_with_zero_means_milliseconds_and_a_second_calibration_changes_nothing)
{
    CalibrateWith(0, 15, 3000);
    EXPECT_EQ(ClockResolution(), 1000);
    EXPECT_EQ(ClockSetResolution(0), 1);

    Play({{42, 1}});
    ClockCalibrate(100);
    EXPECT_EQ(g_script.totalReads, 0);
    EXPECT_EQ(ClockResolution(), 1000);

    // Still the first calibration's period and poll count.
    Play({{500000, 1000}, {500015, 1}});
    EXPECT_EQ(ClockRead(), 500010);
}

TEST_F(ClockTest, a_tick_counter_as_fine_as_one_unit_is_returned_without_waiting)
{
    CalibrateWith(1000, 1, 10);
    Play({{123456, 1}});
    EXPECT_EQ(ClockRead(), 123456);
    EXPECT_TRUE(PlayedThrough());
}

struct ReadingCase
{
    const char *name;
    std::int32_t resolution;
    std::int32_t period;
    int polls;
    std::int32_t tick;
    int readsUntilChange; // counting the read of the tick itself and the one that sees the change
    std::int32_t expected;
};

class ClockReadingTest : public ClockTest, public ::testing::WithParamInterface<ReadingCase>
{
};

TEST_P(ClockReadingTest, adds_the_share_of_the_period_that_had_passed)
{
    const ReadingCase &c = GetParam();
    CalibrateWith(c.resolution, c.period, c.polls);
    Play({{c.tick, c.readsUntilChange}, {c.tick + c.period, 1}});
    EXPECT_EQ(ClockRead(), c.expected);
    EXPECT_TRUE(PlayedThrough());
}

INSTANTIATE_TEST_SUITE_P(
    Clock, ClockReadingTest,
    ::testing::Values(
        // 15 ms period, 3000 reads per period: 1000 reads left means 2/3 of it had passed.
        ReadingCase{"ms_one_third_left", 1000, 15, 3000, 500000, 1000, 500010},
        ReadingCase{"ms_fewer_reads_read_later", 1000, 15, 3000, 500000, 500, 500012},
        ReadingCase{"ms_just_before_the_change", 1000, 15, 3000, 500000, 1, 500014},
        ReadingCase{"ms_exactly_a_period_of_reads_adds_nothing", 1000, 15, 3000, 500000, 3000, 500000},
        ReadingCase{"ms_more_than_a_period_of_reads_adds_nothing", 1000, 15, 3000, 500000, 4500, 500000},
        // Tenths of a millisecond: 7 ms interpolated become 70 units on top of 10000.
        ReadingCase{"tenth_ms", 10000, 10, 1000, 1000, 300, 10070},
        // The share is scaled before it is divided: 10 * 1 * 10 / 3 = 33, not (10 * 1 / 3) * 10.
        ReadingCase{"tenth_ms_scaled_before_division", 10000, 10, 3, 1000, 2, 10033},
        // Hundredths of a second: the millisecond value is converted last.
        ReadingCase{"centisecond", 100, 15, 3000, 500000, 1000, 50001},
        ReadingCase{"centisecond_rounds_up_from_5_ms", 100, 15, 3000, 500000, 2000, 50001},
        ReadingCase{"centisecond_rounds_down_below_5_ms", 100, 15, 3000, 500000, 2500, 50000}),
    [](const ::testing::TestParamInfo<ReadingCase> &row) { return std::string(row.param.name); });

struct MsToUnitsCase
{
    std::int32_t resolution;
    std::int32_t ms;
    std::int32_t units;
};

class ClockMsToUnitsTest : public ClockTest, public ::testing::WithParamInterface<MsToUnitsCase>
{
};

TEST_P(ClockMsToUnitsTest, rounds_up_from_a_remainder_of_5_ms)
{
    const MsToUnitsCase &c = GetParam();
    ClockSetResolution(c.resolution);
    EXPECT_EQ(ClockMsToUnits(c.ms), c.units) << c.ms << " ms at " << c.resolution << " units per second";
}

INSTANTIATE_TEST_SUITE_P(Clock, ClockMsToUnitsTest,
                         ::testing::Values(MsToUnitsCase{100, 14, 1}, MsToUnitsCase{100, 15, 2},
                                           MsToUnitsCase{10, 104, 1}, MsToUnitsCase{10, 105, 2},
                                           // The threshold stays 5 ms, not half a unit.
                                           MsToUnitsCase{10, 149, 2},
                                           // A negative remainder never rounds.
                                           MsToUnitsCase{100, -15, -1}));

class ClockWrapTest : public ClockTest, public ::testing::WithParamInterface<std::int32_t>
{
};

TEST_P(ClockWrapTest, the_difference_of_two_readings_survives_the_tick_counter_wrapping)
{
    const std::int32_t resolution = GetParam();
    CalibrateWith(resolution, 15, 3000);
    const std::int32_t before = std::numeric_limits<std::int32_t>::max() - 20;
    const std::int32_t after = std::numeric_limits<std::int32_t>::min() + 9; // 30 ms later
    // 10 ms into the first period, 5 ms into the second: 25 ms apart.
    Play({{before, 1000}, {before + 15, 1}, {after, 2000}, {after + 15, 1}});
    const std::int32_t first = ClockRead();
    const std::int32_t second = ClockRead();
    EXPECT_EQ(ClockElapsed(first, second), 25 * resolution / 1000);
    EXPECT_TRUE(PlayedThrough());
}

INSTANTIATE_TEST_SUITE_P(Clock, ClockWrapTest, ::testing::Values(1000, 10000));

TEST(ClockElapsedTest, differences_of_readings_across_the_wrap)
{
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(ClockElapsed(100, 250), 150);
    EXPECT_EQ(ClockElapsed(kMax - 5, kMin + 10), 16);
    EXPECT_EQ(ClockElapsed(-10, 5), 15);
    EXPECT_EQ(ClockElapsed(250, 100), -150);
}

struct ResetCase
{
    std::int32_t resolution;
    std::int32_t origin;
    std::int32_t next;
    std::int32_t secondOrigin;
};

class ClockResetTest : public ClockTest, public ::testing::WithParamInterface<ResetCase>
{
};

TEST_P(ClockResetTest, later_readings_count_from_the_reset)
{
    const ResetCase &c = GetParam();
    CalibrateWith(c.resolution, 15, 3000);
    // The reset reads 500010 ms, the next reading 500035 ms, the second reset 500060 ms.
    Play({{500000, 1000}, {500015, 1}, {500030, 2000}, {500045, 1}, {500060, 3000}, {500075, 1}});
    EXPECT_EQ(ClockReset(), c.origin);
    EXPECT_EQ(ClockRead(), c.next);
    EXPECT_EQ(ClockReset(), c.secondOrigin);
    EXPECT_TRUE(PlayedThrough());
}

// In units below milliseconds the origin is taken off after conversion: 50004 - 50001.
INSTANTIATE_TEST_SUITE_P(Clock, ClockResetTest,
                         ::testing::Values(ResetCase{1000, 500010, 25, 500060}, ResetCase{100, 50001, 3, 50006}));

TEST_F(ClockTest, a_correction_applies_only_once_the_clock_has_been_reset)
{
    CalibrateWith(1000, 1, 10);
    ClockSetCorrection(100, 1);
    Play({{5000, 1}, {1000, 1}, {6000, 1}});
    EXPECT_EQ(ClockReadCorrected(), 5000);
    EXPECT_EQ(ClockReset(), 1000);
    EXPECT_EQ(ClockReadCorrected(), 5000 + 50);
}

struct CorrectionCase
{
    const char *name;
    std::int32_t referenceElapsed;
    std::int32_t clockElapsed;
    std::int32_t step;
    std::int32_t expected; // corrected value of a plain reading of 5000
};

class ClockCorrectionTest : public ClockTest, public ::testing::WithParamInterface<CorrectionCase>
{
};

TEST_P(ClockCorrectionTest, measured_drift_corrects_readings)
{
    const CorrectionCase &c = GetParam();
    CalibrateWith(1000, 1, 10);
    // A correction left from before, which every measurement replaces: it would give 5500.
    ClockSetCorrection(10, 1);
    ClockMeasureCorrection(c.referenceElapsed, c.clockElapsed, c.step);
    Play({{1000, 1}, {6000, 1}});
    ClockReset();
    EXPECT_EQ(ClockRead(), 5000);
    Play({{6000, 1}});
    EXPECT_EQ(ClockReadCorrected(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Clock, ClockCorrectionTest,
    ::testing::Values(
        // The clock counted 10000 where the reference took 10200: a step of 2 per 100 units.
        CorrectionCase{"slow_clock", 10200, 10000, 2, 5100},
        CorrectionCase{"fast_clock", 9900, 10000, 1, 4950},
        CorrectionCase{"no_drift_means_plain_readings", 10000, 10000, 1, 5000},
        CorrectionCase{"drift_below_one_step_means_plain_readings", 10050, 10000, 100, 5000},
        CorrectionCase{"zero_step_means_plain_readings", 10100, 10000, 0, 5000}),
    [](const ::testing::TestParamInfo<CorrectionCase> &row) { return std::string(row.param.name); });

TEST(ClockSystemTest, readings_follow_the_system_clock)
{
    ClockClearState();
    ClockSetTickSource(nullptr);
    ClockCalibrate(1000);
    ASSERT_EQ(ClockResolution(), 1000);
    const std::int32_t first = ClockRead();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::int32_t second = ClockRead();
    ClockClearState();
    const auto elapsed
        = static_cast<std::int32_t>(static_cast<std::uint32_t>(second) - static_cast<std::uint32_t>(first));
    EXPECT_GE(elapsed, 10);
    EXPECT_LE(elapsed, 2000);
}

} // namespace
