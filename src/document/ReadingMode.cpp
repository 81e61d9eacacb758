// Reading modes: the catalogue, the current mode record and the per-pixel transforms.
// The transforms are pure functions of their arguments and the constant catalogue, so render
// workers call them concurrently; only the current-mode pointer is UI-thread state.
#include "document/ReadingMode.h"

#include "document/ModeFormula.h"
#include "document/PixelRecolourer.h"

#include <cmath>

namespace Quillmere {
namespace {

// Holds the colours of each reading mode and recolours pixels by them. MakeModeRamp reduces a
// catalogue row to linear-light values, TransformByRamp puts one colour through them, and
// ApplyReadingMode passes whole pixel buffers to PixelRecolourer. Rows are looked up by the enum's
// number, so the catalogue must stay in the order of ReadingMode. The current mode is kept in two
// globals that SetCurrentReadingMode changes together; the transforms take their mode as an
// argument and do not read them.
constexpr Color H(std::uint32_t rgb, float alpha = 1.0f) {
    return ColorFromHex(rgb, alpha);
}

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
    // Predator's ink is the full red primary: on its black page that is 5.25:1, the most any
    // red-only light can give (a dimmer red capped text at 4.1:1).
    {u"Predator", u"\uE793", u"Total darkness (preserves night vision)", H(0x000000), H(0xFF0000),
     H(0x8B0000, 0.35f), H(0x000000), H(0x220000), H(0xCC3333), H(0x1A0000), H(0x330000),
     H(0x000000), false},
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

// Must be the row that belongs to g_currentMode; the two start as a matching pair.
const ReadingModeInfo* g_current = &kCatalogue[static_cast<int>(ReadingMode::SmartInvert)];
ReadingMode g_currentMode = ReadingMode::SmartInvert;

// Alpha is dropped: the ramp needs only the three colour channels.
LinearRgb Linear(const Color& c) {
    return {SrgbToLinear(c.r), SrgbToLinear(c.g), SrgbToLinear(c.b)};
}

} // namespace

// The cast to unsigned turns a negative value into a huge one, so a single comparison catches both
// ends of the range. A mode outside the catalogue gets the Smart Invert row. The reference points
// into the constant table and stays valid for the whole run.
const ReadingModeInfo& GetReadingModeInfo(ReadingMode mode) {
    const auto index = static_cast<unsigned>(mode);
    if (index >= static_cast<unsigned>(kReadingModeCount))
        return kCatalogue[static_cast<int>(ReadingMode::SmartInvert)];
    return kCatalogue[index];
}

// The reference is to the row current at the time of the call; a later mode change does not alter
// what it refers to.
const ReadingModeInfo& CurrentModeInfo() {
    return *g_current;
}
ReadingMode CurrentReadingMode() {
    return g_currentMode;
}

// The mode is checked here too, because GetReadingModeInfo replaces only the row: without this,
// g_currentMode could keep an out-of-range value while g_current pointed at Smart Invert.
void SetCurrentReadingMode(ReadingMode mode) {
    const auto index = static_cast<unsigned>(mode);
    g_currentMode =
        index < static_cast<unsigned>(kReadingModeCount) ? mode : ReadingMode::SmartInvert;
    g_current = &GetReadingModeInfo(g_currentMode);
}

// The sRGB decoding curve: a straight line near black, a power above it. 0.5 becomes about 0.214.
// Negative input takes the straight branch, so it never reaches the power function.
float SrgbToLinear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// The inverse of SrgbToLinear: the exponent is 1/2.4, and the threshold is 0.04045 / 12.92, the
// same joint seen from the linear side. 0.214 comes back as about 0.5.
float LinearToSrgb(float c) {
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 0.41666666f) - 0.055f;
}

