// Relative note times (see RelativeTime.h). Pure apart from the clock read of the short form.
#include "notes/RelativeTime.h"

#include "base/Clock.h"

namespace Quillmere {

namespace {
std::u16string Ascii(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}
} // namespace

std::u16string FormatRelativeTime(std::uint64_t stamp, std::uint64_t now) {
    if (stamp < kEarliestDateMs) return u"";
    const std::uint64_t d = now > stamp ? now - stamp : 0;
    const std::uint64_t secs = d / 1000;
    if (secs <= 59) return u"Just now";
    if (secs <= 3599) return Ascii(std::to_string(d / 60000) + " min ago");
    if (secs <= 86399) return Ascii(std::to_string(d / 3600000) + " hr ago");
    const std::uint64_t days = d / 86400000;
    if (days == 1) return u"Yesterday";
    return Ascii(std::to_string(days) + " days ago");
}

std::u16string FormatRelativeTime(std::uint64_t stamp) {
    return FormatRelativeTime(stamp, WallClockMs());
}

} // namespace Quillmere
