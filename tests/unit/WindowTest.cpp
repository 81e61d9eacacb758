// Window driven headless: a fake window system with an offscreen drawing target, real
// documents, the real thread pool and render coordinator. Creation and its failure, resizing
// and minimising, the first paint stopping the animation timer, the start screen, opening
// (title, records, fit, thumbnails, outline, recoloured tiles drawn without placeholders) and a
// failed open that keeps everything as it was, dropped files, wheel and keys, fullscreen, DPI
// changes and destruction.
#include "window/Window.h"

#include "base/StringConv.h"
#include "document/ReadingMode.h"
#include "notes/NoteIds.h"
#include "notes/NotesStore.h"
#include "support/DocumentTestSupport.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "unit/FakeWindowServices.h"
#include "unit/SurfaceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <semaphore>
#include <set>
#include <thread>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

// Holds every worker of a pool in a job of its own until destroyed, so that nothing queued
// meanwhile runs. The jobs share the semaphores, which outlive the last of them.
class WorkersHeld {
  public:
    explicit WorkersHeld(ThreadPool& pool) : count(static_cast<int>(pool.WorkerCount())) {
        for (int i = 0; i < count; ++i)
            pool.Submit(
                [gates = gates] {
                    gates->started.release();
                    gates->open.acquire();
                },
                false);
        for (int i = 0; i < count; ++i)
            gates->started.acquire();
    }
    ~WorkersHeld() { gates->open.release(count); }
    WorkersHeld(const WorkersHeld&) = delete;
    WorkersHeld& operator=(const WorkersHeld&) = delete;

  private:
    struct Gates {
        std::counting_semaphore<> started{0};
        std::counting_semaphore<> open{0};
    };
    int count;
    std::shared_ptr<Gates> gates = std::make_shared<Gates>();
};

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

    // Pumps until no tile or preview is queued or rendering (the screens around the view
    // included).
    bool PumpUntilRendersSettle() {
        RenderCoordinator* coordinator = window.Coordinator();
        return fake.Pump([&] {
            return coordinator->TilesInFlight() == 0 && coordinator->PreviewsInFlight() == 0;
        });
    }

    // Paints until the notes panel has slid fully in. The slide follows the clock between
    // paints (at least a millisecond each), so a fixed number of paints is not enough when
    // paints are fast; the bound only stops a slide that never ends.
    bool PaintUntilNotesOpen() {
        for (int i = 0; i < 2000 && window.GetNotesPanel().SlideFraction() < 1.0f; ++i)
            fake.Paint();
        return window.GetNotesPanel().SlideFraction() == 1.0f;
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
    const LogCapture mark;
    EXPECT_EQ(window.OnCreate(), -1);
    EXPECT_EQ(mark.Count("D2DContext::Init failed: 0x80004005"), 1);
    EXPECT_EQ(mark.Count("Window::OnCreate complete"), 0);
    EXPECT_EQ(window.Coordinator(), nullptr);
    EXPECT_EQ(window.Tiles(), nullptr);
    // Without graphics and pipeline, messages, resizes and paints do nothing but log.
    window.OnMessage(WM_TILES_READY);
    window.OnMessage(WM_THUMBNAIL_READY);
    window.OnSize(800, 600);
    fake.Paint();
    EXPECT_EQ(mark.Count("Window::OnSize(800, 600) - d2d valid: 0"), 1);
    EXPECT_EQ(mark.Count("Window::OnPaint - d2d valid: 0, rect: [0,0,800,600]"), 1);
    EXPECT_EQ(window.Layout().pageViewRect, RectF{});
}

TEST_F(WindowTest, CreationFirstPaintAndMinimising) {
    const LogCapture mark;
    Create();
    EXPECT_EQ(mark.Count("Window::OnCreate complete"), 1);
    ASSERT_NE(window.Coordinator(), nullptr);
    ASSERT_NE(window.Tiles(), nullptr);

    // The animation timer started at start-up stops at the first paint: nothing animates.
    fake.StartTimer(kAnimationTimerId, kAnimationTimerPeriodMs);
    fake.Paint();
    EXPECT_TRUE(fake.timers.empty());
    EXPECT_EQ(mark.Count("Window::OnPaint - d2d valid: 1, rect: [0,0,800,600]"), 1);

    // Minimising logs and changes nothing; restoring lays out again.
    const RectF before = window.Layout().pageViewRect;
    EXPECT_EQ(before, (RectF{280, 92, 800, 570}));
    window.OnSize(0, 0);
    EXPECT_EQ(mark.Count("Window::OnSize(0, 0) - d2d valid: 1"), 1);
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
    const LogCapture mark;
    const std::u16string path = FixturePath("report.pdf");
    window.OpenFile(path);

    EXPECT_EQ(mark.Count("Opening file: "), 1);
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
    // The thumbnail on view is asked for with the first screen, before the first paint, so
    // that the first frame can already show it. (In flight, or already rendered: the count of
    // renders goes up before a job leaves the in-flight set.)
    const std::size_t thumbnailsInFlight = window.Coordinator()->ThumbnailsInFlight();
    EXPECT_GT(thumbnailsInFlight + window.Coordinator()->Stats().thumbnailsRendered, 0u);

    ASSERT_TRUE(PaintUntilComplete());
    const PageViewFrameStats& frame = window.GetPageView().LastFrame();
    EXPECT_EQ(frame.placeholders, 0);
    EXPECT_EQ(frame.requestCalls, 0);
    EXPECT_EQ(mark.Count("PageView: first complete frame"), 1);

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

// Thumbnails on view arrive in bursts (after a mode change, all the rows on view recoloured at
// once): the burst is drawn by one repaint a frame period after the last frame, not one frame
// each; a frame painted meanwhile draws them and cancels that repaint. Past the period, the
// burst is painted at once.
TEST_F(WindowTest, ThumbnailsOnViewAreRepaintedOncePerBurst) {
    Create();
    window.OpenFile(FixturePath("search.pdf")); // six pages, every row on view
    ASSERT_TRUE(PaintUntilComplete());
    ASSERT_TRUE(fake.Pump([&] {
        for (const ThumbnailSlot& t : window.Thumbnails())
            if (!t.bitmap) return false;
        return true;
    }));
    RenderCoordinator* coordinator = window.Coordinator();
    const auto waitForThumbnails = [&] {
        for (int i = 0; i < 2000 && coordinator->ThumbnailsInFlight() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return coordinator->ThumbnailsInFlight() == 0;
    };
    const auto stale = [&] {
        int count = 0;
        for (const ThumbnailSlot& t : window.Thumbnails())
            count += t.stale ? 1 : 0;
        return count;
    };
    for (const bool paintMeanwhile : {false, true}) {
        SCOPED_TRACE(paintMeanwhile ? "a frame painted meanwhile" : "the repaint's turn");
        ASSERT_TRUE(window.OnKeyDown('D', kModCtrl)); // the next mode: every thumbnail stale
        // The frame held for the recolours is let go at once (as at its time limit), so that
        // the thumbnails arrive as they do while the sidebar scrolls: in bursts, frames on.
        window.OnTimer(kRecolourHoldTimerId);
        fake.Paint();
        ASSERT_EQ(stale(), 6);
        ASSERT_TRUE(waitForThumbnails());
        // A frame just painted: the burst waits for the rest of its period.
        const auto framed = std::chrono::steady_clock::now();
        fake.Paint();
        const int before = fake.invalidations;
        window.OnMessage(WM_THUMBNAIL_READY); // the burst, handed over at once
        EXPECT_LT(stale(), 5);                // several thumbnails in it
        if (std::chrono::steady_clock::now() - framed >=
            std::chrono::milliseconds(kThumbnailRepaintDelayMs)) {
            // A machine too slow to hand the burst over within the period: painted at once.
            EXPECT_EQ(fake.invalidations, before + 1);
            EXPECT_EQ(fake.timers.count(kThumbnailRepaintTimerId), 0u);
            ASSERT_TRUE(fake.Pump([&] { return stale() == 0; }));
            continue;
        }
        EXPECT_EQ(fake.invalidations, before);
        ASSERT_EQ(fake.timers.count(kThumbnailRepaintTimerId), 1u);
        EXPECT_GE(fake.timers[kThumbnailRepaintTimerId], 1);
        EXPECT_LE(fake.timers[kThumbnailRepaintTimerId], kThumbnailRepaintDelayMs);
        if (paintMeanwhile) {
            fake.Paint();
            EXPECT_EQ(fake.timers.count(kThumbnailRepaintTimerId), 0u);
        } else {
            window.OnTimer(kThumbnailRepaintTimerId);
            EXPECT_EQ(fake.invalidations, before + 1);
            EXPECT_EQ(fake.timers.count(kThumbnailRepaintTimerId), 0u);
        }
        ASSERT_TRUE(fake.Pump([&] { return stale() == 0; }));
    }
    // A burst arriving longer than a period after the last frame is painted at once.
    ASSERT_TRUE(window.OnKeyDown('D', kModCtrl));
    window.OnTimer(kRecolourHoldTimerId);
    fake.Paint();
    ASSERT_EQ(stale(), 6);
    ASSERT_TRUE(waitForThumbnails());
    std::this_thread::sleep_for(std::chrono::milliseconds(kThumbnailRepaintDelayMs + 4));
    const int before = fake.invalidations;
    window.OnMessage(WM_THUMBNAIL_READY);
    EXPECT_LT(stale(), 5);
    EXPECT_EQ(fake.invalidations, before + 1);
    EXPECT_EQ(fake.timers.count(kThumbnailRepaintTimerId), 0u);
}

// A mode change is shown in one frame: the next frame waits until the tiles and thumbnails on
// view are recoloured (from their kept original pixels), instead of the chrome changing first
// and the pages and thumbnails a few frames later. Input ends the wait at once.
TEST_F(WindowTest, AModeChangeIsShownInOneFrameOnceTheViewIsRecoloured) {
    Create();
    window.OpenFile(FixturePath("search.pdf")); // six pages
    ASSERT_TRUE(PaintUntilComplete());
    RenderCoordinator* coordinator = window.Coordinator();
    ASSERT_TRUE(fake.Pump([&] {
        for (const ThumbnailSlot& t : window.Thumbnails())
            if (!t.bitmap) return false;
        return coordinator->TilesInFlight() == 0 && coordinator->PreviewsInFlight() == 0 &&
               coordinator->ThumbnailsInFlight() == 0;
    }));
    const RectF& view = window.Layout().pageViewRect;
    const PointF paper{view.left + 200, view.bottom - 20}; // blank paper below the text
    const auto paperOf = [](ReadingMode mode) {
        const ColorF4 c = TransformColor({1, 1, 1, 1}, &GetReadingModeInfo(mode), mode);
        return Opaque(Color{c.r, c.g, c.b, 1});
    };
    ASSERT_LE(Diff(Px(paper.x, paper.y), paperOf(ReadingMode::SmartInvert)), 2);
    // Thumbnails out of date (or missing) in the sidebar, on view or not.
    const auto stale = [&] {
        int count = 0;
        for (const ThumbnailSlot& t : window.Thumbnails())
            count += (t.stale || !t.bitmap) ? 1 : 0;
        return count;
    };

    const RenderStats before = coordinator->Stats();
    ASSERT_TRUE(window.OnKeyDown('D', kModCtrl));
    const int invalidations = fake.invalidations;
    const ReadingMode next = window.GetToolbarState().mode;
    ASSERT_NE(next, ReadingMode::SmartInvert);
    // Held: the time limit running; a paint meanwhile (an expose, or the repaint the key asked
    // for before the mode changed) leaves the last frame on screen.
    ASSERT_EQ(fake.timers.count(kRecolourHoldTimerId), 1u);
    EXPECT_EQ(fake.timers[kRecolourHoldTimerId], kRecolourHoldMs);
    fake.Paint();
    EXPECT_LE(Diff(Px(paper.x, paper.y), paperOf(ReadingMode::SmartInvert)), 2);

    // The recolours arrive; the hold ends by itself (not at its time limit) and the one frame
    // that follows has the pages and every thumbnail in the new mode.
    ASSERT_TRUE(fake.Pump([&] { return fake.timers.count(kRecolourHoldTimerId) == 0; }));
    EXPECT_GT(fake.invalidations, invalidations);
    fake.Paint();
    EXPECT_EQ(window.GetPageView().LastFrame().tilesMissing, 0);
    EXPECT_LE(Diff(Px(paper.x, paper.y), paperOf(next)), 2);
    EXPECT_TRUE(window.GetSidebar().OutOfDateThumbnailsOnView().empty());
    // The rows below the sidebar's view follow (they changed nothing on screen).
    ASSERT_TRUE(fake.Pump([&] { return stale() == 0; }));
    // Recoloured from the kept pixels, nothing drawn again.
    EXPECT_EQ(coordinator->Stats().tilesRendered, before.tilesRendered);
    EXPECT_EQ(coordinator->Stats().thumbnailsRendered, before.thumbnailsRendered);

    // A key during the hold is answered at once: the hold ends with it.
    ASSERT_TRUE(fake.Pump([&] {
        return coordinator->TilesInFlight() == 0 && coordinator->ThumbnailsInFlight() == 0;
    }));
    ASSERT_TRUE(window.OnKeyDown('D', kModCtrl));
    ASSERT_EQ(fake.timers.count(kRecolourHoldTimerId), 1u);
    const int held = fake.invalidations;
    window.OnKeyDown(kKeyEnd, kModNone);
    EXPECT_EQ(fake.timers.count(kRecolourHoldTimerId), 0u);
    EXPECT_GT(fake.invalidations, held);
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

    const LogCapture mark;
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
    EXPECT_EQ(mark.Count("Failed to open document: "), 2);
    ASSERT_EQ(fake.warningTexts.size(), 3u);
    // The box names the file and the reason.
    EXPECT_EQ(fake.warningTexts[1],
              junk.filename().u16string() + u" could not be opened: it is not a PDF document.");
    EXPECT_EQ(fake.warningTexts[2], u"missing.pdf could not be opened: the file does not exist.");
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
    // The outline is loaded on the document's own thread, started once the first screen is
    // complete, and arrives by a posted message.
    fake.Paint();
    ASSERT_TRUE(fake.Pump([&] { return !window.OutlineRows().empty(); }));
    const auto& rows = window.OutlineRows();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].title, u"Introduction");
    EXPECT_EQ(rows[2].title, u"History");
    EXPECT_EQ(rows[2].depth, 2);
    EXPECT_EQ(rows[5].title, u"Appendix");
    EXPECT_EQ(rows[5].page, 5);
    ASSERT_EQ(window.Thumbnails().size(), 6u);
    // The sidebar asks for the thumbnails of its rows when it is drawn (after the open, the
    // window repaints).
    fake.Paint();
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
    const LogCapture mark;
    window.OnDropFiles(
        {FixturePath("text.pdf"), FixturePath("links.pdf"), FixturePath("search.pdf")});
    EXPECT_EQ(window.CurrentPath(), FixturePath("text.pdf"));
    EXPECT_EQ(mark.Count("Opening file: "), 1);
    window.OnDropFiles({});
    EXPECT_EQ(mark.Count("Opening file: "), 1);
}

