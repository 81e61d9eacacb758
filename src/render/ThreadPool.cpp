// ThreadPool: worker start-up and shutdown, the worker loop (high queue before low queue, idle
// workers asleep until a Submit wakes them) and job submission. Workers run jobs; the owner's
// thread constructs and destroys the pool; Submit runs on the caller's thread.
#include "render/ThreadPool.h"

#include "base/Logger.h"
#include "render/ThreadPlatform.h"

#include <algorithm>
#include <system_error>

namespace Quillmere {

ThreadPool::ThreadPool() : ThreadPool(std::max<std::size_t>(2, LogicalProcessorCount())) {}

ThreadPool::ThreadPool(std::size_t workerCount) {
    workerCount = std::max<std::size_t>(1, workerCount);
    LogInfo("ThreadPool: starting %zu workers", workerCount);
    Start(workerCount);
}

ThreadPool::~ThreadPool() {
    Stop();
}

void ThreadPool::Start(std::size_t workerCount) {
    running.store(true, std::memory_order_release);
    workers.reserve(workerCount);
    try {
        for (std::size_t index = 0; index < workerCount; ++index)
            workers.emplace_back([this, index] { WorkerLoop(index); });
    } catch (const std::system_error& error) {
        // The system refused a thread: stop the workers already running, then report it.
        LogError("ThreadPool: cannot start worker %zu: %s", workers.size(), error.what());
        Stop();
        throw;
    }
}

void ThreadPool::Stop() {
    running.store(false, std::memory_order_release);
    wakeSignal.fetch_add(1, std::memory_order_seq_cst);
    wakeSignal.notify_all();
    // A worker leaves only when both queues are drained, so every queued job runs first.
    for (std::thread& worker : workers)
        if (worker.joinable()) worker.join();
    workers.clear();
}

std::shared_ptr<TaskControl> ThreadPool::Submit(std::function<void()> work, bool lowPriority,
                                                std::function<void(bool)> onFinished) {
    auto control = std::make_shared<TaskControl>();
    control->onFinished = std::move(onFinished);
    Job job{std::move(work), control};
    JobQueue& queue = lowPriority ? lowQueue : highQueue;
    // Full queue: every worker is busy; wait for one of them to take a job from this queue.
    while (!queue.TryEnqueue(job))
        std::this_thread::yield();
    WakeOne();
    return control;
}

std::shared_ptr<TaskControl> ThreadPool::TrySubmit(std::function<void()> work, bool lowPriority,
                                                   std::function<void(bool)> onFinished) {
    auto control = std::make_shared<TaskControl>();
    control->onFinished = std::move(onFinished);
    Job job{std::move(work), control};
    JobQueue& queue = lowPriority ? lowQueue : highQueue;
    if (!queue.TryEnqueue(job)) return nullptr;
    WakeOne();
    return control;
}

void ThreadPool::WakeOne() {
    // Bump after publishing: a worker that read the old value before its last look at the
    // queues sees the change in wait() and does not sleep; one already asleep is woken here.
    wakeSignal.fetch_add(1, std::memory_order_seq_cst);
    wakeSignal.notify_one();
}

bool ThreadPool::QueuesDrained() const {
    return highQueue.IsDrained() && lowQueue.IsDrained();
}

void ThreadPool::WorkerLoop(std::size_t index) {
    // Neither failure matters: an unpinned or unnamed worker works just the same.
    if (index < kMaxPinnedWorkers) PinCurrentThreadToProcessor(index);
    SetCurrentThreadName(kWorkerThreadName);
    // Rendering yields to the UI thread (and to the display server that shows its frames)
    // when every processor is busy, so that input and painting are never starved by it.
    LowerCurrentThreadPriority(kWorkerNiceSteps);
    // What the application asks of every thread (a stack of its own for the crash handler, so
    // even a stack overflow in a render job is reported).
    RunThreadStartHook();

    Job job;
    int idlePolls = 0;
    for (;;) {
        if (!running.load(std::memory_order_acquire) && QueuesDrained()) return;

        // Priority: the low queue is looked at only when the high queue was empty.
        if (highQueue.TryDequeue(job) || lowQueue.TryDequeue(job)) {
            idlePolls = 0;
            RunJob(job);
            job = Job{}; // drop the job's captured state now, not when the next job arrives
            continue;
        }

        // A short spin keeps bursts of submissions cheap; after that the worker sleeps.
        if (++idlePolls < kIdlePollsBeforeSleep) {
            CpuRelax();
            continue;
        }
        idlePolls = 0;
        // Read the signal before the last look at the queues: a Submit that publishes after
        // that look bumps the signal past `seen`, so wait() returns at once instead of sleeping.
        const std::uint32_t seen = wakeSignal.load(std::memory_order_acquire);
        if (!running.load(std::memory_order_acquire) || !QueuesDrained()) continue;
        wakeSignal.wait(seen, std::memory_order_acquire);
    }
}

void ThreadPool::RunJob(Job& job) {
    TaskControl* control = job.control.get();
    if (control) {
        // Read once, when the job is taken: cancelling a running job has no effect.
        if (control->cancelled.load(std::memory_order_acquire)) {
            control->state.store(TaskState::Cancelled, std::memory_order_release);
            return;
        }
        control->state.store(TaskState::Running, std::memory_order_release);
    }

    bool succeeded = true;
    try {
        job.work(); // an empty callable throws std::bad_function_call: Failed
    } catch (...) {
        succeeded = false; // a failed job is the job's own business; the worker goes on
    }
    if (!control) return;

    control->state.store(succeeded ? TaskState::Done : TaskState::Failed,
                         std::memory_order_release);
    if (!control->onFinished) return;
    try {
        control->onFinished(succeeded);
    } catch (...) {
        LogError("ThreadPool: a job's completion callback threw");
    }
}

} // namespace Quillmere
