// ThreadPool: worker count, names and pinning; a full queue making Submit wait; priority order;
// cancel; failing jobs; shutdown draining both queues; idle workers asleep; no lost wake-up
// under many producers. Runs in the ThreadSanitizer build too.
#include "render/ThreadPool.h"
#include "base/Logger.h"
#include "render/ThreadPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Quillmere;
using namespace std::chrono_literals;

namespace {

// Generous bound for anything the tests wait for, so that a broken pool fails instead of
// hanging; never reached by a working one, whatever the machine's load.
constexpr auto kDeadline = 60s;

// A one-shot gate that jobs wait at until the test opens it.
class Gate {
  public:
    void Open() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        cv.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex);
        cv.wait(lock, [this] { return open; });
    }

  private:
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
};

// Counts events and lets the test wait for a number of them, with the deadline above.
class Counter {
  public:
    void Add() {
        // Notify under the lock: a waiter may destroy the counter as soon as it sees the count.
        std::lock_guard lock(mutex);
        ++count;
        cv.notify_all();
    }
    bool WaitFor(int n) {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, kDeadline, [&] { return count >= n; });
    }
    int Value() {
        std::lock_guard lock(mutex);
        return count;
    }

  private:
    std::mutex mutex;
    std::condition_variable cv;
    int count = 0;
};

// Occupies every worker of `pool` with a job that waits at `gate`; returns once all of them run.
std::vector<std::shared_ptr<TaskControl>> BlockAllWorkers(ThreadPool& pool, Gate& gate,
                                                          bool lowPriority = false) {
    Counter started;
    std::vector<std::shared_ptr<TaskControl>> blockers;
    for (std::size_t i = 0; i < pool.WorkerCount(); ++i)
        blockers.push_back(pool.Submit(
            [&started, &gate] {
                started.Add();
                gate.Wait();
            },
            lowPriority));
    EXPECT_TRUE(started.WaitFor(static_cast<int>(pool.WorkerCount())));
    return blockers;
}

std::string LastLogLine() {
    const std::uint32_t seq = LogRingSequence();
    if (seq == 0) return {};
    const LogSlot& slot = LogRingSlots()[(seq - 1) & (kLogRingSize - 1)];
    return std::string(slot.text, strnlen(slot.text, sizeof slot.text));
}

} // namespace

TEST(ThreadPool, StartsOneNamedLowerPriorityWorkerPerProcessorPinnedOnePerProcessor) {
    static_assert(alignof(ThreadPool) == 64);
    auto pool = std::make_unique<ThreadPool>();
    EXPECT_EQ(LastLogLine(),
              "[INFO ] ThreadPool: starting " + std::to_string(pool->WorkerCount()) + " workers\n");
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pool.get()) % 64, 0u);
    const std::size_t processors = LogicalProcessorCount();
    ASSERT_EQ(pool->WorkerCount(), std::max<std::size_t>(2, processors));

    // One job per worker, each held until all have started, so every worker runs exactly one.
    const auto workers = static_cast<std::ptrdiff_t>(pool->WorkerCount());
    std::latch allStarted(workers);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::vector<std::string> names;
    std::vector<int> niceLevels;
    std::size_t pinned = 0;
    for (std::ptrdiff_t i = 0; i < workers; ++i)
        pool->Submit(
            [&] {
                allStarted.arrive_and_wait();
                std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
                names.push_back(CurrentThreadName());
                niceLevels.push_back(CurrentThreadNiceLevel());
                if (CurrentThreadProcessorCount() == 1) ++pinned;
            },
            false);
    pool.reset();

    EXPECT_EQ(threads.size(), static_cast<std::size_t>(workers));
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
    // Linux keeps 15 bytes of "Quillmere-Worker".
    for (const std::string& name : names)
        EXPECT_EQ(name, "Quillmere-Worke");
    // Rendering yields to the thread that started the pool (the UI thread) when the processors
    // are all busy; the caller's own level is left as it was (19 is the lowest there is).
    const int own = CurrentThreadNiceLevel();
    for (const int level : niceLevels)
        EXPECT_EQ(level, std::min(own + ThreadPool::kWorkerNiceSteps, 19));
    EXPECT_EQ(CurrentThreadNiceLevel(), own);
    // Workers beyond the processors this process may use keep their default affinity.
    EXPECT_EQ(pinned, std::min<std::size_t>(static_cast<std::size_t>(workers), processors));
}

