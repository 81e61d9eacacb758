// Reading modes: the catalogue, the current mode record and the per-pixel transforms.
// The transforms are pure functions of their arguments and the constant catalogue, so render
// workers call them concurrently; only the current-mode pointer is UI-thread state.
#include "document/ReadingMode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace Quillmere {
namespace {

constexpr Color H(std::uint32_t rgb, float alpha = 1.0f) { return ColorFromHex(rgb, alpha); }

// Columns: name, icon, description, page, ink, accent, background, border, text, hover,
// active, canvas, classic.
const ReadingModeInfo kCatalogue[kReadingModeCount] = {
    {u"Forest", u"\uE8B1", u"Deep focus reading", H(0xE8F0E4), H(0x1A2E1A), H(0xFFD700, 0.35f),
     H(0x1A2E1A), H(0x2A402A), H(0xC8DCC0), H(0x284228), H(0x355435), H(0x2A3E2A), false},
    {u"Campfire", u"\uEA15", u"Night reading (zero blue light)", H(0x1C1410), H(0xD4A96A),
     H(0xE8803A, 0.3f), H(0x0E0A08), H(0x2A1C14), H(0xD4A96A), H(0x1F150F), H(0x2F2016),
     H(0x100C08), false},
    {u"Hunter", u"\uE7B3", u"Maximum alertness and detail", H(0xF5F0EB), H(0x2D0A0A),
     H(0xE53935, 0.25f), H(0x2D0A0A), H(0x4D1818), H(0xE8C8C0), H(0x3D1212), H(0x501C1C),
     H(0x3D1A1A), false},
    {u"Savanna", u"\uE706", u"Memory retention and active study", H(0xFDF6E3), H(0x3B2F1E),
     H(0xFFE135, 0.4f), H(0x3B2F1E), H(0x5A4A33), H(0xF0E0C0), H(0x4D3F2A), H(0x604F38),
     H(0x4B3F2E), false},
    {u"Ocean", u"\uE81D", u"Creative and divergent thinking", H(0xE8EEF2), H(0x1A2744),
     H(0x26A69A, 0.3f), H(0x1A2744), H(0x2E4166), H(0xB8D0E8), H(0x263859), H(0x334B75),
     H(0x2A3754), false},
    {u"Predator", u"\uE793", u"Total darkness (preserves night vision)", H(0x000000),
     H(0xCC3333), H(0x8B0000, 0.35f), H(0x000000), H(0x220000), H(0xCC3333), H(0x1A0000),
     H(0x330000), H(0x000000), false},
    {u"Autumn", u"\uE8B7", u"Warm comfort (book-like feel)", H(0xF5E6D3), H(0x2C1810),
     H(0xE07B39, 0.3f), H(0x2C1810), H(0x4A2C20), H(0xE8D0B8), H(0x3D2418), H(0x543224),
     H(0x3C2820), false},
    {u"Glacier", u"\uE9C8", u"Clinical precision and clarity", H(0xF0F4F8), H(0x1A1A2E),
     H(0x4FC3F7, 0.25f), H(0x1A1A2E), H(0x2C2C4A), H(0xC0D0E8), H(0x262640), H(0x343455),
     H(0x2A2A3E), false},
    {u"Twilight", u"\uE7E8", u"Evening wind-down", H(0x1E2A3A), H(0xF0D9B5), H(0xDAA520, 0.3f),
     H(0x141E28), H(0x26384A), H(0xF0D9B5), H(0x1A2836), H(0x223548), H(0x1A2430), false},
    {u"Synapse", u"\uEA80", u"Peak cognitive load capacity", H(0x2A2520), H(0xF5F0E8),
     H(0xC6FF00, 0.25f), H(0x1A1510), H(0x3D342C), H(0xF5F0E8), H(0x261F1A), H(0x332B25),
     H(0x201B18), false},
    {u"Smart Invert", u"\uE793", u"Intelligent dark mode", H(0x1F1F24), H(0xE0E0E6),
     H(0x4FC3F7, 0.45f), H(0x000000), H(0x3A3A3F), H(0xFFFFFF), H(0x141414), H(0x1F1F1F),
     H(0x000000), true},
    {u"Full Invert", u"\uE7E5", u"Classic mathematical invert", H(0x000000), H(0xFFFFFF),
     H(0xFFFFFF, 0.3f), H(0x000000), H(0x3A3A3F), H(0xFFFFFF), H(0x141414), H(0x1F1F1F),
     H(0x000000), true},
    {u"Sepia", u"\uE703", u"Warm photo filter", H(0xF4ECD8), H(0x433422), H(0xE07B39, 0.3f),
     H(0x2C1810), H(0x4A2C20), H(0xE8D0B8), H(0x3D2418), H(0x543224), H(0x3C2820), true},
    {u"Original", u"\uE706", u"Unmodified document", H(0xFFFFFF), H(0x000000), H(0xFFD700, 0.4f),
     H(0xF0F0F0), H(0xD0D0D0), H(0x111111), H(0xE0E0E0), H(0xD0D0D0), H(0xE0E0E0), true},
};

const ReadingModeInfo* g_current = &kCatalogue[static_cast<int>(ReadingMode::SmartInvert)];
ReadingMode g_currentMode = ReadingMode::SmartInvert;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Lerp(float x, float y, float t) { return x + (y - x) * t; }

struct Rgb {
    float r, g, b;
};

Rgb Linear(const Color& c) { return {SrgbToLinear(c.r), SrgbToLinear(c.g), SrgbToLinear(c.b)}; }

Rgb LerpRgb(const Rgb& x, const Rgb& y, float t) {
    return {Lerp(x.r, y.r, t), Lerp(x.g, y.g, t), Lerp(x.b, y.b, t)};
}

// Lets saturated colours through: moves `target` towards `towards` by the colourfulness.
Rgb PassThrough(const Rgb& target, const Rgb& towards, float e, float factor) {
    if (e <= 0.05f) return target;
    const float f = Clamp01((e - 0.05f) * 3.0f) * factor;
    return LerpRgb(target, towards, f);
}

// The classic modes' fixed colours in linear light, computed once.
struct ClassicConstants {
    float siDarkFrom, siDarkTo, siDarkFromB, siDarkToB; // Smart Invert, luminance above 0.65
    float siLightFrom, siLightTo, siLightFromB, siLightToB; // Smart Invert, below
    Rgb sepiaDark, sepiaPaper;
};

const ClassicConstants& Classic() {
    static const ClassicConstants c{
        SrgbToLinear(0.12f), SrgbToLinear(0.051f), SrgbToLinear(0.14f), SrgbToLinear(0.059f),
        SrgbToLinear(0.88f), SrgbToLinear(0.45f),  SrgbToLinear(0.90f), SrgbToLinear(0.48f),
        {SrgbToLinear(0.263f), SrgbToLinear(0.204f), SrgbToLinear(0.133f)},
        {SrgbToLinear(0.957f), SrgbToLinear(0.925f), SrgbToLinear(0.847f)}};
    return c;
}

// The transform with the source already linearised and the record's page and ink colours
// linearised by the caller, so a block recolour does that work once, not per colour.
ColorF4 Transform(ColorF4 s, const Rgb& src, const Rgb& inkLin, const Rgb& pageLin,
                  ReadingMode mode) {
    const float y = 0.7152f * src.g + 0.2126f * src.r + 0.0722f * src.b;
    // Colourfulness: the linear components against the linear luminance, one space, so every
    // neutral (paper, ink, grey fills, anti-aliased glyph edges) measures 0 and falls on the
    // mode's ramp; only real colour passes through.
    const float e = std::sqrt((src.g - y) * (src.g - y) + (src.r - y) * (src.r - y) +
                              (src.b - y) * (src.b - y));

    Rgb out{};
    switch (mode) {
    case ReadingMode::SmartInvert: {
        Rgb target{};
        const ClassicConstants& c = Classic();
        if (y > 0.65f) {
            const float t = Clamp01((y - 0.65f) / 0.35000002f);
            const float rg = Lerp(c.siDarkFrom, c.siDarkTo, t);
            target = {rg, rg, Lerp(c.siDarkFromB, c.siDarkToB, t)};
        } else {
            const float t = Clamp01(y / 0.65f);
            const float rg = Lerp(c.siLightFrom, c.siLightTo, t);
            target = {rg, rg, Lerp(c.siLightFromB, c.siLightToB, t)};
        }
        out = PassThrough(target, src, e, 0.85f);
        break;
    }
    case ReadingMode::FullInvert:
        out = {1.0f - src.r, 1.0f - src.g, 1.0f - src.b};
        break;
    case ReadingMode::Sepia: {
        const float t = Clamp01(y);
        const Rgb& dark = Classic().sepiaDark;
        const Rgb& paper = Classic().sepiaPaper;
        const Rgb tinted{paper.r * src.r, paper.g * src.g, paper.b * src.b};
        out = PassThrough(LerpRgb(dark, paper, t), tinted, e, 1.0f);
        break;
    }
    default: { // palette modes
        const float t = Clamp01(y);
        out = PassThrough(LerpRgb(inkLin, pageLin, t), src, e, 0.85f);
        break;
    }
    }
    return {LinearToSrgb(Clamp01(out.r)), LinearToSrgb(Clamp01(out.g)),
            LinearToSrgb(Clamp01(out.b)), s.a};
}

} // namespace

