// FrameTrace: the log lines of the UI thread's timing trace (see the header).
#include "window/FrameTrace.h"

#include "base/Logger.h"

#include <cstdlib>
#include <cstring>

namespace Quillmere {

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

void FrameTrace::Heartbeat() {
    const double now = NowMs();
    if (lastTurnMs >= 0.0 && now - lastTurnMs > kStallMs)
        LogInfo("Trace: stall %.1f ms, ended %.1f ms", now - lastTurnMs, now);
    lastTurnMs = now;
}

} // namespace Quillmere
