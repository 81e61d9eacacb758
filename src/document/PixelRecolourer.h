// PixelRecolourer: recolours runs of BGRA premultiplied pixels by one reading mode, keeping one
// colour cache across the runs of a tile (a tile recoloured around its pictures is several
// runs). Gives exactly what TransformColor gives for every pixel, re-premultiplied and rounded,
// but fast on photographs too: opaque pixels (every rendered pixel is) are linearised through
// byte tables and encoded back through a table of the linear values at which each output byte
// begins, so no power function runs per pixel; where the processor has AVX2, the colours the
// cache does not know are computed eight at a time. One object per thread and tile; the tables
// are shared, built once, read-only.
#pragma once

#include "document/ModeFormula.h"
#include "document/ReadingMode.h"

#include <array>
#include <cstdint>

namespace Quillmere {

class PixelRecolourer {
  public:
    // `info` null or `mode` Original: Run changes nothing.
    PixelRecolourer(const ReadingModeInfo* info, ReadingMode mode);

    // Recolours `count` pixels starting at `pixels` in place; alpha never changes.
    void Run(std::uint8_t* pixels, int count);
    // A block of rows.
    void RunBlock(std::uint8_t* pixels, int width, int height, int stride);

  private:
    std::uint32_t Recolour(std::uint32_t p) const;
    // Through the colour cache; returns how many pixels it did not know.
    int RunCached(std::uint8_t* pixels, int count);

    ReadingMode mode;
    bool active;
    ModeRamp ramp;
    const struct ByteTables* bytes; // shared, built once (PixelRecolourer.cpp)
    const struct EncodeTable* encoding;
    // Cache misses computed this many at a time: 8 with AVX2, else one by one.
    int lanes = 0;
    // Direct-mapped cache of source pixel -> result: text tiles hold few distinct colours.
    // Every slot starts as 0 -> 0, which is right for any slot: a fully transparent pixel stays
    // 0 in every mode, and no other pixel is looked up with key 0.
    static constexpr std::uint32_t kSlots = 4096;
    std::array<std::uint32_t, kSlots> keys{};
    std::array<std::uint32_t, kSlots> values{};
};

// The byte an opaque channel of linear value `c` ends as: exactly
// (int)(clamp(255 × LinearToSrgb(clamp(c, 0, 1)), 0, 255) + 0.5), without a power function.
std::uint8_t EncodeLinearToByte(float c);

} // namespace Quillmere