TEST_F(WindowTest, Latin1NamedFileOpensByDropAndDialogAndExportsBesideIt) {
    // "café.pdf" in Latin-1: bytes that are not UTF-8 reach the document unchanged from a drop
    // and from the open dialog; only the title shows the name as text.
    TempDir dir;
    const std::filesystem::path pdf = dir.path() / "caf\xE9.pdf";
    std::filesystem::copy_file(std::filesystem::path(ToUtf8(FixturePath("text.pdf"))), pdf);
    Create();
    window.OnDropFiles({pdf});
    ASSERT_TRUE(window.GetDocument());
    EXPECT_EQ(window.CurrentPath().native(), pdf.native());
    EXPECT_TRUE(fake.warningTexts.empty());
    ASSERT_FALSE(fake.titles.empty());
    EXPECT_EQ(fake.titles.back(), u"caf\uFFFD.pdf \u2014 Quillmere PDF Reader");

    window.OpenFile(FixturePath("links.pdf"));
    fake.openDialogResult = pdf;
    window.OnKeyDown('O', kModCtrl);
    EXPECT_EQ(window.CurrentPath().native(), pdf.native());
    EXPECT_EQ(fake.dialogFolders.back(),
              std::filesystem::path(ToUtf8(FixturePath("links.pdf"))).parent_path());

    // A note, then the export into a Latin-1 named file in the same folder.
    window.AddNote();
    const std::filesystem::path out = dir.path() / "caf\xE9 notes.txt";
    fake.saveDialogResult = out;
    window.OnKeyDown('E', kModCtrl | kModShift);
    ASSERT_FALSE(fake.saveSuggestions.empty());
    EXPECT_EQ(fake.saveSuggestions.back(), u"caf\uFFFD_notes");
    EXPECT_EQ(fake.dialogFolders.back(), dir.path()); // the folder chosen in the open dialog
    EXPECT_NE(ReadFile(out).find("Document: caf\xEF\xBF\xBD.pdf"), std::string::npos);
    EXPECT_TRUE(
        std::filesystem::exists(std::filesystem::path(pdf.native() + ".quillmere_notes.json")));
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

// The views one zoom key away are prefetched like the next screen once the view is complete:
// Ctrl++ and Ctrl+- then show every tile of their zoom on their first frame.
TEST_F(WindowTest, TheZoomKeysViewsArePrefetchedSoTheirFirstFrameIsComplete) {
    Create();
    window.OpenFile(FixturePath("text.pdf")); // two Letter pages
    for (int round = 0; round < 2; ++round) {
        for (const int key : {kKeyPlus, kKeyMinus}) {
            SCOPED_TRACE(::testing::Message() << "round " << round << ", key " << key);
            ASSERT_TRUE(PaintUntilComplete());
            ASSERT_TRUE(PumpUntilRendersSettle());
            const float zoom = window.GetPageView().GetViewport().Zoom();
            ASSERT_TRUE(window.OnKeyDown(key, kModCtrl));
            EXPECT_NE(window.GetPageView().GetViewport().Zoom(), zoom);
            fake.Paint();
            // Every visible tile of the new zoom was in the cache: none asked for. (The workers
            // go on with that zoom's own next screens meanwhile.)
            const PageViewFrameStats& frame = window.GetPageView().LastFrame();
            EXPECT_GT(frame.visibleTiles, 0);
            EXPECT_EQ(frame.tilesMissing, 0);
        }
    }
}

// A frame whose view moved asks for its tiles as it starts, before the panels are drawn, so
// the workers render them while the rest of the frame is drawn; a frame that did not move asks
// for nothing before drawing.
TEST_F(WindowTest, AMovedViewAsksForItsTilesBeforeTheFrameIsDrawn) {
    Create();
    window.OpenFile(FixturePath("text.pdf"));
    ASSERT_TRUE(PaintUntilComplete());
    ASSERT_TRUE(PumpUntilRendersSettle());
    RenderCoordinator* coordinator = window.Coordinator();
    PageView& view = window.GetPageView();
    WorkersHeld held(*window.Workers());
    ASSERT_TRUE(window.OnKeyDown(kKeyMinus, kModCtrl));
    ASSERT_TRUE(window.OnKeyDown(kKeyMinus, kModCtrl)); // two steps: past the prefetched zoom
    EXPECT_EQ(coordinator->TilesInFlight(), 0u);
    view.RequestFrameAheadIfMoved();
    const std::size_t asked = coordinator->TilesInFlight();
    EXPECT_GT(asked, 0u);
    const LogCapture mark;
    view.RequestFrameAheadIfMoved(); // not moved since: nothing asked again
    EXPECT_EQ(mark.Count("RequestTiles"), 0);
    // The frame then finds them in flight and asks for no more of them.
    fake.Paint();
    EXPECT_EQ(static_cast<std::size_t>(view.LastFrame().tilesMissing), asked);
}

// A page turned to a screen rendered ahead: nothing is missing, and the screens around the
// new view, and the previews of the pages around it, are asked for by the frame as it ends, not
// before it is drawn, so that their renders do not slow the frame that shows the page.
TEST_F(WindowTest, TheScreensAroundAMovedViewAreAskedForAsTheFrameEnds) {
    Create();
    window.OpenFile(FixturePath("text.pdf")); // two Letter pages
    ASSERT_TRUE(PaintUntilComplete());
    ASSERT_TRUE(PumpUntilRendersSettle());
    RenderCoordinator* coordinator = window.Coordinator();
    PageView& view = window.GetPageView();
    WorkersHeld held(*window.Workers());
    ASSERT_TRUE(window.OnKeyDown(kKeyPageDown, kModNone));
    view.RequestFrameAheadIfMoved();
    EXPECT_EQ(coordinator->TilesInFlight(), 0u);
    fake.Paint();
    EXPECT_EQ(view.LastFrame().tilesMissing, 0);
    EXPECT_GT(view.LastFrame().prefetchRequested, 0);
    EXPECT_GT(coordinator->TilesInFlight(), 0u);
}

// A document's first screen has the workers to itself: its visible tiles, then the thumbnails
// on view. The previews and the screens around the view are asked for once it is whole.
TEST_F(WindowTest, PreviewsAndTheScreensAroundWaitUntilTheFirstScreenIsWhole) {
    Create();
    RenderCoordinator* coordinator = window.Coordinator();
    PageView& view = window.GetPageView();
    int visibleTiles = 0;
    {
        WorkersHeld held(*window.Workers());
        window.OpenFile(FixturePath("search.pdf")); // six pages, every thumbnail row on view
        EXPECT_GT(coordinator->TilesInFlight(), 0u);
        EXPECT_EQ(coordinator->ThumbnailsInFlight(),
                  static_cast<std::size_t>(RenderCoordinator::kThumbnailJobsAtOnce));
        EXPECT_EQ(coordinator->PreviewsInFlight(), 0u);
        // A frame drawn while the tiles are missing asks for no more than they.
        fake.Paint();
        visibleTiles = view.LastFrame().tilesMissing;
        EXPECT_GT(visibleTiles, 0);
        EXPECT_GT(view.LastFrame().previewsRequested, 0);
        EXPECT_EQ(coordinator->TilesInFlight(), static_cast<std::size_t>(visibleTiles));
        EXPECT_EQ(coordinator->PreviewsInFlight(), 0u);
        EXPECT_TRUE(coordinator->HoldingUntilFirstScreen());
    }
    // The workers render the first screen and the thumbnails fed, nothing else.
    const std::uint64_t thumbnails = RenderCoordinator::kThumbnailJobsAtOnce;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((coordinator->Stats().tilesRendered < static_cast<std::uint64_t>(visibleTiles) ||
            coordinator->Stats().thumbnailsRendered < thumbnails) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(coordinator->Stats().tilesRendered, static_cast<std::uint64_t>(visibleTiles));
    ASSERT_EQ(coordinator->Stats().thumbnailsRendered, thumbnails);

    // The frame that shows the whole screen lets the rest go.
    WorkersHeld held(*window.Workers());
    ASSERT_TRUE(fake.Pump([&] { return !coordinator->HoldingUntilFirstScreen(); }));
    EXPECT_EQ(view.LastFrame().tilesMissing, 0);
    EXPECT_EQ(coordinator->Stats().previewsRendered, 0u);
    EXPECT_GT(coordinator->PreviewsInFlight(), 0u);
    EXPECT_GT(coordinator->TilesInFlight(), 0u); // the screens one key away
}

// A view moved before its first screen was whole does not wait for it: the previews stand in
// for the tiles of the new screen.
TEST_F(WindowTest, AViewMovedBeforeItsFirstScreenIsWholeAsksForPreviews) {
    Create();
    RenderCoordinator* coordinator = window.Coordinator();
    WorkersHeld held(*window.Workers());
    window.OpenFile(FixturePath("search.pdf")); // six pages
    fake.Paint();
    ASSERT_GT(window.GetPageView().LastFrame().tilesMissing, 0);
    ASSERT_TRUE(coordinator->HoldingUntilFirstScreen());
    ASSERT_EQ(coordinator->PreviewsInFlight(), 0u);
    const LogCapture mark;
    ASSERT_TRUE(window.OnKeyDown(kKeyPageDown, kModNone));
    fake.Paint();
    EXPECT_FALSE(coordinator->HoldingUntilFirstScreen());
    EXPECT_GT(coordinator->PreviewsInFlight(), 0u);
    EXPECT_EQ(mark.Count("The view moved before its first screen was whole"), 1);
}

// The first screen's tiles still on the workers are waited for, up to a limit, and only while
// the first screen is held: the wait ends as soon as every one of them is handed over.
TEST_F(WindowTest, TheFirstScreensTilesOnTheWorkersCanBeAwaited) {
    Create();
    RenderCoordinator* coordinator = window.Coordinator();
    auto held = std::make_unique<WorkersHeld>(*window.Workers());
    window.OpenFile(FixturePath("search.pdf"));
    const std::size_t inFlight = coordinator->TilesInFlight();
    ASSERT_GT(inFlight, 0u);
    // Nothing can arrive while the workers are held: the wait ends at its limit, empty-handed.
    EXPECT_EQ(coordinator->AwaitFirstScreenTiles(std::chrono::milliseconds(20)), inFlight);
    EXPECT_EQ(coordinator->Stats().tilesRendered, 0u);
    // Once they work, it ends when the last of those tiles is handed over (long before a
    // minute), with every one of them rendered.
    held.reset();
    EXPECT_EQ(coordinator->AwaitFirstScreenTiles(std::chrono::minutes(1)), inFlight);
    EXPECT_EQ(coordinator->Stats().tilesRendered, static_cast<std::uint64_t>(inFlight));
    // The frame takes them all: the screen is whole, the hold ends, and nothing is awaited any
    // more (a minute's limit would show here as a stalled test).
    fake.Paint();
    EXPECT_EQ(window.GetPageView().LastFrame().tilesMissing, 0);
    EXPECT_FALSE(coordinator->HoldingUntilFirstScreen());
    EXPECT_EQ(coordinator->AwaitFirstScreenTiles(std::chrono::minutes(1)), 0u);
}

// The thumbnails on view rendered by the time the first frame is drawn are in that frame, not
// in a second one (the sidebar is drawn first, before they are taken in, and again after).
TEST_F(WindowTest, TheFirstFrameShowsTheThumbnailsOnViewAlreadyRendered) {
    Create();
    RenderCoordinator* coordinator = window.Coordinator();
    std::size_t visibleTiles = 0;
    {
        WorkersHeld held(*window.Workers());
        window.OpenFile(FixturePath("search.pdf")); // six pages, every thumbnail row on view
        visibleTiles = coordinator->TilesInFlight();
    }
    ASSERT_GT(visibleTiles, 0u);
    // The workers render the first screen and the thumbnails fed; nothing is taken in yet.
    const std::uint64_t fed = RenderCoordinator::kThumbnailJobsAtOnce;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((coordinator->Stats().tilesRendered < visibleTiles ||
            coordinator->Stats().thumbnailsRendered < fed) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(coordinator->Stats().thumbnailsRendered, fed);
    const int before = fake.invalidations;
    fake.Paint();
    EXPECT_EQ(window.GetPageView().LastFrame().tilesMissing, 0);
    EXPECT_LE(window.GetSidebar().OutOfDateThumbnailsOnView().size(), 6u - fed);
    // Taking them in within the frame asks for no repaint of its own.
    EXPECT_EQ(fake.invalidations, before);
}

// Only a document's first frame waits for its tiles; the frames after it draw what there is.
TEST_F(WindowTest, OnlyTheFirstFrameOfADocumentWaitsForItsTiles) {
    Create();
    for (const char* name : {"search.pdf", "text.pdf"}) {
        SCOPED_TRACE(name);
        WorkersHeld held(*window.Workers());
        window.OpenFile(FixturePath(name));
        const LogCapture mark;
        fake.Paint();
        fake.Paint();
        EXPECT_GT(window.GetPageView().LastFrame().tilesMissing, 0);
        EXPECT_EQ(mark.Count("First frame: waited"), 1);
    }
}

TEST_F(WindowTest, ThePreviewsAroundAMovedViewAreAskedForAsTheFrameEnds) {
    Create();
    window.OpenFile(FixturePath("search.pdf")); // six pages
    ASSERT_TRUE(PaintUntilComplete());
    ASSERT_TRUE(PumpUntilRendersSettle());
    RenderCoordinator* coordinator = window.Coordinator();
    PageView& view = window.GetPageView();
    // Two screens down: a page comes near the view whose preview was not asked for yet.
    ASSERT_TRUE(window.OnKeyDown(kKeyPageDown, kModNone));
    ASSERT_TRUE(PaintUntilComplete());
    ASSERT_TRUE(PumpUntilRendersSettle());
    WorkersHeld held(*window.Workers());
    ASSERT_TRUE(window.OnKeyDown(kKeyPageDown, kModNone));
    view.RequestFrameAheadIfMoved();
    EXPECT_EQ(coordinator->TilesInFlight(), 0u);
    EXPECT_EQ(coordinator->PreviewsInFlight(), 0u);
    fake.Paint();
    EXPECT_EQ(view.LastFrame().tilesMissing, 0);
    EXPECT_GT(view.LastFrame().previewsRequested, 0);
    EXPECT_GT(coordinator->PreviewsInFlight(), 0u);
}

TEST_F(WindowTest, AZoomTheWheelPassesThroughAsksOnlyForItsVisibleTiles) {
    Create();
    window.OpenFile(FixturePath("text.pdf")); // two Letter pages
    ASSERT_TRUE(PaintUntilComplete());
    ASSERT_TRUE(PumpUntilRendersSettle());
    // Eight notches, each painted before the next and no tile handed back between them (every
    // worker held: a frame asks for its tiles before it draws, and a quick worker would
    // otherwise finish one while the frame is drawn): every frame on the way lacks its visible
    // tiles and asks for no next screen at its zoom.
    const PointF p = ViewCentre();
    {
        WorkersHeld held(*window.Workers());
        for (int i = 0; i < 8; ++i) {
            window.OnMouseWheel(120, kModCtrl, p);
            fake.Paint();
            const PageViewFrameStats& frame = window.GetPageView().LastFrame();
            EXPECT_GT(frame.tilesMissing, 0) << i;
            EXPECT_EQ(frame.prefetchRequested, 0) << i;
        }
    }
    // The final zoom complete, the screens one key away are asked for at that zoom.
    ASSERT_TRUE(PaintUntilComplete());
    EXPECT_GT(window.GetPageView().LastFrame().prefetchRequested, 0);
    ASSERT_TRUE(PumpUntilRendersSettle());
    window.OnKeyDown(kKeyPageDown, kModNone);
    fake.Paint();
    EXPECT_EQ(window.GetPageView().LastFrame().tilesMissing, 0);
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
    const LogCapture mark;
    window.OnDpiChanged(144, 1500, 900);
    EXPECT_EQ(mark.Count("DPI changed: 144 (1500x900 logical)"), 1);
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

// --- Panels, key map, commands and callbacks ---------------------------------------------------

namespace {

struct KeyPress {
    int key;
    KeyModifiers mods;
};

// A document of six pages in a scratch directory, so that its notes sidecar lands there.
class WindowPanelsTest : public WindowTest {
  protected:
    void OpenSixPages() {
        pdf = dir.path().string() + "/six.pdf";
        std::filesystem::copy_file(ToUtf8(FixturePath("links.pdf")), pdf);
        window.OpenFile(FromUtf8(pdf));
        ASSERT_EQ(window.GetToolbarState().pageCount, 6);
    }
    int Page() { return window.GetPageView().GetViewport().CurrentPage(); }

    TempDir dir;
    std::string pdf;
};

} // namespace

TEST_F(WindowPanelsTest, PaletteSwallowsEveryKeyAndTypesItsQuery) {
    Create();
    OpenSixPages();
    ASSERT_TRUE(window.OnKeyDown('K', kModCtrl));
    ASSERT_TRUE(window.GetCommandPalette().IsOpen());
    const KeyPress keys[] = {{'O', kModCtrl},     {kKeyF11, kModNone}, {kKeyDown, kModNone},
                             {kKeyEnd, kModNone}, {'D', kModCtrl},     {kKeySpace, kModNone}};
    for (const KeyPress& k : keys) {
        EXPECT_TRUE(window.OnKeyDown(k.key, k.mods)) << k.key;
        EXPECT_TRUE(window.GetCommandPalette().IsOpen()) << k.key;
    }
    EXPECT_EQ(fake.openDialogCalls, 0);
    EXPECT_FALSE(window.IsFullscreen());
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(window.GetToolbarState().mode, ReadingMode::SmartInvert);
    // Typed text goes to the palette; Enter runs the chosen command after closing it.
    for (char16_t c : std::u16string(u"fit to"))
        EXPECT_TRUE(window.OnChar(c));
    EXPECT_EQ(window.GetCommandPalette().Model().Query(), u"fit to");
    window.GetPageView().GetViewport().SetZoom(3.0f);
    EXPECT_TRUE(window.OnKeyDown(kKeyReturn, kModNone));
    EXPECT_FALSE(window.GetCommandPalette().IsOpen());
    EXPECT_TRUE(window.GetPageView().GetViewport().IsFitWidth());
    EXPECT_NEAR(window.GetToolbarState().zoom, window.GetPageView().GetViewport().Zoom(), 1e-6f);
}

TEST_F(WindowPanelsTest, CtrlDFourteenTimesReturnsToTheStartMode) {
    Create();
    std::vector<ReadingMode> seen;
    for (int i = 0; i < kReadingModeCount; ++i) {
        ASSERT_TRUE(window.OnKeyDown('D', kModCtrl));
        seen.push_back(window.GetToolbarState().mode);
        EXPECT_EQ(CurrentReadingMode(), seen.back());
        EXPECT_EQ(window.Coordinator()->CurrentMode(), seen.back());
        EXPECT_EQ(std::u16string(window.GetStatusInfo().modeName),
                  std::u16string(GetReadingModeInfo(seen.back()).name));
    }
    EXPECT_EQ(seen.back(), ReadingMode::SmartInvert);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()); // all fourteen visited
}

TEST_F(WindowPanelsTest, NavigationKeys) {
    Create();
    // End without a document asks for page -1, which is ignored.
    EXPECT_TRUE(window.OnKeyDown(kKeyEnd, kModNone));
    EXPECT_EQ(Page(), 0);
    OpenSixPages();
    struct Case {
        int key;
        KeyModifiers mods;
        int from;
        int to;
    };
    const Case cases[] = {
        {kKeySpace, kModNone, 0, 1},     {kKeySpace, kModNone, 5, 5},
        {kKeySpace, kModShift, 0, 0},    {kKeySpace, kModShift, 3, 2},
        {kKeyPageDown, kModShift, 2, 2}, {kKeyPageDown, kModNone, 2, 3},
        {kKeyPageUp, kModNone, 2, 1},    {kKeyHome, kModNone, 4, 0},
        {kKeyEnd, kModNone, 1, 5},
    };
    for (const Case& c : cases) {
        window.GetPageView().GetViewport().GoToPage(c.from);
        ASSERT_EQ(Page(), c.from);
        EXPECT_TRUE(window.OnKeyDown(c.key, c.mods));
        EXPECT_EQ(Page(), c.to) << "key " << c.key << " from " << c.from;
        EXPECT_EQ(window.GetToolbarState().currentPage, c.to);
        EXPECT_EQ(window.GetStatusInfo().currentPage, c.to);
    }
    // Keys nobody handles go on.
    EXPECT_FALSE(window.OnKeyDown('Q', kModNone));
    EXPECT_FALSE(window.OnKeyDown('E', kModCtrl));
}

TEST_F(WindowPanelsTest, F3WrapsThroughTheHits) {
    Create();
    OpenSixPages();
    Viewport& viewport = window.GetPageView().GetViewport();
    EXPECT_TRUE(window.OnKeyDown(kKeyF3, kModNone)); // no hits: nothing
    std::vector<SearchResult> hits(3);
    for (int i = 0; i < 3; ++i) {
        hits[static_cast<std::size_t>(i)].page = i;
        hits[static_cast<std::size_t>(i)].rect = {72, 72, 100, 84};
    }
    viewport.SetSearchResults(hits);
    ASSERT_EQ(viewport.SelectedResult(), -1);
    window.OnKeyDown(kKeyF3, kModNone);
    EXPECT_EQ(viewport.SelectedResult(), 0);
    window.OnKeyDown(kKeyF3, kModShift);
    EXPECT_EQ(viewport.SelectedResult(), 2);
    window.OnKeyDown(kKeyF3, kModNone);
    EXPECT_EQ(viewport.SelectedResult(), 0);
    // Escape with hits clears them.
    EXPECT_TRUE(window.OnKeyDown(kKeyEscape, kModNone));
    EXPECT_TRUE(viewport.SearchResults().empty());
    EXPECT_FALSE(window.OnKeyDown(kKeyEscape, kModNone));
}

TEST_F(WindowPanelsTest, CopyWithoutSelectionGoesOn) {
    Create();
    OpenSixPages();
    EXPECT_FALSE(window.OnKeyDown('C', kModCtrl));
    EXPECT_TRUE(fake.clipboard.empty());
}

TEST_F(WindowPanelsTest, DraggedSelectionIsCopiedNotedAndClearedByEscape) {
    Create();
    OpenSixPages();
    // View position of a character's centre on page 1 (page 0 is all links).
    window.GetPageView().GetViewport().GoToPage(1);
    const auto chars = window.GetDocument()->GetPageText(1);
    ASSERT_GE(chars.size(), 8u);
    const Viewport& v = window.GetPageView().GetViewport();
    auto at = [&](int i) {
        const PageLayout& page = v.Pages()[1];
        const float s = v.Scale();
        return PointF{v.Rect().left + page.left - v.ScrollX() + (chars[i].x0 + chars[i].x1) / 2 * s,
                      v.Rect().top + page.top - v.ScrollY() + (chars[i].y0 + chars[i].y1) / 2 * s};
    };
    // Five characters on one line and outside every link (a press on a link follows it).
    const auto links = window.GetDocument()->GetPageLinks(1);
    auto free = [&](int i) {
        if (chars[i].ch == u'\n') return false;
        const float cx = (chars[i].x0 + chars[i].x1) / 2, cy = (chars[i].y0 + chars[i].y1) / 2;
        for (const PageLink& l : links)
            if (cx >= l.rect.x0 && cx <= l.rect.x1 && cy >= l.rect.y0 && cy <= l.rect.y1)
                return false;
        return true;
    };
    int first = 0;
    while (
        first + 4 < static_cast<int>(chars.size()) &&
        !(free(first) && free(first + 1) && free(first + 2) && free(first + 3) && free(first + 4)))
        ++first;
    ASSERT_LT(first + 4, static_cast<int>(chars.size()));
    window.OnMouseMove(at(first));
    window.OnLButtonDown(at(first));
    window.OnMouseMove(at(first + 4));
    window.OnLButtonUp(at(first + 4));
    const std::u16string selected = window.GetPageView().SelectedText();
    std::u16string expected;
    for (int i = first; i <= first + 4; ++i)
        expected.push_back(chars[i].ch);
    ASSERT_EQ(selected, expected);

    EXPECT_TRUE(window.OnKeyDown('C', kModCtrl));
    ASSERT_EQ(fake.clipboard.size(), 1u);
    EXPECT_EQ(fake.clipboard.back(), selected);

    ASSERT_TRUE(window.OnKeyDown('N', kModCtrl | kModShift)); // the note takes the selection
    ASSERT_EQ(window.GetNotesPanel().GetNotes().size(), 1u);
    EXPECT_EQ(window.GetNotesPanel().GetNotes()[0].text, selected);

    EXPECT_TRUE(window.GetNotesPanel().Editor().IsEditing()); // the new note is open to type
    EXPECT_TRUE(window.OnKeyDown(kKeyTab, 0));                // Tab keeps it as it is
    EXPECT_EQ(window.GetNotesPanel().GetNotes()[0].text, selected);
    EXPECT_TRUE(window.OnKeyDown(kKeyEscape, 0)); // first hides the notes panel
    EXPECT_EQ(window.GetPageView().SelectedText(), selected);
    EXPECT_TRUE(window.OnKeyDown(kKeyEscape, 0)); // then drops the selection
    EXPECT_TRUE(window.GetPageView().SelectedText().empty());
    fake.clipboard.clear();
    EXPECT_FALSE(window.OnKeyDown('C', kModCtrl));
    EXPECT_TRUE(fake.clipboard.empty());
}

TEST_F(WindowPanelsTest, TheCaretOfANoteBlinksOnItsOwnTimer) {
    Create();
    OpenSixPages();
    ASSERT_TRUE(window.OnKeyDown('N', kModCtrl | kModShift));
    // The new note opens in its editor, so its caret blinks at once; Tab ends the edit.
    EXPECT_TRUE(window.GetNotesPanel().Editor().IsEditing());
    EXPECT_EQ(fake.timers.count(kCaretTimerId), 1u);
    ASSERT_TRUE(window.OnKeyDown(kKeyTab, kModNone));
    ASSERT_TRUE(PaintUntilNotesOpen());
    fake.Paint(); // the slide has settled: the animation timer is stopped
    ASSERT_EQ(fake.timers.count(kAnimationTimerId), 0u);
    EXPECT_EQ(fake.timers.count(kCaretTimerId), 0u);

    const RectF text = window.GetNotesPanel().CardRect(0, window.Layout().notesRect);
    window.OnLButtonDown({text.left + 20, text.top + 50});
    ASSERT_TRUE(window.GetNotesPanel().Editor().IsEditing());
    ASSERT_EQ(fake.timers.count(kCaretTimerId), 1u);
    EXPECT_EQ(fake.timers[kCaretTimerId], kCaretTimerPeriodMs);

    // With nothing else repainting, each tick flips the caret and asks for a paint.
    const auto& editor = window.GetNotesPanel().Editor();
    for (bool visible : {false, true, false}) {
        const int before = fake.invalidations;
        window.OnTimer(kCaretTimerId);
        EXPECT_EQ(editor.CaretVisible(), visible);
        EXPECT_GT(fake.invalidations, before);
        fake.Paint();
        EXPECT_EQ(editor.CaretVisible(), visible); // a paint keeps the phase
    }
    // Typing shows the caret and restarts the timer; Tab ends the edit and the timer.
    fake.timers.erase(kCaretTimerId);
    EXPECT_TRUE(window.OnChar(u'x'));
    EXPECT_TRUE(editor.CaretVisible());
    EXPECT_EQ(fake.timers.count(kCaretTimerId), 1u);
    EXPECT_TRUE(window.OnKeyDown(kKeyTab, kModNone));
    EXPECT_EQ(fake.timers.count(kCaretTimerId), 0u);

    // An edit ended some other way (the panel hidden) stops the timer at its next tick.
    window.OnLButtonDown({text.left + 20, text.top + 50});
    ASSERT_TRUE(editor.IsEditing());
    window.GetToolbar().onToggleNotes(); // hides the panel, commits
    ASSERT_FALSE(editor.IsEditing());
    ASSERT_EQ(fake.timers.count(kCaretTimerId), 1u);
    window.OnTimer(kCaretTimerId);
    EXPECT_EQ(fake.timers.count(kCaretTimerId), 0u);
    EXPECT_EQ(window.GetNotesPanel().GetNotes()[0].text, u"Note on page 1x");
}

TEST_F(WindowPanelsTest, SpaceIsTextWhileEditingANoteOrSearching) {
    Create();
    OpenSixPages();
    // A note being edited: the space goes into its text, the page stays.
    ASSERT_TRUE(window.OnKeyDown('N', kModCtrl | kModShift));
    ASSERT_TRUE(window.IsNotesVisible());
    ASSERT_EQ(window.GetNotesPanel().GetNotes().size(), 1u);
    ASSERT_TRUE(PaintUntilNotesOpen());
    // The page view, narrowed to 180 pixels by both panels, shows several pages; the current
    // page is the one at its middle.
    const int page = Page();
    const RectF& notes = window.Layout().notesRect;
    const RectF text = window.GetNotesPanel().CardRect(0, notes);
    window.OnLButtonDown({text.left + 20, text.top + 50});
    ASSERT_TRUE(window.GetNotesPanel().Editor().IsEditing());
    EXPECT_FALSE(window.OnKeyDown(kKeySpace, kModNone));
    EXPECT_TRUE(window.OnChar(u' '));
    EXPECT_EQ(Page(), page);
    EXPECT_TRUE(window.OnKeyDown(kKeyTab, kModNone)); // commits
    EXPECT_FALSE(window.GetNotesPanel().Editor().IsEditing());
    EXPECT_EQ(window.GetNotesPanel().GetNotes()[0].text, u"Note on page 1 ");

    // The focused search box: the space is part of the query.
    ASSERT_TRUE(window.OnKeyDown('F', kModCtrl));
    ASSERT_TRUE(window.GetSidebar().IsSearchFocused());
    EXPECT_FALSE(window.OnKeyDown(kKeySpace, kModNone));
    EXPECT_TRUE(window.OnChar(u'a'));
    EXPECT_TRUE(window.OnChar(u' '));
    EXPECT_EQ(window.GetSidebar().Query(), u"a ");
    EXPECT_EQ(Page(), page);
    // Escape clears the query and leaves the box; Space turns pages again.
    EXPECT_TRUE(window.OnKeyDown(kKeyEscape, kModNone));
    EXPECT_TRUE(window.GetSidebar().Query().empty());
    EXPECT_FALSE(window.GetSidebar().IsSearchFocused());
    EXPECT_TRUE(window.OnKeyDown(kKeySpace, kModNone));
    EXPECT_EQ(Page(), page + 1);
}

TEST_F(WindowPanelsTest, CommandTableInOrderAndRunnable) {
    Create();
    const auto& commands = window.GetCommandPalette().Model().Commands();
    struct Row {
        const char16_t* id;
        const char16_t* label;
        const char16_t* shortcut;
    };
    const Row table[] = {
        {u"open", u"Open Document...", u"Ctrl+O"},
        {u"dark_mode", u"Toggle Dark Mode", u"Ctrl+D"},
        {u"fit_width", u"Fit to Width", u"Ctrl+0"},
        {u"zoom_in", u"Zoom In", u"Ctrl++"},
        {u"zoom_out", u"Zoom Out", u"Ctrl+-"},
        {u"sidebar", u"Toggle Sidebar", u"Ctrl+B"},
        {u"notes", u"Toggle Notes Panel", u""}, // no key of its own: Ctrl+Shift+N adds a note
        {u"find", u"Find in Document", u"Ctrl+F"},
        {u"bookmark", u"Toggle Bookmark on Page", u"Ctrl+Shift+B"},
        {u"save", u"Save Notes & Bookmarks", u"Ctrl+S"},
        {u"export_notes", u"Export Notes to Text File", u"Ctrl+Shift+E"},
        {u"next_page", u"Next Page", u"PgDn"},
        {u"prev_page", u"Previous Page", u"PgUp"},
        {u"fullscreen", u"Toggle Fullscreen", u"F11"},
        {u"recolour_pictures", u"Recolour Pictures: Off", u""},
        {u"peek_original", u"Peek at Original Colours", u"Hold `"},
        {u"key_help", u"Keys and Mouse", u"F1"},
        {u"go_to_page", u"Go to Page...", u"Ctrl+G"},
        {u"fit_page", u"Fit Page", u"Ctrl+9"},
        {u"print", u"Print...", u"Ctrl+P"},
        {u"open_recent", u"Open Recent...", u""},
        {u"close_document", u"Close Document", u"Ctrl+W"},
        {u"quit", u"Quit", u"Ctrl+Q"},
    };
    ASSERT_EQ(commands.size(), std::size(table));
    for (std::size_t i = 0; i < commands.size(); ++i) {
        EXPECT_EQ(commands[i].id, table[i].id);
        EXPECT_EQ(commands[i].label, table[i].label);
        EXPECT_EQ(commands[i].shortcut, table[i].shortcut);
        EXPECT_NE(commands[i].icon, nullptr);
        EXPECT_TRUE(static_cast<bool>(commands[i].action));
    }
    OpenSixPages();
    const auto run = [&](std::size_t i) { commands[i].action(); };
    Viewport& viewport = window.GetPageView().GetViewport();
    const float fitted = viewport.Zoom();
    run(0);
    EXPECT_EQ(fake.openDialogCalls, 1); // cancelled: nothing opened
    run(1);
    EXPECT_NE(window.GetToolbarState().mode, ReadingMode::SmartInvert);
    run(3);
    EXPECT_NEAR(viewport.Zoom(), fitted * 1.25f, 1e-4f);
    EXPECT_NEAR(window.GetToolbarState().zoom, viewport.Zoom(), 1e-6f);
    run(4);
    EXPECT_NEAR(viewport.Zoom(), fitted, 1e-4f);
    run(2);
    EXPECT_TRUE(viewport.IsFitWidth());
    run(5);
    EXPECT_FALSE(window.IsSidebarVisible());
    EXPECT_FALSE(window.GetToolbarState().sidebarOn);
    run(6);
    EXPECT_TRUE(window.IsNotesVisible());
    EXPECT_TRUE(window.GetToolbarState().notesOn);
    EXPECT_EQ(fake.timers.count(kAnimationTimerId), 1u);
    EXPECT_TRUE(window.GetNotesPanel().GetNotes().empty()); // "notes" only toggles
    run(7);
    EXPECT_TRUE(window.IsSidebarVisible());
    EXPECT_EQ(window.GetSidebar().ActiveTab(), SidebarTab::Search);
    run(8);
    EXPECT_TRUE(window.GetSidebar().IsBookmarked(0));
    run(11);
    EXPECT_EQ(Page(), 1);
    run(12);
    EXPECT_EQ(Page(), 0);
    run(13);
    EXPECT_TRUE(window.IsFullscreen());
    run(9);
    EXPECT_TRUE(std::filesystem::exists(pdf + ".quillmere_notes.json"));
    run(10); // no notes: no dialog
    EXPECT_TRUE(fake.saveSuggestions.empty());
    run(15); // the peek is a held key: the command says which
    EXPECT_NE(window.GetStatusInfo().notice.find(u"Hold `"), std::u16string::npos);
    run(16);
    EXPECT_TRUE(window.GetKeyHelp().IsOpen());
    window.OnKeyDown(kKeyEscape, kModNone);
    ASSERT_FALSE(window.GetKeyHelp().IsOpen());
    run(17);
    EXPECT_TRUE(window.GetPromptBox().IsOpen());
    EXPECT_TRUE(window.IsGoToPageOpen());
    run(19);
    EXPECT_EQ(fake.printRequests.size(), 1u);
}

TEST_F(WindowPanelsTest, ToolbarZoomIsClampedAndNegativeFits) {
    Create();
    OpenSixPages();
    Viewport& viewport = window.GetPageView().GetViewport();
    const float fitted = viewport.Zoom();
    Toolbar& toolbar = window.GetToolbar();
    toolbar.onZoom(12.0f);
    EXPECT_FLOAT_EQ(viewport.Zoom(), 8.0f);
    EXPECT_FLOAT_EQ(window.GetToolbarState().zoom, 8.0f);
    EXPECT_FLOAT_EQ(window.GetStatusInfo().zoom, 8.0f);
    toolbar.onZoom(0.05f);
    EXPECT_FLOAT_EQ(viewport.Zoom(), 0.1f);
    EXPECT_FLOAT_EQ(window.GetToolbarState().zoom, 0.1f);
    toolbar.onZoom(-1.0f);
    EXPECT_NEAR(viewport.Zoom(), fitted, 1e-5f);
    EXPECT_TRUE(viewport.IsFitWidth());
    EXPECT_NEAR(window.GetToolbarState().zoom, fitted, 1e-5f);
}

TEST_F(WindowPanelsTest, OnlyWebAndMailUrisAreOpened) {
    Create();
    const char16_t* const uris[] = {u"https://example.org/a",      u"HTTPS://EXAMPLE.ORG",
                                    u"mailto:someone@example.org", u"file:///etc/passwd",
                                    u"javascript:alert(1)",        u"/usr/bin/xterm"};
    for (const char16_t* uri : uris)
        window.OpenUri(uri);
    const std::vector<std::u16string> expected = {uris[0], uris[1], uris[2]};
    EXPECT_EQ(fake.openedUris, expected);
}

TEST_F(WindowPanelsTest, ModePickerChoiceAppliesTheModeAndEscapeCloses) {
    Create();
    Toolbar& toolbar = window.GetToolbar();
    toolbar.onReadingModes(toolbar.ButtonRect(Toolbar::kReadingModes));
    ASSERT_TRUE(window.GetModePicker().IsOpen());
    EXPECT_TRUE(window.OnKeyDown(kKeyEscape, kModNone));
    EXPECT_FALSE(window.GetModePicker().IsOpen());
    toolbar.onReadingModes(toolbar.ButtonRect(Toolbar::kReadingModes));
    window.GetModePicker().onModeSelected(ReadingMode::Forest);
    EXPECT_FALSE(window.GetModePicker().IsOpen());
    EXPECT_EQ(window.GetToolbarState().mode, ReadingMode::Forest);
    EXPECT_EQ(CurrentReadingMode(), ReadingMode::Forest);
}

TEST_F(WindowPanelsTest, NotesAndBookmarksSurviveTheWindow) {
    Create();
    OpenSixPages();
    window.GetPageView().GetViewport().GoToPage(2);
    ASSERT_TRUE(window.OnKeyDown('N', kModCtrl | kModShift));
    ASSERT_TRUE(window.OnKeyDown('B', kModCtrl | kModShift));
    EXPECT_EQ(window.GetStatusInfo().noteCount, 0); // taken at the next draw
    fake.Paint();
    EXPECT_EQ(window.GetStatusInfo().noteCount, 1);
    window.OnDestroy();
    EXPECT_EQ(fake.quitCode, 0);

    FakeWindowServices fake2;
    Window second;
    ASSERT_TRUE(CreateOnFake(second, fake2));
    // A path that does not open writes no sidecar of its own.
    const std::string bogus = dir.path().string() + "/broken.pdf";
    WriteFile(bogus, "not a pdf");
    second.OpenFile(FromUtf8(bogus));
    second.OpenFile(FromUtf8(pdf));
    second.OpenFile(FromUtf8(bogus));
    second.OnDestroy();
    EXPECT_FALSE(std::filesystem::exists(bogus + ".quillmere_notes.json"));
    const auto& notes = second.GetNotesPanel().GetNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].page, 2);
    EXPECT_EQ(notes[0].text, u"Note on page 3");
    ASSERT_EQ(second.Bookmarks().size(), 1u);
    EXPECT_EQ(second.Bookmarks()[0].page, 2);
}

TEST_F(WindowPanelsTest, OpeningASecondFileSavesTheFirstFilesNotesBesideIt) {
    Create();
    OpenSixPages();
    // Notes put straight into the panel (no change callback, so nothing saved yet).
    window.GetNotesPanel().SetNotes({MakeNote({}, 3, u"kept for later")});
    ASSERT_FALSE(std::filesystem::exists(pdf + ".quillmere_notes.json"));
    const std::string second = dir.path().string() + "/other.pdf";
    std::filesystem::copy_file(ToUtf8(FixturePath("text.pdf")), second);
    window.OpenFile(FromUtf8(second));
    ASSERT_EQ(window.GetToolbarState().pageCount, 2);
    // The first file's notes went beside the first file; the second file starts with none.
    const std::string first = ReadFile(pdf + ".quillmere_notes.json");
    EXPECT_NE(first.find("kept for later"), std::string::npos);
    EXPECT_TRUE(window.GetNotesPanel().GetNotes().empty());
    EXPECT_FALSE(std::filesystem::exists(second + ".quillmere_notes.json"));
    // Reopening the same path saves nothing in between and reloads from the sidecar.
    window.GetNotesPanel().SetNotes({MakeNote({}, 0, u"never saved")});
    window.OpenFile(FromUtf8(second));
    EXPECT_FALSE(std::filesystem::exists(second + ".quillmere_notes.json"));
    EXPECT_TRUE(window.GetNotesPanel().GetNotes().empty());
}

// Text typed into a note and not yet committed with Tab is part of the note for everything
// that writes notes out: closing the window, leaving the document (even for itself), "save"
// by key or from the palette, and the export.
TEST(WindowNoteBeingTyped, IsKeptByEverythingThatWritesNotesOut) {
    SetCurrentReadingMode(ReadingMode::SmartInvert);
    enum class Action { Close, OpenAnother, ReopenSame, CtrlS, PaletteSave, Export };
    const struct {
        Action action;
        const char* name;
    } cases[] = {{Action::Close, "close"},
                 {Action::OpenAnother, "open another"},
                 {Action::ReopenSame, "reopen same"},
                 {Action::CtrlS, "Ctrl+S"},
                 {Action::PaletteSave, "palette save"},
                 {Action::Export, "export"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string pdf = dir.path().string() + "/six.pdf";
        std::filesystem::copy_file(ToUtf8(FixturePath("links.pdf")), pdf);
        const std::string sidecar = pdf + ".quillmere_notes.json";
        FakeWindowServices fake; // outlives the window
        Window window;
        ASSERT_TRUE(CreateOnFake(window, fake));
        window.OpenFile(FromUtf8(pdf));

        ASSERT_TRUE(window.OnKeyDown('N', kModCtrl | kModShift)); // saved at once, as it is
        for (int i = 0; i < 2000 && window.GetNotesPanel().SlideFraction() < 1.0f; ++i)
            fake.Paint();
        const RectF text = window.GetNotesPanel().CardRect(0, window.Layout().notesRect);
        window.OnLButtonDown({text.left + 20, text.top + 50});
        ASSERT_TRUE(window.GetNotesPanel().Editor().IsEditing());
        for (char16_t ch : std::u16string_view(u" kept"))
            ASSERT_TRUE(window.OnChar(ch));
        ASSERT_EQ(ReadFile(sidecar).find(" kept"), std::string::npos); // not committed yet

        switch (c.action) {
        case Action::Close:
            window.OnDestroy();
            break;
        case Action::OpenAnother: {
            const std::string other = dir.path().string() + "/other.pdf";
            std::filesystem::copy_file(ToUtf8(FixturePath("text.pdf")), other);
            window.OpenFile(FromUtf8(other));
            EXPECT_TRUE(window.GetNotesPanel().GetNotes().empty());
            break;
        }
        case Action::ReopenSame:
            window.OpenFile(FromUtf8(pdf));
            ASSERT_EQ(window.GetNotesPanel().GetNotes().size(), 1u);
            EXPECT_EQ(window.GetNotesPanel().GetNotes()[0].text, u"Note on page 1 kept");
            break;
        case Action::CtrlS:
            EXPECT_TRUE(window.OnKeyDown('S', kModCtrl));
            break;
        case Action::PaletteSave: {
            const auto& commands = window.GetCommandPalette().Model().Commands();
            const auto save =
                std::find_if(commands.begin(), commands.end(),
                             [](const auto& command) { return command.id == u"save"; });
            ASSERT_NE(save, commands.end());
            save->action();
            break;
        }
        case Action::Export: {
            const std::string out = dir.path().string() + "/out.txt";
            fake.saveDialogResult = FromUtf8(out);
            window.OnKeyDown('E', kModCtrl | kModShift);
            EXPECT_NE(ReadFile(out).find("Note on page 1 kept"), std::string::npos);
            break;
        }
        }
        EXPECT_FALSE(window.GetNotesPanel().Editor().IsEditing());
        EXPECT_NE(ReadFile(sidecar).find("\"text\": \"Note on page 1 kept\""), std::string::npos)
            << ReadFile(sidecar);
    }
}

TEST_F(WindowPanelsTest, ExportGoesThroughTheSaveDialog) {
    Create();
    OpenSixPages();
    window.AddNote();
    fake.saveDialogResult = FromUtf8(dir.path().string() + "/out.txt");
    window.OnKeyDown('E', kModCtrl | kModShift);
    ASSERT_EQ(fake.saveSuggestions.size(), 1u);
    EXPECT_EQ(fake.saveSuggestions[0], u"six_notes");
    const std::string text = ReadFile(dir.path().string() + "/out.txt");
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u);
    EXPECT_NE(text.find("[Page 1]"), std::string::npos);
}

TEST_F(WindowPanelsTest, WholeWindowFrameWithEveryPanel) {
    fake.width = 1400;
    fake.height = 900;
    Create();
    OpenSixPages();
    window.AddNote();
    ASSERT_TRUE(PaintUntilNotesOpen());
    ASSERT_TRUE(PaintUntilComplete());
    const WindowLayout& l = window.Layout();
    EXPECT_NEAR(l.notesRect.left, 1400.0f - 340.0f, 0.5f);
    EXPECT_NEAR(l.pageViewRect.right, l.notesRect.left, 0.5f);
    EXPECT_GT(l.sidebarRect.Width(), 279.0f);
    // Every panel draws something of its own (text, icons, lines) over the cleared background:
    // a band that nobody drew would hold one colour.
    const auto colours = [&](const RectF& r) {
        std::set<std::uint32_t> seen;
        for (float y = r.top + 1; y < r.bottom - 1; y += 2)
            for (float x = r.left + 1; x < r.right - 1; x += 2)
                seen.insert(Px(x, y));
        return seen.size();
    };
    EXPECT_GT(colours(l.titleBarRect), 4u);
    EXPECT_GT(colours(l.toolbarRect), 4u);
    EXPECT_GT(colours(l.sidebarRect), 4u);
    EXPECT_GT(colours(l.notesRect), 4u);
    EXPECT_GT(colours(l.statusBarRect), 4u);
    // The frame as a picture for a look by eye, when asked for.
    if (const char* dir = std::getenv("QM_PANEL_FRAMES"); dir && *dir)
        window.Graphics().GetDeviceContext()->SaveImage(std::string(dir) +
                                                        "/window-all-panels.png");
}

// A key that closes an overlay (or moves the focus) types nothing into what lies under it: a
// note being edited keeps its text whatever the palette, the picker or the search box do with
// Escape and Enter.
TEST_F(WindowPanelsTest, AKeyThatClosesAnOverlayNeverReachesTheNoteUnderIt) {
    Create();
    OpenSixPages();
    struct Step {
        const char* what;
        std::function<void()> open;
        int key;
        std::u16string text;
    };
    const Step steps[] = {
        {"Escape closes the palette", [&] { window.OnKeyPress('K', kModCtrl, u"\x0b"); },
         kKeyEscape, u"\x1b"},
        {"Enter runs a palette command",
         [&] {
             window.OnKeyPress('K', kModCtrl, u"\x0b");
             for (char16_t c : std::u16string(u"fit"))
                 window.OnKeyPress(kKeyNone, 0, {&c, 1});
         },
         kKeyReturn, u"\r"},
        {"Escape closes the picker",
         [&] {
             window.GetToolbar().onReadingModes(RectF{100, 60, 140, 90});
             ASSERT_TRUE(window.GetModePicker().IsOpen());
         },
         kKeyEscape, u"\x1b"},
        {"Escape leaves the search box", [&] { window.OnKeyPress('F', kModCtrl, u"\x06"); },
         kKeyEscape, u"\x1b"},
    };
    ASSERT_TRUE(window.OnKeyPress('N', kModCtrl | kModShift, u"\x0e"));
    ASSERT_TRUE(PaintUntilNotesOpen());
    const NoteEditor& editor = window.GetNotesPanel().Editor();
    ASSERT_TRUE(editor.IsEditing());
    for (char16_t c : std::u16string(u" typed"))
        window.OnKeyPress(kKeyNone, 0, {&c, 1});
    const std::u16string typed = editor.Buffer();
    ASSERT_EQ(typed, u"Note on page 1 typed");
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.open();
        ASSERT_NE(window.CurrentKeyFocus(), Window::KeyFocus::NoteEditor);
        EXPECT_TRUE(window.OnKeyPress(s.key, 0, s.text));
        // The note under the overlay is still being edited, its text untouched.
        EXPECT_TRUE(editor.IsEditing());
        EXPECT_EQ(editor.Buffer(), typed);
        if (window.CurrentKeyFocus() == Window::KeyFocus::SearchBox)
            window.OnKeyPress(kKeyEscape, 0, u"\x1b");
    }
    // With no overlay, Enter and Escape act on the note itself.
    ASSERT_EQ(window.CurrentKeyFocus(), Window::KeyFocus::NoteEditor);
    EXPECT_TRUE(window.OnKeyPress(kKeyReturn, 0, u"\r"));
    EXPECT_EQ(editor.Buffer(), typed + u"\n");
}

