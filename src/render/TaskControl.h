// TaskControl: the control block shared by the submitter of a pool job and the queued job
// itself: the job's state, its cancel flag and its completion callback. Any thread may read the
// state or cancel; only the worker that takes the job writes the state and calls the callback.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace Quillmere {

enum class TaskState : std::uint8_t {
    Queued = 0,    // submitted, not yet taken by a worker
    Running = 1,   // a worker is running the job
    Done = 2,      // the job returned normally
    Cancelled = 3, // a worker took the job, found it cancelled and dropped it unrun
    Failed = 4,    // the job threw (or was empty); the exception was swallowed
};

class ThreadPool;

// Created by ThreadPool::Submit in one allocation (std::make_shared) and shared with the job.
class TaskControl {
  public:
    TaskControl() = default;
    TaskControl(const TaskControl&) = delete;
    TaskControl& operator=(const TaskControl&) = delete;

    // Acquire order: once Done or Failed is seen, everything the job wrote is visible.
    TaskState State() const { return state.load(std::memory_order_acquire); }

    // Asks that the job not run. Honoured only if set before a worker takes the job; a job
    // already running finishes normally.
    void Cancel() { cancelled.store(true, std::memory_order_release); }
    bool IsCancelled() const { return cancelled.load(std::memory_order_acquire); }

  private:
    friend class ThreadPool;

    std::atomic<TaskState> state{TaskState::Queued};
    std::atomic<bool> cancelled{false};
    // Called on the worker with true after a normal return, false after a throw; not called
    // for a cancelled job. Installed by Submit before the job becomes visible to any worker,
    // and never written afterwards, so the worker reads it without a lock.
    std::function<void(bool)> onFinished;
};

} // namespace Quillmere
