// Drawing surface: frames rendered into an offscreen image and checked at known pixels.
// Shapes and their antialiasing, transform, clear, clips and layers, text layout and clipping,
// icon glyphs, the font families' kept answers, bitmaps wrapped without conversion and their
// area-filtered scaled copies.
#include "render/DeviceContext.h"
#include "render/Bitmap.h"
#include "render/BitmapSurfaceData_qt.h"
#include "render/Brush.h"
#include "render/IconFont.h"
#include "render/TextFormat.h"

#include "base/Logger.h"
#include "document/ReadingMode.h"
#include "support/LogCapture.h"
#include "unit/SurfaceTestSupport.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <mupdf/fitz.h>

#include <cstring>
#include <string>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

std::unique_ptr<Brush> MakeBrush(const DeviceContext& dc, Color c) {
    std::unique_ptr<Brush> b;
    EXPECT_EQ(dc.CreateSolidColorBrush(c, &b), kOk);
    return b;
}

// Opaque BGRA rows: `shade(x, y)` gives the grey level of each pixel.
std::vector<std::uint8_t> GreyPixels(int w, int h, int (*shade)(int, int)) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto v = static_cast<std::uint8_t>(shade(x, y));
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = v;
            p[1] = v;
            p[2] = v;
            p[3] = 255;
        }
    return px;
}

class Surface : public ::testing::Test {
  protected:
    void SetUp() override { Restart(200, 120); }

    // A new black target and a frame begun on it.
    void Restart(int w, int h) {
        if (dc.IsDrawing()) dc.EndDraw();
        ASSERT_EQ(dc.BindOffscreen(w, h), kOk);
        dc.BeginDraw();
        ASSERT_TRUE(dc.IsDrawing());
    }
    void End() { ASSERT_EQ(dc.EndDraw(), kOk); }

    std::shared_ptr<Bitmap> MakeBitmap(int w, int h, int (*shade)(int, int)) {
        std::shared_ptr<Bitmap> bmp;
        EXPECT_EQ(dc.CreateBitmap(w, h, GreyPixels(w, h, shade), w * 4, 1.0f, &bmp), kOk);
        return bmp;
    }

    std::unique_ptr<TextFormat> Format(float px, TextAlignment ta = TextAlignment::Leading,
                                       ParagraphAlignment pa = ParagraphAlignment::Near,
                                       WordWrapping ww = WordWrapping::NoWrap) {
        std::unique_ptr<TextFormat> f;
        EXPECT_EQ(dc.CreateTextFormat(u"Arial", kFontWeightNormal, px, &f), kOk);
        f->SetTextAlignment(ta);
        f->SetParagraphAlignment(pa);
        f->SetWordWrapping(ww);
        return f;
    }

    std::unique_ptr<TextFormat> IconFormat(float px) {
        std::unique_ptr<TextFormat> f;
        EXPECT_EQ(dc.CreateIconFormat(u"Arial", kFontWeightNormal, px, &f), kOk);
        f->SetTextAlignment(TextAlignment::Center);
        f->SetParagraphAlignment(ParagraphAlignment::Center);
        return f;
    }

    PixelBox All() const { return PixelBox{0, 0, dc.TargetWidth(), dc.TargetHeight()}; }

    DeviceContext dc;
};

// --- Shapes ------------------------------------------------------------------------------

TEST_F(Surface, FillRectangleCoversItsWholePixelsAndBlendsFractionalEdges) {
    auto red = MakeBrush(dc, ColorFromHex(0xFF0000));
    dc.FillRectangle({10, 10, 20, 20}, red.get());
    dc.FillRectangle({30.5f, 10, 40, 20}, red.get());
    End();
    EXPECT_EQ(dc.PixelAt(10, 10), 0xFFFF0000u);
    EXPECT_EQ(dc.PixelAt(19, 19), 0xFFFF0000u);
    for (auto [x, y] : {std::pair{9, 10}, {20, 10}, {10, 9}, {10, 20}})
        EXPECT_EQ(dc.PixelAt(x, y), kBlack) << x << "," << y;
    EXPECT_NEAR(ChanR(dc.PixelAt(30, 15)), 128, 3); // half covered
    EXPECT_EQ(dc.PixelAt(31, 15), 0xFFFF0000u);
}

TEST_F(Surface, RoundedRectangleCornerIsCutAndAntialiased) {
    auto white = MakeBrush(dc, ColorFromHex(0xFFFFFF));
    dc.FillRoundedRectangle({{10, 10, 110, 60}, 10, 10}, white.get());
    End();
    EXPECT_EQ(dc.PixelAt(10, 10), kBlack);  // outside the arc
    EXPECT_EQ(dc.PixelAt(60, 35), kWhite);  // inside
    EXPECT_EQ(dc.PixelAt(10, 35), kWhite);  // straight edge, whole pixel
    EXPECT_EQ(dc.PixelAt(109, 59), kBlack); // opposite corner
    const int partial = CountPixels(
        dc, {10, 10, 20, 20}, [](std::uint32_t p) { return ChanR(p) > 10 && ChanR(p) < 245; });
    EXPECT_GE(partial, 5); // the arc crosses pixels
}

TEST_F(Surface, OutlinesAreCentredOnTheirEdges) {
    auto white = MakeBrush(dc, ColorFromHex(0xFFFFFF));
    dc.DrawRectangle({50.5f, 50.5f, 80.5f, 80.5f}, white.get(), 1.0f);
    dc.DrawRoundedRectangle({{100.5f, 50.5f, 140.5f, 80.5f}, 6, 6}, white.get(), 1.0f);
    End();
    EXPECT_EQ(dc.PixelAt(50, 50), kWhite); // mitred corner
    EXPECT_EQ(dc.PixelAt(65, 50), kWhite);
    EXPECT_EQ(dc.PixelAt(80, 65), kWhite);
    EXPECT_EQ(dc.PixelAt(65, 65), kBlack); // not filled
    EXPECT_EQ(dc.PixelAt(65, 49), kBlack);
    EXPECT_EQ(dc.PixelAt(120, 50), kWhite);
    EXPECT_EQ(dc.PixelAt(100, 50), kBlack); // rounded corner
    EXPECT_EQ(dc.PixelAt(120, 65), kBlack);
}

