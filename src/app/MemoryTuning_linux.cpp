// MemoryTuning for glibc: a fixed mmap threshold above the tile size (a fixed value also stops
// glibc from moving it by itself), a trim threshold that keeps a few freed tiles in the heap, and
// one heap for every thread. With a heap per worker (glibc's default), a tile made on a worker
// and freed on the UI thread goes back to the worker's heap, and each heap keeps its own free
// space between the blocks still in use: paging through a long document held some 20 MB more
// resident that way, in free space no other thread could reuse. And tile-sized blocks faulted
// in ahead (PrefaultPages) and freed into the heap again.
#include "app/MemoryTuning.h"

#include "base/PagePrefault.h"

#include <array>
#include <atomic>
#include <cstdlib>

#include <malloc.h>

namespace Quillmere {

namespace {

constexpr int kMmapThreshold = 4 << 20; // above the largest tile (1 MiB) and preview
constexpr int kTrimThreshold = 8 << 20; // free heap kept at an arena's top before trimming
constexpr int kArenas = 1;              // the main heap, shared by every thread
constexpr std::size_t kPrefaultBlock = std::size_t{1} << 20; // a tile's size, below the threshold
constexpr std::size_t kPrefaultBlocks = 7; // together below the trim threshold, so they stay

std::atomic<bool> tunedForTiles{false};

} // namespace

bool TuneAllocatorForTiles() {
    const bool mmapSet = mallopt(M_MMAP_THRESHOLD, kMmapThreshold) == 1;
    const bool trimSet = mallopt(M_TRIM_THRESHOLD, kTrimThreshold) == 1;
    const bool arenasSet = mallopt(M_ARENA_MAX, kArenas) == 1;
    const bool tuned = mmapSet && trimSet && arenasSet;
    tunedForTiles.store(tuned);
    return tuned;
}

void PrefaultHeap(std::size_t bytes) {
    if (!tunedForTiles.load()) return;
    const std::size_t count = bytes / kPrefaultBlock;
    if (count == 0 || count > kPrefaultBlocks) return;
    std::array<void*, kPrefaultBlocks> blocks{};
    for (std::size_t i = 0; i < count; ++i) {
        blocks[i] = std::malloc(kPrefaultBlock);
        if (!blocks[i]) break;
        PrefaultPages(blocks[i], kPrefaultBlock);
    }
    // Newest first, so that they join again into the free space they were cut from, which the
    // next tile-sized blocks are cut from too.
    for (std::size_t i = count; i-- > 0;)
        std::free(blocks[i]);
}

} // namespace Quillmere
