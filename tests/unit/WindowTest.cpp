// Window driven headless: a fake window system with an offscreen drawing target, real
// documents, the real thread pool and render coordinator. Creation and its failure, resizing
// and minimising, the first paint stopping the animation timer, the start screen, opening
// (title, records, fit, thumbnails, outline, recoloured tiles drawn without placeholders) and a
// failed open that keeps everything as it was, dropped files, wheel and keys, fullscreen, DPI
// changes and destruction.
#include "window/Window.h"

#include "app/StringConv.h"
#include "document/ReadingMode.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"
#include "unit/FakeWindowServices.h"
#include "unit/SurfaceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

std::uint32_t Opaque(Color c) {
    return Argb(255, static_cast<int>(std::lround(c.r * 255.0f)),
                static_cast<int>(std::lround(c.g * 255.0f)),
                static_cast<int>(std::lround(c.b * 255.0f)));
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetCurrentReadingMode(ReadingMode::SmartInvert);
        fake.window = &window;
        window.Bind(&fake);
    }

    void Create() {
        ASSERT_EQ(window.OnCreate(), 0);
        window.OnSize(fake.width, fake.height);
    }

    // Paints and pumps the render messages until a frame draws every visible tile from the
    // cache.
    bool PaintUntilComplete() {
        fake.Paint();
        return fake.Pump([&] {
            const PageViewFrameStats& f = window.GetPageView().LastFrame();
            return f.visibleTiles > 0 && f.tilesMissing == 0;
        });
    }

    std::uint32_t Px(float x, float y) {
        return window.Graphics().GetDeviceContext()->PixelAt(static_cast<int>(x),
                                                             static_cast<int>(y));
    }

    PointF ViewCentre() {
        const RectF& r = window.Layout().pageViewRect;
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    FakeWindowServices fake; // outlives the window: workers post to it while the pool stops
    Window window;
};

} // namespace

TEST_F(WindowTest, FailedGraphicsCreatesNothing) {
    fake.bindResult = kFail;
    const std::uint32_t mark = LogMark();
    EXPECT_EQ(window.OnCreate(), -1);
    EXPECT_EQ(CountLogLines(mark, "D2DContext::Init failed: 0x80004005"), 1);
    EXPECT_EQ(CountLogLines(mark, "Window::OnCreate complete"), 0);
    EXPECT_EQ(window.Coordinator(), nullptr);
    EXPECT_EQ(window.Tiles(), nullptr);
    // Without graphics and pipeline, messages, resizes and paints do nothing but log.
    window.OnMessage(WM_TILES_READY);
    window.OnMessage(WM_THUMBNAIL_READY);
    window.OnSize(800, 600);
    fake.Paint();
    EXPECT_EQ(CountLogLines(mark, "Window::OnSize(800, 600) - d2d valid: 0"), 1);
    EXPECT_EQ(CountLogLines(mark, "Window::OnPaint - d2d valid: 0, rect: [0,0,800,600]"), 1);
    EXPECT_EQ(window.Layout().pageViewRect, RectF{});
}

TEST_F(WindowTest, CreationFirstPaintAndMinimising) {
    const std::uint32_t mark = LogMark();
    Create();
    EXPECT_EQ(CountLogLines(mark, "Window::OnCreate complete"), 1);
    ASSERT_NE(window.Coordinator(), nullptr);
    ASSERT_NE(window.Tiles(), nullptr);

    // The animation timer started at start-up stops at the first paint: nothing animates.
    fake.StartTimer(kAnimationTimerId, kAnimationTimerPeriodMs);
    fake.Paint();
    EXPECT_TRUE(fake.timers.empty());
    EXPECT_EQ(CountLogLines(mark, "Window::OnPaint - d2d valid: 1, rect: [0,0,800,600]"), 1);

    // Minimising logs and changes nothing; restoring lays out again.
    const RectF before = window.Layout().pageViewRect;
    EXPECT_EQ(before, (RectF{280, 92, 800, 570}));
    window.OnSize(0, 0);
    EXPECT_EQ(CountLogLines(mark, "Window::OnSize(0, 0) - d2d valid: 1"), 1);
    EXPECT_EQ(window.Layout().pageViewRect, before);
    EXPECT_EQ(window.Graphics().PhysicalWidth(), 800u);
    window.OnSize(1600, 900);
    EXPECT_EQ(window.Graphics().PhysicalWidth(), 1600u);
    EXPECT_EQ(window.Layout().pageViewRect, (RectF{320, 92, 1600, 870}));
    EXPECT_EQ(window.GetPageView().GetViewport().Rect(), window.Layout().pageViewRect);

    // Timer ticks repaint at once; other ids are ignored.
    window.OnTimer(kAnimationTimerId);
    EXPECT_EQ(fake.paintsNow, 1);
    window.OnTimer(7);
    EXPECT_EQ(fake.paintsNow, 1);
}

