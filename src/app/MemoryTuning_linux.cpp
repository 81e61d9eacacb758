// MemoryTuning for glibc: a fixed mmap threshold above the tile size (a fixed value also stops
// glibc from moving it by itself) and a trim threshold that keeps a few freed tiles in the heap.
#include "app/MemoryTuning.h"

#include <malloc.h>

namespace Quillmere {

namespace {

constexpr int kMmapThreshold = 4 << 20; // above the largest tile (1 MiB) and preview
constexpr int kTrimThreshold = 8 << 20; // free heap kept at an arena's top before trimming

} // namespace

bool TuneAllocatorForTiles() {
    const bool mmapSet = mallopt(M_MMAP_THRESHOLD, kMmapThreshold) == 1;
    const bool trimSet = mallopt(M_TRIM_THRESHOLD, kTrimThreshold) == 1;
    return mmapSet && trimSet;
}

} // namespace Quillmere
