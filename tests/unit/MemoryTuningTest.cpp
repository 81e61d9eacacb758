// The allocator's set-up for tiles: heap faulted in ahead stays in the heap, resident, for the
// next tile-sized blocks. Each case runs in a child process, since the settings are global and
// last for the process's life.
#include "app/MemoryTuning.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Quillmere {
namespace {

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

constexpr std::size_t kMiB = std::size_t{1} << 20;

// How many of the whole pages of [block, block + length) are resident.
std::size_t ResidentPages(void* block, std::size_t length) {
    const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + pageSize - 1) & ~(pageSize - 1);
    const std::uintptr_t end = (start + length) & ~(pageSize - 1);
    std::vector<unsigned char> pages((end - first) / pageSize);
    if (mincore(reinterpret_cast<void*>(first), end - first, pages.data()) != 0) return 0;
    std::size_t resident = 0;
    for (const unsigned char page : pages)
        resident += page & 1u;
    return resident;
}

// Runs `body` in a child process; the child's exit code is the number of failed checks (or
// 100 + the check that could not go on).
template <typename Body> int InChild(Body body) {
    const pid_t child = fork();
    if (child == 0) std::_Exit(body());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(MemoryTuning, TilesMadeAfterTheHeapIsFaultedInFindTheirPagesResident) {
    const int failures = InChild([] {
        if (!TuneAllocatorForTiles()) return 101;
        // The free space this process's heap holds goes back to the system first: whatever is
        // resident afterwards was faulted in by what follows.
        malloc_trim(0);
        PrefaultHeap(6 * kMiB);
        // Five tiles, as the workers make them for a first screen: their blocks are cut from
        // the free space just faulted in, resident before anything is written to them.
        const std::size_t pages = kMiB / static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        int failed = 0;
        std::vector<void*> tiles;
        for (int i = 0; i < 5; ++i) {
            tiles.push_back(std::malloc(kMiB));
            if (!tiles.back() || ResidentPages(tiles.back(), kMiB) + 2 < pages) ++failed;
        }
        for (void* tile : tiles)
            std::free(tile);
        return failed;
    });
    EXPECT_EQ(failures, 0);
}

#else

TEST(MemoryTuning, TilesMadeAfterTheHeapIsFaultedInFindTheirPagesResident) {
    GTEST_SKIP() << "the sanitizer's allocator replaces glibc's";
}

#endif

} // namespace
} // namespace Quillmere