const ReadingModeInfo& GetReadingModeInfo(ReadingMode mode) {
    const auto index = static_cast<unsigned>(mode);
    if (index >= static_cast<unsigned>(kReadingModeCount))
        return kCatalogue[static_cast<int>(ReadingMode::SmartInvert)];
    return kCatalogue[index];
}

const ReadingModeInfo& CurrentModeInfo() { return *g_current; }
ReadingMode CurrentReadingMode() { return g_currentMode; }

void SetCurrentReadingMode(ReadingMode mode) {
    const auto index = static_cast<unsigned>(mode);
    g_currentMode = index < static_cast<unsigned>(kReadingModeCount) ? mode : ReadingMode::SmartInvert;
    g_current = &GetReadingModeInfo(g_currentMode);
}

float SrgbToLinear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float LinearToSrgb(float c) {
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 0.41666666f) - 0.055f;
}

ColorF4 TransformColor(ColorF4 source, const ReadingModeInfo* info, ReadingMode mode) {
    if (!info || mode == ReadingMode::Original) return source;
    const Rgb src{SrgbToLinear(source.r), SrgbToLinear(source.g), SrgbToLinear(source.b)};
    return Transform(source, src, Linear(info->inkColor), Linear(info->pageColor), mode);
}

Color PaperColor(ReadingMode mode) {
    std::uint8_t px[4] = {255, 255, 255, 255};
    ApplyReadingMode(px, 1, 1, 4, &GetReadingModeInfo(mode), mode);
    return Color{px[2] / 255.0f, px[1] / 255.0f, px[0] / 255.0f, 1.0f};
}

