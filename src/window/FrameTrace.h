// FrameTrace: a timing trace of the UI thread for the frame-gap benchmark, on only when the
// environment variable QUILLMERE_FRAME_TRACE is set (to anything but "0"). It logs one line
// per painted frame, per input event and per stall of the event loop, each stamped with the
// monotonic clock (CLOCK_MONOTONIC, the clock the X server stamps its events with) in
// milliseconds, so that a reader of the log can tell how long an input waited for the frame
// that showed it and how long the loop went without turning, and, for each stall, how much of
// it the UI thread spent on the processor (the rest it waited: for a lock, or for a processor
// taken by other work). The host drives it: a timer
// calls Heartbeat every kHeartbeatMs while the loop runs. UI thread only.
#pragma once

#include <cstdint>

namespace Quillmere {

class FrameTrace {
  public:
    static constexpr int kHeartbeatMs = 4;
    // Turns of the loop further apart than this are logged as stalls.
    static constexpr double kStallMs = 12.0;

    static bool EnabledByEnvironment();
    // The monotonic clock in milliseconds.
    static double NowMs();

    // An input event of `kind` ("key", "wheel", "press"), stamped `serverTimeMs` by the X
    // server (the low 32 bits of its monotonic milliseconds), has reached the window.
    void Input(const char* kind, std::uint64_t serverTimeMs);
    void FrameStarted();
    void FrameEnded();
    // One turn of the event loop, from the host's timer.
    void Heartbeat();

  private:
    double lastTurnMs = -1.0;
    double lastTurnCpuMs = 0.0; // the UI thread's processor time at the last turn
    double frameStartMs = 0.0;
};

} // namespace Quillmere
