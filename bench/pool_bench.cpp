// Thread pool measurements, run by hand: CPU used by an idle pool, the latency from Submit to the
// start of the job (workers asleep, and back to back), the cost of the Submit call itself, and
// the throughput of empty jobs. Prints one line per figure.
#include "render/ThreadPlatform.h"
#include "render/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Quillmere;
using Clock = std::chrono::steady_clock;

namespace {

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

void PrintPercentiles(const char* what, std::vector<std::int64_t> ns) {
    std::sort(ns.begin(), ns.end());
    auto at = [&](double q) {
        return static_cast<double>(ns[static_cast<std::size_t>(q * (ns.size() - 1))]) / 1000.0;
    };
    std::printf("%-34s n=%zu  median %.1f us  p90 %.1f us  p99 %.1f us  max %.1f us\n", what,
                ns.size(), at(0.5), at(0.9), at(0.99), at(1.0));
}

// Runs one job per worker, each held until all have started, and returns the sum of the
// workers' own CPU clocks.
std::int64_t WorkersCpuNs(ThreadPool& pool) {
    const auto workers = static_cast<std::ptrdiff_t>(pool.WorkerCount());
    std::latch started(workers);
    std::atomic<std::int64_t> sum{0};
    std::atomic<int> done{0};
    for (std::ptrdiff_t i = 0; i < workers; ++i)
        pool.Submit(
            [&] {
                sum.fetch_add(CurrentThreadCpuTimeNs());
                started.arrive_and_wait();
            },
            false,
            [&](bool) {
                done.fetch_add(1);
                done.notify_all();
            });
    for (int seen = done.load(); seen < workers; seen = done.load())
        done.wait(seen);
    return sum.load();
}

void MeasureIdleCpu(ThreadPool& pool, double seconds) {
    WorkersCpuNs(pool); // warm-up: every worker has run and gone idle
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::int64_t workersBefore = WorkersCpuNs(pool);
    const std::int64_t processBefore = ProcessCpuTimeNs();
    const std::int64_t wallBefore = NowNs();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const std::int64_t processAfter = ProcessCpuTimeNs();
    const std::int64_t wallAfter = NowNs();
    const std::int64_t workersAfter = WorkersCpuNs(pool);
    const double wall = static_cast<double>(wallAfter - wallBefore);
    std::printf("idle %.1f s, process CPU time            %.3f ms = %.3f %% of one core\n",
                wall / 1e9, (processAfter - processBefore) / 1e6,
                100.0 * (processAfter - processBefore) / wall);
    std::printf("idle %.1f s, CPU time of all %zu workers   %.3f ms = %.3f %% of one core\n",
                wall / 1e9, pool.WorkerCount(), (workersAfter - workersBefore) / 1e6,
                100.0 * (workersAfter - workersBefore) / wall);
}

// Latency from just before Submit to the first instruction of the job. `pauseUs` between
// rounds lets the workers fall asleep (or not, when 0).
void MeasureLatency(ThreadPool& pool, const char* what, int rounds, int pauseUs) {
    std::vector<std::int64_t> latency, submitCost;
    latency.reserve(rounds);
    submitCost.reserve(rounds);
    std::atomic<std::int64_t> started{0};
    for (int i = 0; i < rounds; ++i) {
        if (pauseUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(pauseUs));
        started.store(0);
        const std::int64_t before = NowNs();
        pool.Submit(
            [&started] {
                started.store(NowNs());
                started.notify_one();
            },
            false);
        const std::int64_t returned = NowNs();
        for (std::int64_t seen = started.load(); seen == 0; seen = started.load())
            started.wait(seen);
        latency.push_back(started.load() - before);
        submitCost.push_back(returned - before);
    }
    std::string label = std::string("submit-to-start, ") + what;
    PrintPercentiles(label.c_str(), latency);
    label = std::string("Submit call itself, ") + what;
    PrintPercentiles(label.c_str(), submitCost);
}

// Baseline for the figures above: waking one plain, unpinned thread blocked in an atomic wait,
// the same primitive the idle workers sleep on, with no pool around it.
void MeasureBareWake(int rounds, int pauseUs) {
    std::atomic<std::uint32_t> signal{0};
    std::atomic<std::int64_t> woke{0};
    std::atomic<bool> stop{false};
    std::thread sleeper([&] {
        std::uint32_t seen = 0;
        while (!stop.load()) {
            signal.wait(seen);
            seen = signal.load();
            woke.store(NowNs());
            woke.notify_one();
        }
    });
    std::vector<std::int64_t> latency;
    for (int i = 0; i < rounds; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(pauseUs));
        woke.store(0);
        const std::int64_t before = NowNs();
        signal.fetch_add(1);
        signal.notify_one();
        for (std::int64_t seen = woke.load(); seen == 0; seen = woke.load())
            woke.wait(seen);
        latency.push_back(woke.load() - before);
    }
    stop.store(true);
    signal.fetch_add(1);
    signal.notify_one();
    sleeper.join();
    PrintPercentiles("baseline: wake one sleeping thread", latency);
}

void MeasureThroughput(ThreadPool& pool, int jobs) {
    std::atomic<int> done{0};
    const std::int64_t start = NowNs();
    for (int i = 0; i < jobs; ++i)
        pool.Submit([&done] { done.fetch_add(1, std::memory_order_relaxed); }, i % 4 == 0);
    while (done.load() < jobs)
        std::this_thread::yield();
    const double seconds = (NowNs() - start) / 1e9;
    std::printf("throughput, %d empty jobs from one thread: %.3f s = %.0f jobs/s\n", jobs, seconds,
                jobs / seconds);
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t workers = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 0;
    auto owned =
        workers > 0 ? std::make_unique<ThreadPool>(workers) : std::make_unique<ThreadPool>();
    ThreadPool& pool = *owned;
    std::printf("workers: %zu, logical processors: %zu\n", pool.WorkerCount(),
                LogicalProcessorCount());
    MeasureIdleCpu(pool, 2.0);
    MeasureLatency(pool, "workers asleep", 2000, 1000);
    MeasureLatency(pool, "back to back", 20000, 0);
    MeasureBareWake(2000, 1000);
    MeasureThroughput(pool, 200000);
    return 0;
}
