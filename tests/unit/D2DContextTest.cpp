// Graphics context: DPI and sizes, resize, the frame protocol, the brush cache (64 entries,
// exact colours, emptied on resize and on every reading-mode change), text and icon formats
// with the interface font's fallback, and the interface colours of the active mode.
#include "render/D2DContext.h"

#include "base/Logger.h"
#include "document/ReadingMode.h"
#include "render/TextFormatData_qt.h"
#include "support/LogCapture.h"
#include "unit/SurfaceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <QFontInfo>
#include <QImage>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <tuple>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

// Leaves the process-wide mode as every other test expects it.
class ModeGuard {
  public:
    ModeGuard() : saved(CurrentReadingMode()) {}
    ~ModeGuard() { SetCurrentReadingMode(saved); }

  private:
    ReadingMode saved;
};

TEST(D2DContext, DpiAndSizesTable) {
    struct Case {
        std::uint32_t w, h, dpi;
        float dpr, invDpr;
        std::uint32_t logicalW, logicalH, dpiStored;
    };
    for (const Case c : {Case{1500, 900, 144, 1.5f, 96.0f / 144.0f, 1000, 600, 144},
                         Case{1001, 601, 144, 1.5f, 96.0f / 144.0f, 667, 400, 144},
                         Case{800, 600, 0, 1.0f, 1.0f, 800, 600, 96}, // DPI unknown: 96
                         Case{1000, 700, 192, 2.0f, 0.5f, 500, 350, 192}}) {
        D2DContext ctx;
        EXPECT_EQ(ctx.GetDeviceContext(), nullptr);
        const LogCapture seq;
        ASSERT_EQ(ctx.InitOffscreen(c.w, c.h, c.dpi), kOk);
        ASSERT_NE(ctx.GetDeviceContext(), nullptr);
        EXPECT_EQ(ctx.DpiX(), c.dpiStored);
        EXPECT_EQ(ctx.DpiY(), c.dpiStored);
        EXPECT_FLOAT_EQ(ctx.Dpr(), c.dpr);
        EXPECT_FLOAT_EQ(ctx.InvDpr(), c.invDpr);
        EXPECT_EQ(ctx.PhysicalWidth(), c.w);
        EXPECT_EQ(ctx.PhysicalHeight(), c.h);
        EXPECT_EQ(ctx.LogicalWidth(), c.logicalW);
        EXPECT_EQ(ctx.LogicalHeight(), c.logicalH);
        EXPECT_EQ(ctx.GetDeviceContext()->TargetWidth(), static_cast<int>(c.w));
        char line[96];
        std::snprintf(line, sizeof line, "D2DContext initialized (DPR=%.2f, %ux%u physical)",
                      static_cast<double>(c.dpr), c.w, c.h);
        EXPECT_TRUE(seq.Contains(line)) << line;
    }
}

TEST(D2DContext, FailedInitLeavesNoDeviceContext) {
    D2DContext ctx;
    LogCapture seq;
    EXPECT_EQ(ctx.Init(nullptr), kInvalidArg);
    EXPECT_EQ(ctx.GetDeviceContext(), nullptr);
    EXPECT_TRUE(seq.Contains("HR failed: 0x80070057 at src/render/D2DContext.cpp:"));
    seq = LogCapture();
    EXPECT_EQ(ctx.InitOffscreen(0, 100, 96), kInvalidArg);
    EXPECT_EQ(ctx.GetDeviceContext(), nullptr);
    EXPECT_TRUE(seq.Contains("HR failed: 0x80070057 at src/render/D2DContext.cpp:"));
    // Without a device, resizing changes nothing and frames do nothing.
    EXPECT_EQ(ctx.Resize(640, 480), kOk);
    EXPECT_EQ(ctx.PhysicalWidth(), 0u);
    ctx.BeginFrame();
    EXPECT_EQ(ctx.EndFrame(), kNotInitialized);
    EXPECT_EQ(ctx.GetBrush(ColorFromHex(0x112233)), nullptr); // no context bound
}

