// MuPdfAllocator: malloc, realloc and free with a 16-byte header holding the block's size, and
// the per-thread net byte counter they keep. Any thread.
#include "document/MuPdfAllocator.h"

#include <cstdlib>
#include <cstring>

namespace Quillmere {

namespace {

// 16 bytes keep the payload as aligned as malloc's own blocks.
constexpr std::size_t kHeader = 16;

thread_local std::int64_t threadAllocated = 0;

void* Allocate(void*, std::size_t size) {
    auto* base = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!base) return nullptr;
    std::memcpy(base, &size, sizeof size);
    threadAllocated += static_cast<std::int64_t>(size);
    return base + kHeader;
}

void Free(void*, void* block) {
    if (!block) return;
    unsigned char* base = static_cast<unsigned char*>(block) - kHeader;
    std::size_t size = 0;
    std::memcpy(&size, base, sizeof size);
    threadAllocated -= static_cast<std::int64_t>(size);
    std::free(base);
}

void* Reallocate(void* user, void* block, std::size_t size) {
    if (!block) return Allocate(user, size);
    if (size == 0) {
        Free(user, block);
        return nullptr;
    }
    unsigned char* base = static_cast<unsigned char*>(block) - kHeader;
    std::size_t old = 0;
    std::memcpy(&old, base, sizeof old);
    auto* grown = static_cast<unsigned char*>(std::realloc(base, size + kHeader));
    if (!grown) return nullptr; // the old block stays valid, as realloc promises
    std::memcpy(grown, &size, sizeof size);
    threadAllocated += static_cast<std::int64_t>(size) - static_cast<std::int64_t>(old);
    return grown + kHeader;
}

const fz_alloc_context kAllocator = {nullptr, Allocate, Reallocate, Free};

} // namespace

const fz_alloc_context* MuPdfAllocator() {
    return &kAllocator;
}

std::int64_t MuPdfThreadAllocatedBytes() {
    return threadAllocated;
}

} // namespace Quillmere