TEST_F(Surface, EllipsesAndLines) {
    auto white = MakeBrush(dc, ColorFromHex(0xFFFFFF));
    dc.FillEllipse({{150, 40}, 20, 10}, white.get());
    dc.DrawEllipse({{50, 40}, 20, 20}, white.get(), 2.0f);
    dc.DrawLine({0, 100.5f}, {200, 100.5f}, white.get(), 1.0f);
    dc.DrawLine({0, 110}, {40, 120}, white.get(), 1.0f);
    End();
    EXPECT_EQ(dc.PixelAt(150, 40), kWhite);
    EXPECT_EQ(dc.PixelAt(150, 28), kBlack);
    EXPECT_EQ(dc.PixelAt(128, 40), kBlack);
    EXPECT_GE(CountPixels(dc, {128, 28, 172, 52},
                          [](std::uint32_t p) { return ChanR(p) > 10 && ChanR(p) < 245; }),
              10);
    EXPECT_EQ(dc.PixelAt(50, 40), kBlack);     // outline only
    EXPECT_GE(ChanR(dc.PixelAt(70, 40)), 240); // on the stroke
    EXPECT_EQ(dc.PixelAt(100, 100), kWhite);
    EXPECT_EQ(dc.PixelAt(100, 99), kBlack);
    EXPECT_EQ(dc.PixelAt(100, 101), kBlack);
    EXPECT_GE(CountPixels(dc, {0, 108, 40, 120},
                          [](std::uint32_t p) { return ChanR(p) > 10 && ChanR(p) < 245; }),
              20); // the slanted line is antialiased
}

// Level and upright lines cover the band of their width around them, with flat ends, drawn
// either way and moved by the transform; a pixel the band covers half is half lit.
TEST_F(Surface, LevelAndUprightLinesCoverTheBandAroundThem) {
    auto white = MakeBrush(dc, ColorFromHex(0xFFFFFF));
    dc.DrawLine({10, 20}, {60, 20}, white.get(), 1.0f);         // on a pixel edge: two rows half
    dc.DrawLine({60, 40.5f}, {10, 40.5f}, white.get(), 1.0f);   // right to left, one row
    dc.DrawLine({100.5f, 10}, {100.5f, 50}, white.get(), 2.0f); // upright, two pixels wide
    dc.SetTransform(Matrix3x2F::Translation(30, 60));
    dc.DrawLine({0, 0.5f}, {20, 0.5f}, white.get(), 1.0f); // row 60, x 30..49
    End();
    struct Case {
        int x, y;
        int red; // -1: black
    };
    for (const Case c :
         {Case{30, 19, 128}, Case{30, 20, 128}, Case{30, 18, -1},   Case{30, 21, -1},
          Case{10, 19, 128}, Case{9, 19, -1},   Case{60, 19, -1}, // flat ends
          Case{30, 40, 255}, Case{30, 39, -1},  Case{30, 41, -1},   Case{59, 40, 255},
          Case{60, 40, -1},  Case{99, 30, 128}, Case{100, 30, 255}, Case{101, 30, 128},
          Case{102, 30, -1}, Case{100, 9, -1},  Case{100, 50, -1},  Case{30, 60, 255},
          Case{49, 60, 255}, Case{50, 60, -1},  Case{29, 60, -1}}) {
        const std::uint32_t p = dc.PixelAt(c.x, c.y);
        if (c.red < 0)
            EXPECT_EQ(p, kBlack) << c.x << "," << c.y;
        else
            EXPECT_NEAR(ChanR(p), c.red, 3) << c.x << "," << c.y;
    }
}

TEST_F(Surface, TransformOffsetsLaterPrimitives) {
    auto white = MakeBrush(dc, ColorFromHex(0xFFFFFF));
    dc.SetTransform(Matrix3x2F::Translation(100, 50));
    EXPECT_EQ(dc.GetTransform(), Matrix3x2F::Translation(100, 50));
    dc.FillRectangle({0, 0, 10, 10}, white.get());
    dc.SetTransform(Matrix3x2F::Identity());
    dc.FillRectangle({0, 0, 5, 5}, white.get());
    End();
    EXPECT_EQ(dc.PixelAt(100, 50), kWhite);
    EXPECT_EQ(dc.PixelAt(109, 59), kWhite);
    EXPECT_EQ(dc.PixelAt(110, 60), kBlack);
    EXPECT_EQ(dc.PixelAt(4, 4), kWhite);
    EXPECT_EQ(dc.PixelAt(5, 5), kBlack);
}

TEST_F(Surface, ClearReplacesTheClippedTargetWhateverTheTransform) {
    dc.SetTransform(Matrix3x2F::Translation(1000, 1000));
    dc.Clear(ColorFromHex(0x00FF00));
    dc.SetTransform(Matrix3x2F::Identity());
    dc.PushAxisAlignedClip({0, 0, 50, 50}, AntialiasMode::Aliased);
    dc.Clear(Color{0, 0, 1, 0.5f}); // replaced, not blended
    dc.PopAxisAlignedClip();
    End();
    EXPECT_EQ(dc.PixelAt(199, 119), 0xFF00FF00u);
    EXPECT_EQ(dc.PixelAt(50, 50), 0xFF00FF00u);
    EXPECT_EQ(ChanA(dc.PixelAt(10, 10)), 128);
    EXPECT_EQ(ChanG(dc.PixelAt(10, 10)), 0);
}

TEST_F(Surface, NullBrushSkipsThePrimitive) {
    dc.FillRectangle({0, 0, 200, 120}, nullptr);
    dc.DrawLine({0, 0}, {200, 120}, nullptr);
    End();
    EXPECT_EQ(InkBox(dc, All(), kBlack).right, 0);
}

// --- Clips and layers --------------------------------------------------------------------

