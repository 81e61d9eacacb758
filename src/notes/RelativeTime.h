// How long ago a note was made, as its card shows it ("Just now", "5 min ago", "Yesterday").
// Pure text from two wall-clock times in milliseconds since 1970; UI thread (any thread is safe).
#pragma once

#include <cstdint>
#include <string>

namespace Quillmere {

// `stamp` and `now` are wall-clock milliseconds. A stamp that cannot be a date gives "": 0
// (unknown), or a value before 2001 (files of earlier versions stamped notes with the time since
// boot). A stamp ahead of `now` (a clock set differently elsewhere) counts as 0 ms ago. Whole
// units, truncated: under 60 s "Just now", under 1 h "%d min ago", under 24 h "%d hr ago", then
// "Yesterday" for one whole day and "%d days ago" beyond.
std::u16string FormatRelativeTime(std::uint64_t stamp, std::uint64_t now);

// The same against the current wall clock (WallClockMs).

// Stamps below this (2001-01-01 UTC) are not dates.
inline constexpr std::uint64_t kEarliestDateMs = 978307200000ull;
std::u16string FormatRelativeTime(std::uint64_t stamp);

} // namespace Quillmere
