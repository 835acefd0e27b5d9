#pragma once

#include <gtest/gtest.h>

#include <functional>

// Processes events until the condition holds or the time is up; returns the condition's last
// value. (Qt's QTRY_ macros report to Qt Test, which a GoogleTest program does not listen to: a
// condition they wait for in vain fails nothing.)
bool EventuallyTrue(const std::function<bool()> &condition, int timeoutMs = 5000);

// Waits as QTRY_VERIFY and QTRY_COMPARE do, and fails the test (returning from it) when the
// condition never holds.
#define ASSERT_EVENTUALLY(condition) ASSERT_TRUE(EventuallyTrue([&] { return bool(condition); })) << #condition
#define ASSERT_EVENTUALLY_EQ(actual, expected)                                                                  \
    do {                                                                                                       \
        EventuallyTrue([&] { return (actual) == (expected); });                                                \
        ASSERT_EQ(actual, expected);                                                                           \
    } while (false)