TEST(ThreadPool, FullQueueMakesSubmitWaitAndEveryJobRunsOnce) {
    constexpr int kJobs = 5000;
    auto pool = std::make_unique<ThreadPool>();
    Gate gate;
    const auto blockers = BlockAllWorkers(*pool, gate);

    std::vector<std::atomic<int>> runs(kJobs);
    std::vector<std::shared_ptr<TaskControl>> controls(kJobs);
    std::atomic<int> submitted{0};
    std::thread producer([&] {
        for (int i = 0; i < kJobs; ++i) {
            controls[i] = pool->Submit([&runs, i] { runs[i].fetch_add(1); }, false);
            submitted.fetch_add(1);
        }
    });

    // With every worker held, exactly one queue's worth of Submits returns.
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (submitted.load() < static_cast<int>(JobQueue::kCapacity) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(submitted.load(), static_cast<int>(JobQueue::kCapacity));
    std::this_thread::sleep_for(100ms); // the 4097th Submit must still be waiting
    EXPECT_EQ(submitted.load(), static_cast<int>(JobQueue::kCapacity));

    gate.Open();
    producer.join();
    pool.reset(); // every submitted job has run once this returns

    for (int i = 0; i < kJobs; ++i) {
        ASSERT_EQ(runs[i].load(), 1) << "job " << i;
        ASSERT_EQ(controls[i]->State(), TaskState::Done) << "job " << i;
    }
}

TEST(ThreadPool, HighPriorityJobsRunBeforeWaitingLowPriorityJobs) {
    std::vector<std::string> order;
    std::mutex mutex;
    auto record = [&](std::string name) {
        return [&, name] {
            std::lock_guard lock(mutex);
            order.push_back(name);
        };
    };
    {
        ThreadPool pool(1);
        Gate gate;
        const auto blockers = BlockAllWorkers(pool, gate);
        for (int i = 0; i < 3; ++i) {
            pool.Submit(record("low" + std::to_string(i)), true);
            pool.Submit(record("high" + std::to_string(i)), false);
        }
        gate.Open();
    }
    const std::vector<std::string> expected{"high0", "high1", "high2", "low0", "low1", "low2"};
    EXPECT_EQ(order, expected);
}

TEST(ThreadPool, CancelledBeforeTakenNeverRunsAndSkipsOnFinished) {
    std::atomic<int> cancelledRuns{0}, cancelledCallbacks{0}, keptRuns{0};
    std::vector<bool> keptResults;
    std::shared_ptr<TaskControl> cancelled, kept, running;
    {
        ThreadPool pool(1);
        Gate release;
        Counter started;
        running = pool.Submit(
            [&] {
                started.Add();
                release.Wait();
            },
            false);
        ASSERT_TRUE(started.WaitFor(1));
        EXPECT_EQ(running->State(), TaskState::Running);

        cancelled = pool.Submit([&] { cancelledRuns.fetch_add(1); }, false,
                                [&](bool) { cancelledCallbacks.fetch_add(1); });
        kept = pool.Submit([&] { keptRuns.fetch_add(1); }, false,
                           [&](bool ok) { keptResults.push_back(ok); });
        EXPECT_EQ(cancelled->State(), TaskState::Queued);
        cancelled->Cancel();
        running->Cancel(); // too late: the job already runs and finishes normally
        release.Open();
    }
    EXPECT_EQ(cancelledRuns.load(), 0);
    EXPECT_EQ(cancelledCallbacks.load(), 0);
    EXPECT_EQ(cancelled->State(), TaskState::Cancelled);
    EXPECT_EQ(running->State(), TaskState::Done);
    EXPECT_EQ(keptRuns.load(), 1);
    EXPECT_EQ(kept->State(), TaskState::Done);
    EXPECT_EQ(keptResults, std::vector<bool>{true});
}

TEST(ThreadPool, FailingJobsEndFailedAndTheWorkerGoesOn) {
    struct Case {
        const char* name;
        std::function<void()> work;
        bool callbackThrows;
        TaskState expected;
        bool reported;
    };
    std::vector<Case> cases;
    cases.push_back({"throws std exception", [] { throw std::runtime_error("x"); }, false,
                     TaskState::Failed, false});
    cases.push_back({"throws non-std value", [] { throw 42; }, false, TaskState::Failed, false});
    cases.push_back({"empty callable", std::function<void()>{}, false, TaskState::Failed, false});
    cases.push_back({"returns, callback throws", [] {}, true, TaskState::Done, true});
    cases.push_back({"returns", [] {}, false, TaskState::Done, true});

    std::vector<std::shared_ptr<TaskControl>> controls;
    std::vector<int> reports(cases.size(), -1); // -1: no callback, 0: false, 1: true
    std::atomic<int> after{0};
    {
        ThreadPool pool(1); // one worker: every case runs on the same thread, in order
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const bool callbackThrows = cases[i].callbackThrows;
            controls.push_back(
                pool.Submit(cases[i].work, false, [&reports, i, callbackThrows](bool ok) {
                    reports[i] = ok ? 1 : 0;
                    if (callbackThrows) throw std::logic_error("callback");
                }));
        }
        pool.Submit([&] { after.fetch_add(1); }, false);
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(controls[i]->State(), cases[i].expected);
        EXPECT_EQ(reports[i], cases[i].reported ? 1 : 0);
    }
    EXPECT_EQ(after.load(), 1);
}

