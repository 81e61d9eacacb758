// How long ago a note was made, as its card shows it ("Just now", "5 min ago", "Yesterday").
// Pure text from two millisecond tick counts since boot; UI thread (any thread is safe).
#pragma once

#include <cstdint>
#include <string>

namespace Quillmere {

// `stamp` and `now` are tick counts in milliseconds. A stamp of 0 (unknown) gives "". A stamp
// ahead of `now` (saved before the system last restarted) counts as 0 ms ago. Whole units,
// truncated: under 60 s "Just now", under 1 h "%d min ago", under 24 h "%d hr ago", then
// "Yesterday" for one whole day and "%d days ago" beyond.
std::u16string FormatRelativeTime(std::uint64_t stamp, std::uint64_t now);

// The same against the current tick count (TickCount64).
std::u16string FormatRelativeTime(std::uint64_t stamp);

} // namespace Quillmere
