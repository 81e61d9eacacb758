// MemoryTuning: how the C library's allocator is set up for the renderer, whose tiles are
// buffers of up to 1 MiB made and freed many times a second on the workers and the UI thread.
// TuneAllocatorForTiles is called once by the entry point before any thread starts.
#pragma once

#include <cstddef>

namespace Quillmere {

// Keeps tile-sized blocks in the allocator's heap, so a freed tile buffer is reused by the
// next tile instead of being mapped afresh (and zero-filled page by page) every time, and keeps
// every thread on one heap, so that what one thread frees another reuses. False when the
// allocator refused (nothing changes then; the reader works the same, only slower and larger).
bool TuneAllocatorForTiles();

// Takes `bytes` of tile-sized blocks from the heap (its free space, else its growth), faults
// their pages in and hands them back to the allocator, so that the blocks made next (the first
// screen's tiles, on the workers) find their pages mapped instead of faulting each one in as it
// is first written. For a thread that would otherwise wait; does nothing unless
// TuneAllocatorForTiles succeeded (freed blocks would be unmapped again) or when `bytes` would
// not stay in the heap once freed.
void PrefaultHeap(std::size_t bytes);

} // namespace Quillmere
