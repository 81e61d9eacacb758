// Reading modes: the catalogue, the documented colour results of each transform, the contrast
// text keeps on shaded boxes, and the block recolour agreeing pixel for pixel with the
// single-colour transform despite its cache and its encoding tables.
#include "document/ReadingMode.h"
#include "document/PixelRecolourer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace Quillmere;

namespace {

struct Bgra {
    int b, g, r, a;
};

Bgra Recolour(Bgra in, ReadingMode mode) {
    std::uint8_t px[4] = {static_cast<std::uint8_t>(in.b), static_cast<std::uint8_t>(in.g),
                          static_cast<std::uint8_t>(in.r), static_cast<std::uint8_t>(in.a)};
    ApplyReadingMode(px, 1, 1, 4, &GetReadingModeInfo(mode), mode);
    return {px[0], px[1], px[2], px[3]};
}

int Byte(float c) {
    return static_cast<int>(std::lround(c * 255.0f));
}

void ExpectNear(Bgra got, int r, int g, int b, int tolerance, const std::string& what) {
    EXPECT_NEAR(got.r, r, tolerance) << what;
    EXPECT_NEAR(got.g, g, tolerance) << what;
    EXPECT_NEAR(got.b, b, tolerance) << what;
    EXPECT_EQ(got.a, 255) << what;
}

} // namespace

TEST(ReadingMode, CatalogueOrderNamesAndClassicFlags) {
    const char16_t* names[kReadingModeCount] = {
        u"Forest",       u"Campfire",    u"Hunter",  u"Savanna",  u"Ocean",
        u"Predator",     u"Autumn",      u"Glacier", u"Twilight", u"Synapse",
        u"Smart Invert", u"Full Invert", u"Sepia",   u"Original"};
    for (int i = 0; i < kReadingModeCount; ++i) {
        const ReadingModeInfo& info = GetReadingModeInfo(static_cast<ReadingMode>(i));
        EXPECT_EQ(std::u16string(info.name), names[i]);
        EXPECT_EQ(info.isClassic, i >= 10) << i;
        EXPECT_EQ(std::u16string(info.icon).size(), 1u) << i;
        EXPECT_GE(static_cast<unsigned>(info.icon[0]), 0xE000u) << i;
    }
    EXPECT_EQ(std::u16string(GetReadingModeInfo(ReadingMode::Campfire).description),
              u"Night reading (zero blue light)");
    EXPECT_EQ(GetReadingModeInfo(ReadingMode::Predator).icon[0], u'\uE793');
    EXPECT_EQ(GetReadingModeInfo(ReadingMode::Forest).accentColor, ColorFromHex(0xFFD700, 0.35f));
    EXPECT_EQ(GetReadingModeInfo(ReadingMode::Original).backgroundColor, ColorFromHex(0xF0F0F0));
    EXPECT_EQ(GetReadingModeInfo(ReadingMode::Twilight).canvasColor, ColorFromHex(0x1A2430));
}

TEST(ReadingMode, OutOfRangeValuesGiveSmartInvert) {
    for (int v : {14, 200, 255})
        EXPECT_EQ(&GetReadingModeInfo(static_cast<ReadingMode>(v)),
                  &GetReadingModeInfo(ReadingMode::SmartInvert));
}

TEST(ReadingMode, CurrentModeFollowsEveryChange) {
    const ReadingMode before = CurrentReadingMode();
    SetCurrentReadingMode(ReadingMode::Sepia);
    EXPECT_EQ(&CurrentModeInfo(), &GetReadingModeInfo(ReadingMode::Sepia));
    SetCurrentReadingMode(static_cast<ReadingMode>(99));
    EXPECT_EQ(CurrentReadingMode(), ReadingMode::SmartInvert);
    SetCurrentReadingMode(before);
}