TEST_F(Surface, ClipsKeepPixelsWhoseCentresAreInsideAndNest) {
    auto white = MakeBrush(dc, ColorFromHex(0xFFFFFF));
    auto red = MakeBrush(dc, ColorFromHex(0xFF0000));
    auto green = MakeBrush(dc, ColorFromHex(0x00FF00));
    auto blue = MakeBrush(dc, ColorFromHex(0x0000FF));
    dc.PushAxisAlignedClip({20.4f, 20.6f, 60.5f, 40.5f}, AntialiasMode::Aliased);
    dc.FillRectangle({0, 0, 200, 120}, white.get());
    dc.PushAxisAlignedClip({40, 0, 200, 120}, AntialiasMode::PerPrimitive);
    dc.FillRectangle({0, 0, 200, 120}, red.get());
    dc.PopAxisAlignedClip();
    dc.FillRectangle({0, 0, 30, 120}, green.get()); // outer clip again
    dc.PopAxisAlignedClip();
    dc.FillRectangle({0, 110, 200, 120}, blue.get()); // no clip
    End();
    auto box = InkBox(dc, {0, 0, 200, 100}, kBlack);
    EXPECT_EQ(box.left, 20);
    EXPECT_EQ(box.top, 21);
    EXPECT_EQ(box.right, 60);
    EXPECT_EQ(box.bottom, 40);
    EXPECT_EQ(dc.PixelAt(45, 30), 0xFFFF0000u);
    EXPECT_EQ(dc.PixelAt(35, 30), kWhite);
    EXPECT_EQ(dc.PixelAt(25, 30), 0xFF00FF00u);
    EXPECT_EQ(dc.PixelAt(0, 115), 0xFF0000FFu);
    EXPECT_EQ(dc.PixelAt(199, 119), 0xFF0000FFu);
}

TEST_F(Surface, ClipIsTakenThroughTheTransformAtPushTime) {
    auto white = MakeBrush(dc, ColorFromHex(0xFFFFFF));
    dc.SetTransform(Matrix3x2F::Translation(100, 50));
    dc.PushAxisAlignedClip({0, 0, 10, 10}, AntialiasMode::Aliased);
    dc.SetTransform(Matrix3x2F::Identity());
    dc.FillRectangle({0, 0, 200, 120}, white.get());
    dc.PopAxisAlignedClip();
    End();
    auto box = InkBox(dc, All(), kBlack);
    EXPECT_EQ(box.left, 100);
    EXPECT_EQ(box.top, 50);
    EXPECT_EQ(box.right, 110);
    EXPECT_EQ(box.bottom, 60);
}

TEST_F(Surface, LayerClipsToItsBoundsAndPopsMustMatch) {
    auto white = MakeBrush(dc, ColorFromHex(0xFFFFFF));
    dc.PushLayer({10, 10, 30, 30});
    const LogCapture seq;
    dc.PopAxisAlignedClip(); // wrong kind: refused, the layer stays
    EXPECT_TRUE(seq.Contains("HR failed: 0x88990001 at src/render/DeviceContext_qt.cpp:"));
    dc.FillRectangle({0, 0, 200, 120}, white.get());
    dc.PopLayer();
    End();
    auto box = InkBox(dc, All(), kBlack);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 10);
    EXPECT_EQ(box.right, 30);
    EXPECT_EQ(box.bottom, 30);
}

TEST_F(Surface, DisjointClipsDrawNothing) {
    auto white = MakeBrush(dc, ColorFromHex(0xFFFFFF));
    dc.PushAxisAlignedClip({0, 0, 10, 10}, AntialiasMode::Aliased);
    dc.PushLayer({50, 50, 60, 60});
    dc.FillRectangle({0, 0, 200, 120}, white.get());
    dc.PopLayer();
    dc.PopAxisAlignedClip();
    End();
    EXPECT_EQ(InkBox(dc, All(), kBlack).right, 0);
}

// --- Frames and resources ----------------------------------------------------------------

TEST(SurfaceFrame, FailuresAreReportedAndLogged) {
    DeviceContext dc;
    EXPECT_FALSE(dc.HasTarget());
    LogCapture seq;
    dc.BeginDraw(); // nothing bound
    EXPECT_TRUE(seq.Contains("HR failed: 0x88990002 at src/render/DeviceContext_qt.cpp:"));
    EXPECT_FALSE(dc.IsDrawing());
    auto brush = MakeBrush(dc, ColorFromHex(0xFFFFFF));
    dc.FillRectangle({0, 0, 10, 10}, brush.get()); // skipped, no crash
    EXPECT_EQ(dc.EndDraw(), kWrongState);

    EXPECT_EQ(dc.BindOffscreen(0, 10), kInvalidArg);
    ASSERT_EQ(dc.BindOffscreen(20, 20), kOk);
    dc.BeginDraw();
    seq = LogCapture();
    dc.BeginDraw(); // twice
    EXPECT_TRUE(seq.Contains("HR failed: 0x88990001 at src/render/DeviceContext_qt.cpp:"));
    dc.PushAxisAlignedClip({0, 0, 5, 5}, AntialiasMode::Aliased);
    EXPECT_EQ(dc.EndDraw(), kPushPopUnbalanced);
    EXPECT_EQ(dc.EndDraw(), kWrongState);
    dc.FillRectangle({0, 0, 20, 20}, brush.get()); // outside a frame: skipped
    EXPECT_EQ(dc.PixelAt(10, 10), kBlack);
    EXPECT_EQ(dc.BindWindow(nullptr), kInvalidArg);
}