// A save that fails is told in the window, and the notes are kept in the data folder; closing
// asks only when they could be kept nowhere.
TEST_F(WindowPanelsTest, ASaveThatFailsIsToldAndTheNotesAreKeptElsewhere) {
    Create();
    OpenSixPages();
    const std::filesystem::path sidecar = pdf + ".quillmere_notes.json";
    WriteFile(sidecar, "{\"bookmarks\": [], \"notes\": []}");
    std::filesystem::permissions(sidecar, std::filesystem::perms::owner_read);
    window.OpenFile(FromUtf8(pdf)); // read again: the file is there, read-only
    ASSERT_TRUE(window.OnKeyDown('N', kModCtrl | kModShift));
    ASSERT_EQ(window.GetMessageBar().Messages().size(), 1u);
    const std::u16string message = window.GetMessageBar().Messages()[0];
    EXPECT_EQ(message.rfind(u"Notes for six.pdf cannot be saved beside it: the file is read-only. "
                            u"They are kept in ",
                            0),
              0u)
        << ToUtf8(message);
    const std::string fallback = window.GetNotesKeeper().FallbackFile();
    EXPECT_EQ(NotesStore::ReadFile(fallback).lists.notes.size(), 1u);
    // The band is drawn over the page view, and Escape dismisses it.
    fake.Paint();
    EXPECT_TRUE(window.OnKeyDown(kKeyTab, 0)); // ends the new note's edit
    EXPECT_TRUE(window.OnKeyDown(kKeyEscape, 0));
    EXPECT_FALSE(window.GetMessageBar().IsShown());
    // Kept somewhere: closing does not ask, and the exit code is 0.
    EXPECT_TRUE(window.OnCloseRequest());
    EXPECT_TRUE(fake.unsavedQuestions.empty());
    window.OnDestroy();
    EXPECT_EQ(fake.quitCode, 0);
    std::filesystem::remove(fallback);
}

