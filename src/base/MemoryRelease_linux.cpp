// MemoryRelease for glibc: malloc_trim walks every arena (the main heap and the workers' own)
// and returns the whole pages of their free chunks with madvise, not only the free top.
#include "base/MemoryRelease.h"

#include <malloc.h>

namespace Quillmere {

void ReleaseFreeMemory() {
    malloc_trim(0);
}

} // namespace Quillmere
