#include "platform/os/Clock.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TickCase {
    std::uint32_t now;
    std::uint32_t deadline;
    bool reached;
    std::uint32_t elapsedFromDeadline;  // TicksElapsed(deadline, now)
};

TEST(Clock, ComparisonsHoldAcrossTheWrap) {
    const std::vector<TickCase> cases = {
        {0, 0, true, 0},
        {1, 0, true, 1},
        {0, 1, false, 0xFFFFFFFF},
        {100, 50, true, 50},
        {0xFFFFFFFF, 0, false, 0xFFFFFFFF},     // 1 ms before a deadline just past the wrap
        {0, 0xFFFFFFFF, true, 1},               // 1 ms after a deadline just before it
        {0x10, 0xFFFFFFF0, true, 0x20},         // the clock wrapped after the deadline
        {0xFFFFFFF0, 0x10, false, 0xFFFFFFE0},  // the deadline lies beyond the wrap
        {0x7FFFFFFF, 0, true, 0x7FFFFFFF},      // the farthest apart two ticks can be compared
        {0x80000010, 0x10, false, 0x80000000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(os::TickReached(c.now, c.deadline), c.reached) << std::hex << c.now << " " << c.deadline;
        EXPECT_EQ(os::TickBefore(c.now, c.deadline), !c.reached) << std::hex << c.now << " " << c.deadline;
        EXPECT_EQ(os::TicksElapsed(c.deadline, c.now), c.elapsedFromDeadline) << std::hex << c.now;
    }
}

TEST(Clock, TimeOutSetJustBeforeTheWrapExpiresAfterIt) {
    const std::uint32_t start = 0xFFFFFF00;
    const std::uint32_t deadline = start + 1000;  // wraps to 0x2E8
    EXPECT_FALSE(os::TickReached(start, deadline));
    EXPECT_FALSE(os::TickReached(0xFFFFFFFF, deadline));
    EXPECT_FALSE(os::TickReached(0x2E7, deadline));
    EXPECT_TRUE(os::TickReached(0x2E8, deadline));
    EXPECT_EQ(os::TicksElapsed(start, 0x2E8), 1000u);
}

TEST(Clock, TicksAdvanceInMilliseconds) {
    const std::uint32_t a = os::TickCount();
    usleep(30000);
    const std::uint32_t b = os::TickCount();
    EXPECT_TRUE(os::TickBefore(a, b));
    EXPECT_GE(os::TicksElapsed(a, b), 25u);
    EXPECT_LT(os::TicksElapsed(a, b), 5000u);
}

}  // namespace

namespace {

TEST(Clock, PollUntilStopsWhenDoneOrAtTheDeadline) {
    int calls = 0;
    EXPECT_TRUE(os::PollUntil(1000, 1, [&] { return ++calls == 3; }));
    EXPECT_EQ(calls, 3);
    const std::uint32_t start = os::TickCount();
    EXPECT_FALSE(os::PollUntil(50, 5, [] { return false; }));
    const std::uint32_t waited = os::TicksElapsed(start, os::TickCount());
    EXPECT_GE(waited, 50u);
    EXPECT_LT(waited, 5000u);
    calls = 0;
    EXPECT_FALSE(os::PollUntil(0, 5, [&] { return ++calls > 1; }));  // a zero time-out asks once
    EXPECT_EQ(calls, 1);
}

}  // namespace