// Depends only on the row and the mode, so one ramp can serve any number of pixels; building it
// costs many power calls.
ModeRamp MakeModeRamp(const ReadingModeInfo& info, ReadingMode mode) {
    ModeRamp ramp;
    ramp.mode = mode;
    ramp.ink = Linear(info.inkColor);
    ramp.page = Linear(info.pageColor);
    // Decided from the colours, not from a list of modes: Campfire's page is darker than its ink
    // and gives true, Forest's is lighter and gives false. Classic modes give false whatever their
    // colours, so Smart Invert does too.
    ramp.darkPage =
        !info.isClassic && ModeMath::Luminance(ramp.page) < ModeMath::Luminance(ramp.ink);
    // Written as sRGB values but stored as linear ones, because TransformByRamp passes ModeOutput
    // linear colours.
    ramp.siDarkFrom = SrgbToLinear(0.12f);
    ramp.siDarkTo = SrgbToLinear(0.051f);
    ramp.siDarkFromB = SrgbToLinear(0.14f);
    ramp.siDarkToB = SrgbToLinear(0.059f);
    ramp.siLightFrom = SrgbToLinear(0.88f);
    ramp.siLightTo = SrgbToLinear(0.45f);
    ramp.siLightFromB = SrgbToLinear(0.90f);
    ramp.siLightToB = SrgbToLinear(0.48f);
    // These are the Sepia row's ink (0x43 / 255 is about 0.263) and page (0xF4 / 255 is about
    // 0.957), written out again. A change to that row does not reach them, so both places must be
    // edited together.
    ramp.sepiaDark = {SrgbToLinear(0.263f), SrgbToLinear(0.204f), SrgbToLinear(0.133f)};
    ramp.sepiaPaper = {SrgbToLinear(0.957f), SrgbToLinear(0.925f), SrgbToLinear(0.847f)};
    return ramp;
}

// Builds a new ramp on each call, which suits a single colour; for many, make the ramp once and
// call TransformByRamp.
ColorF4 TransformColor(ColorF4 source, const ReadingModeInfo* info, ReadingMode mode) {
    if (!info || mode == ReadingMode::Original) return source;
    return TransformByRamp(source, MakeModeRamp(*info, mode));
}

ColorF4 TransformByRamp(ColorF4 source, const ModeRamp& ramp) {
    if (ramp.mode == ReadingMode::Original) return source;
    // A plain inversion, in sRGB as the eye sees it: a 0.85 grey box becomes 0.15.
    if (ramp.mode == ReadingMode::FullInvert)
        return {1.0f - source.r, 1.0f - source.g, 1.0f - source.b, source.a};
    const LinearRgb src{SrgbToLinear(source.r), SrgbToLinear(source.g), SrgbToLinear(source.b)};
    // Inverted before linearising, because the order matters: sRGB 0.85 gives 0.15 this way, while
    // inverting its linear value would come back as about 0.59.
    const LinearRgb negative{SrgbToLinear(1.0f - source.r), SrgbToLinear(1.0f - source.g),
                             SrgbToLinear(1.0f - source.b)};
    const LinearRgb out = ModeOutput(src, negative, ramp);
    using ModeMath::Clamp01;
    // Clamped before encoding, since the formula's result may lie outside the range the curve is
    // meant for. Alpha passes through unchanged.
    return {LinearToSrgb(Clamp01(out.r)), LinearToSrgb(Clamp01(out.g)),
            LinearToSrgb(Clamp01(out.b)), source.a};
}

// Sends one opaque white pixel through the same path as a rendered page, so the result matches the
// recoloured paper to the byte, rounding included. Original leaves the pixel alone and gives
// white.
Color PaperColor(ReadingMode mode) {
    std::uint8_t px[4] = {255, 255, 255, 255};
    ApplyReadingMode(px, 1, 1, 4, &GetReadingModeInfo(mode), mode);
    // The pixel is stored as BGRA, so red is read from index 2 and blue from index 0.
    return Color{px[2] / 255.0f, px[1] / 255.0f, px[0] / 255.0f, 1.0f};
}

void ApplyReadingMode(std::uint8_t* pixels, int width, int height, int stride,
                      const ReadingModeInfo* info, ReadingMode mode) {
    if (!info || !pixels || mode == ReadingMode::Original) return;
    // The temporary carries 32 KB of cache (two arrays of 4096 four-byte entries) that starts
    // empty on each call. It pays off over a block of pixels, less so over many tiny calls.
    PixelRecolourer(info, mode).RunBlock(pixels, width, height, stride);
}

} // namespace Quillmere
