// FormatRelativeTime: the unit boundaries of a note card's "how long ago", unknown stamps and
// stamps ahead of the clock (saved before the system restarted).
#include "notes/RelativeTime.h"

#include "app/Clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace Quillmere;

TEST(RelativeTime, BoundariesOfEachUnit) {
    struct Case {
        std::uint64_t ago; // milliseconds between stamp and now
        std::u16string text;
    };
    const std::uint64_t stamp = 5'000'000;
    for (const Case& c :
         {Case{0, u"Just now"}, Case{59'999, u"Just now"}, Case{60'000, u"1 min ago"},
          Case{119'999, u"1 min ago"}, Case{3'599'999, u"59 min ago"}, Case{3'600'000, u"1 hr ago"},
          Case{86'399'999, u"23 hr ago"}, Case{86'400'000, u"Yesterday"},
          Case{172'799'999, u"Yesterday"}, Case{172'800'000, u"2 days ago"},
          Case{30 * 86'400'000ull, u"30 days ago"},
          Case{10'000'000ull * 86'400'000ull, u"10000000 days ago"}}) {
        EXPECT_EQ(FormatRelativeTime(stamp, stamp + c.ago), c.text) << c.ago;
    }
}

TEST(RelativeTime, UnknownStampIsEmptyAndFutureStampIsJustNow) {
    EXPECT_EQ(FormatRelativeTime(0, 0), u"");
    EXPECT_EQ(FormatRelativeTime(0, 172'800'000), u"");
    // A stamp from an earlier boot can be ahead of the current count by any amount.
    EXPECT_EQ(FormatRelativeTime(900'000'000, 1'000), u"Just now");
    EXPECT_EQ(FormatRelativeTime(UINT64_MAX, 1'000), u"Just now");
    // Against the real clock, a stamp taken now and one a day old.
    const std::uint64_t now = TickCount64();
    EXPECT_EQ(FormatRelativeTime(now), u"Just now");
    if (now > 86'400'000 + 120'000) {
        EXPECT_EQ(FormatRelativeTime(now - 86'400'000 - 60'000), u"Yesterday");
    }
}
