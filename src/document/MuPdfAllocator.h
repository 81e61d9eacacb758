// MuPdfAllocator: the allocator handed to every base MuPDF context. It keeps, per thread, the
// net number of bytes MuPDF allocated on that thread, so that the size of what one call leaves
// behind (a page's display list) can be measured as the difference before and after it. Any
// thread; the counters are thread-local and need no lock.
#pragma once

#include <mupdf/fitz.h>

#include <cstdint>

namespace Quillmere {

// The allocation record for fz_new_context; valid for the whole process.
const fz_alloc_context* MuPdfAllocator();

// Bytes allocated minus bytes freed through MuPdfAllocator on the calling thread since it
// started (negative when it freed more than it allocated, e.g. store entries made elsewhere).
std::int64_t MuPdfThreadAllocatedBytes();

} // namespace Quillmere