TEST_F(WindowTest, StartScreenWithoutADocument) {
    Create();
    fake.Paint();
    EXPECT_TRUE(window.GetPageView().LastFrame().welcome);
    const ReadingModeInfo& mode = CurrentModeInfo();
    // The crescent centred in the page view: radius 52, centre ((280 + 800) / 2, 331 - 78).
    const float cx = 540, cy = (92 + 570) / 2.0f - 78;
    EXPECT_LE(Diff(Px(cx - 40, cy), Blend(mode.accentColor, Opaque(mode.canvasColor))), 2);
    EXPECT_EQ(Px(cx + 21, cy - 6), Opaque(mode.canvasColor));
    // Panel areas not yet drawn by panels show the cleared background.
    EXPECT_EQ(Px(100, 300), Opaque(mode.backgroundColor));
}

TEST_F(WindowTest, OpeningShowsRecolouredPagesFittedToTheWidth) {
    Create();
    const std::uint32_t mark = LogMark();
    const std::u16string path = FixturePath("report.pdf");
    window.OpenFile(path);

    EXPECT_EQ(CountLogLines(mark, "Opening file: "), 1);
    ASSERT_EQ(fake.titles.size(), 1u);
    EXPECT_EQ(fake.titles[0], u"report.pdf \u2014 Quillmere PDF Reader");
    EXPECT_EQ(window.CurrentPath(), path);
    ASSERT_TRUE(window.GetDocument());
    EXPECT_EQ(window.GetPageView().GetDocument(), window.GetDocument());
    EXPECT_EQ(window.Coordinator()->CurrentDocument(), window.GetDocument());

    const float fitted = (520.0f - 56.0f) / (1.3333334f * 612.0f);
    const ToolbarState& toolbar = window.GetToolbarState();
    EXPECT_TRUE(toolbar.hasDocument);
    EXPECT_EQ(toolbar.pageCount, 1);
    EXPECT_EQ(toolbar.currentPage, 0);
    EXPECT_NEAR(toolbar.zoom, fitted, 1e-5f);
    EXPECT_NEAR(window.GetStatusInfo().zoom, fitted, 1e-5f);
    EXPECT_EQ(window.GetStatusInfo().pageCount, 1);
    EXPECT_EQ(window.GetStatusInfo().fileSize,
              std::filesystem::file_size(std::string(QM_FIXTURE_DIR) + "/report.pdf"));
    ASSERT_EQ(window.Thumbnails().size(), 1u);

    ASSERT_TRUE(PaintUntilComplete());
    const PageViewFrameStats& frame = window.GetPageView().LastFrame();
    EXPECT_EQ(frame.placeholders, 0);
    EXPECT_EQ(frame.requestCalls, 0);
    EXPECT_EQ(CountLogLines(mark, "PageView: first complete frame"), 1);

    // Blank paper below the text, recoloured by Smart Invert.
    const ColorF4 paper =
        TransformColor({1, 1, 1, 1}, &CurrentModeInfo(), ReadingMode::SmartInvert);
    const std::uint32_t expected = Opaque(Color{paper.r, paper.g, paper.b, 1});
    const RectF& view = window.Layout().pageViewRect;
    EXPECT_LE(Diff(Px(view.left + 200, view.bottom - 20), expected), 2);
    EXPECT_LE(Diff(Px(view.right - 100, view.top + 300), expected), 2);

    // The thumbnail arrives in its slot.
    ASSERT_TRUE(fake.Pump([&] { return window.Thumbnails()[0].bitmap != nullptr; }));
    EXPECT_GT(window.Thumbnails()[0].bitmap->Width(), 100);
}