TEST_F(WindowPanelsTest, NotesThatCanBeSavedNowhereAreNotLostByClosing) {
    Create();
    OpenSixPages();
    // Nothing can be written: every temporary file fails to open.
    window.GetNotesKeeper().Store().SetReplaceFaultForTesting(
        [](ReplaceStep s) { return s == ReplaceStep::Open; });
    ASSERT_TRUE(window.OnKeyDown('N', kModCtrl | kModShift));
    ASSERT_TRUE(window.OnKeyDown(kKeyTab, 0));
    EXPECT_FALSE(window.GetNotesKeeper().AllSaved());
    ASSERT_FALSE(window.GetMessageBar().Messages().empty());
    EXPECT_EQ(
        window.GetMessageBar().Messages().back().rfind(u"Notes for six.pdf cannot be saved: ", 0),
        0u);

    fake.unsavedAnswer = UnsavedNotesChoice::Cancel;
    EXPECT_FALSE(window.OnCloseRequest()); // the window stays
    ASSERT_EQ(fake.unsavedQuestions.size(), 1u);

    // "Save elsewhere" writes a copy where the user chose; then the window may close.
    window.GetNotesKeeper().Store().SetReplaceFaultForTesting({});
    fake.unsavedAnswer = UnsavedNotesChoice::SaveElsewhere;
    const std::string copy = dir.path().string() + "/rescued.json";
    fake.saveNotesDialogResult = FromUtf8(copy);
    window.GetNotesKeeper().Store().SetReplaceFaultForTesting(
        [calls = 0](ReplaceStep s) mutable { return s == ReplaceStep::Open && calls++ < 2; });
    EXPECT_TRUE(window.OnCloseRequest());
    EXPECT_EQ(NotesStore::ReadFile(copy).lists.notes.size(), 1u);
}

