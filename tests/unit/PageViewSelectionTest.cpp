// Page view pointer handling on real fixture documents, headless: a plain click selects
// nothing, a drag selects from the character nearest the press and extends on its page
// (clamped at the page edge, page order, line feeds kept), presses beside the pages clear it,
// link presses follow the link only for small moves, note markers take their presses, and
// hover picks the pointer shape. View points are physical pixels of an offscreen 800 × 600
// view.
#include "ui/PageView.h"

#include "base/StringConv.h"
#include "render/D2DContext.h"
#include "support/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

class PageViewPointer : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(ctx.InitOffscreen(800, 600, 96), kOk);
        view.Init(&ctx);
        view.onInvalidate = [this] { ++invalidations; };
        view.onSetCursor = [this](PointerShape shape) { cursors.push_back(shape); };
    }

    void Open(const std::string& name, float dpr = 1.0f) {
        doc = OpenFixture(name);
        ASSERT_TRUE(doc);
        view.Resize(kRect, dpr);
        view.SetDocument(doc);
    }

    RectF OnScreen(int page) const {
        const Viewport& v = view.GetViewport();
        const PageLayout& p = v.Pages()[static_cast<std::size_t>(page)];
        const float dx = v.Rect().left - v.ScrollX();
        const float dy = v.Rect().top - v.ScrollY();
        return {p.left + dx, p.top + dy, p.right + dx, p.bottom + dy};
    }

    // A page point as a view point.
    PointF ToView(int page, float px, float py) const {
        const float s = view.GetViewport().Scale();
        const RectF r = OnScreen(page);
        return {r.left + px * s, r.top + py * s};
    }

    // The centre of character `index` of the page, in view pixels.
    PointF CharCentre(int page, const std::vector<TextChar>& chars, int index) const {
        const TextChar& c = chars[static_cast<std::size_t>(index)];
        return ToView(page, (c.x0 + c.x1) / 2, (c.y0 + c.y1) / 2);
    }

    // A press at `at`, a drag 12 pixels to the right and the release: selects from the
    // character nearest the press.
    void DragSelect(PointF at) {
        ASSERT_TRUE(view.OnLButtonDown(at.x, at.y));
        EXPECT_TRUE(view.OnMouseMove(at.x + 12, at.y));
        view.OnLButtonUp(at.x + 12, at.y);
    }

    // Index of the first character of `word` in the page text (whole text searched as UTF-16).
    static int Find(const std::vector<TextChar>& chars, const std::u16string& word) {
        std::u16string text;
        for (const TextChar& c : chars)
            text.push_back(c.ch);
        const std::size_t at = text.find(word);
        return at == std::u16string::npos ? -1 : static_cast<int>(at);
    }

    static constexpr RectF kRect{0, 0, 800, 600};
    D2DContext ctx;
    int invalidations = 0; // repaints the view asked for
    PageView view;
    std::shared_ptr<Document> doc;
    std::vector<PointerShape> cursors;
};

} // namespace