TEST_F(WindowTest, FailedOpenKeepsDocumentTitleAndPath) {
    Create();
    // With nothing open, a failed open leaves no path behind (nothing would be saved).
    TempDir dir;
    const std::filesystem::path junk = dir.path() / "broken.pdf";
    WriteFile(junk, "this is not a PDF document");
    window.OpenFile(FromUtf8(junk.string()));
    EXPECT_TRUE(window.CurrentPath().empty());
    EXPECT_FALSE(window.GetDocument());
    EXPECT_TRUE(fake.titles.empty());

    const std::u16string good = FixturePath("search.pdf");
    window.OpenFile(good);
    const auto opened = window.GetDocument();
    ASSERT_TRUE(opened);
    window.GetPageView().GetViewport().GoToPage(2);

    const std::uint32_t mark = LogMark();
    for (const std::u16string& bad :
         {FromUtf8(junk.string()), FromUtf8((dir.path() / "missing.pdf").string())}) {
        window.OpenFile(bad);
        EXPECT_EQ(window.GetDocument(), opened);
        EXPECT_EQ(window.GetPageView().GetDocument(), opened);
        EXPECT_EQ(window.Coordinator()->CurrentDocument(), opened);
        EXPECT_EQ(window.CurrentPath(), good); // the notes of search.pdf stay bound to it
        EXPECT_EQ(fake.titles.size(), 1u);     // the failed open did not retitle
        EXPECT_EQ(window.GetToolbarState().pageCount, 6);
        EXPECT_EQ(window.GetPageView().GetViewport().CurrentPage(), 2);
    }
    EXPECT_EQ(CountLogLines(mark, "Failed to open document: "), 2);
    ASSERT_EQ(fake.warningTexts.size(), 3u);
    EXPECT_EQ(fake.warningTexts[2],
              u"Could not open the selected PDF file.\nPlease ensure it is a valid, uncorrupted "
              u"PDF document.");
    EXPECT_EQ(fake.warningCaptions[2], u"Quillmere PDF Reader \u2014 Cannot Open Document");
    // Nothing beside the failed path.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(WindowTest, SecondDocumentReplacesTheFirstWithOutlineAndThumbnails) {
    Create();
    window.OpenFile(FixturePath("report.pdf"));
    window.OpenFile(FixturePath("links.pdf"));
    EXPECT_EQ(window.GetToolbarState().pageCount, 6);
    EXPECT_EQ(window.GetPageView().GetViewport().Pages().size(), 6u);
    const auto& rows = window.OutlineRows();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].title, u"Introduction");
    EXPECT_EQ(rows[2].title, u"History");
    EXPECT_EQ(rows[2].depth, 2);
    EXPECT_EQ(rows[5].title, u"Appendix");
    EXPECT_EQ(rows[5].page, 5);
    ASSERT_EQ(window.Thumbnails().size(), 6u);
    ASSERT_TRUE(fake.Pump([&] {
        for (const auto& t : window.Thumbnails())
            if (!t.bitmap) return false;
        return true;
    }));
    // A title with non-Latin characters in its file name is shown unchanged.
    EXPECT_EQ(Window::TitleForPath(u"/home/r/\u6771\u4eac.pdf"),
              u"\u6771\u4eac.pdf \u2014 Quillmere PDF Reader");
    EXPECT_EQ(Window::TitleForPath(u"C:\\docs\\a.pdf"), u"a.pdf \u2014 Quillmere PDF Reader");
}

TEST_F(WindowTest, DroppingThreeFilesOpensOnlyTheFirst) {
    Create();
    const std::uint32_t mark = LogMark();
    window.OnDropFiles(
        {FixturePath("text.pdf"), FixturePath("links.pdf"), FixturePath("search.pdf")});
    EXPECT_EQ(window.CurrentPath(), FixturePath("text.pdf"));
    EXPECT_EQ(CountLogLines(mark, "Opening file: "), 1);
    window.OnDropFiles({});
    EXPECT_EQ(CountLogLines(mark, "Opening file: "), 1);
}