TEST(SurfaceResources, InvalidArgumentsAreRefused) {
    DeviceContext dc;
    std::shared_ptr<Bitmap> bmp;
    struct Case {
        int w, h, stride;
        std::size_t bytes;
    };
    for (const Case c :
         {Case{0, 4, 16, 64}, Case{4, 0, 16, 64}, Case{4, 4, 12, 64}, Case{4, 4, 16, 63}}) {
        EXPECT_EQ(
            dc.CreateBitmap(c.w, c.h, std::vector<std::uint8_t>(c.bytes), c.stride, 1.0f, &bmp),
            kInvalidArg);
        EXPECT_EQ(bmp, nullptr);
    }
    EXPECT_EQ(dc.CreateBitmap(4, 4, std::vector<std::uint8_t>(64), 16, 1.0f, nullptr), kInvalidArg);
    EXPECT_EQ(dc.CreateBitmap(4, 4, std::vector<std::uint8_t>(64), 16, 1.5f, &bmp), kOk);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(bmp->Dpr(), 1.5f);

    std::unique_ptr<TextFormat> f;
    EXPECT_EQ(dc.CreateTextFormat(u"Arial", 400, 12, nullptr), kInvalidArg);
    EXPECT_EQ(dc.CreateTextFormat(u"", 400, 12, &f), kInvalidArg);
    EXPECT_EQ(dc.CreateTextFormat(u"Arial", 400, 0, &f), kInvalidArg);
    EXPECT_EQ(f, nullptr);
    // A family the system lacks is substituted at draw time, as a layout engine's fallback does.
    EXPECT_EQ(dc.CreateTextFormat(u"Segoe UI", 600, 12.5f, &f), kOk);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->FamilyName(), u"Segoe UI");
    EXPECT_EQ(f->Weight(), 600);
    EXPECT_EQ(f->FontSize(), 12.5f);

    std::unique_ptr<Brush> brush;
    EXPECT_EQ(dc.CreateSolidColorBrush(ColorFromHex(0x123456), nullptr), kInvalidArg);
    EXPECT_EQ(dc.CreateSolidColorBrush(ColorFromHex(0x123456), &brush), kOk);
    brush->SetColor(ColorFromHex(0x654321));
    EXPECT_EQ(brush->GetColor(), ColorFromHex(0x654321));
}

// --- Text --------------------------------------------------------------------------------

TEST_F(Surface, ClippedTextStaysInsideItsRectangleInTheBrushColour) {
    auto red = MakeBrush(dc, ColorFromHex(0xFF0000));
    auto f = Format(20);
    const RectF rect{20, 20, 80, 44};
    dc.DrawText(u"WWWWWWWWWWWW", f.get(), rect, red.get(), DrawTextOptions::Clip);
    End();
    auto box = InkBox(dc, All(), kBlack);
    ASSERT_GT(box.right, 0);
    EXPECT_GE(box.left, 20);
    EXPECT_GE(box.top, 20);
    EXPECT_LE(box.right, 80);
    EXPECT_LE(box.bottom, 44);
    // Every touched pixel is a shade of the text colour, and the stems are solid.
    EXPECT_EQ(
        CountPixels(dc, All(), [](std::uint32_t p) { return ChanG(p) != 0 || ChanB(p) != 0; }), 0);
    EXPECT_GE(CountPixels(dc, All(), [](std::uint32_t p) { return p == 0xFFFF0000u; }), 10);

    Restart(200, 120);
    dc.DrawText(u"WWWWWWWWWWWW", f.get(), rect, red.get(), DrawTextOptions::None);
    End();
    EXPECT_GT(InkBox(dc, All(), kBlack).right, 120); // spills out without the clip
}

// A label drawn again is drawn from its kept layout, to the same pixels; a long text is laid
// out for each draw and not kept, yet drawn all the same.
TEST_F(Surface, ShortTextsKeepTheirLayoutsAndLongOnesDoNot) {
    auto white = MakeBrush(dc, ColorFromHex(0xFFFFFF));
    const auto f = Format(16);
    const RectF rect{10, 10, 190, 110};
    dc.DrawText(u"Outline", f.get(), rect, white.get());
    End();
    EXPECT_EQ(dc.KeptTextLayouts(), 1u);
    std::vector<std::uint32_t> first;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x)
            first.push_back(dc.PixelAt(x, y));
    Restart(200, 120);
    dc.DrawText(u"Outline", f.get(), rect, white.get());
    End();
    EXPECT_EQ(dc.KeptTextLayouts(), 1u);
    std::size_t i = 0, differ = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x)
            if (dc.PixelAt(x, y) != first[i++]) ++differ;
    EXPECT_EQ(differ, 0u);

    Restart(200, 120);
    const std::u16string note(300, u'w');
    const auto wrapped =
        Format(12, TextAlignment::Leading, ParagraphAlignment::Near, WordWrapping::Wrap);
    dc.DrawText(note, wrapped.get(), rect, white.get());
    End();
    EXPECT_EQ(dc.KeptTextLayouts(), 1u);
    EXPECT_GT(InkBox(dc, All(), kBlack).bottom, 40); // several lines of it
}

TEST_F(Surface, TextSizeIsInPhysicalPixels) {
    auto white = MakeBrush(dc, ColorFromHex(0xFFFFFF));
    for (float px : {16.5f, 33.0f}) {
        Restart(200, 120);
        dc.DrawText(u"H", Format(px).get(), {10, 10, 190, 110}, white.get());
        End();
        auto box = InkBox(dc, All(), kBlack);
        // The capital H of the interface font is 0.69 em high.
        EXPECT_NEAR(box.bottom - box.top, px * 0.69f, 1.5f) << px;
    }
}

TEST_F(Surface, TextAlignsHorizontallyAndVertically) {
    auto white = MakeBrush(dc, ColorFromHex(0xFFFFFF));
    struct Case {
        TextAlignment ta;
        ParagraphAlignment pa;
        float centreX, centreY; // expected ink centre, within the tolerance below
    };
    const RectF rect{0, 0, 200, 120};
    for (const Case c : {Case{TextAlignment::Leading, ParagraphAlignment::Near, -1, -1},
                         Case{TextAlignment::Center, ParagraphAlignment::Center, 100, 60},
                         Case{TextAlignment::Trailing, ParagraphAlignment::Far, -1, -1}}) {
        Restart(200, 120);
        dc.DrawText(u"HHH", Format(20, c.ta, c.pa).get(), rect, white.get());
        End();
        auto box = InkBox(dc, All(), kBlack);
        ASSERT_GT(box.right, 0);
        const float cx = (box.left + box.right) / 2.0f;
        const float cy = (box.top + box.bottom) / 2.0f;
        switch (c.ta) {
        case TextAlignment::Leading:
            EXPECT_LT(box.left, 6);
            break;
        case TextAlignment::Center:
            EXPECT_NEAR(cx, c.centreX, 2.0f);
            break;
        case TextAlignment::Trailing:
            EXPECT_GT(box.right, 194);
            break;
        }
        switch (c.pa) {
        case ParagraphAlignment::Near:
            EXPECT_LT(box.top, 8);
            break;
        case ParagraphAlignment::Center:
            EXPECT_NEAR(cy, c.centreY, 2.0f);
            break;
        case ParagraphAlignment::Far:
            EXPECT_GT(box.bottom, 110);
            break;
        }
    }
}

