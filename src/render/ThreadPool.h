// ThreadPool: the worker threads that run every background render job, fed by two lock-free
// job queues (tiles on the high-priority queue, thumbnails on the low-priority one). Created and
// destroyed on the UI thread; Submit may be called from any thread; jobs run on the workers.
// A job is an opaque callable: the pool knows nothing of documents or pixels.
#pragma once

#include "render/JobQueue.h"
#include "render/TaskControl.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace Quillmere {

// Every worker carries this name. Linux keeps only its first 15 bytes ("Quillmere-Worke").
inline constexpr char16_t kWorkerThreadName[] = u"Quillmere-Worker";

class alignas(64) ThreadPool {
  public:
    // Workers pinned one per processor; later workers keep the default affinity.
    static constexpr std::size_t kMaxPinnedWorkers = 64;
    // Nice levels a worker lowers itself by: its scheduling weight is then about a third of
    // the UI thread's when both want the same processor.
    static constexpr int kWorkerNiceSteps = 5;
    // Polls of an idle worker (one spin-wait hint each) before it goes to sleep.
    static constexpr int kIdlePollsBeforeSleep = 64;

    // Starts max(2, logical processors) workers.
    ThreadPool();
    // Starts exactly `workerCount` workers (at least 1); for tests and measurements.
    explicit ThreadPool(std::size_t workerCount);
    // Shutdown: every job still queued runs, then the workers are joined. No thread may call
    // Submit once destruction has begun.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Queues `work` (high priority unless `lowPriority`) and returns its control block in state
    // Queued. `onFinished`, if given, runs on the worker after the job: true after a normal
    // return, false after a throw; it is installed before the job becomes visible to a worker.
    // When the chosen queue holds 4096 waiting jobs, waits (yielding) until a worker frees a
    // slot. Never fails; allocates only the control block (and whatever `work` captures).
    std::shared_ptr<TaskControl> Submit(std::function<void()> work, bool lowPriority,
                                        std::function<void(bool)> onFinished = {});

    // As Submit, but never waits: returns null, leaving `work` unqueued, when the chosen queue
    // holds 4096 waiting jobs. The UI thread submits only through this, so it never spins on a
    // full queue; a refused request is asked for again by a later frame.
    std::shared_ptr<TaskControl> TrySubmit(std::function<void()> work, bool lowPriority,
                                           std::function<void(bool)> onFinished = {});

    std::size_t WorkerCount() const { return workers.size(); }

  private:
    void Start(std::size_t workerCount);
    void Stop();
    void WorkerLoop(std::size_t index);
    bool QueuesDrained() const;
    static void RunJob(Job& job);
    void WakeOne();

    JobQueue highQueue;
    JobQueue lowQueue;
    std::vector<std::thread> workers;
    // Set once both queues exist, cleared at shutdown.
    alignas(64) std::atomic<bool> running{false};
    // Bumped after every Submit and at shutdown. An idle worker reads it, checks the queues once
    // more and sleeps until it changes, so a job queued after that check always wakes it.
    std::atomic<std::uint32_t> wakeSignal{0};
};

} // namespace Quillmere