TEST(ReadingMode, PaletteModesMapWhiteToPageAndBlackToInk) {
    for (int i = 0; i < 10; ++i) {
        const auto mode = static_cast<ReadingMode>(i);
        const ReadingModeInfo& info = GetReadingModeInfo(mode);
        const std::string name = std::to_string(i);
        const Color& page = info.pageColor;
        const Color& ink = info.inkColor;
        ExpectNear(Recolour({255, 255, 255, 255}, mode), Byte(page.r), Byte(page.g), Byte(page.b),
                   1, "white " + name);
        ExpectNear(Recolour({0, 0, 0, 255}, mode), Byte(ink.r), Byte(ink.g), Byte(ink.b), 1,
                   "black " + name);
    }
    ExpectNear(Recolour({255, 255, 255, 255}, ReadingMode::Forest), 0xE8, 0xF0, 0xE4, 0, "Forest");
    ExpectNear(Recolour({0, 0, 0, 255}, ReadingMode::Forest), 0x1A, 0x2E, 0x1A, 0, "Forest ink");
}

TEST(ReadingMode, ClassicModeReferenceValues) {
    ExpectNear(Recolour({255, 255, 255, 255}, ReadingMode::SmartInvert), 13, 13, 15, 0, "SI white");
    ExpectNear(Recolour({0, 0, 0, 255}, ReadingMode::SmartInvert), 224, 224, 230, 1, "SI black");
    // A plain inversion in sRGB, 255 - v: mid grey stays mid grey (inverted in linear light it
    // was 229, and a light grey box came out as a mid grey under white text).
    ExpectNear(Recolour({128, 128, 128, 255}, ReadingMode::FullInvert), 127, 127, 127, 0,
               "FI grey");
    ExpectNear(Recolour({217, 217, 217, 255}, ReadingMode::FullInvert), 38, 38, 38, 0, "FI box");
    ExpectNear(Recolour({255, 255, 255, 255}, ReadingMode::FullInvert), 0, 0, 0, 0, "FI white");
    ExpectNear(Recolour({255, 255, 255, 255}, ReadingMode::Sepia), Byte(0.957f), Byte(0.925f),
               Byte(0.847f), 1, "Sepia white");
    ExpectNear(Recolour({0, 0, 0, 255}, ReadingMode::Sepia), Byte(0.263f), Byte(0.204f),
               Byte(0.133f), 1, "Sepia black");
}

TEST(ReadingMode, SmartInvertBridgesItsTwoRampsWithoutAJump) {
    // Dark greys (ink, grey text) go onto the light ramp, light greys (paper, shaded boxes) onto
    // the dark one, and between luminance 0.30 and 0.55 a bridge joins them: every grey from
    // black to white comes out darker than the one before, never by a jump of more than a few
    // levels (the old single switch at 0.65 jumped from byte 116 to 31 between two neighbours).
    int previous = 256, largestStep = 0;
    for (int v = 0; v < 256; ++v) {
        const Bgra out = Recolour({v, v, v, 255}, ReadingMode::SmartInvert);
        ASSERT_LE(out.r, previous) << "grey " << v;
        if (v > 0) largestStep = std::max(largestStep, previous - out.r);
        previous = out.r;
    }
    EXPECT_LE(largestStep, 6);
    // The ends of the bridge, hand-computed: a grey of luminance 0.30 (sRGB 0.584, byte 149)
    // is at the light ramp's end (sRGB 0.45, byte 115), one of 0.55 (byte 197) at the dark
    // ramp's start (sRGB 0.12, byte 30), and a 0.75 box (byte 191) on the bridge at byte 50.
    EXPECT_NEAR(Recolour({149, 149, 149, 255}, ReadingMode::SmartInvert).r, 115, 1);
    EXPECT_NEAR(Recolour({191, 191, 191, 255}, ReadingMode::SmartInvert).r, 50, 1);
    EXPECT_NEAR(Recolour({197, 197, 197, 255}, ReadingMode::SmartInvert).r, 30, 1);
    // Without the pass-through (white and black are colourless) the ramps' ends show directly.
    const ColorF4 paper = TransformColor(
        {1, 1, 1, 1}, &GetReadingModeInfo(ReadingMode::SmartInvert), ReadingMode::SmartInvert);
    EXPECT_NEAR(paper.r, 0.051f, 1e-4f);
    EXPECT_NEAR(paper.b, 0.059f, 1e-4f);
}