TEST_F(Surface, WordWrappingAndLineBreaks) {
    auto white = MakeBrush(dc, ColorFromHex(0xFFFFFF));
    const RectF narrow{0, 0, 100, 120};
    const std::u16string words = u"alpha beta gamma delta epsilon";

    dc.DrawText(
        words,
        Format(16, TextAlignment::Leading, ParagraphAlignment::Near, WordWrapping::Wrap).get(),
        narrow, white.get());
    End();
    auto wrapped = InkBox(dc, All(), kBlack);
    EXPECT_LE(wrapped.right, 100);
    EXPECT_GT(wrapped.bottom - wrapped.top, 40); // three lines or more

    Restart(400, 120);
    dc.DrawText(words, Format(16).get(), narrow, white.get());
    End();
    auto single = InkBox(dc, All(), kBlack);
    EXPECT_GT(single.right, 150);
    EXPECT_LT(single.bottom - single.top, 20);

    // A word longer than the line is broken rather than left to spill.
    Restart(400, 120);
    dc.DrawText(
        u"abcdefghijklmnopqrstuvwxyz",
        Format(16, TextAlignment::Leading, ParagraphAlignment::Near, WordWrapping::Wrap).get(),
        narrow, white.get());
    End();
    EXPECT_LE(InkBox(dc, All(), kBlack).right, 100);

    Restart(400, 120);
    dc.DrawText(u"HH\nHH", Format(16).get(), narrow, white.get());
    End();
    auto twoLines = InkBox(dc, All(), kBlack);
    EXPECT_GT(twoLines.bottom - twoLines.top, 25);
    EXPECT_LT(twoLines.right, 40);
}

// --- Icons -------------------------------------------------------------------------------

// Crop of the ink of an image around its bounding box, as grey levels.
struct InkCrop {
    int w = 0, h = 0;
    std::vector<int> grey;
};

InkCrop CropOf(const DeviceContext& dc) {
    auto box = InkBox(dc, {0, 0, dc.TargetWidth(), dc.TargetHeight()}, kBlack);
    InkCrop c{box.right - box.left, box.bottom - box.top, {}};
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            c.grey.push_back(ChanR(dc.PixelAt(x, y)));
    return c;
}

InkCrop CropOf(const QImage& img) {
    int l = img.width(), t = img.height(), r = 0, b = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != kBlack) {
                l = std::min(l, x), t = std::min(t, y);
                r = std::max(r, x + 1), b = std::max(b, y + 1);
            }
    InkCrop c{std::max(0, r - l), std::max(0, b - t), {}};
    for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x)
            c.grey.push_back(qRed(img.pixel(x, y)));
    return c;
}

// Mean absolute grey difference of two crops of the same size; 255 when the sizes differ.
double CropDistance(const InkCrop& a, const InkCrop& b) {
    if (a.w != b.w || a.h != b.h || a.grey.empty()) return 255.0;
    double sum = 0;
    for (std::size_t i = 0; i < a.grey.size(); ++i)
        sum += std::abs(a.grey[i] - b.grey[i]);
    return sum / static_cast<double>(a.grey.size());
}

// The Material Icons glyph `glyph` drawn straight with Qt, white on black.
InkCrop ReferenceGlyph(char16_t glyph, int px) {
    QImage img(120, 120, QImage::Format_ARGB32_Premultiplied);
    img.fill(kBlack);
    QPainter p(&img);
    QFont font(QString::fromUtf16(kIconFontFamily));
    font.setPixelSize(px);
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QPointF(20, 100), QString(QChar(glyph)));
    p.end();
    return CropOf(img);
}

TEST_F(Surface, IconCodePointDrawsItsMappedGlyph) {
    auto white = MakeBrush(dc, ColorFromHex(0xFFFFFF));
    dc.DrawText(u"\uE721", IconFormat(32).get(), {0, 0, 48, 48}, white.get());
    End();
    const InkCrop drawn = CropOf(dc);
    ASSERT_GT(drawn.w, 15); // a glyph of some size was drawn
    EXPECT_GE(CountPixels(dc, All(), [](std::uint32_t p) { return p == kWhite; }), 20);
    // Centred in its rectangle.
    auto box = InkBox(dc, All(), kBlack);
    EXPECT_NEAR((box.left + box.right) / 2.0, 24.0, 2.0);
    EXPECT_NEAR((box.top + box.bottom) / 2.0, 24.0, 3.0);
    // It is the magnifier of the icon font, not another glyph.
    EXPECT_LT(CropDistance(drawn, ReferenceGlyph(MapIconCodePoint(0xE721), 32)), 12.0);
    EXPECT_GT(CropDistance(drawn, ReferenceGlyph(MapIconCodePoint(0xE713), 32)), 30.0);
}

TEST_F(Surface, UnmappedPrivateUseCodePointsDrawNothing) {
    auto white = MakeBrush(dc, ColorFromHex(0xFFFFFF));
    ASSERT_EQ(MapIconCodePoint(0xE000), 0);
    ASSERT_EQ(MapIconCodePoint(0xF8FF), 0);
    dc.DrawText(u"\uE000\uF8FF", IconFormat(32).get(), {0, 0, 48, 48}, white.get());
    dc.DrawText(u"\uE8B6", Format(32).get(), {60, 0, 120, 48}, white.get(), // a font code point
                DrawTextOptions::InterfaceIcons);
    End();
    EXPECT_EQ(InkBox(dc, All(), kBlack).right, 0);
}

