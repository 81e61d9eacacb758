// JobQueue: the sequence-numbered ring. A slot's sequence is the hand-over point: a producer
// fills the slot and then stores position + 1 (release); a consumer checks for that value
// (acquire), moves the job out and stores position + capacity, freeing the slot for the next lap.
#include "render/JobQueue.h"

namespace Quillmere {

JobQueue::JobQueue() : slots(std::make_unique<Slot[]>(kCapacity)) {
    for (std::uint64_t i = 0; i < kCapacity; ++i)
        slots[i].sequence.store(i, std::memory_order_relaxed);
}

bool JobQueue::TryEnqueue(Job& job) {
    std::uint64_t pos = enqueuePos.load(std::memory_order_relaxed);
    for (;;) {
        Slot& slot = slots[pos & kMask];
        const std::uint64_t sequence = slot.sequence.load(std::memory_order_acquire);
        const auto diff = static_cast<std::int64_t>(sequence - pos);
        if (diff == 0) {
            // The slot is free for this position; claim the position. On failure `pos` holds
            // the value another producer moved it to.
            if (enqueuePos.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                slot.job = std::move(job);
                slot.sequence.store(pos + 1, std::memory_order_release);
                return true;
            }
        } else if (diff < 0) {
            return false; // the slot still holds the job from one lap ago: full
        } else {
            pos = enqueuePos.load(std::memory_order_relaxed); // another producer got ahead
        }
    }
}

bool JobQueue::TryDequeue(Job& job) {
    std::uint64_t pos = dequeuePos.load(std::memory_order_relaxed);
    for (;;) {
        Slot& slot = slots[pos & kMask];
        const std::uint64_t sequence = slot.sequence.load(std::memory_order_acquire);
        const auto diff = static_cast<std::int64_t>(sequence - (pos + 1));
        if (diff == 0) {
            if (dequeuePos.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                job = std::move(slot.job);
                slot.job = Job{};
                slot.sequence.store(pos + kCapacity, std::memory_order_release);
                return true;
            }
        } else if (diff < 0) {
            return false; // nothing published at this position yet: empty
        } else {
            pos = dequeuePos.load(std::memory_order_relaxed); // another consumer got ahead
        }
    }
}

bool JobQueue::IsDrained() const {
    const std::uint64_t enqueued = enqueuePos.load(std::memory_order_acquire);
    return dequeuePos.load(std::memory_order_acquire) >= enqueued;
}

} // namespace Quillmere
