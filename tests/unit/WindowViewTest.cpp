// The window and its page view together, headless (a fake window system, real documents, the
// real render pipeline): the reading position kept through the zoom keys, the wheel, window
// resizes and the notes panel's slide, the current page everywhere it is shown after each of
// them and after opening a file, notes from a selection on the selection's page, and sidecar
// pages the document does not have (kept, listed as unknown, never used as pages).
#include "window/Window.h"

#include "base/StringConv.h"
#include "document/ReadingMode.h"
#include "notes/NotesStore.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"
#include "unit/FakeWindowServices.h"

#include "support/LogCapture.h"
#include "unit/ViewportTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

// A window of `width` × `height` physical pixels, created and laid out.
struct Reader {
    Reader(std::uint32_t width, std::uint32_t height) {
        SetCurrentReadingMode(ReadingMode::SmartInvert);
        fake.width = width;
        fake.height = height;
        fake.window = &window;
        window.Bind(&fake);
        created = window.OnCreate() == 0;
        window.OnSize(fake.width, fake.height);
    }
    Viewport& View() { return window.GetPageView().GetViewport(); }
    // Paints until the notes panel's slide has reached `fraction` (the slide follows the clock
    // between paints; the bound only stops a slide that never ends). `each` runs after every
    // paint.
    bool PaintUntilSlide(float fraction, const std::function<void()>& each = {}) {
        for (int i = 0; i < 2000 && window.GetNotesPanel().SlideFraction() != fraction; ++i) {
            fake.Paint();
            if (each) each();
        }
        return window.GetNotesPanel().SlideFraction() == fraction;
    }

    FakeWindowServices fake; // outlives the window: workers post to it while the pool stops
    Window window;
    bool created = false;
};

// Every place that shows the current page shows the viewport's.
void ExpectCurrentPageShown(Window& window) {
    const int page = window.GetPageView().GetViewport().CurrentPage();
    EXPECT_EQ(window.GetToolbarState().currentPage, page);
    EXPECT_EQ(window.GetStatusInfo().currentPage, page);
    EXPECT_EQ(window.GetSidebar().CurrentPage(), page);
}

} // namespace

