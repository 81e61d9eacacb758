// FrameTrace: the log lines of the UI thread's timing trace (see the header).
#include "window/FrameTrace.h"

#include "base/Logger.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace Quillmere {

// Writes timing lines to the log against one monotonic clock, keeping only the start of the
// current frame and the clock and processor readings of the last heartbeat. FrameStarted has to
// come before FrameEnded, which reports from the start stored there.
bool FrameTrace::EnabledByEnvironment() {
    const char* value = std::getenv("QUILLMERE_FRAME_TRACE");
    return value && value[0] && std::strcmp(value, "0") != 0;
}

double FrameTrace::NowMs() {
    return ElapsedMs(PerfCounter());
}

void FrameTrace::Input(const char* kind, std::uint64_t serverTimeMs) {
    LogInfo("Trace: input %s, stamped %llu, received %.1f ms", kind,
            static_cast<unsigned long long>(serverTimeMs), NowMs());
}

void FrameTrace::FrameStarted() {
    frameStartMs = NowMs();
}

void FrameTrace::FrameEnded() {
    LogInfo("Trace: frame %.1f to %.1f ms", frameStartMs, NowMs());
}

namespace {

// The calling thread's processor time in milliseconds.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

} // namespace

void FrameTrace::Heartbeat() {
    const double now = NowMs();
    const double cpu = ThreadCpuMs();
    // The negative initial lastTurnMs keeps the first heartbeat from counting as a stall. Turns at
    // 100 and 130 ms log a stall of 30 ms; a gap of exactly 12 ms logs nothing.
    if (lastTurnMs >= 0.0 && now - lastTurnMs > kStallMs)
        LogInfo("Trace: stall %.1f ms, ended %.1f ms, on the processor %.1f ms", now - lastTurnMs,
                now, cpu - lastTurnCpuMs);
    lastTurnMs = now;
    lastTurnCpuMs = cpu;
}

} // namespace Quillmere