TEST(D2DContext, ResizeAndDpiChange) {
    D2DContext ctx;
    ASSERT_EQ(ctx.InitOffscreen(1500, 900, 144), kOk);
    ASSERT_NE(ctx.GetBrush(ColorFromHex(0x112233)), nullptr);
    EXPECT_EQ(ctx.BrushCount(), 1);

    // A minimised window: nothing changes.
    for (auto [w, h] : {std::pair{0u, 500u}, {500u, 0u}}) {
        EXPECT_EQ(ctx.Resize(w, h), kOk);
        EXPECT_EQ(ctx.PhysicalWidth(), 1500u);
        EXPECT_EQ(ctx.LogicalHeight(), 600u);
        EXPECT_EQ(ctx.BrushCount(), 1);
    }

    EXPECT_EQ(ctx.Resize(1001, 601), kOk);
    EXPECT_EQ(ctx.PhysicalWidth(), 1001u);
    EXPECT_EQ(ctx.PhysicalHeight(), 601u);
    EXPECT_EQ(ctx.LogicalWidth(), 667u);
    EXPECT_EQ(ctx.LogicalHeight(), 400u);
    EXPECT_EQ(ctx.BrushCount(), 0); // emptied
    EXPECT_EQ(ctx.GetDeviceContext()->TargetWidth(), 1001);
    EXPECT_EQ(ctx.GetDeviceContext()->TargetHeight(), 601);
    EXPECT_NE(ctx.GetBrush(ColorFromHex(0x112233)), nullptr); // bound again

    // DPI change as the window performs it: new DPI, then a resize.
    ctx.SetDpi(96);
    EXPECT_EQ(ctx.Resize(1200, 800), kOk);
    EXPECT_FLOAT_EQ(ctx.Dpr(), 1.0f);
    EXPECT_FLOAT_EQ(ctx.InvDpr(), 1.0f);
    EXPECT_EQ(ctx.LogicalWidth(), 1200u);
    EXPECT_EQ(ctx.LogicalHeight(), 800u);
    EXPECT_EQ(ctx.BrushCount(), 0);
}

TEST(D2DContext, FrameClearsToTheModeBackgroundAndReportsEndFailures) {
    ModeGuard guard;
    D2DContext ctx;
    ASSERT_EQ(ctx.InitOffscreen(64, 48, 96), kOk);
    for (ReadingMode m : {ReadingMode::Original, ReadingMode::Forest}) {
        SetCurrentReadingMode(m);
        ctx.BeginFrame();
        EXPECT_EQ(ctx.GetDeviceContext()->GetTransform(), Matrix3x2F::Identity());
        EXPECT_EQ(ctx.EndFrame(), kOk);
        const std::uint32_t bg = Opaque(GetReadingModeInfo(m).backgroundColor);
        EXPECT_EQ(ctx.GetDeviceContext()->PixelAt(0, 0), bg);
        EXPECT_EQ(ctx.GetDeviceContext()->PixelAt(63, 47), bg);
    }
    const LogCapture seq;
    EXPECT_EQ(ctx.EndFrame(), kWrongState); // no frame begun
    EXPECT_TRUE(seq.Contains("EndDraw failed: 0x88990001"));
}

