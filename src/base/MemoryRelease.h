// MemoryRelease: hands the memory the C library's allocator holds free back to the system.
// The render workers free and remake tile buffers and display lists all the time, each in an
// allocator heap of its own, and what a heap holds free between blocks still in use stays
// resident until it is given back. Implemented per system (MemoryRelease_linux.cpp).
#pragma once

namespace Quillmere {

// Gives the whole free pages of every allocator heap back to the system (their contents are
// lost; the addresses stay the allocator's and are filled again on next use). Any thread; it
// holds each heap's lock in turn for the time it walks it.
void ReleaseFreeMemory();

} // namespace Quillmere