TEST_F(WindowPanelsTest, SaveAndExportSayWhetherTheyWorked) {
    Create();
    OpenSixPages();
    ASSERT_TRUE(window.OnKeyDown('N', kModCtrl | kModShift));
    ASSERT_TRUE(window.OnKeyDown(kKeyTab, 0));
    ASSERT_TRUE(window.OnKeyDown('S', kModCtrl));
    EXPECT_EQ(window.GetStatusInfo().notice, u"Notes and bookmarks saved");
    EXPECT_EQ(fake.timers.count(kNoticeTimerId), 1u);
    window.OnTimer(kNoticeTimerId);
    EXPECT_TRUE(window.GetStatusInfo().notice.empty());

    const std::string out = dir.path().string() + "/out.txt";
    fake.saveDialogResult = FromUtf8(out);
    ASSERT_TRUE(window.OnKeyDown('E', kModCtrl | kModShift));
    EXPECT_EQ(window.GetStatusInfo().notice, u"Exported 1 note to " + FromUtf8(out));
    EXPECT_FALSE(window.GetMessageBar().IsShown());

    // A folder that does not exist: the export fails and says where and why.
    const std::string nowhere = dir.path().string() + "/missing/out.txt";
    fake.saveDialogResult = FromUtf8(nowhere);
    ASSERT_TRUE(window.OnKeyDown('E', kModCtrl | kModShift));
    ASSERT_TRUE(window.GetMessageBar().IsShown());
    EXPECT_EQ(window.GetMessageBar().Messages().back(), u"The notes could not be exported to " +
                                                            FromUtf8(nowhere) +
                                                            u": no such file or directory.");
}