TEST(WindowReadingPosition, ZoomKeysWheelResizesAndTheNotesSlideKeepThePlace) {
    // On page 100 of a 134-page manual: each action keeps the page point at its anchor (the
    // view's centre for the keys, the pointer for the wheel, the top edge for a resize and
    // the notes panel's slide), and the current page that the toolbar, status bar and sidebar
    // show is the page at the middle of the view afterwards.
    const std::string manual = SharedPdfPath("reportlab-userguide.pdf");
    if (manual.empty()) GTEST_SKIP() << SharedPdfMissing("reportlab-userguide.pdf");

    enum class Anchor { Centre, Pointer, Top };
    struct Case {
        const char* what;
        float zoomBefore; // negative: fitted
        bool notesShown;  // the notes panel shown before the action
        Anchor anchor;
        bool keepsX; // false where the new zoom shows the whole width or the anchor is an edge
        std::function<void(Reader&, PointF pointer)> action;
    };
    const auto key = [](int code) {
        return [code](Reader& r, PointF) { EXPECT_TRUE(r.window.OnKeyDown(code, kModCtrl)); };
    };
    const auto wheel = [](int delta) {
        return [delta](Reader& r, PointF p) { r.window.OnMouseWheel(delta, kModCtrl, p); };
    };
    const auto slideNotes = [](Reader& r, PointF) {
        // The slide keeps the zoom on every frame but its last, which fits the pages to the
        // final width once (tiles are not rendered again at every frame's zoom).
        const bool shown = r.window.IsNotesVisible();
        const float zoom = r.View().Zoom();
        std::vector<float> zooms;
        r.window.GetToolbar().onToggleNotes();
        ASSERT_TRUE(
            r.PaintUntilSlide(shown ? 0.0f : 1.0f, [&] { zooms.push_back(r.View().Zoom()); }));
        ASSERT_GE(zooms.size(), 3u);
        for (std::size_t i = 0; i + 1 < zooms.size(); ++i)
            EXPECT_EQ(zooms[i], zoom) << "frame " << i << " of " << zooms.size();
        EXPECT_NE(zooms.back(), zoom);
        EXPECT_TRUE(r.View().IsFitWidth());
        EXPECT_NEAR(r.View().Zoom(),
                    (r.window.Layout().pageViewRect.Width() - 56.0f) / (1.3333334f * 595.28f),
                    1e-4f);
    };
    const Case cases[] = {
        {"Ctrl+0 from zoomed out", 0.5f, false, Anchor::Centre, false, key(kKey0)},
        {"Ctrl+0 from zoomed in", 2.0f, false, Anchor::Centre, false, key(kKey0)},
        {"Ctrl+plus", -1, false, Anchor::Centre, true, key(kKeyPlus)},
        {"Ctrl+minus", -1, false, Anchor::Centre, true, key(kKeyMinus)},
        {"Ctrl+minus with the notes panel shown", -1, true, Anchor::Centre, true, key(kKeyMinus)},
        {"Ctrl+wheel away from the user", -1, false, Anchor::Pointer, true, wheel(120)},
        {"Ctrl+wheel towards the user", 1.5f, false, Anchor::Pointer, false, wheel(-120)},
        {"window resized", -1, false, Anchor::Top, false,
         [](Reader& r, PointF) { r.window.OnSize(1000, 700); }},
        {"window narrowed until the next page reaches the middle", -1, false, Anchor::Top, false,
         [](Reader& r, PointF) { r.window.OnSize(500, 900); }},
        {"notes panel sliding in", -1, false, Anchor::Top, false, slideNotes},
        {"notes panel sliding out", -1, true, Anchor::Top, false, slideNotes},
    };
    const auto anchorIn = [](const Viewport& v, Anchor anchor, PointF pointer) {
        const RectF& r = v.Rect();
        if (anchor == Anchor::Pointer) return pointer;
        if (anchor == Anchor::Centre) return PointF{r.left + r.Width() / 2, r.top + r.Height() / 2};
        return PointF{r.left + r.Width() / 2, r.top + 0.5f}; // pages are centred: on a page
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reader r(1400, 900);
        ASSERT_TRUE(r.created);
        r.window.OpenFile(FromUtf8(manual));
        ASSERT_EQ(r.window.GetToolbarState().pageCount, 134);
        if (c.notesShown) {
            r.window.GetToolbar().onToggleNotes();
            ASSERT_TRUE(r.PaintUntilSlide(1.0f));
        }
        if (c.zoomBefore > 0) r.window.GetToolbar().onZoom(c.zoomBefore);
        Viewport& v = r.View();
        v.GoToPage(99); // "page 100"
        v.ScrollBy(0, 150);
        const RectF& view = v.Rect();
        const PointF pointer{view.left + 0.3f * view.Width(), view.top + 0.35f * view.Height()};
        const PointF at = anchorIn(v, c.anchor, pointer);
        const auto before = v.HitTestPage(at.x, at.y);
        ASSERT_TRUE(before);
        ASSERT_EQ(before->page, 99);

        c.action(r, pointer);

        const PointF now = anchorIn(v, c.anchor, pointer);
        const auto after = v.HitTestPage(now.x, now.y);
        if (!after) { // the anchor fell beside the pages: the place was lost
            ADD_FAILURE() << "no page under the anchor";
            continue;
        }
        EXPECT_EQ(after->page, 99);
        EXPECT_NEAR((after->y - before->y) * v.Scale(), 0.0f, 1.5f);
        if (c.keepsX) {
            EXPECT_NEAR((after->x - before->x) * v.Scale(), 0.0f, 1.5f);
        }
        EXPECT_EQ(v.CurrentPage(), PageAtMiddleOf(v));
        ExpectCurrentPageShown(r.window);
        EXPECT_FLOAT_EQ(r.window.GetToolbarState().zoom, v.Zoom());
        EXPECT_FLOAT_EQ(r.window.GetStatusInfo().zoom, v.Zoom());
    }
}

TEST(WindowReadingPosition, OpeningAFileStartsItOnItsFirstPageEverywhere) {
    // The sidebar's "Bookmark Current Page" after opening a second file bookmarks that file's
    // first page, not the page the first file was left on.
    TempDir dir;
    Reader r(800, 600);
    ASSERT_TRUE(r.created);
    const std::string six = (dir.path() / "six.pdf").string();
    const std::string two = (dir.path() / "two.pdf").string();
    std::filesystem::copy_file(ToUtf8(FixturePath("links.pdf")), six);
    std::filesystem::copy_file(ToUtf8(FixturePath("text.pdf")), two);
    r.window.OpenFile(FromUtf8(six));
    r.View().GoToPage(4);
    ASSERT_EQ(r.window.GetSidebar().CurrentPage(), 4);

    r.window.OpenFile(FromUtf8(two));
    EXPECT_EQ(r.View().CurrentPage(), 0);
    ExpectCurrentPageShown(r.window);

    Sidebar& sidebar = r.window.GetSidebar();
    const RectF& rect = r.window.Layout().sidebarRect;
    r.window.OnLButtonDown({rect.left + rect.Width() * 3.5f / 4, rect.top + 10}); // Bookmarks tab
    ASSERT_EQ(sidebar.ActiveTab(), SidebarTab::Bookmarks);
    const RectF button = SidebarLayout(rect, 1.0f, sidebar.ScrollOffset()).BookmarkButtonDrawn();
    r.window.OnLButtonDown({(button.left + button.right) / 2, (button.top + button.bottom) / 2});
    ASSERT_EQ(r.window.Bookmarks().size(), 1u);
    EXPECT_EQ(r.window.Bookmarks()[0].page, 0);
    EXPECT_EQ(r.window.Bookmarks()[0].label, u"Page 1");
}