TEST(ReadingMode, SaturatedRedInOceanKeepsEightyFivePercent) {
    const ReadingModeInfo& ocean = GetReadingModeInfo(ReadingMode::Ocean);
    const ColorF4 out = TransformColor({1, 0, 0, 1}, &ocean, ReadingMode::Ocean);
    const float y = 0.2126f;
    auto expected = [&](float self, float ink, float page) {
        const float target = SrgbToLinear(ink) + (SrgbToLinear(page) - SrgbToLinear(ink)) * y;
        return LinearToSrgb(target + (self - target) * 0.85f);
    };
    EXPECT_NEAR(out.r, expected(1, ocean.inkColor.r, ocean.pageColor.r), 1e-4f);
    EXPECT_NEAR(out.g, expected(0, ocean.inkColor.g, ocean.pageColor.g), 1e-4f);
    EXPECT_NEAR(out.b, expected(0, ocean.inkColor.b, ocean.pageColor.b), 1e-4f);
    EXPECT_GT(out.r, 0.9f); // still clearly red, not the blue-grey ramp
}

TEST(ReadingMode, AlphaIsKeptAndTransparentStaysZero) {
    for (int i = 0; i < kReadingModeCount; ++i) {
        const auto mode = static_cast<ReadingMode>(i);
        const Bgra clear = Recolour({0, 0, 0, 0}, mode);
        EXPECT_TRUE(clear.r == 0 && clear.g == 0 && clear.b == 0 && clear.a == 0) << i;
        EXPECT_EQ(Recolour({40, 60, 80, 128}, mode).a, 128) << i;
    }
}

TEST(ReadingMode, OriginalAndNullArgumentsLeaveBytesUnchanged) {
    std::vector<std::uint8_t> block(64 * 4);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i * 7);
    const auto copy = block;
    ApplyReadingMode(block.data(), 8, 8, 32, &GetReadingModeInfo(ReadingMode::Original),
                     ReadingMode::Original);
    EXPECT_EQ(block, copy);
    ApplyReadingMode(block.data(), 8, 8, 32, nullptr, ReadingMode::Forest);
    EXPECT_EQ(block, copy);
    ApplyReadingMode(nullptr, 8, 8, 32, &GetReadingModeInfo(ReadingMode::Forest),
                     ReadingMode::Forest);
    const ColorF4 same = TransformColor({0.3f, 0.4f, 0.5f, 0.7f}, nullptr, ReadingMode::Forest);
    EXPECT_FLOAT_EQ(same.g, 0.4f);
}

TEST(ReadingMode, BlockRecolourEqualsPerPixelTransformDespiteCacheCollisions) {
    // Many distinct colours (more than the cache has slots) with white scattered among them,
    // in a padded block: every pixel must equal its own single-pixel recolour.
    std::mt19937 rng(7);
    const int w = 97, h = 71, stride = w * 4 + 12;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(stride) * h, 0xEE);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &block[y * stride + x * 4];
            if ((x * 13 + y * 7) % 17 == 0) {
                p[0] = p[1] = p[2] = p[3] = 255;
                continue;
            }
            const int a = (rng() % 4 == 0) ? static_cast<int>(rng() % 256) : 255;
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>(rng() % (a + 1));
            p[3] = static_cast<std::uint8_t>(a);
        }
    }
    for (int m = 0; m < kReadingModeCount; ++m) {
        const auto mode = static_cast<ReadingMode>(m);
        auto out = block;
        ApplyReadingMode(out.data(), w, h, stride, &GetReadingModeInfo(mode), mode);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* s = &block[y * stride + x * 4];
                const Bgra want = Recolour({s[0], s[1], s[2], s[3]}, mode);
                const std::uint8_t* o = &out[y * stride + x * 4];
                ASSERT_TRUE(o[0] == want.b && o[1] == want.g && o[2] == want.r && o[3] == want.a)
                    << "mode " << m << " at " << x << "," << y;
            }
            // the row padding is never touched
            for (int pad = w * 4; pad < stride; ++pad)
                ASSERT_EQ(out[y * stride + pad], 0xEE);
        }
    }
}

