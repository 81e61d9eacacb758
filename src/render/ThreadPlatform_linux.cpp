// Linux twin of the thread services: sched_getaffinity/sched_setaffinity for pinning,
// pthread_setname_np for names (15 bytes at most), setpriority on the thread's own id for its
// weight, clock_gettime for CPU time. Each call acts
// on the calling thread; none allocates beyond the name conversion.
#include "render/ThreadPlatform.h"

#include <atomic>

#include "base/StringConv.h"

#include <cerrno>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace Quillmere {

namespace {

// Linux stores 16 bytes of a thread name including the terminating zero.
constexpr std::size_t kMaxThreadNameBytes = 15;

bool AllowedProcessors(cpu_set_t& set) {
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0;
}

std::int64_t ClockNs(clockid_t clock) {
    timespec ts{};
    if (clock_gettime(clock, &ts) != 0) return -1;
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace

bool LowerCurrentThreadPriority(int steps) {
    if (steps <= 0) return true;
    // On Linux a nice level belongs to the thread whose id is given, not to the process.
    const id_t self = static_cast<id_t>(gettid());
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, self);
    if (current == -1 && errno != 0) return false;
    return setpriority(PRIO_PROCESS, self, current + steps) == 0;
}

int CurrentThreadNiceLevel() {
    errno = 0;
    const int level = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    return (level == -1 && errno != 0) ? 0 : level;
}

std::size_t LogicalProcessorCount() {
    cpu_set_t set;
    if (AllowedProcessors(set)) return static_cast<std::size_t>(CPU_COUNT(&set));
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<std::size_t>(online) : 0;
}

bool PinCurrentThreadToProcessor(std::size_t index) {
    cpu_set_t allowed;
    if (!AllowedProcessors(allowed)) return false;
    std::size_t seen = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        if (seen++ != index) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        return sched_setaffinity(0, sizeof one, &one) == 0;
    }
    return false;
}

std::size_t CurrentThreadProcessorCount() {
    cpu_set_t set;
    return AllowedProcessors(set) ? static_cast<std::size_t>(CPU_COUNT(&set)) : 0;
}

bool SetCurrentThreadName(const std::u16string& name) {
    std::string utf8 = ToUtf8(name);
    if (utf8.size() > kMaxThreadNameBytes) {
        std::size_t cut = kMaxThreadNameBytes;
        // Step back over UTF-8 continuation bytes so that no character is split.
        while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
            --cut;
        utf8.resize(cut);
    }
    return pthread_setname_np(pthread_self(), utf8.c_str()) == 0;
}

std::string CurrentThreadName() {
    char buffer[kMaxThreadNameBytes + 1] = {};
    if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) != 0) return {};
    return buffer;
}

std::int64_t CurrentThreadCpuTimeNs() {
    return ClockNs(CLOCK_THREAD_CPUTIME_ID);
}

std::int64_t ProcessCpuTimeNs() {
    return ClockNs(CLOCK_PROCESS_CPUTIME_ID);
}

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

namespace {
std::atomic<void (*)()> threadStartHook{nullptr};
} // namespace

void SetThreadStartHook(void (*hook)()) {
    threadStartHook.store(hook, std::memory_order_release);
}

void RunThreadStartHook() {
    if (auto hook = threadStartHook.load(std::memory_order_acquire)) hook();
}

} // namespace Quillmere
