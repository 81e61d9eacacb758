// Result codes of the drawing surface and the graphics context: signed 32-bit values where a
// negative value is a failure, with the same numbers as the codes the window code checks and
// logs. Used on the UI thread by everything that creates or draws through the surface.
#pragma once

#include <cstdint>

namespace Quillmere {

using HResult = std::int32_t;

constexpr HResult kOk = 0;
constexpr HResult kFalse = 1; // success, nothing done
constexpr HResult kFail = static_cast<HResult>(0x80004005u);
constexpr HResult kInvalidArg = static_cast<HResult>(0x80070057u);
constexpr HResult kOutOfMemory = static_cast<HResult>(0x8007000Eu);
// The surface is in the wrong state for the call (for example drawing outside a frame).
constexpr HResult kWrongState = static_cast<HResult>(0x88990001u);
// No target bound (not initialised).
constexpr HResult kNotInitialized = static_cast<HResult>(0x88990002u);
// The target is gone and must be made again.
constexpr HResult kRecreateTarget = static_cast<HResult>(0x8899000Cu);
// Clip or layer pushes not matched by pops when the frame ended.
constexpr HResult kPushPopUnbalanced = static_cast<HResult>(0x88990016u);
// The font database has no such family.
constexpr HResult kNoFont = static_cast<HResult>(0x88985002u);

constexpr bool Failed(HResult hr) {
    return hr < 0;
}
constexpr bool Succeeded(HResult hr) {
    return hr >= 0;
}

// Logs "HR failed: 0x%08X at %s:%d" at ERROR level. `file` is the module's source path.
void LogHrFailed(HResult hr, const char* file, int line);

} // namespace Quillmere