TEST_F(PageViewPointer, DragSelectsFromTheCharacterNearestThePressAndReleaseKeepsIt) {
    Open("text.pdf");
    const std::vector<TextChar> chars = doc->GetPageText(0);
    const int first = Find(chars, u"First");
    ASSERT_GE(first, 0);

    // A press on a character arms the drag but selects nothing yet; the first move beyond the
    // click distance selects from that character.
    const PointF onF = CharCentre(0, chars, first);
    EXPECT_TRUE(view.OnLButtonDown(onF.x, onF.y));
    EXPECT_TRUE(view.IsSelecting());
    EXPECT_FALSE(view.HasSelection());
    EXPECT_TRUE(view.SelectedText().empty());
    const PointF onI = CharCentre(0, chars, first + 1);
    ASSERT_GE(onI.x - onF.x, 5.0f);
    const int before = invalidations;
    EXPECT_TRUE(view.OnMouseMove(onI.x, onI.y));
    EXPECT_TRUE(view.HasSelection());
    EXPECT_EQ(view.SelectedText(), u"Fi");
    EXPECT_GT(invalidations, before);
    // Back over the press point: the drag goes on, down to the one character.
    EXPECT_TRUE(view.OnMouseMove(onF.x, onF.y));
    EXPECT_EQ(view.SelectedText(), u"F");
    view.OnLButtonUp(onF.x, onF.y);
    EXPECT_FALSE(view.IsSelecting());
    EXPECT_EQ(view.SelectedText(), u"F");

    // Far from any text but on the page, about 220 points straight below the full stop ending
    // the page's lowest line: the drag starts from the nearest character, that full stop.
    const RectF page = OnScreen(0);
    const int stop = Find(chars, u"two.") + 3;
    ASSERT_GE(stop, 3);
    const float lowY = std::min(page.bottom, kRect.bottom) - 5;
    const float stopX = CharCentre(0, chars, stop).x;
    EXPECT_TRUE(view.OnLButtonDown(stopX, lowY));
    EXPECT_TRUE(view.SelectedText().empty());       // the press dropped the "F"
    EXPECT_TRUE(view.OnMouseMove(stopX + 6, lowY)); // a drag, even without a change
    view.OnLButtonUp(stopX + 6, lowY);
    EXPECT_EQ(view.SelectedText(), u".");

    // Dragging across a word, then releasing: the word stays selected.
    const int second = Find(chars, u"Second");
    ASSERT_GE(second, 0);
    const PointF s = CharCentre(0, chars, second);
    const PointF d = CharCentre(0, chars, second + 5);
    ASSERT_TRUE(view.OnLButtonDown(s.x, s.y));
    EXPECT_TRUE(view.OnMouseMove(d.x, d.y));
    EXPECT_EQ(view.SelectedText(), u"Second");
    view.OnLButtonUp(d.x, d.y);
    EXPECT_FALSE(view.OnMouseMove(s.x, s.y)); // no drag any more: plain hover
    EXPECT_EQ(view.SelectedText(), u"Second");
}

