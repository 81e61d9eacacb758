// Linux twin of the boot-time tick count: CLOCK_BOOTTIME keeps counting through suspend.
#include "app/Clock.h"

#include <time.h>

namespace Quillmere {

std::uint64_t TickCount64() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

} // namespace Quillmere