void ApplyReadingMode(std::uint8_t* pixels, int width, int height, int stride,
                      const ReadingModeInfo* info, ReadingMode mode) {
    if (!info || !pixels || mode == ReadingMode::Original) return;
    const Rgb inkLin = Linear(info->inkColor);
    const Rgb pageLin = Linear(info->pageColor);
    // Opaque pixels (every rendered pixel is) linearise through a table: byte / 255 is exactly
    // the un-premultiplied component when alpha is 255, so the values are bit-identical.
    static const std::array<float, 256> byteToLinear = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) t[i] = SrgbToLinear(static_cast<float>(i) / 255.0f);
        return t;
    }();

    // Direct-mapped cache of source pixel -> result: text tiles hold few distinct colours.
    constexpr std::uint32_t kSlots = 4096;
    std::array<std::uint32_t, kSlots> keys;
    std::array<std::uint32_t, kSlots> values;
    std::array<bool, kSlots> used{};

    for (int row = 0; row < height; ++row) {
        std::uint8_t* line = pixels + static_cast<std::ptrdiff_t>(row) * stride;
        for (int x = 0; x < width; ++x) {
            std::uint32_t p;
            std::memcpy(&p, line + x * 4, 4);
            const std::uint32_t slot = (p ^ (p >> 8) ^ (p >> 16)) & (kSlots - 1);
            if (used[slot] && keys[slot] == p) {
                std::memcpy(line + x * 4, &values[slot], 4);
                continue;
            }
            const std::uint32_t alpha = p >> 24;
            const float a = static_cast<float>(alpha) / 255.0f;
            const float k = a > 0.0f ? 1.0f / a : 0.0f;
            const ColorF4 src{static_cast<float>((p >> 16) & 0xFF) / 255.0f * k,
                              static_cast<float>((p >> 8) & 0xFF) / 255.0f * k,
                              static_cast<float>(p & 0xFF) / 255.0f * k, a};
            const Rgb lin = alpha == 255
                                ? Rgb{byteToLinear[(p >> 16) & 0xFF], byteToLinear[(p >> 8) & 0xFF],
                                      byteToLinear[p & 0xFF]}
                                : Rgb{SrgbToLinear(src.r), SrgbToLinear(src.g), SrgbToLinear(src.b)};
            const ColorF4 out = Transform(src, lin, inkLin, pageLin, mode);
            auto pack = [a](float c) {
                return static_cast<std::uint32_t>(std::clamp(a * 255.0f * c, 0.0f, 255.0f) + 0.5f);
            };
            const std::uint32_t q =
                (alpha << 24) | (pack(out.r) << 16) | (pack(out.g) << 8) | pack(out.b);
            keys[slot] = p;
            values[slot] = q;
            used[slot] = true;
            std::memcpy(line + x * 4, &q, 4);
        }
    }
}

} // namespace Quillmere
