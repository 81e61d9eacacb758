// ReloadDebounce: the quiet-spell rule.
#include "window/ReloadDebounce.h"

namespace Quillmere {

void ReloadDebounce::Shown(const FileVersion& version) {
    shown = version;
    pending = false;
}

void ReloadDebounce::Changed(const FileVersion& version, std::int64_t nowMs) {
    pending = true;
    seen = version;
    seenSince = nowMs;
}

ReloadDebounce::Step ReloadDebounce::Poll(const FileVersion& version, std::int64_t nowMs) {
    if (!pending) return Step::Idle;
    if (!(version == seen)) {
        // Still being written: the quiet spell starts again.
        seen = version;
        seenSince = nowMs;
        return Step::Wait;
    }
    // Deleted (and perhaps about to be written again): wait for it to come back.
    if (!version.exists) return Step::Wait;
    if (nowMs - seenSince < kQuietMs) return Step::Wait;
    pending = false;
    return version == shown ? Step::Idle : Step::Reload;
}

} // namespace Quillmere
