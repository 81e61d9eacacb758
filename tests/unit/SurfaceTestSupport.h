// Helpers for the drawing-surface tests: channel access on the 0xAARRGGBB pixels the offscreen
// surface reads back, expected source-over blends, and scans over pixel regions.
#pragma once

#include "document/Color.h"
#include "render/DeviceContext.h"

#include <cmath>
#include <cstdint>
#include <functional>

namespace QuillmereTest {

inline int ChanA(std::uint32_t p) {
    return static_cast<int>((p >> 24) & 0xFF);
}
inline int ChanR(std::uint32_t p) {
    return static_cast<int>((p >> 16) & 0xFF);
}
inline int ChanG(std::uint32_t p) {
    return static_cast<int>((p >> 8) & 0xFF);
}
inline int ChanB(std::uint32_t p) {
    return static_cast<int>(p & 0xFF);
}

inline std::uint32_t Argb(int a, int r, int g, int b) {
    return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(r) << 16) |
           (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}

// The opaque pixel of a colour's red, green and blue, each rounded to a byte.
inline std::uint32_t Opaque(Quillmere::Color c) {
    return Argb(255, static_cast<int>(std::lround(c.r * 255.0f)),
                static_cast<int>(std::lround(c.g * 255.0f)),
                static_cast<int>(std::lround(c.b * 255.0f)));
}

// The opaque pixel a straight-alpha colour gives when blended source-over onto `under`.
inline std::uint32_t Blend(Quillmere::Color c, std::uint32_t under) {
    auto mix = [&](float src, int dst) {
        return static_cast<int>(std::lround(src * 255.0f * c.a + dst * (1.0f - c.a)));
    };
    return Argb(255, mix(c.r, ChanR(under)), mix(c.g, ChanG(under)), mix(c.b, ChanB(under)));
}

// Largest per-channel difference.
inline int Diff(std::uint32_t a, std::uint32_t b) {
    int d = std::abs(ChanA(a) - ChanA(b));
    d = std::max(d, std::abs(ChanR(a) - ChanR(b)));
    d = std::max(d, std::abs(ChanG(a) - ChanG(b)));
    return std::max(d, std::abs(ChanB(a) - ChanB(b)));
}

struct PixelBox {
    int left = 0, top = 0, right = 0, bottom = 0; // half-open
};

// Pixels of [left, right) × [top, bottom) for which `pred` holds.
inline int CountPixels(const Quillmere::DeviceContext& dc, PixelBox box,
                       const std::function<bool(std::uint32_t)>& pred) {
    int n = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            if (pred(dc.PixelAt(x, y))) ++n;
    return n;
}

// Bounding box of the pixels that differ from `background` (empty box when none).
inline PixelBox InkBox(const Quillmere::DeviceContext& dc, PixelBox area,
                       std::uint32_t background) {
    PixelBox ink{area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (dc.PixelAt(x, y) != background) {
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x + 1);
                ink.bottom = std::max(ink.bottom, y + 1);
            }
    if (ink.right <= ink.left) return PixelBox{};
    return ink;
}

} // namespace QuillmereTest
