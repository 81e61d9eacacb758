// MemoryTuning for glibc: a fixed mmap threshold above the tile size (a fixed value also stops
// glibc from moving it by itself), a trim threshold that keeps a few freed tiles in the heap, and
// one heap for every thread. With a heap per worker (glibc's default), a tile made on a worker
// and freed on the UI thread goes back to the worker's heap, and each heap keeps its own free
// space between the blocks still in use: paging through a long document held some 20 MB more
// resident that way, in free space no other thread could reuse.
#include "app/MemoryTuning.h"

#include <malloc.h>

namespace Quillmere {

namespace {

constexpr int kMmapThreshold = 4 << 20; // above the largest tile (1 MiB) and preview
constexpr int kTrimThreshold = 8 << 20; // free heap kept at an arena's top before trimming
constexpr int kArenas = 1;              // the main heap, shared by every thread

} // namespace

bool TuneAllocatorForTiles() {
    const bool mmapSet = mallopt(M_MMAP_THRESHOLD, kMmapThreshold) == 1;
    const bool trimSet = mallopt(M_TRIM_THRESHOLD, kTrimThreshold) == 1;
    const bool arenasSet = mallopt(M_ARENA_MAX, kArenas) == 1;
    return mmapSet && trimSet && arenasSet;
}

} // namespace Quillmere
