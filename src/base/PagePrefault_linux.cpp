// PagePrefault for Linux: madvise(MADV_POPULATE_WRITE) over the whole pages of the range, then a
// byte of each page read through a volatile pointer so that the reads are not left out.
#include "base/PagePrefault.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace Quillmere {

void PrefaultPages(const void* begin, std::size_t length) {
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (!begin || length == 0 || pageSize <= 0) return;
    const auto step = static_cast<std::uintptr_t>(pageSize);
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = start & ~(step - 1);
    const std::uintptr_t end = start + length; // one past the range's last byte
    madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
    for (std::uintptr_t at = first; at < end; at += step)
        static_cast<void>(*reinterpret_cast<volatile const unsigned char*>(at));
}

} // namespace Quillmere
