// MemoryTuning: how the C library's allocator is set up for the renderer, whose tiles are
// buffers of up to 1 MiB made and freed many times a second on the workers and the UI thread.
// Called once by the entry point before any thread starts.
#pragma once

namespace Quillmere {

// Keeps tile-sized blocks in the allocator's heap, so a freed tile buffer is reused by the
// next tile instead of being mapped afresh (and zero-filled page by page) every time, and keeps
// every thread on one heap, so that what one thread frees another reuses. False when the
// allocator refused (nothing changes then; the reader works the same, only slower and larger).
bool TuneAllocatorForTiles();

} // namespace Quillmere