// An encrypted document asks for its password in the window's own prompt; the document shown
// stays until the right one is given, and three wrong ones (or Escape) fail the open with its
// reason.
TEST_F(WindowPanelsTest, APasswordProtectedDocumentAsksForItsPassword) {
    Create();
    OpenSixPages();
    const std::string locked = dir.path().string() + "/locked.pdf";
    ASSERT_TRUE(WriteEncryptedCopy("text.pdf", locked, "open sesame"));
    const auto type = [&](std::u16string_view text) {
        for (char16_t c : text)
            window.OnKeyPress(kKeyNone, 0, {&c, 1});
    };

    // Escape cancels: a failed open that keeps the six pages.
    window.OpenFile(FromUtf8(locked));
    ASSERT_TRUE(window.GetPromptBox().IsOpen());
    EXPECT_EQ(window.GetPromptBox().Title(), u"Password for locked.pdf");
    EXPECT_EQ(window.CurrentKeyFocus(), Window::KeyFocus::Prompt);
    EXPECT_TRUE(window.OnKeyPress(kKeyEscape, 0, u"\x1b"));
    EXPECT_FALSE(window.GetPromptBox().IsOpen());
    EXPECT_EQ(window.GetToolbarState().pageCount, 6);
    ASSERT_EQ(fake.warningTexts.size(), 1u);
    EXPECT_EQ(fake.warningTexts[0], u"locked.pdf could not be opened: the password was not given.");

    // Two wrong tries say how many are left; the right one opens the document.
    window.OpenFile(FromUtf8(locked));
    type(u"nope");
    window.OnKeyPress(kKeyReturn, 0, u"\r");
    EXPECT_EQ(window.GetPromptBox().Error(), u"Wrong password. 2 tries left.");
    EXPECT_TRUE(window.GetPromptBox().Text().empty());
    type(u"still no");
    window.OnKeyPress(kKeyReturn, 0, u"\r");
    EXPECT_EQ(window.GetPromptBox().Error(), u"Wrong password. 1 try left.");
    EXPECT_EQ(window.GetToolbarState().pageCount, 6);
    type(u"open sesame");
    fake.Paint(); // the prompt is drawn over everything
    window.OnKeyPress(kKeyReturn, 0, u"\r");
    EXPECT_FALSE(window.GetPromptBox().IsOpen());
    EXPECT_EQ(window.CurrentPath(), FromUtf8(locked));
    EXPECT_EQ(window.GetToolbarState().pageCount, window.GetDocument()->GetPageCount());

    // Three wrong tries fail the open and keep what is shown.
    window.OpenFile(FromUtf8(pdf));
    window.OpenFile(FromUtf8(locked));
    for (int i = 0; i < 3; ++i) {
        type(u"bad");
        window.OnKeyPress(kKeyReturn, 0, u"\r");
    }
    EXPECT_FALSE(window.GetPromptBox().IsOpen());
    EXPECT_EQ(window.CurrentPath(), FromUtf8(pdf));
    EXPECT_EQ(fake.warningTexts.back(),
              u"locked.pdf could not be opened: the password was wrong three times.");
}