// Text read from a document (an outline title, a search snippet) is never drawn as interface
// icons: its private-use characters show as the replacement character, not as the icon font's
// glyph at that code point.
TEST_F(Surface, PrivateUseCharactersOfADocumentAreNotIcons) {
    auto white = MakeBrush(dc, ColorFromHex(0xFFFFFF));
    dc.DrawText(u"\uE721", Format(32).get(), {0, 0, 48, 48}, white.get());
    End();
    const InkCrop asText = CropOf(dc);
    EXPECT_GT(asText.w, 0);
    EXPECT_GT(CropDistance(asText, ReferenceGlyph(MapIconCodePoint(0xE721), 32)), 30.0);
    Restart(200, 120);
    dc.DrawText(u"\uFFFD", Format(32).get(), {0, 0, 48, 48}, white.get());
    End();
    EXPECT_LT(CropDistance(CropOf(dc), asText), 1.0);
}

TEST_F(Surface, TextAndIconsMixInBothKindsOfFormat) {
    auto white = MakeBrush(dc, ColorFromHex(0xFFFFFF));
    // An icon inside a text format (the notes marker) adds its glyph's width.
    dc.DrawText(u" 3 Notes", Format(16).get(), {0, 0, 200, 30}, white.get());
    dc.DrawText(u"\uE70B 3 Notes", Format(16).get(), {0, 40, 200, 70}, white.get(),
                DrawTextOptions::InterfaceIcons);
    // The same code point in text from a document (an outline title, a search snippet) is not
    // an icon: the text font draws it (as a box, or nothing), never the notes glyph.
    dc.DrawText(u"\uE70B 3 Notes", Format(16).get(), {0, 80, 200, 110}, white.get());
    End();
    auto plain = InkBox(dc, {0, 0, 200, 30}, kBlack);
    auto marked = InkBox(dc, {0, 40, 200, 70}, kBlack);
    EXPECT_GT(marked.right - marked.left, plain.right - plain.left + 10);
    int differing = 0; // the first 20 pixels of each row: the glyph's place
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 20; ++x)
            differing += dc.PixelAt(x, 40 + y) != dc.PixelAt(x, 80 + y);
    EXPECT_GT(differing, 20);

    // Characters outside the private-use area in an icon format come from the text font:
    // "x" looks like the text font's "x", and "✕" draws.
    Restart(200, 120);
    dc.DrawText(u"x", IconFormat(40).get(), {0, 0, 60, 60}, white.get());
    End();
    const InkCrop iconX = CropOf(dc);
    Restart(200, 120);
    dc.DrawText(u"x", Format(40).get(), {0, 0, 60, 60}, white.get());
    End();
    const InkCrop textX = CropOf(dc);
    EXPECT_EQ(iconX.w, textX.w);
    EXPECT_EQ(iconX.h, textX.h);
    Restart(200, 120);
    dc.DrawText(u"\u2715", IconFormat(20).get(), {0, 0, 40, 40}, white.get());
    End();
    EXPECT_GT(InkBox(dc, All(), kBlack).right, 0);
}

TEST(IconFontTable, EveryMappedGlyphExistsInTheIconFont) {
    QFont font(QString::fromUtf16(kIconFontFamily));
    font.setPixelSize(24);
    QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    ASSERT_EQ(raw.familyName(), QString::fromUtf16(kIconFontFamily));
    char16_t previous = 0;
    for (const IconGlyph& g : IconGlyphTable()) {
        EXPECT_TRUE(IsPrivateUse(g.codePoint)) << g.name;
        EXPECT_GT(g.codePoint, previous) << "sorted, no duplicates: " << g.name;
        previous = g.codePoint;
        EXPECT_TRUE(raw.supportsCharacter(QChar(g.glyph))) << g.name;
        EXPECT_EQ(MapIconCodePoint(g.codePoint), g.glyph);
    }
    // The reading modes' own icons are all mapped.
    for (int m = 0; m < kReadingModeCount; ++m) {
        const ReadingModeInfo& info = GetReadingModeInfo(static_cast<ReadingMode>(m));
        ASSERT_NE(info.icon, nullptr);
        EXPECT_NE(MapIconCodePoint(info.icon[0]), 0) << m;
    }
    EXPECT_EQ(MapIconText(u"a\uE000b\uE721c"), std::u16string(u"ab\uE8B6c"));
    EXPECT_FALSE(ContainsPrivateUse(u"\u2715 plain"));
}

// The answers about font families are kept, and asked again once the application's fonts
// change: a family registered later is found, and is gone once removed. The family comes from
// the document library's own copy of Noto Music, which systems seldom install.
TEST(FontFamilies, AnswersFollowFontsRegisteredAndRemoved) {
    const QString family = QStringLiteral("Noto Music");
    if (QFontDatabase::hasFamily(family)) GTEST_SKIP() << "Noto Music is installed here";
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED);
    ASSERT_NE(ctx, nullptr);
    int length = 0;
    const unsigned char* data = fz_lookup_noto_music_font(ctx, &length);
    ASSERT_NE(data, nullptr);
    const QByteArray bytes(reinterpret_cast<const char*>(data), length);
    fz_drop_context(ctx);

    EXPECT_FALSE(DeviceContext::HasFontFamily(u"Noto Music"));
    EXPECT_FALSE(DeviceContext::HasFontFamily(u"Noto Music")); // the kept answer
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(QFontDatabase::applicationFontFamilies(id).contains(family));
    EXPECT_TRUE(DeviceContext::HasFontFamily(u"Noto Music"));
    EXPECT_TRUE(DeviceContext::HasFontFamily(kIconFontFamily)); // other answers unchanged
    ASSERT_TRUE(QFontDatabase::removeApplicationFont(id));
    EXPECT_FALSE(DeviceContext::HasFontFamily(u"Noto Music"));
}