TEST(ThreadPool, ShutdownRunsEveryJobStillQueuedInBothQueues) {
    constexpr int kPerQueue = 1500;
    std::atomic<int> high{0}, low{0};
    std::vector<std::shared_ptr<TaskControl>> controls;
    {
        ThreadPool pool;
        Gate gate;
        const auto blockers = BlockAllWorkers(pool, gate);
        for (int i = 0; i < kPerQueue; ++i) {
            controls.push_back(pool.Submit([&] { high.fetch_add(1); }, false));
            controls.push_back(pool.Submit([&] { low.fetch_add(1); }, true));
        }
        gate.Open(); // the destructor starts with (nearly) every job still queued
    }
    EXPECT_EQ(high.load(), kPerQueue);
    EXPECT_EQ(low.load(), kPerQueue);
    for (const auto& control : controls)
        ASSERT_EQ(control->State(), TaskState::Done);
}

TEST(ThreadPool, JobsReleaseTheirCapturedStateWhenTheyEnd) {
    ThreadPool pool(1);
    auto owned = std::make_shared<int>(7);
    std::weak_ptr<int> watch = owned;
    Counter done;
    pool.Submit([owned = std::move(owned)] { (void)owned; }, false, [&done](bool) { done.Add(); });
    ASSERT_TRUE(done.WaitFor(1));
    // The worker drops the job right after its callback, then goes idle: the capture must not
    // linger until the next job arrives.
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (!watch.expired() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(watch.expired());
}

TEST(ThreadPool, IdleWorkersSleepInsteadOfPolling) {
    ThreadPool pool;
    const auto workers = static_cast<std::ptrdiff_t>(pool.WorkerCount());

    // Reads every worker's own CPU clock: one job per worker, held until all have started.
    auto sampleWorkerCpu = [&] {
        std::latch allStarted(workers);
        std::mutex mutex;
        std::map<std::thread::id, std::int64_t> cpu;
        Counter done;
        for (std::ptrdiff_t i = 0; i < workers; ++i)
            pool.Submit(
                [&] {
                    const std::int64_t ns = CurrentThreadCpuTimeNs();
                    {
                        std::lock_guard lock(mutex);
                        cpu[std::this_thread::get_id()] = ns;
                    }
                    allStarted.arrive_and_wait();
                },
                false, [&done](bool) { done.Add(); });
        EXPECT_TRUE(done.WaitFor(static_cast<int>(workers)));
        return cpu;
    };

    const auto before = sampleWorkerCpu();
    std::this_thread::sleep_for(1s);
    const auto after = sampleWorkerCpu();

    ASSERT_EQ(before.size(), static_cast<std::size_t>(workers));
    ASSERT_EQ(after.size(), static_cast<std::size_t>(workers));
    std::int64_t idleNs = 0;
    for (const auto& [thread, ns] : after) {
        ASSERT_TRUE(before.count(thread));
        ASSERT_GE(ns, 0);
        idleNs += ns - before.at(thread);
    }
    // A polling worker burns most of a core for the whole second; a sleeping one next to
    // nothing. The bound is 5 % of one core for all workers together.
    EXPECT_LT(idleNs, 50'000'000) << "workers used " << idleNs / 1000 << " us of CPU while idle";
}

TEST(ThreadPool, NoSubmitIsLostWhileWorkersFallAsleep) {
    // Each job is submitted after a pause of varying length, so that it meets the workers
    // spinning, about to sleep, or asleep; every one must be picked up.
    ThreadPool pool;
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> pauseUs(0, 300);
    constexpr int kRounds = 600;
    Counter finished;
    for (int i = 0; i < kRounds; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
        pool.Submit([] {}, i % 2 == 0, [&finished](bool) { finished.Add(); });
        ASSERT_TRUE(finished.WaitFor(i + 1)) << "job " << i << " was never taken";
    }
}

TEST(ThreadPool, ManyProducersOnBothQueuesEachJobRunsOnce) {
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 3000;
    std::vector<std::atomic<int>> runs(kProducers * kPerProducer);
    {
        ThreadPool pool;
        std::vector<std::thread> producers;
        for (int p = 0; p < kProducers; ++p)
            producers.emplace_back([&, p] {
                for (int i = 0; i < kPerProducer; ++i) {
                    const int id = p * kPerProducer + i;
                    pool.Submit([&runs, id] { runs[id].fetch_add(1); }, id % 3 == 0);
                }
            });
        for (std::thread& producer : producers)
            producer.join();
    }
    for (std::size_t i = 0; i < runs.size(); ++i)
        ASSERT_EQ(runs[i].load(), 1) << "job " << i;
}