// A search on the real document: every hit arrives in the list and on the pages, the count
// follows F3, and the whole-word toggle searches again.
TEST_F(WindowPanelsTest, EverySearchHitArrivesAndTheCountFollowsF3) {
    Create();
    pdf = dir.path().string() + "/search.pdf"; // "omega" 60 times on each of pages 1 to 3
    std::filesystem::copy_file(ToUtf8(FixturePath("search.pdf")), pdf);
    window.OpenFile(FromUtf8(pdf));
    const Sidebar& sidebar = window.GetSidebar();
    const Viewport& viewport = window.GetPageView().GetViewport();
    window.OnKeyPress('F', kModCtrl, u"\x06");
    for (char16_t c : std::u16string_view(u"omeg"))
        window.OnKeyPress(kKeyNone, 0, {&c, 1});
    ASSERT_TRUE(
        fake.Pump([&] { return !sidebar.IsSearching() && !sidebar.SearchResults().empty(); }));
    EXPECT_EQ(sidebar.SearchResults().size(), 180u);
    EXPECT_EQ(viewport.SearchResults().size(), 180u);
    EXPECT_EQ(sidebar.SearchStatusText(), u"180 results");
    window.OnKeyDown(kKeyF3, kModNone);
    window.OnKeyDown(kKeyF3, kModNone);
    EXPECT_EQ(sidebar.CurrentSearchResult(), 1);
    EXPECT_EQ(sidebar.SearchStatusText(), u"2 of 180");
    EXPECT_EQ(window.GetStatusInfo().currentPage, 1);
    window.OnKeyDown(kKeyF3, kModShift);
    window.OnKeyDown(kKeyF3, kModShift);
    EXPECT_EQ(sidebar.SearchStatusText(), u"180 of 180");
    EXPECT_EQ(window.GetStatusInfo().currentPage, 3);

    // "omeg" is not a whole word: with the toggle on, the search runs again and finds nothing.
    const SidebarLayout layout(window.Layout().sidebarRect, sidebar.Dpr(), sidebar.ScrollOffset());
    const RectF toggle = layout.SearchToggle(1);
    window.OnLButtonDown(
        PointF{(toggle.left + toggle.right) / 2, (toggle.top + toggle.bottom) / 2});
    window.OnLButtonUp(PointF{(toggle.left + toggle.right) / 2, (toggle.top + toggle.bottom) / 2});
    ASSERT_TRUE(sidebar.GetSearchOptions().wholeWords);
    ASSERT_TRUE(fake.Pump([&] { return !sidebar.IsSearching(); }));
    EXPECT_TRUE(sidebar.SearchResults().empty());
    EXPECT_TRUE(viewport.SearchResults().empty());
}

// The failure box names the file and why; opening another document leaves nothing of the
// previous one's search and selection.
TEST_F(WindowPanelsTest, OpeningSaysWhyItFailedAndLeavesNothingOfThePreviousDocument) {
    Create();
    OpenSixPages();
    window.OpenFile(FromUtf8(dir.path().string() + "/absent.pdf"));
    ASSERT_EQ(fake.warningTexts.size(), 1u);
    EXPECT_EQ(fake.warningTexts[0], u"absent.pdf could not be opened: the file does not exist.");
    EXPECT_EQ(fake.warningCaptions[0], kOpenFailedCaption);

    window.OnKeyPress('F', kModCtrl, u"\x06");
    for (char16_t c : std::u16string_view(u"page"))
        window.OnKeyPress(kKeyNone, 0, {&c, 1});
    ASSERT_TRUE(fake.Pump([&] { return !window.GetSidebar().SearchResults().empty(); }));
    ASSERT_FALSE(window.GetPageView().GetViewport().SearchResults().empty());

    const std::string other = dir.path().string() + "/other.pdf";
    std::filesystem::copy_file(ToUtf8(FixturePath("text.pdf")), other);
    window.OpenFile(FromUtf8(other));
    EXPECT_TRUE(window.GetSidebar().Query().empty());
    EXPECT_FALSE(window.GetSidebar().IsSearchFocused());
    EXPECT_TRUE(window.GetSidebar().SearchResults().empty());
    EXPECT_TRUE(window.GetPageView().GetViewport().SearchResults().empty());
    EXPECT_FLOAT_EQ(window.GetSidebar().ScrollOffset(), 0.0f);
}

// The open and export dialogs start in the open document's folder, then in the folder last
// chosen; Escape leaves fullscreen once the overlays and the notes panel are gone, before it
// drops the selection.
TEST_F(WindowPanelsTest, DialogsStartBesideTheDocumentAndEscapeLeavesFullscreen) {
    Create();
    OpenSixPages();
    window.OnKeyDown('O', kModCtrl); // cancelled
    ASSERT_EQ(fake.dialogFolders.size(), 1u);
    EXPECT_EQ(fake.dialogFolders[0], FromUtf8(dir.path().string()));
    std::filesystem::create_directory(dir.path() / "elsewhere");
    const std::string other = (dir.path() / "elsewhere" / "other.pdf").string();
    std::filesystem::copy_file(ToUtf8(FixturePath("text.pdf")), other);
    fake.openDialogResult = FromUtf8(other);
    window.OnKeyDown('O', kModCtrl);
    ASSERT_EQ(window.CurrentPath(), FromUtf8(other));
    fake.openDialogResult.clear();
    window.OpenFile(FromUtf8(pdf)); // opened some other way: the last folder chosen stays
    window.OnKeyDown('O', kModCtrl);
    EXPECT_EQ(fake.dialogFolders.back(), FromUtf8((dir.path() / "elsewhere").string()));

    window.SetFullscreen(true);
    window.OnKeyPress('N', kModCtrl | kModShift, u"\x0e"); // the notes panel, a note edited
    window.OnKeyPress(kKeyTab, 0, u"\t");
    window.OnKeyPress('K', kModCtrl, u"\x0b");
    EXPECT_TRUE(window.OnKeyPress(kKeyEscape, 0, u"\x1b")); // the palette
    EXPECT_TRUE(window.IsFullscreen());
    EXPECT_TRUE(window.OnKeyPress(kKeyEscape, 0, u"\x1b")); // the notes panel
    EXPECT_FALSE(window.IsNotesVisible());
    EXPECT_TRUE(window.IsFullscreen());
    EXPECT_TRUE(window.OnKeyPress(kKeyEscape, 0, u"\x1b")); // fullscreen
    EXPECT_FALSE(window.IsFullscreen());
    EXPECT_EQ(fake.fullscreenLeaves, 1);
}

// A link hovered before a wheel scroll is not followed by a click on what lies under the
// pointer after it.
TEST_F(WindowPanelsTest, AClickAfterAWheelScrollFollowsOnlyWhatIsUnderThePointerNow) {
    Create();
    OpenSixPages();
    fake.Paint();
    const Viewport& v = window.GetPageView().GetViewport();
    const PageLayout& first = v.Pages()[0];
    const float s = v.Scale();
    // The middle of the link to page 5 on page 1 (points 72,78 to 272,102).
    const PointF onLink{v.Rect().left + first.left - v.ScrollX() + 172.0f * s,
                        v.Rect().top + first.top - v.ScrollY() + 90.0f * s};
    window.OnMouseMove(onLink);
    // The page's text and links are loaded on a worker; the hover follows their arrival.
    ASSERT_TRUE(fake.Pump([&] { return window.GetPageView().IsLinkHovered(); }));
    window.OnMouseWheel(-120, kModNone, onLink); // the page moves up under the resting pointer
    fake.Paint();
    EXPECT_FALSE(window.GetPageView().IsLinkHovered());
    window.OnLButtonDown(onLink);
    window.OnLButtonUp(onLink);
    EXPECT_EQ(Page(), 0);
    EXPECT_LT(v.ScrollY(), v.Pages()[4].top - 1.0f); // not taken to the link's page
}

