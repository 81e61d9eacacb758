// Millisecond tick count since boot: the stamp of note ids, note and bookmark creation times.
// Never a wall-clock time. Implemented per system (Clock_linux.cpp).
#pragma once

#include <cstdint>

namespace Quillmere {

std::uint64_t TickCount64();

} // namespace Quillmere