TEST(WindowNotes, ANoteFromASelectionGoesOnTheSelectionsPage) {
    // The selection can lie on a page other than the current one (the reader selected on one
    // page and scrolled on, or selected near the bottom of the view); the note goes with the
    // text. Without a selection the note goes on the current page.
    struct Case {
        int selectionPage; // -1: nothing selected
        int currentPage;
        int notePage;
    };
    for (const Case c : {Case{1, 4, 1}, Case{5, 0, 5}, Case{2, 2, 2}, Case{-1, 3, 3}}) {
        SCOPED_TRACE(testing::Message()
                     << "selection on " << c.selectionPage << ", current " << c.currentPage);
        TempDir dir;
        Reader r(800, 600);
        ASSERT_TRUE(r.created);
        const std::string pdf = (dir.path() / "six.pdf").string();
        std::filesystem::copy_file(ToUtf8(FixturePath("links.pdf")), pdf);
        r.window.OpenFile(FromUtf8(pdf));
        std::u16string selected;
        if (c.selectionPage >= 0) {
            const auto chars = r.window.GetDocument()->GetPageText(c.selectionPage);
            ASSERT_GE(chars.size(), 4u);
            r.window.GetPageView().SetSelection({c.selectionPage, 0, 3});
            selected = r.window.GetPageView().SelectedText();
            ASSERT_EQ(selected.size(), 4u);
        }
        r.View().GoToPage(c.currentPage);
        ASSERT_EQ(r.View().CurrentPage(), c.currentPage);

        ASSERT_TRUE(r.window.OnKeyDown('N', kModCtrl | kModShift));
        const auto& notes = r.window.GetNotesPanel().GetNotes();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].page, c.notePage);
        EXPECT_EQ(notes[0].text,
                  c.selectionPage >= 0
                      ? selected
                      : u"Note on page " + FromUtf8(std::to_string(c.currentPage + 1)));
    }
}

TEST(WindowNotes, ANoteAfterAPlainClickOnThePageIsANoteOnThePage) {
    // A click on the page to put the focus there selects nothing, so the next note reads
    // "Note on page N" rather than the one character nearest the click.
    TempDir dir;
    Reader r(800, 600);
    ASSERT_TRUE(r.created);
    const std::string pdf = (dir.path() / "two.pdf").string();
    std::filesystem::copy_file(ToUtf8(FixturePath("text.pdf")), pdf);
    r.window.OpenFile(FromUtf8(pdf));
    const auto chars = r.window.GetDocument()->GetPageText(0);
    ASSERT_FALSE(chars.empty());
    const Viewport& v = r.View();
    const PageLayout& page = v.Pages()[0];
    const float s = v.Scale();
    const PointF onText{v.Rect().left + page.left + (chars[1].x0 + chars[1].x1) / 2 * s,
                        v.Rect().top + page.top + (chars[1].y0 + chars[1].y1) / 2 * s};
    r.window.OnMouseMove(onText);
    r.window.OnLButtonDown(onText);
    r.window.OnLButtonUp(onText);
    EXPECT_TRUE(r.window.GetPageView().SelectedText().empty());
    ASSERT_TRUE(r.window.OnKeyDown('N', kModCtrl | kModShift));
    ASSERT_EQ(r.window.GetNotesPanel().GetNotes().size(), 1u);
    EXPECT_EQ(r.window.GetNotesPanel().GetNotes()[0].text, u"Note on page 1");
}