TEST(WindowSettings, RecolourPicturesToggleIsShownAppliedAndRememberedForTheNextStart) {
    TempDir config;
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    const std::string savedValue = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    const std::filesystem::path file = config.path() / "quillmere" / "settings.json";

    // One start of the window: its palette command (label, rule) after `toggles` runs.
    struct Seen {
        std::u16string label;
        PictureRule rule;
        std::u16string notice;
        std::size_t failures;
    };
    auto start = [&](int toggles) {
        FakeWindowServices fake;
        Window window;
        fake.window = &window;
        window.Bind(&fake);
        EXPECT_EQ(window.OnCreate(), 0);
        const auto& commands = window.GetCommandPalette().Model().Commands();
        const auto it = std::find_if(commands.begin(), commands.end(), [](const PaletteCommand& c) {
            return c.id == kRecolourPicturesCommand;
        });
        EXPECT_NE(it, commands.end());
        const std::size_t index = static_cast<std::size_t>(it - commands.begin());
        const std::u16string notice = window.GetStatusInfo().notice;
        for (int i = 0; i < toggles; ++i)
            commands[index].action();
        return Seen{commands[index].label, window.Coordinator()->CurrentPictureRule(), notice,
                    window.GetMessageBar().Messages().size()};
    };

    Seen first = start(0);
    EXPECT_EQ(first.label, u"Recolour Pictures: Off");
    EXPECT_EQ(first.rule, PictureRule::Natural);
    EXPECT_FALSE(std::filesystem::exists(file)); // nothing written until something changes

    first = start(1);
    EXPECT_EQ(first.label, u"Recolour Pictures: On");
    EXPECT_EQ(first.rule, PictureRule::Recolour);
    EXPECT_NE(ReadFile(file).find("\"recolour_pictures\": true"), std::string::npos);

    Seen second = start(0); // the next start remembers
    EXPECT_EQ(second.label, u"Recolour Pictures: On");
    EXPECT_EQ(second.rule, PictureRule::Recolour);
    second = start(1);
    EXPECT_EQ(second.rule, PictureRule::Natural);
    EXPECT_NE(ReadFile(file).find("\"recolour_pictures\": false"), std::string::npos);

    // A damaged file: defaults, and the status bar says so.
    WriteFile(file, "{ damaged");
    const Seen damaged = start(0);
    EXPECT_EQ(damaged.rule, PictureRule::Natural);
    EXPECT_NE(damaged.notice.find(u"Settings not read"), std::u16string::npos);

    // A choice that cannot be written is still applied, and the user is told.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    const Seen blocked = start(1);
    EXPECT_EQ(blocked.rule, PictureRule::Recolour);
    EXPECT_EQ(blocked.failures, 1u);

    if (saved)
        setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST_F(WindowPanelsTest, HoldingGraveShowsTheOriginalColoursUntilReleased) {
    Create();
    OpenSixPages();
    ASSERT_TRUE(PaintUntilComplete());
    const Viewport& v = window.GetPageView().GetViewport();
    const PageLayout& first = v.Pages()[0];
    // Blank paper near the first page's top-left corner, clear of its rounded edge.
    const PointF margin{first.left + v.Rect().left - v.ScrollX() + 12.0f,
                        first.top + v.Rect().top - v.ScrollY() + 12.0f};
    const std::uint32_t modePaper = Px(margin.x, margin.y);
    EXPECT_EQ(modePaper, Opaque(PaperColor(ReadingMode::SmartInvert)));

    // Held: the pages show in Original colours, from the original pixels kept for the tiles on
    // view, in the very next frame and without a render; the interface keeps the mode.
    // Every job asked for so far (the next screens are prefetched) ends first.
    ASSERT_TRUE(fake.Pump([&] {
        return window.Coordinator()->TilesInFlight() == 0 &&
               window.Coordinator()->PreviewsInFlight() == 0;
    }));
    const RenderStats before = window.Coordinator()->Stats();
    EXPECT_TRUE(window.OnKeyPress(kKeyGrave, kModNone, u"`"));
    EXPECT_TRUE(window.IsPeeking());
    EXPECT_EQ(window.Coordinator()->ShownMode(), ReadingMode::Original);
    EXPECT_EQ(window.GetToolbarState().mode, ReadingMode::SmartInvert);
    EXPECT_EQ(CurrentReadingMode(), ReadingMode::SmartInvert);
    fake.Paint();
    EXPECT_EQ(window.GetPageView().LastFrame().tilesMissing, 0);
    EXPECT_EQ(Px(margin.x, margin.y), Opaque(Color{1, 1, 1, 1}));
    // Let go: the mode's tiles, kept meanwhile, in the very next frame.
    window.OnKeyRelease(kKeyGrave);
    fake.Paint();
    EXPECT_EQ(window.GetPageView().LastFrame().tilesMissing, 0);
    EXPECT_EQ(Px(margin.x, margin.y), modePaper);
    EXPECT_EQ(window.Coordinator()->Stats().tilesRendered, before.tilesRendered);
    EXPECT_EQ(window.Coordinator()->Stats().tilesRecoloured, before.tilesRecoloured);

    // Auto-repeated presses change nothing; a mode chosen meanwhile is shown on the release.
    EXPECT_TRUE(window.OnKeyPress(kKeyGrave, kModNone, u"`"));
    EXPECT_TRUE(window.OnKeyPress(kKeyGrave, kModNone, u"`"));
    ASSERT_TRUE(window.OnKeyDown('D', kModCtrl));
    EXPECT_EQ(window.Coordinator()->ShownMode(), ReadingMode::Original);
    ASSERT_TRUE(PaintUntilComplete());
    EXPECT_EQ(Px(margin.x, margin.y), Opaque(Color{1, 1, 1, 1}));

    window.OnKeyRelease(kKeyGrave);
    EXPECT_FALSE(window.IsPeeking());
    EXPECT_EQ(window.Coordinator()->ShownMode(), window.GetToolbarState().mode);
    EXPECT_NE(window.GetToolbarState().mode, ReadingMode::SmartInvert);
    ASSERT_TRUE(PaintUntilComplete());
    EXPECT_EQ(Px(margin.x, margin.y), Opaque(PaperColor(window.GetToolbarState().mode)));

    // Losing the keyboard while holding it ends the peek too.
    EXPECT_TRUE(window.OnKeyPress(kKeyGrave, kModNone, u"`"));
    window.OnKeyboardLost();
    EXPECT_FALSE(window.IsPeeking());

    // Where text is typed, ` is a character: in the focused search box it is typed, no peek.
    window.OnKeyDown('F', kModCtrl);
    ASSERT_EQ(window.CurrentKeyFocus(), Window::KeyFocus::SearchBox);
    EXPECT_TRUE(window.OnKeyPress(kKeyGrave, kModNone, u"`"));
    EXPECT_FALSE(window.IsPeeking());
    EXPECT_EQ(window.GetSidebar().Query(), u"`");
}

TEST_F(WindowTest, TheToolkitsDialogsFollowEveryModeChange) {
    Create();
    ASSERT_EQ(fake.interfaceModes, std::vector<ReadingMode>{ReadingMode::SmartInvert});
    ASSERT_TRUE(window.OnKeyDown('D', kModCtrl));
    ASSERT_EQ(fake.interfaceModes.size(), 2u);
    EXPECT_EQ(fake.interfaceModes.back(), window.GetToolbarState().mode);
    EXPECT_NE(fake.interfaceModes.back(), ReadingMode::SmartInvert);
}

// In the focused search box the caret keys edit the query and never turn or scroll the page;
// outside it the same keys are the page's again.
TEST_F(WindowPanelsTest, TheSearchBoxKeepsItsCaretKeys) {
    Create();
    OpenSixPages();
    window.GetPageView().GetViewport().GoToPage(2);
    const float scrollX = window.GetPageView().GetViewport().ScrollX();
    ASSERT_TRUE(window.OnKeyPress('F', kModCtrl, u"\x06"));
    for (char16_t c : std::u16string(u"lnk"))
        window.OnKeyPress(kKeyNone, 0, {&c, 1});
    const TextField& field = window.GetSidebar().QueryField();
    ASSERT_EQ(field.Text(), u"lnk");
    struct Step {
        int key;
        KeyModifiers mods;
        int caret;
        int anchor;
    };
    for (const Step s : {Step{kKeyHome, kModNone, 0, 0}, Step{kKeyRight, kModNone, 1, 1},
                         Step{kKeyEnd, kModShift, 3, 1}, Step{kKeyLeft, kModNone, 1, 1},
                         Step{kKeyEnd, kModNone, 3, 3}, Step{kKeyLeft, kModShift, 2, 3}}) {
        EXPECT_TRUE(window.OnKeyPress(s.key, s.mods, u"")) << s.key;
        EXPECT_EQ(field.Caret(), s.caret) << s.key;
        EXPECT_EQ(field.Anchor(), s.anchor) << s.key;
        EXPECT_EQ(Page(), 2) << s.key;
        EXPECT_EQ(window.GetPageView().GetViewport().ScrollX(), scrollX) << s.key;
    }
    // A character typed over the selection replaces it; the query follows.
    window.OnKeyPress(kKeyNone, 0, u"i");
    EXPECT_EQ(window.GetSidebar().Query(), u"lni");
    // Ctrl+A selects the whole query, and typing replaces it.
    EXPECT_TRUE(window.OnKeyPress('A', kModCtrl, u"\x01"));
    EXPECT_EQ(field.SelectionStart(), 0);
    EXPECT_EQ(field.SelectionEnd(), 3);
    window.OnKeyPress(kKeyNone, 0, u"x");
    EXPECT_EQ(window.GetSidebar().Query(), u"x");
    // Ctrl+Home is still the page's.
    EXPECT_TRUE(window.OnKeyPress(kKeyHome, kModCtrl, u""));
    EXPECT_EQ(Page(), 0);
    // Out of the box, Home and End turn pages again.
    window.OnKeyPress(kKeyEscape, 0, u"\x1b");
    ASSERT_EQ(window.CurrentKeyFocus(), Window::KeyFocus::Page);
    EXPECT_TRUE(window.OnKeyPress(kKeyEnd, kModNone, u""));
    EXPECT_EQ(Page(), 5);
}

// The DPI change remakes the text formats of every panel, the one list of panels naming them
// all: each format comes back 1.5 times its size at 144 dpi.
TEST_F(WindowTest, DpiChangeRemakesEveryPanelsTextFormatsAtTheNewScale) {
    Create();
    std::vector<std::vector<float>> before;
    std::vector<std::string> names;
    for (const Window::PanelFormats& panel : window.PanelTextFormats()) {
        names.push_back(panel.name);
        std::vector<float> sizes;
        for (const TextFormat* f : panel.formats) {
            ASSERT_NE(f, nullptr) << panel.name;
            sizes.push_back(f->FontSize());
        }
        ASSERT_FALSE(sizes.empty()) << panel.name;
        before.push_back(sizes);
    }
    EXPECT_EQ(names.size(), 11u);
    window.OnDpiChanged(144, 1500, 900);
    const std::vector<Window::PanelFormats> after = window.PanelTextFormats();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        ASSERT_EQ(after[i].formats.size(), before[i].size()) << names[i];
        for (std::size_t j = 0; j < before[i].size(); ++j) {
            ASSERT_NE(after[i].formats[j], nullptr) << names[i];
            EXPECT_FLOAT_EQ(after[i].formats[j]->FontSize(), before[i][j] * 1.5f)
                << names[i] << " format " << j;
        }
    }
}

// F1 (and ? on the page) shows the help over everything; it takes every key until Escape or F1
// closes it, and it is drawn with all its lines at a common window size.
TEST_F(WindowPanelsTest, KeyHelpOpensOnF1OrQuestionMarkAndClosesOnEscapeOrF1) {
    fake.width = 1280;
    fake.height = 800;
    Create();
    OpenSixPages();
    // Original: light chrome, so the help's dark backdrop shows on it.
    window.GetModePicker().onModeSelected(ReadingMode::Original);
    ASSERT_TRUE(PaintUntilComplete());
    const PointF statusBar{10.0f, 795.0f};
    const std::uint32_t chrome = Px(statusBar.x, statusBar.y);
    KeyHelpOverlay& help = window.GetKeyHelp();
    EXPECT_TRUE(window.OnKeyPress(kKeyF1, kModNone, u""));
    ASSERT_TRUE(help.IsOpen());
    EXPECT_EQ(window.CurrentKeyFocus(), Window::KeyFocus::Help);
    fake.Paint();
    EXPECT_EQ(help.LinesLeftOut(), 0);
    // The backdrop dims what lies outside the panel; the panel is filled with the mode's
    // background and holds ink: its title, and the first column's lines below it.
    const RectF panel = help.PanelRect(1280.0f, 800.0f);
    ASSERT_FALSE(panel.Contains(statusBar));
    EXPECT_LT(Px(statusBar.x, statusBar.y) & 0xFF, (chrome & 0xFF) * 6 / 10);
    const std::uint32_t fill = Px(panel.left + 4.0f, panel.bottom - 4.0f);
    EXPECT_EQ(fill, Opaque(GetReadingModeInfo(ReadingMode::Original).backgroundColor));
    const auto ink = [&](float top, float bottom) {
        int n = 0;
        for (float y = panel.top + top; y < panel.top + bottom; ++y)
            for (float x = panel.left + 20.0f; x < panel.left + 220.0f; ++x)
                n += Px(x, y) != fill ? 1 : 0;
        return n;
    };
    EXPECT_GT(ink(8.0f, 40.0f), 100);    // "Keys and mouse"
    EXPECT_GT(ink(60.0f, 400.0f), 1000); // "Reading", "PgDn / Space", ...
    // Every key goes to the help: no page turns, no typing, no palette.
    EXPECT_TRUE(window.OnKeyPress(kKeyPageDown, kModNone, u""));
    EXPECT_TRUE(window.OnKeyPress('K', kModCtrl, u"\x0b"));
    EXPECT_TRUE(window.OnKeyPress(kKeyNone, 0, u"a"));
    EXPECT_EQ(Page(), 0);
    EXPECT_FALSE(window.GetCommandPalette().IsOpen());
    EXPECT_TRUE(window.OnKeyPress(kKeyEscape, kModNone, u"\x1b"));
    EXPECT_FALSE(help.IsOpen());

    // ? on the page opens it, F1 closes it; the ? is not typed anywhere.
    EXPECT_TRUE(window.OnKeyPress(kKeyQuestion, kModShift, u"?"));
    EXPECT_TRUE(help.IsOpen());
    EXPECT_TRUE(window.OnKeyPress(kKeyF1, kModNone, u""));
    EXPECT_FALSE(help.IsOpen());
    fake.Paint();
    EXPECT_EQ(Px(statusBar.x, statusBar.y), chrome);

    // In the search box ? is a character; F1 still opens the help, and a click closes it.
    window.OnKeyPress('F', kModCtrl, u"\x06");
    EXPECT_TRUE(window.OnKeyPress(kKeyQuestion, kModShift, u"?"));
    EXPECT_FALSE(help.IsOpen());
    EXPECT_EQ(window.GetSidebar().Query(), u"?");
    EXPECT_TRUE(window.OnKeyPress(kKeyF1, kModNone, u""));
    EXPECT_TRUE(help.IsOpen());
    window.OnLButtonDown(ViewCentre());
    EXPECT_FALSE(help.IsOpen());
}
