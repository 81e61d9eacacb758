// PictureLook: the dimming of pictures in dark modes through one 256-entry table per mode
// (opaque pixels, which every render gives) and the exact formula for translucent ones.
#include "document/PictureLook.h"

#include <algorithm>
#include <array>

namespace Quillmere {
namespace {

// Dims pictures by one factor per mode, measured from what the mode itself makes of black and
// white. AllLooks works out the factors and byte tables once, on first use; PictureLightScale and
// ApplyPictureLook read them through Index, while IsDarkMode measures the mode afresh. Opaque
// pixels take the table, translucent ones the same formula in floats.
float Luminance(const ColorF4& c) {
    return 0.7152f * SrgbToLinear(c.g) + 0.2126f * SrgbToLinear(c.r) + 0.0722f * SrgbToLinear(c.b);
}

ColorF4 Made(ReadingMode mode, float grey) {
    return TransformColor({grey, grey, grey, 1.0f}, &GetReadingModeInfo(mode), mode);
}

struct Looks {
    std::array<float, kReadingModeCount> scale{};
    std::array<std::array<std::uint8_t, 256>, kReadingModeCount> table{};
};

const Looks& AllLooks() {
    // Initialising a function-local static is thread-safe, so several threads may make the first
    // call at once.
    static const Looks looks = [] {
        Looks l;
        for (int m = 0; m < kReadingModeCount; ++m) {
            const auto mode = static_cast<ReadingMode>(m);
            const float text = Luminance(Made(mode, 0.0f));
            const float paper = Luminance(Made(mode, 1.0f));
            // If the mode's text has luminance 0.5, the scale is 0.5 and white 255 becomes 188; a
            // scale of 1 means pictures stay as they are.
            l.scale[m] =
                (mode != ReadingMode::Original && paper < text) ? std::min(text, 1.0f) : 1.0f;
            for (int v = 0; v < 256; ++v) {
                const float out = LinearToSrgb(SrgbToLinear(v / 255.0f) * l.scale[m]);
                l.table[m][v] =
                    static_cast<std::uint8_t>(std::clamp(out * 255.0f, 0.0f, 255.0f) + 0.5f);
            }
        }
        return l;
    }();
    return looks;
}

int Index(ReadingMode mode) {
    const auto m = static_cast<unsigned>(mode);
    // The unsigned cast turns a negative value into a large one, so this single test catches both
    // ends; a mode outside the catalogue is treated as SmartInvert.
    return m < static_cast<unsigned>(kReadingModeCount)
               ? static_cast<int>(m)
               : static_cast<int>(ReadingMode::SmartInvert);
}

} // namespace

bool IsDarkMode(ReadingMode mode) {
    if (mode == ReadingMode::Original) return false;
    return Luminance(Made(mode, 1.0f)) < Luminance(Made(mode, 0.0f));
}

float PictureLightScale(ReadingMode mode) {
    return AllLooks().scale[Index(mode)];
}

void ApplyPictureLook(std::uint8_t* pixels, int width, int height, int stride, ReadingMode mode) {
    if (!pixels) return;
    const Looks& looks = AllLooks();
    const int m = Index(mode);
    const float scale = looks.scale[m];
    // Leaves light modes' pixels untouched, without even a rounding pass.
    if (scale >= 1.0f) return;
    const std::array<std::uint8_t, 256>& table = looks.table[m];
    for (int row = 0; row < height; ++row) {
        std::uint8_t* p = pixels + static_cast<std::ptrdiff_t>(row) * stride;
        for (int x = 0; x < width; ++x, p += 4) {
            const int a = p[3];
            // At full alpha premultiplied and straight values are equal, so the table applies
            // directly; one table for all three channels scales their light alike.
            if (a == 255) {
                p[0] = table[p[0]];
                p[1] = table[p[1]];
                p[2] = table[p[2]];
            } else if (a > 0) {
                // Alpha 0 is skipped, which also keeps the division by `af` from dividing by zero.
                const float af = a / 255.0f;
                for (int c = 0; c < 3; ++c) {
                    // The curve needs straight colour, so alpha is divided out and multiplied back
                    // in: byte 64 at alpha 128 is 0.5, which at scale 0.5 becomes about 0.36 and
                    // is stored as 46. The cap at 1 handles a colour byte larger than its alpha.
                    const float straight = std::min(p[c] / 255.0f / af, 1.0f);
                    const float out = LinearToSrgb(SrgbToLinear(straight) * scale);
                    p[c] = static_cast<std::uint8_t>(std::clamp(af * 255.0f * out, 0.0f, 255.0f) +
                                                     0.5f);
                }
            }
        }
    }
}

} // namespace Quillmere
