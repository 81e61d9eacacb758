// MuPdfLocks: the lock table every base context is created with, and the process-wide
// DocumentLock. Used by every thread that calls MuPDF.
#include "document/MuPdfLocks.h"

#include <mupdf/fitz.h>

namespace Quillmere {

std::mutex DocumentLock;

namespace {

constexpr int kLockCount = 3;
static_assert(FZ_LOCK_MAX == kLockCount, "MuPDF expects one mutex per lock slot");

std::mutex lockSlots[kLockCount];

void LockSlot(void* /*user*/, int lock) {
    if (lock >= 0 && lock < kLockCount) lockSlots[lock].lock();
}

void UnlockSlot(void* /*user*/, int lock) {
    if (lock >= 0 && lock < kLockCount) lockSlots[lock].unlock();
}

const fz_locks_context lockTable = {nullptr, LockSlot, UnlockSlot};

} // namespace

const fz_locks_context* MuPdfLockTable() {
    return &lockTable;
}

} // namespace Quillmere
