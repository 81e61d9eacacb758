// The two clocks of the program. The tick count since boot times animations and tooltips; the
// wall clock stamps notes and bookmarks, whose ages are shown after a restart and on other
// machines. Implemented per system (Clock_linux.cpp).
#pragma once

#include <cstdint>

namespace Quillmere {

// Milliseconds since boot (counting through suspend).
std::uint64_t TickCount64();

// Milliseconds since 1970-01-01 UTC.
std::uint64_t WallClockMs();

} // namespace Quillmere
