// ModeFormula: the per-colour arithmetic of the reading modes in linear light, shared by the
// single-colour transform (ReadingMode) and the block recolourer (PixelRecolourer), so that
// both give bit-identical results. Inline because the block recolourer runs it once per
// distinct colour of a tile. Pure functions of their arguments: any thread.
#pragma once

#include "document/ReadingMode.h"

#include <algorithm>
#include <cmath>

namespace Quillmere {

struct LinearRgb {
    float r, g, b;
};

// What one mode's formula needs, in linear light, prepared once per recolour: the record's ink
// and page colours (palette modes) and the fixed colours of the classic modes.
struct ModeRamp {
    ReadingMode mode = ReadingMode::Original;
    LinearRgb ink{}, page{};
    // A palette mode whose page is darker than its ink (Campfire, Predator, Twilight, Synapse):
    // it places a colour on its ramp by the luminance of the colour's sRGB negative.
    bool darkPage = false;
    // Smart Invert's two ramps (red/green, blue): light colours onto the dark one, dark
    // colours onto the light one, joined by a short bridge (see ModeOutput).
    float siDarkFrom = 0, siDarkTo = 0, siDarkFromB = 0, siDarkToB = 0;
    float siLightFrom = 0, siLightTo = 0, siLightFromB = 0, siLightToB = 0;
    LinearRgb sepiaDark{}, sepiaPaper{};
};

// The ramp of `mode` with the ink and page colours of `info` (any record, not only the
// catalogue's).
ModeRamp MakeModeRamp(const ReadingModeInfo& info, ReadingMode mode);

// TransformColor with the ramp prepared: an un-premultiplied sRGB colour in, out.
ColorF4 TransformByRamp(ColorF4 source, const ModeRamp& ramp);

namespace ModeMath {

// Smart Invert: luminances up to kSmartLightEnd (ink, grey text up to sRGB ~0.58) go on the light
// ramp, luminances from kSmartDarkStart (sRGB ~0.77: paper, shaded boxes) on the dark one, and
// the bridge between falls from the one to the other, so black text keeps 7:1 on a box of 0.72
// grey or lighter and no grey jumps across the page's range.
constexpr float kSmartLightEnd = 0.30f;
constexpr float kSmartDarkStart = 0.55f;
constexpr float kSmartBridgeSpan = kSmartDarkStart - kSmartLightEnd;
constexpr float kSmartDarkSpan = 1.0f - kSmartDarkStart;

inline float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
inline float Lerp(float x, float y, float t) {
    return x + (y - x) * t;
}
inline LinearRgb LerpRgb(const LinearRgb& x, const LinearRgb& y, float t) {
    return {Lerp(x.r, y.r, t), Lerp(x.g, y.g, t), Lerp(x.b, y.b, t)};
}
inline float Luminance(const LinearRgb& c) {
    return 0.7152f * c.g + 0.2126f * c.r + 0.0722f * c.b;
}

// Lets saturated colours through: moves `target` towards `towards` by the colourfulness `e`.
// Below e = 0.05 the factor is 0, and the target is returned exactly.
inline LinearRgb PassThrough(const LinearRgb& target, const LinearRgb& towards, float e,
                             float factor) {
    const float f = Clamp01((e - 0.05f) * 3.0f) * factor;
    return LerpRgb(target, towards, f);
}

} // namespace ModeMath

// The output of every mode but Full Invert and Original, in linear light, not yet clamped.
// `src` is the source in linear light; `negative` the linear light of its sRGB negative (each
// component 1 − c, then linearised), read only by the dark palette modes.
[[gnu::always_inline]] inline LinearRgb ModeOutput(const LinearRgb& src, const LinearRgb& negative,
                                                   const ModeRamp& ramp) {
    using namespace ModeMath;
    const float y = Luminance(src);
    // Colourfulness: the linear components against the linear luminance, one space, so every
    // neutral (paper, ink, grey fills, anti-aliased glyph edges) measures 0 and falls on the
    // mode's ramp; only real colour passes through.
    const float e = std::sqrt((src.g - y) * (src.g - y) + (src.r - y) * (src.r - y) +
                              (src.b - y) * (src.b - y));
    switch (ramp.mode) {
    case ReadingMode::SmartInvert: {
        LinearRgb target{};
        if (y > kSmartDarkStart) {
            const float t = Clamp01((y - kSmartDarkStart) / kSmartDarkSpan);
            const float rg = Lerp(ramp.siDarkFrom, ramp.siDarkTo, t);
            target = {rg, rg, Lerp(ramp.siDarkFromB, ramp.siDarkToB, t)};
        } else if (y > kSmartLightEnd) {
            const float t = (y - kSmartLightEnd) / kSmartBridgeSpan;
            const float rg = Lerp(ramp.siLightTo, ramp.siDarkFrom, t);
            target = {rg, rg, Lerp(ramp.siLightToB, ramp.siDarkFromB, t)};
        } else {
            const float t = Clamp01(y / kSmartLightEnd);
            const float rg = Lerp(ramp.siLightFrom, ramp.siLightTo, t);
            target = {rg, rg, Lerp(ramp.siLightFromB, ramp.siLightToB, t)};
        }
        return PassThrough(target, src, e, 0.85f);
    }
    case ReadingMode::Sepia: {
        const LinearRgb& paper = ramp.sepiaPaper;
        const LinearRgb tinted{paper.r * src.r, paper.g * src.g, paper.b * src.b};
        return PassThrough(LerpRgb(ramp.sepiaDark, paper, Clamp01(y)), tinted, e, 1.0f);
    }
    default: // palette modes
        if (ramp.darkPage) {
            // A dark page reads the page as its negative: white paper is 0 and lands on the
            // page colour, black ink 1 on the ink colour, and a light grey box (the negative of
            // 0.85 is 0.15, linear 0.019) stays next to the page, as a plain inversion would
            // show it, instead of a third of the way to the ink.
            const float t = Clamp01(Luminance(negative));
            return PassThrough(LerpRgb(ramp.page, ramp.ink, t), src, e, 0.85f);
        }
        return PassThrough(LerpRgb(ramp.ink, ramp.page, Clamp01(y)), src, e, 0.85f);
    }
}

} // namespace Quillmere