// --- Bitmaps -----------------------------------------------------------------------------

TEST_F(Surface, BitmapBytesAreDrawnWithoutConversion) {
    // Two rows of four pixels, with padding at the end of each row.
    const int stride = 20;
    std::vector<std::uint8_t> px(stride * 2, 0xEE);
    const std::uint8_t bgra[8][4] = {{0x10, 0x20, 0x30, 0xFF}, {0x40, 0x50, 0x60, 0xFF},
                                     {0x70, 0x80, 0x90, 0xFF}, {0xA0, 0xB0, 0xC0, 0xFF},
                                     {0x01, 0x02, 0x03, 0xFF}, {0x04, 0x05, 0x06, 0xFF},
                                     {0x07, 0x08, 0x09, 0xFF}, {0x0A, 0x0B, 0x0C, 0xFF}};
    for (int i = 0; i < 8; ++i)
        std::memcpy(&px[(i / 4) * stride + (i % 4) * 4], bgra[i], 4);
    std::shared_ptr<Bitmap> bmp;
    ASSERT_EQ(dc.CreateBitmap(4, 2, px, stride, 1.0f, &bmp), kOk);
    dc.DrawBitmap(bmp.get(), {10, 10, 14, 12}, 1.0f, InterpolationMode::Linear);
    dc.DrawBitmap(bmp.get(), {20, 10, 24, 12}, 1.0f, InterpolationMode::HighQuality);
    End();
    for (int i = 0; i < 8; ++i) {
        const std::uint32_t expected = Argb(bgra[i][3], bgra[i][2], bgra[i][1], bgra[i][0]);
        EXPECT_EQ(dc.PixelAt(10 + i % 4, 10 + i / 4), expected) << i;
        EXPECT_EQ(dc.PixelAt(20 + i % 4, 10 + i / 4), expected) << i;
    }
    // The surface reads the bitmap's own bytes.
    ASSERT_NE(bmp->SurfaceData(), nullptr);
    EXPECT_EQ(bmp->SurfaceData()->image.constBits(), bmp->Pixels());
    EXPECT_EQ(dc.ResampleCount(), 0u);
}

int Rows(int, int y) {
    return (y % 2) ? 255 : 0;
}
int Columns(int x, int) {
    return (x % 2) ? 255 : 0;
}
int White(int, int) {
    return 255;
}
int Quadrants(int x, int y) {
    return (x < 2) == (y < 2) ? 255 : 0;
}

TEST_F(Surface, ScaledDownLinePatternsBecomeUniformGreyWithoutAliasing) {
    for (auto shade : {Rows, Columns}) {
        Restart(300, 300);
        auto bmp = MakeBitmap(512, 512, shade);
        // A tile's size on screen at a ratio of 1: 512 × 96 / 380 pixels.
        const float side = 512.0f * 96.0f / 380.0f;
        dc.DrawBitmap(bmp.get(), {0, 0, side, side}, 1.0f, InterpolationMode::HighQuality);
        dc.DrawBitmap(bmp.get(), {150, 150, 150 + side, 150 + side}, 1.0f,
                      InterpolationMode::Linear);
        End();
        int lo = 255, hi = 0;
        for (int y = 1; y < 128; ++y)
            for (int x = 1; x < 128; ++x) {
                lo = std::min(lo, ChanR(dc.PixelAt(x, y)));
                hi = std::max(hi, ChanR(dc.PixelAt(x, y)));
            }
        EXPECT_GE(lo, 118);
        EXPECT_LE(hi, 137);
        // The same pattern merely interpolated beats into stripes: the check above can fail.
        int linearLo = 255, linearHi = 0;
        for (int y = 151; y < 278; ++y)
            for (int x = 151; x < 278; ++x) {
                linearLo = std::min(linearLo, ChanR(dc.PixelAt(x, y)));
                linearHi = std::max(linearHi, ChanR(dc.PixelAt(x, y)));
            }
        EXPECT_GT(linearHi - linearLo, 60);
    }
}

TEST_F(Surface, ScaledCopyIsReusedAtTheSameSizeAndRemadeAtAnother) {
    Restart(300, 300);
    auto bmp = MakeBitmap(512, 512, Rows);
    dc.DrawBitmap(bmp.get(), {0, 0, 128.3f, 128.3f}, 1.0f, InterpolationMode::HighQuality);
    EXPECT_EQ(dc.ResampleCount(), 1u);
    const void* first = bmp->SurfaceData()->scaled.constBits();
    // Elsewhere, same size (scrolled by a fraction of a pixel): the copy is reused.
    dc.DrawBitmap(bmp.get(), {140.4f, 0.2f, 268.7f, 128.5f}, 1.0f, InterpolationMode::HighQuality);
    EXPECT_EQ(dc.ResampleCount(), 1u);
    EXPECT_EQ(bmp->SurfaceData()->scaled.constBits(), first);
    EXPECT_EQ(bmp->SurfaceData()->scaledWidth, 129);
    // Another size: a new copy, and again when going back.
    dc.DrawBitmap(bmp.get(), {0, 140, 100, 240}, 1.0f, InterpolationMode::HighQuality);
    EXPECT_EQ(dc.ResampleCount(), 2u);
    EXPECT_EQ(bmp->SurfaceData()->scaledWidth, 100);
    dc.DrawBitmap(bmp.get(), {0, 0, 128.3f, 128.3f}, 1.0f, InterpolationMode::HighQuality);
    EXPECT_EQ(dc.ResampleCount(), 3u);
    End();
    // The reused copy was drawn as it is: both places hold the same pixels.
    for (int y = 0; y < 128; y += 7)
        for (int x = 0; x < 128; x += 5)
            ASSERT_EQ(dc.PixelAt(x, y), dc.PixelAt(140 + x, y)) << x << "," << y;
}