TEST_F(WindowTest, WheelScrollsZoomsAboutThePointerAndScrollsSideways) {
    Create();
    window.OpenFile(FixturePath("text.pdf")); // two Letter pages
    Viewport& v = window.GetPageView().GetViewport();
    const PointF p = ViewCentre();

    window.OnMouseWheel(-120, kModNone, p); // one notch towards the user: 360 pixels down
    EXPECT_FLOAT_EQ(v.ScrollY(), 360.0f);
    window.OnMouseWheel(60, kModNone, p);
    EXPECT_FLOAT_EQ(v.ScrollY(), 180.0f);

    // Ctrl+wheel zooms by 1.15 about the pointer: the page point under it stays there, up to
    // the page margin, which does not grow with the zoom (28 × 0.15 pixels).
    const float zoom = v.Zoom();
    const auto before = v.HitTestPage(p.x, p.y);
    ASSERT_TRUE(before);
    window.OnMouseWheel(120, kModCtrl, p);
    EXPECT_NEAR(v.Zoom(), zoom * 1.15f, 1e-5f);
    EXPECT_FLOAT_EQ(window.GetToolbarState().zoom, v.Zoom());
    EXPECT_FLOAT_EQ(window.GetStatusInfo().zoom, v.Zoom());
    const auto after = v.HitTestPage(p.x, p.y);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->page, before->page);
    EXPECT_NEAR((after->x - before->x) * v.Scale(), 0.0f, 4.5f);
    EXPECT_NEAR((after->y - before->y) * v.Scale(), 0.0f, 4.5f);
    window.OnMouseWheel(-120, kModCtrl, p);
    EXPECT_NEAR(v.Zoom(), zoom * 1.15f * 0.86956525f, 1e-5f);

    // Sideways: nothing to scroll while the pages fit.
    window.OnMouseWheel(-120, kModShift, p);
    EXPECT_EQ(v.ScrollX(), 0.0f);
    window.OnMouseHWheel(-120, kModNone, p);
    EXPECT_EQ(v.ScrollX(), 0.0f);
    // Zoomed in, Shift+wheel and the horizontal wheel move within the page and its margins.
    for (int i = 0; i < 4; ++i)
        window.OnMouseWheel(120, kModCtrl, p);
    const float maxX = v.ContentWidth() - v.Rect().Width();
    ASSERT_GT(maxX, 0.0f);
    const float x0 = v.ScrollX();
    window.OnMouseWheel(-120, kModShift, p);
    const float x1 = std::min(x0 + 360.0f, maxX);
    EXPECT_FLOAT_EQ(v.ScrollX(), x1);
    window.OnMouseHWheel(120, kModNone, p);
    EXPECT_FLOAT_EQ(v.ScrollX(), std::max(x1 - 360.0f, 0.0f));
    window.OnMouseHWheel(-12000, kModNone, p);
    EXPECT_FLOAT_EQ(v.ScrollX(), maxX);

    // Over the toolbar nothing happens.
    const float y = v.ScrollY();
    window.OnMouseWheel(-120, kModNone, {400, 60});
    EXPECT_EQ(v.ScrollY(), y);

    // Fitted to its first (portrait) page, a document with a landscape page scrolls sideways
    // as far as the landscape page reaches.
    window.OpenFile(FixturePath("search.pdf"));
    window.OnMouseWheel(-120, kModShift, p);
    EXPECT_GT(v.ScrollX(), 0.0f);
    EXPECT_FLOAT_EQ(v.ScrollX(), std::min(360.0f, v.ContentWidth() - v.Rect().Width()));
}

TEST_F(WindowTest, ReadingKeys) {
    Create();
    EXPECT_TRUE(window.OnKeyDown(kKeyEnd, kModNone)); // no document: page -1 is ignored
    window.OpenFile(FixturePath("search.pdf"));
    Viewport& v = window.GetPageView().GetViewport();
    struct Step {
        int key;
        KeyModifiers mods;
        int page;
    };
    for (const Step s : {Step{kKeyPageDown, kModNone, 1}, Step{kKeyPageDown, kModShift, 1},
                         Step{kKeyEnd, kModNone, 5}, Step{kKeyPageDown, kModNone, 5},
                         Step{kKeyPageUp, kModNone, 4}, Step{kKeyHome, kModNone, 0},
                         Step{kKeyPageUp, kModNone, 0}}) {
        EXPECT_TRUE(window.OnKeyDown(s.key, s.mods)) << s.key;
        EXPECT_EQ(v.CurrentPage(), s.page) << s.key;
        EXPECT_EQ(window.GetToolbarState().currentPage, s.page);
        EXPECT_EQ(window.GetStatusInfo().currentPage, s.page);
    }
    EXPECT_TRUE(window.OnKeyDown(kKeyDown, kModNone));
    EXPECT_FLOAT_EQ(v.ScrollY(), 80.0f);
    EXPECT_TRUE(window.OnKeyDown(kKeyUp, kModNone));
    EXPECT_FLOAT_EQ(v.ScrollY(), 0.0f);
    EXPECT_FALSE(window.OnKeyDown('Q', kModNone));

    // Ctrl+O: the dialog, then the chosen file; a cancelled dialog opens nothing.
    fake.openDialogResult = FixturePath("report.pdf");
    EXPECT_TRUE(window.OnKeyDown('O', kModCtrl));
    EXPECT_EQ(window.CurrentPath(), FixturePath("report.pdf"));
    fake.openDialogResult.clear();
    EXPECT_TRUE(window.OnKeyDown('O', kModCtrl));
    EXPECT_EQ(fake.openDialogCalls, 2);
    EXPECT_EQ(window.CurrentPath(), FixturePath("report.pdf"));
}

