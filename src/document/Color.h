// Colour: four floats red, green, blue, alpha in 0..1, sRGB with straight alpha. Shared by the
// reading-mode catalogue (page and interface colours) and the drawing surface.
#pragma once

#include <cstdint>

namespace Quillmere {

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    friend bool operator==(const Color&, const Color&) = default;
};

// #RRGGBB with an alpha: each channel is exactly the byte divided by 255.
constexpr Color ColorFromHex(std::uint32_t rgb, float alpha = 1.0f) {
    return Color{static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
}

// `top` laid over `under`, source over, straight alpha: the colour a translucent fill gives on
// a known background (opaque when `under` is).
constexpr Color Over(Color top, Color under) {
    const float a = top.a + under.a * (1.0f - top.a);
    if (!(a > 0.0f)) return Color{0.0f, 0.0f, 0.0f, 0.0f};
    const float keep = under.a * (1.0f - top.a);
    return Color{(top.r * top.a + under.r * keep) / a, (top.g * top.a + under.g * keep) / a,
                 (top.b * top.a + under.b * keep) / a, a};
}

} // namespace Quillmere