TEST(ReadingMode, BlockRecolourAgreesWithTransformColor) {
    // The block path linearises opaque bytes through a table; it must give exactly what the
    // single-colour transform gives, re-premultiplied and rounded.
    std::mt19937 rng(3);
    for (int m = 0; m < kReadingModeCount; ++m) {
        const auto mode = static_cast<ReadingMode>(m);
        for (int i = 0; i < 600; ++i) {
            const int r = i < 256 ? i : static_cast<int>(rng() % 256);
            const int g = i < 256 ? i : static_cast<int>(rng() % 256);
            const int b = i < 256 ? i : static_cast<int>(rng() % 256);
            const ColorF4 t = TransformColor({r / 255.0f, g / 255.0f, b / 255.0f, 1.0f},
                                             &GetReadingModeInfo(mode), mode);
            auto pack = [](float c) {
                return static_cast<int>(std::min(std::max(255.0f * c, 0.0f), 255.0f) + 0.5f);
            };
            const Bgra got = Recolour({b, g, r, 255}, mode);
            ASSERT_EQ(got.r, pack(t.r)) << m << " " << r << "," << g << "," << b;
            ASSERT_EQ(got.g, pack(t.g)) << m;
            ASSERT_EQ(got.b, pack(t.b)) << m;
        }
    }
}

namespace {

float Luminance(const ColorF4& c) {
    return 0.7152f * SrgbToLinear(c.g) + 0.2126f * SrgbToLinear(c.r) + 0.0722f * SrgbToLinear(c.b);
}

float Contrast(const ColorF4& a, const ColorF4& b) {
    const float la = Luminance(a) + 0.05f, lb = Luminance(b) + 0.05f;
    return la > lb ? la / lb : lb / la;
}

// Where a neutral grey of sRGB value `v` must land: the mode's ramp, with nothing of the
// grey's own value passed through. Light palette modes place it at its linear luminance; dark
// palette modes (page darker than ink) at the linear luminance of its negative 1 - v, going
// from the page towards the ink; Full Invert is 1 - v.
ColorF4 RampTarget(ReadingMode mode, float v) {
    const ReadingModeInfo& info = GetReadingModeInfo(mode);
    const float y = SrgbToLinear(v);
    auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    auto on = [&](float ink, float page) {
        return LinearToSrgb(lerp(SrgbToLinear(ink), SrgbToLinear(page), y));
    };
    const float negative = SrgbToLinear(1.0f - v);
    auto onDark = [&](float ink, float page) {
        return LinearToSrgb(lerp(SrgbToLinear(page), SrgbToLinear(ink), negative));
    };
    switch (mode) {
    case ReadingMode::SmartInvert: {
        const float lightEnd = 0.30f, darkStart = 0.55f;
        float rg = 0, b = 0;
        if (y > darkStart) {
            const float t = std::min((y - darkStart) / (1.0f - darkStart), 1.0f);
            rg = lerp(SrgbToLinear(0.12f), SrgbToLinear(0.051f), t);
            b = lerp(SrgbToLinear(0.14f), SrgbToLinear(0.059f), t);
        } else if (y > lightEnd) {
            const float t = (y - lightEnd) / (darkStart - lightEnd);
            rg = lerp(SrgbToLinear(0.45f), SrgbToLinear(0.12f), t);
            b = lerp(SrgbToLinear(0.48f), SrgbToLinear(0.14f), t);
        } else {
            const float t = y / lightEnd;
            rg = lerp(SrgbToLinear(0.88f), SrgbToLinear(0.45f), t);
            b = lerp(SrgbToLinear(0.90f), SrgbToLinear(0.48f), t);
        }
        return {LinearToSrgb(rg), LinearToSrgb(rg), LinearToSrgb(b), 1};
    }
    case ReadingMode::Sepia:
        return {on(0.263f, 0.957f), on(0.204f, 0.925f), on(0.133f, 0.847f), 1};
    case ReadingMode::FullInvert:
        return {1.0f - v, 1.0f - v, 1.0f - v, 1};
    case ReadingMode::Campfire:
    case ReadingMode::Predator:
    case ReadingMode::Twilight:
    case ReadingMode::Synapse:
        return {onDark(info.inkColor.r, info.pageColor.r),
                onDark(info.inkColor.g, info.pageColor.g),
                onDark(info.inkColor.b, info.pageColor.b), 1};
    default:
        return {on(info.inkColor.r, info.pageColor.r), on(info.inkColor.g, info.pageColor.g),
                on(info.inkColor.b, info.pageColor.b), 1};
    }
}

} // namespace