TEST_F(PageViewPointer, PlainClickSelectsNothingWhileADragStillSelects) {
    // A click on the page (a press and a release with at most a tremble between them) leaves
    // no selection, wherever it lands and whatever was selected before; a move of 5 × dpr
    // pixels is a drag and selects as before.
    struct Case {
        const char* what;
        float dpr;
        int anchor;    // character nearest the press: its centre, or beside the text
        PointF beside; // added to the press point (page points)
        PointF move;   // pointer move before the release (view pixels)
        bool selected; // the release leaves a selection
    };
    const Case cases[] = {
        {"on a letter", 1.0f, 1, {0, 0}, {0, 0}, false},
        {"on the space between two words", 1.0f, 5, {0, 0}, {0, 0}, false},
        {"far below the text", 1.0f, 6, {0, 200}, {0, 0}, false},
        {"trembling 4 pixels", 1.0f, 1, {0, 0}, {4, 0}, false},
        {"trembling 9 pixels at ratio 2", 2.0f, 1, {0, 0}, {0, 9}, false},
        {"dragged 5 pixels", 1.0f, 1, {0, 0}, {5, 0}, true},
        {"dragged 10 pixels at ratio 2", 2.0f, 1, {0, 0}, {0, -10}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open("text.pdf", c.dpr);
        const std::vector<TextChar> chars = doc->GetPageText(0);
        const int first = Find(chars, u"First paragraph");
        ASSERT_GE(first, 0);
        ASSERT_EQ(chars[static_cast<std::size_t>(first + 5)].ch, u' ');
        // Something selected beforehand, which the click must drop too.
        view.SetSelection({0, first + 6, first + 14});
        ASSERT_EQ(view.SelectedText(), u"paragraph");

        const TextChar& a = chars[static_cast<std::size_t>(first + c.anchor)];
        const PointF press =
            ToView(0, (a.x0 + a.x1) / 2 + c.beside.x, (a.y0 + a.y1) / 2 + c.beside.y);
        ASSERT_TRUE(view.OnLButtonDown(press.x, press.y));
        EXPECT_TRUE(view.IsSelecting());
        if (c.move.x != 0 || c.move.y != 0) {
            EXPECT_TRUE(view.OnMouseMove(press.x + c.move.x, press.y + c.move.y));
        }
        view.OnLButtonUp(press.x + c.move.x, press.y + c.move.y);
        EXPECT_FALSE(view.IsSelecting());
        EXPECT_EQ(view.HasSelection(), c.selected);
        EXPECT_EQ(view.SelectedText().empty(), !c.selected) << ToUtf8(view.SelectedText());
    }
}

TEST_F(PageViewPointer, BackwardDragGivesPageOrderAndStaysOnItsPage) {
    Open("text.pdf");
    const std::vector<TextChar> chars = doc->GetPageText(0);
    const int second = Find(chars, u"Second");
    ASSERT_GE(second, 0);

    // Pressed on the "d" of "Second", dragged back to its "S".
    const PointF d = CharCentre(0, chars, second + 5);
    const PointF s = CharCentre(0, chars, second);
    ASSERT_TRUE(view.OnLButtonDown(d.x, d.y));
    EXPECT_TRUE(view.OnMouseMove(s.x, s.y));
    EXPECT_EQ(view.SelectedText(), u"Second");

    // Dragged far above the page (out of the view, too): the point is clamped to the page's top
    // edge, where the first line is nearest, so the selection runs from the start of
    // "First paragraph." (same x as the "F") down to the "d" in page order.
    const int first = Find(chars, u"First");
    const PointF f = CharCentre(0, chars, first);
    EXPECT_TRUE(view.OnMouseMove(f.x, OnScreen(0).top - 300));
    const std::u16string text = view.SelectedText();
    EXPECT_EQ(text.substr(0, 16), u"First paragraph.");
    EXPECT_EQ(text.substr(text.size() - 6), u"Second");

    // Dragged below and right of the page into page 1's territory: still page 0, now running
    // forward from the anchor to the end of the page's last line.
    const RectF page = OnScreen(0);
    EXPECT_TRUE(view.OnMouseMove(page.right + 50, page.bottom + 400));
    const std::u16string forward = view.SelectedText();
    EXPECT_EQ(forward.substr(0, 1), u"d");
    EXPECT_EQ(forward.substr(forward.size() - 4), u"two.");
}

TEST_F(PageViewPointer, SelectionAcrossALineEndContainsTheLineFeed) {
    Open("text.pdf");
    const std::vector<TextChar> chars = doc->GetPageText(0);
    const int one = Find(chars, u"one");
    const int continues = Find(chars, u"continues");
    ASSERT_GE(one, 0);
    ASSERT_GT(continues, one);
    const PointF e = CharCentre(0, chars, one + 2);
    const PointF c = CharCentre(0, chars, continues);
    ASSERT_TRUE(view.OnLButtonDown(e.x, e.y));
    EXPECT_TRUE(view.OnMouseMove(c.x, c.y));
    EXPECT_EQ(view.SelectedText(), u"e\nc");
    view.OnLButtonUp(c.x, c.y);
    EXPECT_EQ(view.SelectedText(), u"e\nc");
}

TEST_F(PageViewPointer, PressBesideThePagesClearsAndOutsideTheViewIsNotConsumed) {
    Open("text.pdf");
    view.GetViewport().SetZoom(0.25f); // both pages and the gap between them in view
    const RectF p0 = OnScreen(0);
    const RectF p1 = OnScreen(1);
    ASSERT_LT(p1.bottom, kRect.bottom);
    ASSERT_GT(p1.top - p0.bottom, 4.0f);

    struct Case {
        const char* what;
        PointF point;
    };
    for (const Case& c : {Case{"gap between pages", {(p0.left + p0.right) / 2, p0.bottom + 2}},
                          Case{"left margin", {p0.left - 3, (p0.top + p0.bottom) / 2}},
                          Case{"below the last page", {p1.left + 10, p1.bottom + 5}}}) {
        DragSelect({p0.left + 20, p0.top + 20});
        ASSERT_FALSE(view.SelectedText().empty()) << c.what;
        EXPECT_TRUE(view.OnLButtonDown(c.point.x, c.point.y)) << c.what;
        EXPECT_FALSE(view.HasSelection()) << c.what;
        EXPECT_FALSE(view.IsSelecting()) << c.what;
        EXPECT_TRUE(view.SelectedText().empty()) << c.what;
    }

    // Outside the view rectangle (right and bottom edges excluded): not the view's press, and
    // the selection is left alone.
    DragSelect({p0.left + 20, p0.top + 20});
    EXPECT_FALSE(view.OnLButtonDown(800, 300));
    EXPECT_FALSE(view.OnLButtonDown(300, 600));
    EXPECT_FALSE(view.OnLButtonDown(-1, 300));
    EXPECT_FALSE(view.SelectedText().empty());
}

TEST_F(PageViewPointer, PressOnAPageWithoutTextOrWithoutDocumentClears) {
    // No document: a press in the view is consumed and selects nothing.
    view.Resize(kRect, 1.0f);
    EXPECT_TRUE(view.OnLButtonDown(400, 300));
    EXPECT_TRUE(view.SelectedText().empty());
    EXPECT_FALSE(view.IsSelecting());

    // Opening a document drops the selection of the previous one.
    Open("text.pdf");
    const std::vector<TextChar> chars = doc->GetPageText(0);
    const PointF f = CharCentre(0, chars, Find(chars, u"First"));
    ASSERT_TRUE(view.OnLButtonDown(f.x, f.y));
    ASSERT_TRUE(view.OnMouseMove(f.x + 20, f.y));
    ASSERT_EQ(view.SelectedText().substr(0, 2), u"Fi");
    view.SetDocument(OpenFixture("links.pdf"));
    EXPECT_FALSE(view.HasSelection());
    EXPECT_FALSE(view.IsSelecting());
    EXPECT_TRUE(view.SelectedText().empty());
    // A move after the new document is hover, not a drag of the old selection.
    EXPECT_FALSE(view.OnMouseMove(f.x + 40, f.y));

    // sizes.pdf declares a fifth page that cannot be loaded: it has no characters, so a press
    // on it clears the selection made on the page before.
    Open("sizes.pdf");
    ASSERT_EQ(doc->GetPageCount(), 5);
    ASSERT_TRUE(doc->GetPageText(4).empty());
    ASSERT_FALSE(doc->GetPageText(3).empty());
    view.GetViewport().SetZoom(0.1f);
    const RectF p3 = OnScreen(3);
    const RectF p4 = OnScreen(4);
    ASSERT_LT(p4.bottom, kRect.bottom);
    DragSelect({p3.left + 5, p3.top + 5});
    ASSERT_FALSE(view.SelectedText().empty());
    EXPECT_TRUE(view.OnLButtonDown((p4.left + p4.right) / 2, (p4.top + p4.bottom) / 2));
    EXPECT_FALSE(view.HasSelection());
    EXPECT_FALSE(view.IsSelecting());
    EXPECT_TRUE(view.SelectedText().empty());
}

TEST_F(PageViewPointer, LinkClickFollowsOnlyForSmallMovesStillOverTheLink) {
    Open("links.pdf");
    const std::vector<PageLink> links = doc->GetPageLinks(0);
    ASSERT_EQ(links.size(), 2u);
    int internal = -1;
    int web = -1;
    for (int i = 0; i < 2; ++i) {
        if (links[static_cast<std::size_t>(i)].page >= 0)
            internal = i;
        else
            web = i;
    }
    ASSERT_GE(internal, 0);
    ASSERT_GE(web, 0);
    ASSERT_EQ(links[static_cast<std::size_t>(internal)].page, 4);
    // MuPDF keeps an internal URI on the page link too; it must not reach onOpenUri.
    ASSERT_FALSE(links[static_cast<std::size_t>(internal)].uri.empty());

    std::vector<int> pages;
    std::vector<std::u16string> uris;
    view.onLinkPage = [&](int page) { pages.push_back(page); };
    view.onOpenUri = [&](const std::u16string& uri) { uris.push_back(uri); };

    // Press in the middle of a link after hovering it, release `dx` pixels to the right.
    auto click = [&](int link, float dx) {
        const PageRect& r = links[static_cast<std::size_t>(link)].rect;
        const PointF p = ToView(0, (r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
        EXPECT_FALSE(view.OnMouseMove(p.x, p.y));
        EXPECT_TRUE(view.IsLinkHovered());
        EXPECT_TRUE(view.OnLButtonDown(p.x, p.y));
        EXPECT_TRUE(view.IsLinkPressed());
        EXPECT_FALSE(view.IsSelecting());
        view.OnMouseMove(p.x + dx, p.y);
        view.OnLButtonUp(p.x + dx, p.y);
        EXPECT_FALSE(view.IsLinkPressed());
    };

    struct Case {
        float dx;
        bool follows;
    };
    for (const Case c : {Case{4.0f, true}, Case{6.0f, false}, Case{0.0f, true}}) {
        const std::vector<int> expectedPages = c.follows ? std::vector<int>{4} : std::vector<int>{};
        pages.clear();
        uris.clear();
        click(internal, c.dx);
        EXPECT_EQ(pages, expectedPages) << c.dx;
        EXPECT_TRUE(uris.empty()) << c.dx;
        click(web, c.dx);
        EXPECT_EQ(uris, c.follows ? std::vector<std::u16string>{u"http://example.com/quillmere"}
                                  : std::vector<std::u16string>{})
            << c.dx;
        EXPECT_EQ(pages, expectedPages) << c.dx; // a URI link never raises the page callback
    }
    EXPECT_TRUE(view.SelectedText().empty()); // link presses never select

    // A small move that leaves the link: the pointer is no longer over it, nothing follows.
    pages.clear();
    const PageRect& r = links[static_cast<std::size_t>(internal)].rect;
    const PointF edge = ToView(0, r.x1, (r.y0 + r.y1) / 2);
    view.OnMouseMove(edge.x - 1, edge.y);
    ASSERT_TRUE(view.IsLinkHovered());
    ASSERT_TRUE(view.OnLButtonDown(edge.x - 1, edge.y));
    view.OnMouseMove(edge.x + 3, edge.y);
    EXPECT_FALSE(view.IsLinkHovered());
    view.OnLButtonUp(edge.x + 3, edge.y);
    EXPECT_TRUE(pages.empty());

    // Without a page callback the view goes to the target page itself.
    view.onLinkPage = nullptr;
    ASSERT_EQ(view.GetViewport().CurrentPage(), 0);
    click(internal, 2.0f);
    EXPECT_EQ(view.GetViewport().CurrentPage(), 4);
}

TEST_F(PageViewPointer, LinkMoveThresholdScalesWithTheRatio) {
    Open("links.pdf", 2.0f);
    const std::vector<PageLink> links = doc->GetPageLinks(0);
    ASSERT_FALSE(links.empty());
    std::vector<int> pages;
    view.onLinkPage = [&](int page) { pages.push_back(page); };
    for (const PageLink& link : links) {
        if (link.page < 0) continue;
        const PointF p =
            ToView(0, (link.rect.x0 + link.rect.x1) / 2, (link.rect.y0 + link.rect.y1) / 2);
        for (const float dy : {8.0f, 12.0f}) {
            view.OnMouseMove(p.x, p.y);
            ASSERT_TRUE(view.OnLButtonDown(p.x, p.y));
            view.OnMouseMove(p.x, p.y + dy);
            ASSERT_TRUE(view.IsLinkHovered()) << dy;
            view.OnLButtonUp(p.x, p.y + dy);
        }
    }
    // 8 pixels at ratio 2 is under the 10-pixel threshold; 12 is not. Both releases stay
    // inside the link.
    EXPECT_EQ(pages, std::vector<int>{4});
}

TEST_F(PageViewPointer, NoteMarkerPressRaisesTheCallbackOnlyOnPagesWithNotes) {
    Open("text.pdf");
    view.GetViewport().SetZoom(0.4f); // the top of page 1 in view too
    view.SetNoteMarkers({0, 0});
    std::vector<int> markers;
    view.onNoteMarker = [&](int page) { markers.push_back(page); };

    const RectF p0 = OnScreen(0);
    struct Case {
        float x, y;
        bool hit;
    };
    for (const Case c : {Case{p0.right - 84, p0.top + 8, true}, // left and top included
                         Case{p0.right - 8.5f, p0.top + 29.5f, true},
                         Case{p0.right - 8, p0.top + 20, false},  // right excluded
                         Case{p0.right - 50, p0.top + 30, false}, // bottom excluded
                         Case{p0.right - 85, p0.top + 20, false}}) {
        markers.clear();
        view.ClearSelection();
        EXPECT_TRUE(view.OnLButtonDown(c.x, c.y));
        EXPECT_EQ(markers, c.hit ? std::vector<int>{0} : std::vector<int>{}) << c.x << "," << c.y;
        // A marker press is not a text press; a miss on the page arms a selection drag as
        // usual, which a move then turns into a selection.
        EXPECT_EQ(view.IsSelecting(), !c.hit) << c.x << "," << c.y;
        view.OnMouseMove(c.x - 12, c.y);
        view.OnLButtonUp(c.x - 12, c.y);
        EXPECT_EQ(view.SelectedText().empty(), c.hit) << c.x << "," << c.y;
    }

    // Page 1 has no notes: the same spot is an ordinary press that starts a selection drag.
    const RectF p1 = OnScreen(1);
    ASSERT_LT(p1.top + 30, kRect.bottom);
    markers.clear();
    view.ClearSelection();
    EXPECT_TRUE(view.OnLButtonDown(p1.right - 50, p1.top + 20));
    EXPECT_TRUE(markers.empty());
    EXPECT_TRUE(view.IsSelecting());
    EXPECT_TRUE(view.OnMouseMove(p1.right - 62, p1.top + 20));
    EXPECT_FALSE(view.SelectedText().empty());
}

TEST_F(PageViewPointer, HoverChoosesHandIBeamOrArrowAndTracksTheScrollBarEdge) {
    Open("text.pdf");
    const std::vector<TextChar> chars = doc->GetPageText(0);
    // The full stop ending "First paragraph.": nothing else on its line, the next line 60
    // points below.
    const int stop = Find(chars, u"First paragraph.") + 15;
    ASSERT_GE(stop, 15);
    const PointF text = CharCentre(0, chars, stop);
    const float pt = view.GetViewport().Scale(); // pixels per point
    const RectF page = OnScreen(0);
    const PointF bare{(page.left + page.right) / 2, 550}; // far below the page's few lines
    ASSERT_LT(bare.y, page.bottom);

    struct Case {
        const char* what;
        PointF point;
        PointerShape shape;
    };
    for (const Case& c :
         {Case{"on text", text, PointerShape::IBeam},
          Case{"20 points right of the text", {text.x + 20 * pt, text.y}, PointerShape::IBeam},
          Case{"30 points right of the text", {text.x + 30 * pt, text.y}, PointerShape::Arrow},
          Case{"bare page", bare, PointerShape::Arrow},
          Case{"margin", {page.left - 5, text.y}, PointerShape::Arrow}}) {
        cursors.clear();
        EXPECT_FALSE(view.OnMouseMove(c.point.x, c.point.y)) << c.what;
        EXPECT_EQ(cursors, std::vector<PointerShape>{c.shape}) << c.what;
        EXPECT_FALSE(view.IsLinkHovered()) << c.what;
    }

    // The scroll-bar edge: the last 8 pixels of the view.
    view.OnMouseMove(791, 300);
    EXPECT_FALSE(view.IsScrollbarHot());
    int before = invalidations;
    view.OnMouseMove(792, 300);
    EXPECT_TRUE(view.IsScrollbarHot());
    EXPECT_EQ(invalidations, before + 1);
    view.OnMouseMove(799, 300);
    EXPECT_EQ(invalidations, before + 1);
    view.OnMouseLeave();
    EXPECT_FALSE(view.IsScrollbarHot());
    EXPECT_EQ(invalidations, before + 2);

    // Links: the hand, over text or not; entering and leaving a link repaints, moving within
    // it does not.
    Open("links.pdf");
    const std::vector<PageLink> links = doc->GetPageLinks(0);
    ASSERT_FALSE(links.empty());
    const PageRect& r = links[0].rect;
    const PointF link = ToView(0, (r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
    const PointF linkEnd = ToView(0, r.x1, r.y1); // bounds included
    view.OnMouseMove(bare.x, bare.y);
    before = invalidations;
    cursors.clear();
    EXPECT_FALSE(view.OnMouseMove(link.x, link.y));
    EXPECT_TRUE(view.IsLinkHovered());
    EXPECT_EQ(invalidations, before + 1);
    EXPECT_FALSE(view.OnMouseMove(linkEnd.x - 0.01f, linkEnd.y - 0.01f));
    EXPECT_EQ(invalidations, before + 1);
    EXPECT_EQ(cursors, (std::vector<PointerShape>{PointerShape::Hand, PointerShape::Hand}));
    view.OnMouseLeave();
    EXPECT_FALSE(view.IsLinkHovered());
    EXPECT_EQ(invalidations, before + 2);

    // Without a document every move shows the arrow.
    view.SetDocument(nullptr);
    cursors.clear();
    view.OnMouseMove(link.x, link.y);
    EXPECT_EQ(cursors, std::vector<PointerShape>{PointerShape::Arrow});
    EXPECT_FALSE(view.IsLinkHovered());
}

// With onTextWanted set, a move onto a page whose text and links are not loaded hands the page
// over (once, even when an arrival brings nothing for it) instead of loading it on the UI
// thread; the hover follows when they arrive. A press loads them at once: a click must find
// the link under it.
TEST_F(PageViewPointer, HoverAsksForAPagesTextOnceAndFollowsWhenItArrivesWhileAPressWaits) {
    std::vector<int> wanted;
    view.onTextWanted = [&](int page) { wanted.push_back(page); };
    for (const bool press : {false, true}) {
        SCOPED_TRACE(press ? "press" : "move");
        Open("links.pdf"); // a fresh document: nothing loaded
        wanted.clear();
        const std::vector<PageLink> links = doc->GetPageLinks(0); // the text is still missing
        ASSERT_FALSE(links.empty());
        const PageRect& r = links[0].rect;
        const PointF link = ToView(0, (r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
        cursors.clear();
        if (press) {
            EXPECT_TRUE(view.OnLButtonDown(link.x, link.y));
            EXPECT_TRUE(view.IsLinkHovered());
            EXPECT_TRUE(wanted.empty());
            view.OnLButtonUp(link.x + 100, link.y); // moved away: no link followed
            continue;
        }
        view.OnMouseMove(link.x, link.y);
        view.OnMouseMove(link.x + 0.5f, link.y);
        EXPECT_EQ(wanted, std::vector<int>{0});
        EXPECT_FALSE(view.IsLinkHovered());
        EXPECT_EQ(cursors.back(), PointerShape::Arrow);
        // An arrival that brought nothing for the page (it could not be loaded) does not ask
        // for it again while the pointer rests there.
        view.TextArrived();
        EXPECT_EQ(wanted, std::vector<int>{0});
        EXPECT_FALSE(view.IsLinkHovered());
        doc->GetPageText(0); // what the worker does
        view.TextArrived();
        EXPECT_TRUE(view.IsLinkHovered());
        EXPECT_EQ(cursors.back(), PointerShape::Hand);
        EXPECT_EQ(wanted, std::vector<int>{0});
    }
}