TEST_F(Surface, NeighbouringTilesMeetWithoutSeams) {
    Restart(300, 150);
    auto a = MakeBitmap(512, 512, White);
    auto b = MakeBitmap(512, 512, White);
    for (float shift : {0.0f, 0.3f, 0.5f, 0.7f}) {
        dc.Clear(Color{0, 0, 0, 1});
        const float s = 512.0f * 96.0f / 380.0f;
        const float x0 = 10.0f + shift, x1 = x0 + s, x2 = x1 + s;
        dc.DrawBitmap(a.get(), {x0, 0, x1, s}, 1.0f, InterpolationMode::HighQuality);
        dc.DrawBitmap(b.get(), {x1, 0, x2, s}, 1.0f, InterpolationMode::HighQuality);
        dc.EndDraw();
        for (int x = static_cast<int>(x0) + 1; x < static_cast<int>(x2) - 1; ++x)
            ASSERT_EQ(dc.PixelAt(x, 60), kWhite) << "shift " << shift << " x " << x;
        dc.BeginDraw();
    }
    EXPECT_EQ(dc.ResampleCount(), 2u); // one copy each, kept while scrolling
    End();
}

TEST_F(Surface, EnlargedOrUnscaledBitmapsNeedNoCopy) {
    auto quad = MakeBitmap(4, 4, Quadrants);
    dc.DrawBitmap(quad.get(), {0, 0, 40, 40}, 1.0f, InterpolationMode::HighQuality);
    dc.DrawBitmap(quad.get(), {100, 0, 104, 4}, 1.0f, InterpolationMode::HighQuality);
    dc.DrawBitmap(quad.get(), {120, 0, 124, 4}, 0.5f, InterpolationMode::Linear);
    End();
    EXPECT_EQ(dc.ResampleCount(), 0u);
    EXPECT_EQ(dc.PixelAt(5, 5), kWhite);
    EXPECT_EQ(dc.PixelAt(35, 5), kBlack);
    EXPECT_EQ(dc.PixelAt(35, 35), kWhite);
    EXPECT_EQ(dc.PixelAt(100, 0), kWhite);
    EXPECT_EQ(dc.PixelAt(103, 0), kBlack);
    EXPECT_NEAR(ChanR(dc.PixelAt(120, 0)), 128, 2); // half opacity over black
}

// A translucent colour laid over a known background gives, filled opaque, the pixels the
// translucent fill gives there.
TEST_F(Surface, OverGivesTheColourATranslucentFillLeaves) {
    const Color backgrounds[] = {{0.12f, 0.12f, 0.14f, 1.0f}, {0.96f, 0.93f, 0.85f, 1.0f}};
    const Color tints[] = {
        {0.36f, 0.62f, 0.98f, 0.2f}, {1.0f, 0.5f, 0.0f, 0.65f}, {0.2f, 0.9f, 0.4f, 1.0f}};
    for (const Color& under : backgrounds)
        for (const Color& top : tints) {
            Restart(40, 20);
            auto bg = MakeBrush(dc, under);
            auto tint = MakeBrush(dc, top);
            auto composite = MakeBrush(dc, Over(top, under));
            dc.FillRectangle({0, 0, 40, 20}, bg.get());
            dc.FillRectangle({0, 0, 20, 20}, tint.get());
            dc.FillRectangle({20, 0, 40, 20}, composite.get());
            End();
            EXPECT_EQ(Over(top, under).a, 1.0f);
            EXPECT_LE(Diff(dc.PixelAt(5, 5), dc.PixelAt(25, 5)), 1) << top.r << " over " << under.r;
        }
    // Over nothing, the colour stays as it is.
    const Color alone = Over(Color{0.5f, 0.25f, 1.0f, 0.4f}, Color{0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(alone.r, 0.5f);
    EXPECT_FLOAT_EQ(alone.b, 1.0f);
    EXPECT_FLOAT_EQ(alone.a, 0.4f);
}

// A translucent bitmap (a page's shadow: a tall strip of premultiplied pixels) drawn 1:1 is
// laid over what is there, source over, every pixel: clipped, at full and at half opacity.
TEST_F(Surface, TranslucentBitmapDrawnOneToOneIsLaidOverTheFrame) {
    Restart(60, 320);
    const int w = 6, h = 300;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    auto alphaAt = [](int x, int y) { return (x * 40 + y * 3) % 256; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int a = alphaAt(x, y);
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = static_cast<std::uint8_t>(a * 200 / 255); // premultiplied blue
            p[1] = 0;
            p[2] = static_cast<std::uint8_t>(a * 100 / 255);
            p[3] = static_cast<std::uint8_t>(a);
        }
    const auto strip = std::make_shared<Bitmap>(w, h, w * 4, std::move(px), 1.0f, false);
    auto grey = MakeBrush(dc, Color{0.5f, 0.5f, 0.5f, 1.0f});
    dc.FillRectangle({0, 0, 60, 320}, grey.get());
    dc.PushAxisAlignedClip({0, 0, 60, 310}, AntialiasMode::Aliased);
    dc.DrawBitmap(strip.get(), {10, 5, 10 + w, 5 + h}, 1.0f, InterpolationMode::HighQuality);
    dc.DrawBitmap(strip.get(), {30, 15, 30 + w, 15 + h}, 0.5f, InterpolationMode::HighQuality);
    dc.PopAxisAlignedClip();
    End();
    const int under = ChanR(dc.PixelAt(0, 0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int a = alphaAt(x, y);
            const double red = a * 100 / 255, blue = a * 200 / 255;
            const std::uint32_t full = dc.PixelAt(10 + x, 5 + y);
            ASSERT_NEAR(ChanR(full), red + under * (255 - a) / 255.0, 1.01) << x << "," << y;
            ASSERT_NEAR(ChanB(full), blue + under * (255 - a) / 255.0, 1.01) << x << "," << y;
            if (15 + y >= 310) {
                ASSERT_EQ(dc.PixelAt(30 + x, 15 + y), dc.PixelAt(0, 0)) << "clipped " << y;
                continue;
            }
            const std::uint32_t half = dc.PixelAt(30 + x, 15 + y);
            ASSERT_NEAR(ChanR(half), red / 2 + under * (1.0 - a / 510.0), 1.51) << x << "," << y;
        }
}

} // namespace