// A frame begun for a caller that paints a rectangle itself clears everything else and leaves
// the rectangle's whole pixels as the last frame left them; a pixel it covers only in part is
// cleared (the caller's own fill then blends over the background, not over an old frame).
TEST(D2DContext, FrameLeavesTheCallersRectangleToItAndClearsTheRest) {
    ModeGuard guard;
    SetCurrentReadingMode(ReadingMode::Original);
    D2DContext ctx;
    ASSERT_EQ(ctx.InitOffscreen(64, 48, 96), kOk);
    DeviceContext* dc = ctx.GetDeviceContext();
    ctx.BeginFrame();
    Brush* old = ctx.GetBrush(ColorFromHex(0x204080));
    dc->FillRectangle({0.0f, 0.0f, 64.0f, 48.0f}, old);
    ASSERT_EQ(ctx.EndFrame(), kOk);
    const std::uint32_t oldPixel = dc->PixelAt(30, 20);
    const std::uint32_t bg = Opaque(ctx.BackgroundColor());
    ASSERT_NE(oldPixel, bg);

    ctx.BeginFrame(RectF{10.5f, 8.0f, 40.0f, 30.25f}); // whole pixels: x 11..39, y 8..29
    EXPECT_EQ(dc->GetTransform(), Matrix3x2F::Identity());
    ASSERT_EQ(ctx.EndFrame(), kOk);
    struct Case {
        int x, y;
        bool kept;
    };
    for (const Case c : {Case{11, 8, true}, Case{39, 29, true}, Case{25, 20, true},
                         Case{10, 20, false}, Case{40, 20, false}, Case{25, 7, false},
                         Case{25, 30, false}, Case{0, 0, false}, Case{63, 47, false}})
        EXPECT_EQ(dc->PixelAt(c.x, c.y), c.kept ? oldPixel : bg) << c.x << "," << c.y;

    // A rectangle outside the target, or empty, leaves nothing out.
    for (const RectF keep : {RectF{100.0f, 100.0f, 120.0f, 120.0f}, RectF{}}) {
        ctx.BeginFrame();
        dc->FillRectangle({0.0f, 0.0f, 64.0f, 48.0f}, old);
        ASSERT_EQ(ctx.EndFrame(), kOk);
        ctx.BeginFrame(keep);
        ASSERT_EQ(ctx.EndFrame(), kOk);
        EXPECT_EQ(dc->PixelAt(25, 20), bg);
        EXPECT_EQ(dc->PixelAt(63, 47), bg);
    }
}

TEST(D2DContext, BandsAroundAHoleCoverTheRestOnce) {
    const RectF area{0.0f, 0.0f, 100.0f, 50.0f};
    struct Case {
        RectF hole;
        std::array<RectF, 4> bands;
    };
    const Case cases[] = {
        // inside: above, below, left, right
        {{10.0f, 5.0f, 60.0f, 40.0f},
         {RectF{0, 0, 100, 5}, RectF{0, 40, 100, 50}, RectF{0, 5, 10, 40}, RectF{60, 5, 100, 40}}},
        // touching the top and left edges: no band above or left
        {{0.0f, 0.0f, 60.0f, 40.0f},
         {RectF{0, 0, 100, 0}, RectF{0, 40, 100, 50}, RectF{0, 0, 0, 40}, RectF{60, 0, 100, 40}}},
        // larger than the area: nothing left around it
        {{-5.0f, -5.0f, 200.0f, 80.0f},
         {RectF{0, 0, 100, 0}, RectF{0, 50, 100, 50}, RectF{0, 0, 0, 50}, RectF{100, 0, 100, 50}}},
        // missing the area, or empty: the whole area
        {{120.0f, 0.0f, 150.0f, 50.0f}, {area, RectF{}, RectF{}, RectF{}}},
        {RectF{}, {area, RectF{}, RectF{}, RectF{}}},
    };
    for (const Case& c : cases) {
        const std::array<RectF, 4> bands = BandsAround(area, c.hole);
        float covered = 0.0f;
        for (std::size_t i = 0; i < 4; ++i) {
            if (!c.bands[i].IsEmpty())
                EXPECT_EQ(bands[i], c.bands[i]) << i;
            else
                EXPECT_TRUE(bands[i].IsEmpty()) << i;
            if (!bands[i].IsEmpty()) covered += bands[i].Width() * bands[i].Height();
        }
        const RectF inside{std::max(area.left, c.hole.left), std::max(area.top, c.hole.top),
                           std::min(area.right, c.hole.right),
                           std::min(area.bottom, c.hole.bottom)};
        if (!inside.IsEmpty()) covered += inside.Width() * inside.Height();
        EXPECT_FLOAT_EQ(covered, area.Width() * area.Height());
    }
}