TEST(ReadingMode, EveryNeutralGreyFallsOnTheModesRamp) {
    // Shaded boxes and the anti-aliased edges of glyphs are greys: none of them may keep part of
    // its own value (which pulls a light box towards light text in dark modes).
    for (int m = 0; m < kReadingModeCount - 1; ++m) {
        const auto mode = static_cast<ReadingMode>(m);
        for (int v = 0; v < 256; ++v) {
            const ColorF4 want = RampTarget(mode, v / 255.0f);
            const Bgra got = Recolour({v, v, v, 255}, mode);
            ASSERT_NEAR(got.r, Byte(want.r), 1) << "mode " << m << " grey " << v;
            ASSERT_NEAR(got.g, Byte(want.g), 1) << "mode " << m << " grey " << v;
            ASSERT_NEAR(got.b, Byte(want.b), 1) << "mode " << m << " grey " << v;
        }
    }
}

TEST(ReadingMode, TextOnAShadedBoxKeepsItsContrast) {
    // Black text on the light-grey fill of a code box or typeset example (sRGB 0.85): the
    // contrast each mode gives it, hand-computed from the ramp. The light palette modes and
    // Sepia place the box at its linear luminance, a sixth of the way from the page to the ink;
    // the dark palette modes place it at its negative's luminance (0.019), next to the page
    // (placed at its own luminance they gave 2.1 to 2.8:1); Full Invert inverts in sRGB, so
    // the box is 0.15 under white text (inverted in linear light it gave 2.8:1). Predator's
    // ink, the full red primary, has 5.25:1 against its black page, the most any shade can give
    // there (its old, dimmer red gave 3.9:1 on this box).
    struct Case {
        ReadingMode mode;
        float atLeast;
    };
    const Case cases[] = {
        {ReadingMode::Forest, 8.8f},       {ReadingMode::Campfire, 7.2f},
        {ReadingMode::Hunter, 11.3f},      {ReadingMode::Savanna, 8.6f},
        {ReadingMode::Ocean, 9.0f},        {ReadingMode::Predator, 4.8f},
        {ReadingMode::Autumn, 9.7f},       {ReadingMode::Glacier, 10.9f},
        {ReadingMode::Twilight, 8.8f},     {ReadingMode::Synapse, 10.6f},
        {ReadingMode::SmartInvert, 12.7f}, {ReadingMode::FullInvert, 15.0f},
        {ReadingMode::Sepia, 7.2f},
    };
    const float box = 0.85f;
    for (const Case& c : cases) {
        const ReadingModeInfo* info = &GetReadingModeInfo(c.mode);
        const ColorF4 text = TransformColor({0, 0, 0, 1}, info, c.mode);
        const ColorF4 fill = TransformColor({box, box, box, 1}, info, c.mode);
        EXPECT_GE(Contrast(text, fill), c.atLeast) << static_cast<int>(c.mode);
    }
}

