// PagePrefault: faults the pages of a range of this process's memory in ahead of their first
// use, so that a later writer (the first frame, a render worker) does not stop at each page.
// Implemented per system (PagePrefault_linux.cpp).
#pragma once

#include <cstddef>

namespace Quillmere {

// Makes every page holding a byte of [begin, begin + length) resident and writable, without
// changing its contents. On Linux the kernel fills the pages (MADV_POPULATE_WRITE; a kernel
// without it leaves them to the later writer), then one byte of every page is read here: on a
// virtual machine that maps a guest's pages lazily, the kernel's filling (through an address of
// its own) leaves the first access at the process's address to fault in the host, some 5 µs a
// page on the machines we measure on. The range must be mapped memory of this process. Any
// thread; meant for one that would otherwise wait.
void PrefaultPages(const void* begin, std::size_t length);

} // namespace Quillmere