TEST(D2DContext, BrushCacheHoldsSixtyFourExactColours) {
    D2DContext ctx;
    ASSERT_EQ(ctx.InitOffscreen(32, 32, 96), kOk);
    const Color base{0.25f, 0.5f, 0.75f, 1.0f};
    Brush* first = ctx.GetBrush(base);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetColor(), base);
    EXPECT_EQ(ctx.GetBrush(base), first); // same colour, same brush
    // Any component off by the smallest step is another colour.
    for (int k = 0; k < 4; ++k) {
        Color c = base;
        float* comp[] = {&c.r, &c.g, &c.b, &c.a};
        *comp[k] = std::nextafter(*comp[k], 0.0f);
        Brush* other = ctx.GetBrush(c);
        ASSERT_NE(other, nullptr);
        EXPECT_NE(other, first);
    }
    EXPECT_EQ(ctx.BrushCount(), 5);
    for (int i = 5; i < BrushCache::kCapacity; ++i)
        ASSERT_NE(ctx.GetBrush(Color{i / 255.0f, 0, 0, 1}), nullptr) << i;
    EXPECT_EQ(ctx.BrushCount(), 64);
    EXPECT_EQ(ctx.GetBrush(ColorFromHex(0xABCDEF)), nullptr); // the 65th
    EXPECT_EQ(ctx.GetBrush(base), first);                     // cached ones still answer
    // A NaN colour never matches an entry; with the cache full it gets nothing.
    EXPECT_EQ(ctx.GetBrush(Color{std::numeric_limits<float>::quiet_NaN(), 0, 0, 1}), nullptr);

    ctx.ClearBrushes();
    EXPECT_EQ(ctx.BrushCount(), 0);
    EXPECT_NE(ctx.GetBrush(ColorFromHex(0xABCDEF)), nullptr);
    for (int i = 1; i < BrushCache::kCapacity; ++i)
        ctx.GetBrush(Color{0, i / 255.0f, 0, 1});
    EXPECT_EQ(ctx.GetBrush(ColorFromHex(0x010203)), nullptr);
    EXPECT_EQ(ctx.Resize(40, 40), kOk); // a resize empties it as well
    EXPECT_NE(ctx.GetBrush(ColorFromHex(0x010203)), nullptr);
}

// The ten interface colours of the active mode.
std::vector<Color> InterfaceColours(const D2DContext& ctx) {
    return {ctx.BackgroundColor(), ctx.CanvasColor(),    ctx.PageColor(),   ctx.BorderColor(),
            ctx.TextColor(),       ctx.MutedTextColor(), ctx.AccentColor(), ctx.AccentTintColor(),
            ctx.HoverColor(),      ctx.ActiveColor()};
}

TEST(D2DContext, InterfaceDrawsCompletelyAfterManyModeChanges) {
    ModeGuard guard;
    D2DContext ctx;
    ASSERT_EQ(ctx.InitOffscreen(220, 40, 96), kOk);
    DeviceContext* dc = ctx.GetDeviceContext();
    SetCurrentReadingMode(ReadingMode::Forest);
    std::set<std::tuple<float, float, float, float>> distinct;
    for (int change = 0; change < 20; ++change) {
        SetCurrentReadingMode(
            static_cast<ReadingMode>((static_cast<int>(CurrentReadingMode()) + 1) % 14));
        ctx.BeginFrame();
        const std::vector<Color> colours = InterfaceColours(ctx);
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const Color c = colours[i];
            distinct.insert({c.r, c.g, c.b, c.a});
            Brush* brush = ctx.GetBrush(c);
            ASSERT_NE(brush, nullptr) << "change " << change << " colour " << i;
            dc->FillRectangle({i * 20.0f, 0, i * 20.0f + 20, 40}, brush);
        }
        ASSERT_EQ(ctx.EndFrame(), kOk);
        const std::uint32_t bg = Opaque(ctx.BackgroundColor());
        for (std::size_t i = 0; i < colours.size(); ++i)
            EXPECT_LE(Diff(dc->PixelAt(static_cast<int>(i) * 20 + 10, 20), Blend(colours[i], bg)),
                      2)
                << "change " << change << " colour " << i;
    }
    // Far more colours than the cache holds went through it.
    EXPECT_GT(distinct.size(), 64u);
}