TEST_F(WindowTest, FullscreenLayoutAndChromeReveal) {
    Create();
    EXPECT_TRUE(window.OnKeyDown(kKeyF11, kModNone));
    EXPECT_TRUE(window.IsFullscreen());
    EXPECT_EQ(fake.fullscreenEnters, 1);
    window.SetFullscreen(true); // already on: nothing
    EXPECT_EQ(fake.fullscreenEnters, 1);
    fake.Paint();
    EXPECT_EQ(window.Layout().titleBarRect.Height(), 0.0f);
    EXPECT_EQ(window.Layout().pageViewRect.top, 0.0f);
    EXPECT_EQ(window.Layout().pageViewRect.bottom, 600.0f);
    EXPECT_EQ(window.Layout().toolbarRect, (RectF{0, 0, 800, 52}));
    EXPECT_EQ(window.OnNcHitTest({3, 3}), FrameHit::Client);

    window.OnMouseMove({400, 30});
    EXPECT_TRUE(window.IsChromeRevealed());
    window.OnMouseMove({400, 300});
    EXPECT_FALSE(window.IsChromeRevealed());
    window.OnMouseMove({400, 590});
    EXPECT_TRUE(window.IsChromeRevealed());

    EXPECT_TRUE(window.OnKeyDown(kKeyF11, kModNone));
    EXPECT_FALSE(window.IsFullscreen());
    EXPECT_EQ(fake.fullscreenLeaves, 1);
    fake.Paint();
    EXPECT_EQ(window.Layout().titleBarRect.Height(), 40.0f);
    EXPECT_EQ(window.OnNcHitTest({3, 3}), FrameHit::TopLeft);
    fake.maximized = true;
    EXPECT_EQ(window.OnNcHitTest({3, 3}), FrameHit::Caption);
}

TEST_F(WindowTest, DpiChangeRescalesLayoutAndPageView) {
    Create();
    window.OpenFile(FixturePath("report.pdf"));
    const std::uint32_t mark = LogMark();
    window.OnDpiChanged(144, 1500, 900);
    EXPECT_EQ(CountLogLines(mark, "DPI changed: 144 (1500x900 logical)"), 1);
    EXPECT_FLOAT_EQ(window.Graphics().Dpr(), 1.5f);
    EXPECT_EQ(window.Graphics().PhysicalWidth(), 1500u);
    EXPECT_EQ(window.Layout().sidebarRect.right, 420.0f);
    EXPECT_EQ(window.Layout().titleBarRect.bottom, 60.0f);
    const Viewport& v = window.GetPageView().GetViewport();
    EXPECT_FLOAT_EQ(v.Dpr(), 1.5f);
    EXPECT_EQ(v.Pages()[0].left, 42.0f); // the 28-DIP margin at 1.5
    ASSERT_TRUE(PaintUntilComplete());
    EXPECT_EQ(window.GetPageView().LastFrame().placeholders, 0);
}

TEST_F(WindowTest, DestroyingEndsTheLoopWithZero) {
    Create();
    window.OpenFile(FixturePath("search.pdf"));
    fake.Paint(); // tiles requested; the Window goes while they are in flight
    window.OnDestroy();
    EXPECT_EQ(fake.quitCode, 0);
    EXPECT_EQ(Window::ClampTimeStep(2.0), 0.05);
    EXPECT_EQ(Window::ClampTimeStep(0.0), 0.001);
    EXPECT_EQ(Window::ClampTimeStep(0.016), 0.016);
}
