// MemoryTuning for glibc: a fixed mmap threshold above the tile size (a fixed value also stops
// glibc from moving it by itself), a trim threshold that keeps a few freed tiles in the heap, and
// one heap for every thread. With a heap per worker (glibc's default), a tile made on a worker
// and freed on the UI thread goes back to the worker's heap, and each heap keeps its own free
// space between the blocks still in use: paging through a long document held some 20 MB more
// resident that way, in free space no other thread could reuse. And tile-sized blocks faulted
// in ahead (MADV_POPULATE_WRITE, then a byte of each page read) and freed into the heap again.
#include "app/MemoryTuning.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace Quillmere {

namespace {

constexpr int kMmapThreshold = 4 << 20; // above the largest tile (1 MiB) and preview
constexpr int kTrimThreshold = 8 << 20; // free heap kept at an arena's top before trimming
constexpr int kArenas = 1;              // the main heap, shared by every thread
constexpr std::size_t kPrefaultBlock = std::size_t{1} << 20; // a tile's size, below the threshold
constexpr std::size_t kPrefaultBlocks = 7; // together below the trim threshold, so they stay

std::atomic<bool> tunedForTiles{false};

// Faults the whole pages inside [begin, begin + length) in. The kernel's filling of a page
// (through an address of its own) leaves, on a virtual machine that maps a guest's pages
// lazily, the first access at this process's address to fault in the host; a byte of every
// page is read from here for that.
void FaultIn(void* begin, std::size_t length, std::uintptr_t pageSize) {
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + pageSize - 1) & ~(pageSize - 1);
    const std::uintptr_t end = (start + length) & ~(pageSize - 1);
    if (end <= first) return;
    madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
    for (std::uintptr_t at = first; at < end; at += pageSize)
        static_cast<void>(*reinterpret_cast<volatile const unsigned char*>(at));
}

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
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (!tunedForTiles.load() || pageSize <= 0) return;
    const std::size_t count = bytes / kPrefaultBlock;
    if (count == 0 || count > kPrefaultBlocks) return;
    std::array<void*, kPrefaultBlocks> blocks{};
    for (std::size_t i = 0; i < count; ++i) {
        blocks[i] = std::malloc(kPrefaultBlock);
        if (!blocks[i]) break;
        FaultIn(blocks[i], kPrefaultBlock, static_cast<std::uintptr_t>(pageSize));
    }
    // Newest first, so that they join again into the free space they were cut from, which the
    // next tile-sized blocks are cut from too.
    for (std::size_t i = count; i-- > 0;)
        std::free(blocks[i]);
}

} // namespace Quillmere
