// Linux twins of the clocks: CLOCK_BOOTTIME keeps counting through suspend; CLOCK_REALTIME is
// the wall clock.
#include "base/Clock.h"

#include <time.h>

namespace Quillmere {

std::uint64_t TickCount64() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

std::uint64_t WallClockMs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

} // namespace Quillmere