TEST(D2DContext, TextFormatsScaleByDprAndFallBackToArial) {
    D2DContext ctx;
    ASSERT_EQ(ctx.InitOffscreen(100, 100, 144), kOk);
    // Debian has no D-DIN, so the fallback is what normally runs.
    const bool hasDin = DeviceContext::HasFontFamily(kInterfaceFontFamily);
    const std::u16string expectedFamily = hasDin ? u"D-DIN" : u"Arial";

    std::unique_ptr<TextFormat> f;
    EXPECT_EQ(ctx.CreateTextFormat(11.0f, kFontWeightSemiBold, nullptr), kInvalidArg);
    ASSERT_EQ(ctx.CreateTextFormat(11.0f, kFontWeightSemiBold, &f), kOk);
    ASSERT_NE(f, nullptr);
    EXPECT_FLOAT_EQ(f->FontSize(), 16.5f);
    EXPECT_EQ(f->FamilyName(), expectedFamily);
    EXPECT_EQ(f->Weight(), kFontWeightSemiBold);
    EXPECT_EQ(f->GetRole(), TextFormat::Role::Text);
    QImage probe(4, 4, QImage::Format_ARGB32_Premultiplied);
    const TextFormatData& fonts = ResolveTextFormatFonts(*f, probe);
    // "Arial" is what the font configuration turns into its metric twin.
    if (!hasDin) {
        EXPECT_EQ(QFontInfo(fonts.mainFont).family(), QStringLiteral("Liberation Sans"));
    }
    EXPECT_NEAR(fonts.mainFont.pointSizeF() * probe.logicalDpiY() / 72.0, 16.5, 1e-6);

    std::unique_ptr<TextFormat> icon;
    EXPECT_EQ(ctx.CreateIconFormat(16.0f, nullptr), kInvalidArg);
    ASSERT_EQ(ctx.CreateIconFormat(16.0f, &icon), kOk);
    EXPECT_FLOAT_EQ(icon->FontSize(), 24.0f);
    EXPECT_EQ(icon->Weight(), kFontWeightNormal);
    EXPECT_EQ(icon->GetRole(), TextFormat::Role::Icon);
    EXPECT_EQ(icon->FamilyName(), u"Material Icons");
    EXPECT_EQ(icon->TextFamily(), expectedFamily);
    EXPECT_EQ(QFontInfo(ResolveTextFormatFonts(*icon, probe).mainFont).family(),
              QStringLiteral("Material Icons"));
}

TEST(D2DContext, InterfaceColoursFollowTheCurrentMode) {
    ModeGuard guard;
    D2DContext ctx;
    for (int m = 0; m < kReadingModeCount; ++m) {
        SetCurrentReadingMode(static_cast<ReadingMode>(m));
        const ReadingModeInfo& r = GetReadingModeInfo(static_cast<ReadingMode>(m));
        EXPECT_EQ(ctx.BackgroundColor(), r.backgroundColor);
        EXPECT_EQ(ctx.CanvasColor(), r.canvasColor);
        // The page fill is what the mode makes of white paper, so nothing flashes as tiles land.
        EXPECT_EQ(ctx.PageColor(), PaperColor(static_cast<ReadingMode>(m)));
        EXPECT_EQ(ctx.BorderColor(), r.borderColor);
        EXPECT_EQ(ctx.TextColor(), r.textColor);
        EXPECT_EQ(ctx.HoverColor(), r.hoverColor);
        EXPECT_EQ(ctx.ActiveColor(), r.activeColor);
        EXPECT_EQ(ctx.AccentColor(), r.accentColor);
        EXPECT_EQ(ctx.MutedTextColor(), (Color{r.textColor.r, r.textColor.g, r.textColor.b, 0.5f}));
        EXPECT_EQ(ctx.AccentTintColor(),
                  (Color{r.accentColor.r, r.accentColor.g, r.accentColor.b, 0.2f}));
    }
    SetCurrentReadingMode(ReadingMode::SmartInvert);
    EXPECT_EQ(ctx.PageColor(), ColorFromHex(0x0D0D0F)); // not the catalogue's 0x1F1F24
    SetCurrentReadingMode(ReadingMode::Forest);
    EXPECT_EQ(ctx.PageColor(), ColorFromHex(0xE8F0E4));
    EXPECT_EQ(ctx.AccentColor(), ColorFromHex(0xFFD700, 0.35f));
    EXPECT_EQ(ctx.MutedTextColor(), ColorFromHex(0xC8DCC0, 0.5f));
    EXPECT_EQ(ctx.AccentTintColor(), ColorFromHex(0xFFD700, 0.2f));
}

} // namespace
