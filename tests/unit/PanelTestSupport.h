// Helpers for the chrome panel tests: an offscreen graphics context at a given size and DPI,
// frames drawn into it and read back, the reading mode restored after each test, and opaque
// pixel values for the interface colours. Frames are written as PNG files into the directory
// named by QM_PANEL_FRAMES when that variable is set (for looking at them by eye).
#pragma once

#include "document/ReadingMode.h"
#include "render/D2DContext.h"
#include "unit/SurfaceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace QuillmereTest {

// Leaves the process-wide reading mode as every other test expects it.
class ModeGuard {
  public:
    ModeGuard() : saved(Quillmere::CurrentReadingMode()) {}
    ~ModeGuard() { Quillmere::SetCurrentReadingMode(saved); }
    ModeGuard(const ModeGuard&) = delete;
    ModeGuard& operator=(const ModeGuard&) = delete;

  private:
    Quillmere::ReadingMode saved;
};

inline std::uint32_t OpaqueOf(Quillmere::Color c) {
    return Argb(255, static_cast<int>(std::lround(c.r * 255)),
                static_cast<int>(std::lround(c.g * 255)), static_cast<int>(std::lround(c.b * 255)));
}

// The pixel a colour leaves on `under` (opaque colours give themselves).
inline std::uint32_t Over(Quillmere::Color c, std::uint32_t under) {
    return Blend(c, under);
}

// A colour no mode uses for its interface, to see what a panel leaves untouched.
inline constexpr Quillmere::Color kMarker{1.0f, 0.0f, 1.0f, 1.0f};

class OffscreenFrame {
  public:
    OffscreenFrame(std::uint32_t width, std::uint32_t height, std::uint32_t dpi) {
        ok = context.InitOffscreen(width, height, dpi) == Quillmere::kOk;
    }
    bool Ok() const { return ok; }
    Quillmere::D2DContext& Context() { return context; }
    Quillmere::DeviceContext* Dc() { return context.GetDeviceContext(); }

    // Begins a frame cleared to the mode's background, or to `clear` when given.
    void Begin(const Quillmere::Color* clear = nullptr) {
        context.BeginFrame();
        if (clear) Dc()->Clear(*clear);
    }
    void End(const std::string& name) {
        EXPECT_EQ(context.EndFrame(), Quillmere::kOk);
        if (const char* dir = std::getenv("QM_PANEL_FRAMES"); dir && *dir)
            Dc()->SaveImage(std::string(dir) + "/" + name + ".png");
    }
    std::uint32_t Px(float x, float y) const {
        return context.GetDeviceContext()->PixelAt(static_cast<int>(x), static_cast<int>(y));
    }

  private:
    Quillmere::D2DContext context;
    bool ok = false;
};

} // namespace QuillmereTest