TEST(WindowNotes, SidecarPagesOutsideTheDocumentAreKeptListedAsUnknownAndNeverUsed) {
    // A six-page document whose sidecar names pages it does not have: notes and bookmarks
    // before the first page, one past the last and at the largest page a file can hold. They
    // stay in the lists and are saved back unchanged; the panel and the sidebar list them as
    // "page unknown", no marker is drawn for them, a click on them goes nowhere, and nothing
    // adds 1 to the largest page (the sanitizer build would stop on the overflow).
    TempDir dir;
    const std::string pdf = (dir.path() / "six.pdf").string();
    std::filesystem::copy_file(ToUtf8(FixturePath("links.pdf")), pdf);
    const std::vector<Note> notes = {
        Note{11, -7, u"minus seven", noteColorPalette[0], 1000},
        Note{12, INT32_MAX, u"largest", noteColorPalette[1], 2000},
        Note{13, 6, u"one past the end", noteColorPalette[2], 3000},
        Note{14, 2, u"on the third page", noteColorPalette[3], 4000},
    };
    const std::vector<Bookmark> bookmarks = {
        Bookmark{-1, u"before", 1}, Bookmark{INT32_MAX, u"after", 2}, Bookmark{3, u"Page 4", 3}};
    const std::string sidecar = pdf + ".quillmere_notes.json";
    WriteFile(sidecar, NotesStore::Serialize(notes, bookmarks));

    Reader r(1400, 1000);
    ASSERT_TRUE(r.created);
    r.window.OpenFile(FromUtf8(pdf));
    NotesPanel& panel = r.window.GetNotesPanel();
    Sidebar& sidebar = r.window.GetSidebar();
    ASSERT_EQ(panel.GetNotes(), notes);
    ASSERT_EQ(r.window.Bookmarks(), bookmarks);
    const std::u16string noteLabels[] = {u"page unknown", u"page unknown", u"page unknown", u"P.3"};
    for (std::size_t i = 0; i < notes.size(); ++i)
        EXPECT_EQ(panel.CardPageLabel(notes[i].page), noteLabels[i]) << i;
    const std::u16string bookmarkLabels[] = {u"page unknown", u"page unknown", u"Page 4"};
    for (std::size_t i = 0; i < bookmarks.size(); ++i)
        EXPECT_EQ(sidebar.BookmarkPageLabel(bookmarks[i].page), bookmarkLabels[i]) << i;

    // Everything drawn: the cards, the bookmark rows, and all six pages (zoomed out) with the
    // one marker of the note on a real page.
    r.window.GetToolbar().onToggleNotes();
    ASSERT_TRUE(r.PaintUntilSlide(1.0f));
    const RectF& side = r.window.Layout().sidebarRect;
    r.window.OnLButtonDown({side.left + side.Width() * 3.5f / 4, side.top + 10});
    ASSERT_EQ(sidebar.ActiveTab(), SidebarTab::Bookmarks);
    r.window.GetToolbar().onZoom(0.1f);
    r.fake.Paint();
    Viewport& v = r.View();
    ASSERT_LT(v.ContentHeight(), v.Rect().Height()); // every page in view
    EXPECT_EQ(r.window.GetPageView().LastFrame().pagesDrawn, 6);
    EXPECT_EQ(r.window.GetPageView().LastFrame().noteMarkers, 1);

    // Clicks on the cards and rows: only the real pages navigate.
    const RectF& notesRect = r.window.Layout().notesRect;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        v.GoToPage(5);
        const RectF card = panel.CardRect(static_cast<int>(i), notesRect);
        const LogCapture mark;
        r.window.OnLButtonDown({card.right - 50, card.top + 35});
        const bool known = notes[i].page == 2;
        EXPECT_EQ(v.CurrentPage(), known ? 2 : 5) << i;
        EXPECT_EQ(mark.Count("not navigating"), known ? 0 : 1) << i;
    }
    const SidebarLayout layout(side, 1.0f, sidebar.ScrollOffset());
    for (std::size_t i = 0; i < bookmarks.size(); ++i) {
        v.GoToPage(5);
        const RectF row = layout.BookmarkCard(static_cast<int>(i));
        const LogCapture mark;
        r.window.OnLButtonDown({row.left + 40, (row.top + row.bottom) / 2});
        const bool known = bookmarks[i].page == 3;
        EXPECT_EQ(v.CurrentPage(), known ? 3 : 5) << i;
        EXPECT_EQ(mark.Count("not navigating"), known ? 0 : 1) << i;
    }
    r.fake.Paint();

    // Saved back as they were read.
    ASSERT_TRUE(r.window.OnKeyDown('S', kModCtrl));
    NotesAndBookmarks saved;
    std::string error;
    ASSERT_TRUE(NotesStore::Parse(ReadFile(sidecar), saved, error)) << error;
    EXPECT_EQ(saved.notes, notes);
    EXPECT_EQ(saved.bookmarks, bookmarks);
}