TEST(ReadingMode, BlackTextOnALightNeutralBoxKeepsSevenToOne) {
    // A tile of boxes side by side, one per shade from 0.72 (byte 184) to white, each 6 pixels
    // wide with a column of black "text" in its middle, recoloured as one block the way a
    // rendered tile is. In every mode but Original the text keeps at least 7:1 on every box from
    // 0.85 (byte 217), the shades of code listings and typeset examples, and Smart Invert from
    // 0.72: its bridge puts those darker boxes on the dark side (its old single switch at
    // luminance 0.65 left boxes of 0.75-0.82 light under light text, at 2.4-3.0:1). Predator's
    // red-only light has at most 5.25:1 on its page; it keeps 90 % of that.
    const int first = 184, shades = 256 - first, w = shades * 6, h = 4;
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &tile[(y * w + x) * 4];
            const auto v = static_cast<std::uint8_t>(x % 6 == 3 ? 0 : first + x / 6);
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    struct Case {
        ReadingMode mode;
        int fromShade;
        float atLeast;
    };
    const Case cases[] = {
        {ReadingMode::Forest, 217, 7.0f},      {ReadingMode::Campfire, 217, 7.0f},
        {ReadingMode::Hunter, 217, 7.0f},      {ReadingMode::Savanna, 217, 7.0f},
        {ReadingMode::Ocean, 217, 7.0f},       {ReadingMode::Predator, 217, 4.7f},
        {ReadingMode::Autumn, 217, 7.0f},      {ReadingMode::Glacier, 217, 7.0f},
        {ReadingMode::Twilight, 217, 7.0f},    {ReadingMode::Synapse, 217, 7.0f},
        {ReadingMode::SmartInvert, 184, 7.0f}, {ReadingMode::FullInvert, 217, 7.0f},
        {ReadingMode::Sepia, 217, 7.0f},
    };
    auto colourAt = [](const std::vector<std::uint8_t>& px, int index) {
        const std::uint8_t* p = &px[index * 4];
        return ColorF4{p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, 1};
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> shown = tile;
        ApplyReadingMode(shown.data(), w, h, w * 4, &GetReadingModeInfo(c.mode), c.mode);
        for (int s = c.fromShade - first; s < shades; ++s) {
            const ColorF4 box = colourAt(shown, w + s * 6 + 1);
            const ColorF4 text = colourAt(shown, w + s * 6 + 3);
            EXPECT_GE(Contrast(text, box), c.atLeast)
                << static_cast<int>(c.mode) << " shade " << first + s;
        }
    }
    // Predator's ceiling: its own ink on its own page.
    const ReadingModeInfo& predator = GetReadingModeInfo(ReadingMode::Predator);
    const ColorF4 ink{predator.inkColor.r, predator.inkColor.g, predator.inkColor.b, 1};
    const ColorF4 page{predator.pageColor.r, predator.pageColor.g, predator.pageColor.b, 1};
    EXPECT_NEAR(Contrast(ink, page), 5.25f, 0.01f);
}

TEST(ReadingMode, ColouredPixelsStillPassThrough) {
    // The mend changes where colourfulness is measured, not what colour does: a saturated blue
    // link and a pale yellow highlight still move away from the grey ramp towards themselves.
    for (int m = 0; m < kReadingModeCount - 1; ++m) {
        const auto mode = static_cast<ReadingMode>(m);
        if (mode == ReadingMode::FullInvert) continue; // a plain inversion passes nothing through
        const ReadingModeInfo* info = &GetReadingModeInfo(mode);
        const ColorF4 blue = TransformColor({0.1f, 0.2f, 0.9f, 1}, info, mode);
        const ColorF4 grey = RampTarget(mode, LinearToSrgb(0.7152f * SrgbToLinear(0.2f) +
                                                           0.2126f * SrgbToLinear(0.1f) +
                                                           0.0722f * SrgbToLinear(0.9f)));
        EXPECT_GT(blue.b - blue.r, grey.b - grey.r + 0.1f) << m;
    }
}

