// JobQueue: one bounded, lock-free, multi-producer multi-consumer ring of pool jobs (each slot
// carries its own sequence number). Producers are the threads calling ThreadPool::Submit,
// consumers the pool's workers; no operation locks or allocates.
#pragma once

#include "render/TaskControl.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace Quillmere {

// The unit stored in a slot: an opaque callable and the control block shared with the
// submitter.
struct Job {
    std::function<void()> work;
    std::shared_ptr<TaskControl> control;
};

class alignas(64) JobQueue {
  public:
    static constexpr std::uint64_t kCapacity = 4096; // a power of two: slot = position & mask
    static constexpr std::uint64_t kMask = kCapacity - 1;

    // Builds all slots once; slot i starts with sequence i and an empty job.
    JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Moves `job` into the next free slot. Returns false, leaving `job` as it was, when all
    // slots hold jobs not yet taken.
    bool TryEnqueue(Job& job);

    // Moves the oldest job into `job`. Returns false when nothing is ready to be taken.
    bool TryDequeue(Job& job);

    // True when every position handed to a producer has been taken by a consumer. A producer
    // between claiming a slot and publishing it counts as not drained.
    bool IsDrained() const;

  private:
    // One slot per cache line, so that neighbouring hand-overs do not share a line.
    struct alignas(64) Slot {
        std::atomic<std::uint64_t> sequence{0};
        Job job;
    };

    std::unique_ptr<Slot[]> slots;
    // Producers and consumers each advance their own counter, on separate cache lines.
    alignas(64) std::atomic<std::uint64_t> enqueuePos{0};
    alignas(64) std::atomic<std::uint64_t> dequeuePos{0};
};

} // namespace Quillmere
