// FormatRelativeTime: the unit boundaries of a note card's "how long ago", stamps that are not
// dates (unknown, or times since boot written by earlier versions) and stamps ahead of the
// clock (another machine's).
#include "notes/RelativeTime.h"

#include "base/Clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace Quillmere;

TEST(RelativeTime, BoundariesOfEachUnit) {
    struct Case {
        std::uint64_t ago; // milliseconds between stamp and now
        std::u16string text;
    };
    const std::uint64_t stamp = 1'765'000'000'000; // December 2025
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

TEST(RelativeTime, StampsThatAreNotDatesShowNoAgeAndFutureStampIsJustNow) {
    const std::uint64_t now = WallClockMs();
    // Unknown, and times since boot of earlier versions (a note made 10 minutes after boot,
    // one after 11 days of uptime): an age computed from them would be nonsense.
    for (std::uint64_t stamp : {std::uint64_t{0}, std::uint64_t{600'000},
                                std::uint64_t{950'400'000}, kEarliestDateMs - 1}) {
        EXPECT_EQ(FormatRelativeTime(stamp, now), u"") << stamp;
    }
    EXPECT_EQ(FormatRelativeTime(kEarliestDateMs, kEarliestDateMs + 120'000), u"2 min ago");
    // A clock set ahead elsewhere can put a stamp after now by any amount.
    EXPECT_EQ(FormatRelativeTime(now + 3'600'000, now), u"Just now");
    EXPECT_EQ(FormatRelativeTime(UINT64_MAX, now), u"Just now");
    // Against the real clock, a stamp taken now and one a day old.
    EXPECT_EQ(FormatRelativeTime(now), u"Just now");
    if (now > 86'400'000 + 120'000) {
        EXPECT_EQ(FormatRelativeTime(now - 86'400'000 - 60'000), u"Yesterday");
    }
}