TEST(ReadingMode, PaperColourIsExactlyWhatTheModeMakesOfWhitePaper) {
    for (int m = 0; m < kReadingModeCount; ++m) {
        const auto mode = static_cast<ReadingMode>(m);
        const Bgra white = Recolour({255, 255, 255, 255}, mode);
        const Color paper = PaperColor(mode);
        EXPECT_EQ(Byte(paper.r), white.r) << m;
        EXPECT_EQ(Byte(paper.g), white.g) << m;
        EXPECT_EQ(Byte(paper.b), white.b) << m;
        EXPECT_EQ(paper.a, 1.0f) << m;
    }
    // Smart Invert's catalogue fill (0x1F1F24) is lighter than its recoloured paper.
    EXPECT_EQ(PaperColor(ReadingMode::SmartInvert), ColorFromHex(0x0D0D0F));
    EXPECT_NE(PaperColor(ReadingMode::SmartInvert),
              GetReadingModeInfo(ReadingMode::SmartInvert).pageColor);
    EXPECT_EQ(PaperColor(ReadingMode::Original), ColorFromHex(0xFFFFFF));
    EXPECT_EQ(PaperColor(ReadingMode::Forest), ColorFromHex(0xE8F0E4));
}

TEST(ReadingMode, PhotographicBlockIsExactlyTheTransformOfEveryPixel) {
    // A dense sample of the colour cube (every fifth level of each channel, 140 608 colours) as
    // one block: nearly every pixel misses the colour cache, as on a photograph, and goes
    // through the byte tables and the encoding table instead of the power functions. Every
    // pixel must still be exactly what the single-colour transform gives.
    std::vector<std::uint8_t> block;
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 5)
                block.insert(block.end(),
                             {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g),
                              static_cast<std::uint8_t>(r), 255});
    const int n = static_cast<int>(block.size() / 4);
    auto pack = [](float c) {
        return static_cast<int>(std::min(std::max(255.0f * c, 0.0f), 255.0f) + 0.5f);
    };
    for (int m = 0; m < kReadingModeCount; ++m) {
        const auto mode = static_cast<ReadingMode>(m);
        const ReadingModeInfo* info = &GetReadingModeInfo(mode);
        std::vector<std::uint8_t> out = block;
        ApplyReadingMode(out.data(), n, 1, n * 4, info, mode);
        int worst = 0;
        for (int i = 0; i < n; ++i) {
            const std::uint8_t* s = &block[i * 4];
            const ColorF4 t =
                TransformColor({s[2] / 255.0f, s[1] / 255.0f, s[0] / 255.0f, 1.0f}, info, mode);
            const std::uint8_t* o = &out[i * 4];
            worst = std::max({worst, std::abs(o[2] - pack(t.r)), std::abs(o[1] - pack(t.g)),
                              std::abs(o[0] - pack(t.b))});
        }
        EXPECT_EQ(worst, 0) << "mode " << m << ": largest difference in levels";
    }
}

TEST(ReadingMode, EncodingTableGivesThePowerFunctionsByte) {
    // Linear light to an sRGB byte without a power function: at and around every value where
    // the byte steps up, across the whole range and outside it.
    auto exact = [](float c) {
        const float s = LinearToSrgb(std::min(std::max(c, 0.0f), 1.0f));
        return static_cast<int>(std::min(std::max(255.0f * s, 0.0f), 255.0f) + 0.5f);
    };
    int checked = 0;
    for (int i = -1000; i <= (1 << 20) + 1000; ++i) {
        const float c = static_cast<float>(i) / static_cast<float>(1 << 20);
        ASSERT_EQ(EncodeLinearToByte(c), exact(c)) << c;
        ++checked;
    }
    for (int k = 1; k < 256; ++k) {
        // The first value of byte k, found by bisection on the power function itself.
        float lo = 0.0f, hi = 1.0f;
        for (int step = 0; step < 60; ++step) {
            const float mid = 0.5f * (lo + hi);
            (exact(mid) >= k ? hi : lo) = mid;
        }
        for (float c : {std::nextafter(hi, 0.0f), hi, std::nextafter(hi, 2.0f)}) {
            ASSERT_EQ(EncodeLinearToByte(c), exact(c)) << "byte " << k << " at " << c;
            ++checked;
        }
    }
    EXPECT_GT(checked, 1 << 20);
    EXPECT_EQ(EncodeLinearToByte(-0.5f), 0);
    EXPECT_EQ(EncodeLinearToByte(2.0f), 255);
}
