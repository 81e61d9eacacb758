// Notes panel: the slide (0.22 s, settling, input only from half-way, drawn squeezed), the
// header, card geometry and hit tests, clicks and their callbacks, in-place editing with commit
// and cancel, the wheel (48 DIPs a notch, clamped at both ends), adding notes, unique ids through
// the delete path, and whole frames drawn offscreen and checked at known pixels.
#include "ui/NotesPanel.h"

#include "document/ReadingMode.h"
#include "notes/NoteColors.h"
#include "render/D2DContext.h"
#include "unit/SurfaceTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace Quillmere;
using namespace QuillmereTest;
using Kind = NotesPanelHit::Kind;

namespace {

// Frame() fills the target with this colour before the panel draws. A pixel that is still magenta
// afterwards was left untouched by the panel, which is how tests tell "nothing drawn" from "drawn
// in the background colour".
constexpr Color kClearMagenta{1.0f, 0.0f, 1.0f, 1.0f};

// The defaults give a note with the first palette colour and no time stamp. A createdAt of 0
// matters to the drawing: such a card shows no relative time.
Note TestNote(std::uint64_t id, int page, std::u16string text, Color color = noteColorPalette[0],
              std::uint64_t createdAt = 0) {
    Note note;
    note.id = id;
    note.page = page;
    note.text = std::move(text);
    note.color = color;
    note.createdAt = createdAt;
    return note;
}

// Ids run from 100 upwards, so they are distinct, and note i sits on page i. Counts up to the
// fixture's kPageCount therefore stay on pages that the document has.
std::vector<Note> ManyNotes(int count) {
    std::vector<Note> notes;
    for (int i = 0; i < count; ++i)
        notes.push_back(TestNote(100 + static_cast<std::uint64_t>(i), i, u"note"));
    return notes;
}

// A client area as the window lays it out: title bar 40, toolbar 52, status bar 30 DIPs.
struct Client {
    // Width and height are physical pixels, and dpr turns DIPs into pixels. At 96 dpi the panel
    // spans 92 to 570, at 144 dpi 138 to 855, which is 478 DIPs in both cases. Positions in the
    // tests that are given in DIPs therefore hold at either scale.
    float width, height, dpr;
    float Top() const { return 92.0f * dpr; }
    float Bottom() const { return height - 30.0f * dpr; }
};

// Holds one panel on an offscreen context, with its callbacks recorded in counters and vectors.
// Tests drive the panel through mouse, key and animation calls, then read the records, the notes
// or the pixels. Nothing moves by itself: the slide and the caret advance only when a test passes
// in a frame time or asks for the next caret phase.
class NotesPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The reading mode lives outside the fixture, so it is saved here and put back in
        // TearDown. Without that, a test would leave SmartInvert behind for whatever runs next in
        // the same process.
        savedMode = CurrentReadingMode();
        // Fixed before the context is created, so that the background, hover and active colours
        // read in the pixel checks do not depend on the mode found at start.
        SetCurrentReadingMode(ReadingMode::SmartInvert);
        Start(96);
    }
    void TearDown() override { SetCurrentReadingMode(savedMode); }

    // A fresh offscreen context at `dpi` (800 × 600 logical pixels) with the panel bound.
    void Start(std::uint32_t dpi) {
        // 96 dpi is scale 1. At 144 dpi s is 1.5 and the target becomes 1200 × 900 pixels, so the
        // layout in DIPs stays the same.
        const float s = static_cast<float>(dpi) / 96.0f;
        client = Client{800.0f * s, 600.0f * s, s};
        // A failed ASSERT returns from Start only. When SetUp made the call, googletest then skips
        // the test body; when a test calls Start itself, the body carries on after the recorded
        // failure.
        ASSERT_EQ(ctx.InitOffscreen(static_cast<std::uint32_t>(client.width),
                                    static_cast<std::uint32_t>(client.height), dpi),
                  kOk);
        panel.Init(&ctx);
        panel.SetPageCount(kPageCount); // every page the tests' notes use is in the document
        // The lambda reads `now` at the moment of the call, not when it is installed. A test can
        // therefore change `now` after Start and the next added note gets the new time.
        panel.SetClockForTesting([this] { return now; });
        // The callbacks from here on only record. Start installs them again but does not zero the
        // counters, so a test that counts from a certain point sets the counter to 0 there.
        panel.onAddNote = [this] { ++added; };
        panel.onNoteDeleted = [this](std::uint64_t id) { deleted.push_back(id); };
        panel.onNavigate = [this](int page) { navigated.push_back(page); };
        panel.onNotesChanged = [this] { ++changed; };
        panel.onExport = [this] { ++exported; };
        panel.onInvalidate = [this] { ++invalidated; };
    }

    void Open() {
        panel.SetShown(true);
        // A step counts for at most 0.05 s, so a closed panel needs five steps: 0.20 s is short of
        // the 0.22 s slide and 0.25 s is past it. The limit of 100 ends the loop if the slide
        // never settles, and the assertion below then reports it.
        for (int i = 0; i < 100 && !panel.AdvanceAnimation(0.05f).settled; ++i) {
        }
        ASSERT_EQ(panel.SlideFraction(), 1.0f);
    }

    // Computed from the current slide fraction. A rectangle taken before an AdvanceAnimation call
    // is out of date once the slide has moved, so tests fetch it again.
    RectF Rect() const { return panel.PanelRect(client.width, client.Top(), client.Bottom()); }
    float S() const { return client.dpr; }

    // Points of card `i`'s parts, in the panel's own geometry.
    PointF TextPoint(int i) const {
        // The text area begins 15 DIPs from the card's left and 46 from its top. The offsets of
        // 100 and 80 land well inside it.
        const RectF card = panel.CardRect(i, Rect());
        return {card.left + 100.0f * S(), card.top + 80.0f * S()};
    }
    PointF DeletePoint(int i) const {
        // The same point means two things: the delete button while card `i` is hovered, and plain
        // card otherwise. Tests that want to delete must call UpdateHover first.
        const RectF card = panel.CardRect(i, Rect());
        return {card.right - 20.0f * S(), card.top + 16.0f * S()};
    }
    PointF SwatchPoint(int i, int swatch) const {
        // Swatch centres lie 16 DIPs apart in a row 37 DIPs below the card's top. Swatch 3, for
        // example, is centred 20 + 3 × 16 = 68 DIPs from the card's left.
        const RectF card = panel.CardRect(i, Rect());
        return {card.left + 20.0f * S() + 16.0f * S() * static_cast<float>(swatch),
                card.top + 37.0f * S()};
    }
    PointF CardPoint(int i) const { // on the card, outside its controls
        // At 35 DIPs down the point is above the text area, which starts at 46, and it is far to
        // the right of the last swatch. A click here is a click on the card body and navigates.
        const RectF card = panel.CardRect(i, Rect());
        return {card.right - 50.0f * S(), card.top + 35.0f * S()};
    }

    // Draws one whole frame on magenta and hands back the context for reading pixels. The same
    // context serves later frames too, so a reference kept from one call shows the newest frame
    // after the next call. Measurements from an earlier frame must be taken before drawing again.
    DeviceContext& Frame() {
        ctx.BeginFrame();
        ctx.GetDeviceContext()->Clear(kClearMagenta);
        panel.Draw(ctx.GetDeviceContext(), Rect());
        EXPECT_EQ(ctx.EndFrame(), kOk);
        return *ctx.GetDeviceContext();
    }
    std::uint32_t At(float x, float y) const {
        // Coordinates are cut to whole pixels: 740.5 reads pixel 740. Checks near an edge have to
        // allow for that.
        return ctx.GetDeviceContext()->PixelAt(static_cast<int>(x), static_cast<int>(y));
    }
    std::uint32_t Background() const { return Opaque(ctx.BackgroundColor()); }

    // Valid pages are 0 to 99. The highest page used with this count is 99, on the last card of
    // the cards frame.
    static constexpr int kPageCount = 100;
    ReadingMode savedMode = ReadingMode::SmartInvert;
    // Declared before the panel, which keeps its address. Members are destroyed in reverse order,
    // so the context outlives the panel.
    D2DContext ctx;
    NotesPanel panel;
    Client client{};
    std::uint64_t now = 1'765'000'000'000; // wall-clock milliseconds (December 2025)
    int added = 0, changed = 0, exported = 0, invalidated = 0;
    std::vector<std::uint64_t> deleted;
    std::vector<int> navigated;
};

// --- Sliding ------------------------------------------------------------------------------------

TEST_F(NotesPanelTest, SlidesInAndOutIn022SecondsAndSettles) {
    // Steps the slide in 20 ms frames, of which eleven make exactly 0.22 s. Ten must leave it
    // unsettled and the eleventh must finish it, in both directions.
    EXPECT_EQ(panel.SlideFraction(), 0.0f);
    EXPECT_FALSE(panel.IsVisible());
    EXPECT_TRUE(panel.AdvanceAnimation(0.02f).settled); // hidden and settled from the start

    panel.SetShown(true);
    for (int frame = 1; frame <= 10; ++frame) { // 0.20 s of 20 ms frames: not there yet
        const NotesAnimationStep step = panel.AdvanceAnimation(0.02f);
        EXPECT_TRUE(step.changed);
        EXPECT_FALSE(step.settled);
        // After ten frames the fraction is 0.20 / 0.22, about 0.909. The tolerance absorbs the
        // rounding of repeated float additions.
        EXPECT_NEAR(panel.SlideFraction(), frame * 0.02f / 0.22f, 1e-4);
    }
    NotesAnimationStep step = panel.AdvanceAnimation(0.02f); // 0.22 s: fully in
    EXPECT_TRUE(step.changed);
    EXPECT_TRUE(step.settled);
    // Compared exactly, since the end has to be 1 itself and not a value close to it; Open()
    // relies on the same thing.
    EXPECT_EQ(panel.SlideFraction(), 1.0f);
    // Once settled, a further step reports no change, so a caller has no reason to repaint.
    step = panel.AdvanceAnimation(0.02f);
    EXPECT_FALSE(step.changed);
    EXPECT_TRUE(step.settled);

    panel.SetShown(false);
    // Sliding out takes the same eleven frames: ten unsettled, then the one that reaches 0.
    for (int frame = 0; frame < 10; ++frame)
        EXPECT_FALSE(panel.AdvanceAnimation(0.02f).settled);
    EXPECT_TRUE(panel.AdvanceAnimation(0.02f).settled);
    EXPECT_EQ(panel.SlideFraction(), 0.0f);
}

// Follows one slide through four steps with the time limits applied. The position in seconds of
// travel goes 0.05, 0.051, 0.001, 0, each multiplied by kSlideRate to get the fraction.
TEST_F(NotesPanelTest, FrameTimeIsClampedAndTheSlideCanReverse) {
    panel.SetShown(true);
    panel.AdvanceAnimation(1.0f); // a long stall moves at most 0.05 s worth
    EXPECT_NEAR(panel.SlideFraction(), 0.05f * NotesPanel::kSlideRate, 1e-5);
    panel.AdvanceAnimation(0.0f); // no time moves at least 1 ms worth
    EXPECT_NEAR(panel.SlideFraction(), 0.051f * NotesPanel::kSlideRate, 1e-5);

    panel.SetShown(false); // reverses from where it is
    panel.AdvanceAnimation(0.05f);
    EXPECT_NEAR(panel.SlideFraction(), 0.001f * NotesPanel::kSlideRate, 1e-5);
    // Only 0.001 s of travel is left and the step is worth 0.05 s. The fraction has to stop at 0
    // exactly and not turn negative.
    panel.AdvanceAnimation(0.05f);
    EXPECT_EQ(panel.SlideFraction(), 0.0f); // never past the target
}

// Checks the threshold from both sides with one 20 ms frame between them: 0.10 / 0.22 = 0.4545 is
// refused and 0.12 / 0.22 = 0.5454 is accepted.
TEST_F(NotesPanelTest, InputIsIgnoredBelowHalfWayAndTakenFromHalfWay) {
    panel.SetNotes({TestNote(1, 3, u"one")});
    panel.SetShown(true);
    for (int i = 0; i < 5; ++i)
        panel.AdvanceAnimation(0.02f); // 0.4545
    ASSERT_LT(panel.SlideFraction(), 0.5f);
    const RectF rect = Rect();
    // The pill is placed from the panel's right edge, so it already lies under this point in the
    // narrow panel, about 155 DIPs wide. The refusal therefore comes from the slide and not from a
    // missed target.
    const PointF newNote{rect.right - 50.0f, rect.top + 24.0f};
    EXPECT_FALSE(panel.OnLButtonDown(newNote, rect));
    EXPECT_FALSE(panel.OnLButtonDown(TextPoint(0), rect));
    EXPECT_FALSE(panel.UpdateHover(CardPoint(0), rect));
    EXPECT_EQ(panel.HoveredIndex(), -1);
    EXPECT_FALSE(panel.OnWheel(-120.0f, CardPoint(0), rect));
    EXPECT_EQ(added, 0);
    EXPECT_FALSE(panel.Editor().IsEditing());

    panel.AdvanceAnimation(0.02f); // 0.5454
    ASSERT_GE(panel.SlideFraction(), 0.5f);
    // The panel has grown from about 155 to 185 DIPs with the last frame, so the points are worked
    // out again from the new rectangle.
    const RectF wider = Rect();
    EXPECT_TRUE(panel.OnLButtonDown({wider.right - 50.0f, wider.top + 24.0f}, wider));
    EXPECT_EQ(added, 1);
    EXPECT_TRUE(panel.UpdateHover(CardPoint(0), wider));
    EXPECT_EQ(panel.HoveredIndex(), 0);
}

// One 0.05 s step gives a fraction of about 0.227, hence a width near 77 pixels at 96 dpi and 116
// at 144. The right, top and bottom edges stay fixed while the left edge moves.
TEST_F(NotesPanelTest, PanelRectFollowsTheSlide) {
    for (std::uint32_t dpi : {96u, 144u}) {
        Start(dpi);
        panel.SetShown(true);
        panel.AdvanceAnimation(0.05f);
        const float f = panel.SlideFraction();
        const RectF rect = Rect();
        EXPECT_FLOAT_EQ(rect.right, client.width);
        EXPECT_NEAR(rect.Width(), 340.0f * S() * f, 1e-3);
        EXPECT_EQ(rect.top, client.Top());
        EXPECT_EQ(rect.bottom, client.Bottom());
        EXPECT_TRUE(panel.IsVisible());
        panel.SetShown(false);
        // One step back undoes the one step forward, so the fraction is 0 again and the second
        // scale starts from a closed panel.
        panel.AdvanceAnimation(0.05f);
        EXPECT_FALSE(panel.IsVisible()); // nothing of it shows
    }
}

TEST_F(NotesPanelTest, DrawnSqueezedWhileSliding) {
    // Uses the second palette colour, so a strip found in that colour belongs to this note and not
    // to the default.
    panel.SetNotes({TestNote(1, 0, u"squeezed", noteColorPalette[1])});
    panel.SetShown(true);
    for (int i = 0; i < 6; ++i)
        panel.AdvanceAnimation(0.02f);
    // Six frames give 340 × 0.545, about 185 pixels. The assertion makes sure that the frame
    // really shows a panel in mid-slide.
    const RectF rect = Rect();
    ASSERT_LT(rect.Width(), 200.0f);
    DeviceContext& dc = Frame();
    dc.SaveImage("notes_panel_sliding.png");

    const float midY = (rect.top + rect.bottom) * 0.5f;
    EXPECT_EQ(At(rect.left - 2.0f, midY), Opaque(kClearMagenta)); // nothing left of the panel
    EXPECT_EQ(At(rect.left - 2.0f, rect.top + 20.0f), Opaque(kClearMagenta));
    EXPECT_EQ(At(rect.left + 4.0f, rect.bottom - 4.0f), Background());
    // The card spans the narrow panel, its strip at the panel's left, its outline 8 DIPs from
    // the right window edge; the pill keeps its place at the right edge.
    const RectF card = panel.CardRect(0, rect);
    // Read 2 pixels in from the card's left edge, which is inside the strip. The tolerance of 2
    // allows for rounding when the colour is turned into bytes.
    EXPECT_LE(Diff(At(card.left + 2.0f, card.top + 60.0f), Opaque(noteColorPalette[1])), 2);
    // The card ends 8 pixels before the window edge, at 792. The box runs from 790 to 793 so that
    // it catches the outline even if antialiasing spreads it over neighbouring pixels.
    const PixelBox cardRightEdge{
        static_cast<int>(client.width) - 10, static_cast<int>(card.top) + 40,
        static_cast<int>(client.width) - 7, static_cast<int>(card.top) + 80};
    EXPECT_GT(CountPixels(dc, cardRightEdge, [&](std::uint32_t p) { return p != Background(); }),
              0);
    const PixelBox newNotePill{
        static_cast<int>(rect.right - 100.0f), static_cast<int>(rect.top + 8.0f),
        static_cast<int>(rect.right - 8.0f), static_cast<int>(rect.top + 40.0f)};
    // InkBox reports a right edge of 0 when it finds nothing but the given background, so "not 0"
    // means that something was drawn.
    EXPECT_NE(InkBox(dc, newNotePill, Background()).right, 0);
}

TEST_F(NotesPanelTest, NothingIsDrawnBelowOnePercentOpen) {
    panel.SetNotes({TestNote(1, 0, u"x")});
    // The rectangle of a fully open panel is written out by hand, because Rect() has no width at
    // fraction 0. Draw thus gets room to paint in and has to refuse because of the slide fraction.
    // That is also why Frame() is not used here.
    const RectF rect{client.width - 340.0f, client.Top(), client.width, client.Bottom()};
    ctx.BeginFrame();
    ctx.GetDeviceContext()->Clear(kClearMagenta);
    panel.Draw(ctx.GetDeviceContext(), rect); // fraction 0
    ASSERT_EQ(ctx.EndFrame(), kOk);
    const PixelBox box{static_cast<int>(rect.left), static_cast<int>(rect.top),
                       static_cast<int>(rect.right), static_cast<int>(rect.bottom)};
    EXPECT_EQ(CountPixels(*ctx.GetDeviceContext(), box,
                          [](std::uint32_t p) { return p != Opaque(kClearMagenta); }),
              0);
}

// --- Header -------------------------------------------------------------------------------------

TEST_F(NotesPanelTest, HeaderTitleCountsNotesAndExportShowsOnlyWithNotes) {
    // No count at zero: the brackets appear from the first note on.
    EXPECT_EQ(NotesPanel::HeaderTitle(0), u"Notes");
    EXPECT_EQ(NotesPanel::HeaderTitle(1), u"Notes (1)");
    EXPECT_EQ(NotesPanel::HeaderTitle(12), u"Notes (12)");

    Open();
    const RectF rect = Rect();
    // Above the separator line, whose antialiased edge reaches into the row above it.
    const PixelBox title{static_cast<int>(rect.left + 14.0f), static_cast<int>(rect.top),
                         static_cast<int>(rect.right - 140.0f), static_cast<int>(rect.top + 46.0f)};
    const PixelBox exportPill{
        static_cast<int>(rect.right - 140.0f), static_cast<int>(rect.top + 8.0f),
        static_cast<int>(rect.right - 104.0f), static_cast<int>(rect.top + 40.0f)};
    DeviceContext& dc = Frame();
    // Kept as a value before the next Frame() replaces the pixels that it was measured from.
    const PixelBox emptyTitle = InkBox(dc, title, Background());
    EXPECT_EQ(InkBox(dc, exportPill, Background()).right, 0); // no export pill

    panel.SetNotes({TestNote(1, 0, u"a")});
    // The return value can be dropped, since `dc` refers to the context that has just been drawn.
    Frame();
    const PixelBox oneTitle = InkBox(dc, title, Background());
    EXPECT_NE(InkBox(dc, exportPill, Background()).right, 0);
    EXPECT_EQ(oneTitle.left, emptyTitle.left);        // same start
    EXPECT_GT(oneTitle.right, emptyTitle.right + 10); // " (1)" follows
}

// --- Geometry and hit tests ---------------------------------------------------------------------

TEST_F(NotesPanelTest, CardGeometryAndHitTestsAtTwoScales) {
    // Runs the same table at scale 1 and 1.5. An offset that was left unscaled would agree at 96
    // dpi and fail at 144.
    for (std::uint32_t dpi : {96u, 144u}) {
        SCOPED_TRACE(dpi);
        Start(dpi);
        panel.SetNotes({TestNote(1, 0, u"a"), TestNote(2, 1, u"b"), TestNote(3, 2, u"c")});
        Open();
        const RectF rect = Rect();
        const float s = S();

        const RectF card1 = panel.CardRect(1, rect);
        EXPECT_FLOAT_EQ(card1.left, rect.left + 8.0f * s);
        EXPECT_FLOAT_EQ(card1.right, rect.right - 8.0f * s);
        // Header 48, pad 8, then one row of 128, made of a 120 card and an 8 gap: card 1 starts
        // 184 DIPs below the panel's top, or 276 pixels at 144 dpi.
        EXPECT_FLOAT_EQ(card1.top, rect.top + (48.0f + 8.0f + 128.0f) * s);
        EXPECT_FLOAT_EQ(card1.Height(), 120.0f * s);

        struct Case {
            const char* what;
            PointF point;
            NotesPanelHit expected;
        };
        // Top of card 0, 56 DIPs below the panel's top while the list is not scrolled. The rows
        // below use it as their vertical origin.
        const float T0 = panel.CardRect(0, rect).top;
        // Most points sit in pairs on either side of a border, so that a border moved by one DIP
        // shows up: 7 and 8 below the top for the pill, 22 and 23 from the left for the text area.
        // An expected hit that names only a kind also demands that index and swatch keep their
        // default values.
        const Case cases[] = {
            {"export pill", {rect.right - 120.0f * s, rect.top + 24.0f * s}, {Kind::Export}},
            {"new-note pill", {rect.right - 50.0f * s, rect.top + 24.0f * s}, {Kind::NewNote}},
            {"new-note pill, top edge",
             {rect.right - 50.0f * s, rect.top + 8.0f * s},
             {Kind::NewNote}},
            {"above the pills", {rect.right - 50.0f * s, rect.top + 7.0f * s}, {Kind::Header}},
            {"between the pills", {rect.right - 102.0f * s, rect.top + 24.0f * s}, {Kind::Header}},
            {"title", {rect.left + 30.0f * s, rect.top + 24.0f * s}, {Kind::Header}},
            {"text of card 1", TextPoint(1), {Kind::Text, 1}},
            {"text area left edge", {rect.left + 23.0f * s, T0 + 46.0f * s}, {Kind::Text, 0}},
            {"left of the text area", {rect.left + 22.0f * s, T0 + 60.0f * s}, {Kind::Card, 0}},
            {"below the text area", {rect.left + 100.0f * s, T0 + 112.0f * s}, {Kind::Card, 0}},
            // Each card owns the 8 DIPs above it: the pad over card 0, the gap over card 1.
            {"pad above card 0", {rect.left + 100.0f * s, T0 - 4.0f * s}, {Kind::Card, 0}},
            {"gap above card 1", {rect.left + 100.0f * s, T0 + 124.0f * s}, {Kind::Card, 1}},
            {"swatch 0 of card 2", SwatchPoint(2, 0), {Kind::Swatch, 2, 0}},
            {"swatch 3 of card 0", SwatchPoint(0, 3), {Kind::Swatch, 0, 3}},
            {"delete spot, not hovered", DeletePoint(0), {Kind::Card, 0}},
            {"below the last card", {rect.left + 100.0f * s, rect.bottom - 2.0f}, {Kind::ListMiss}},
            {"right edge (exclusive)", {rect.right, rect.top + 24.0f * s}, {Kind::Outside}},
            {"left edge (inclusive)", {rect.left, T0 + 30.0f * s}, {Kind::Card, 0}},
            {"bottom edge (exclusive)", {rect.left + 10.0f, rect.bottom}, {Kind::Outside}},
        };
        for (const Case& c : cases) {
            const NotesPanelHit hit = panel.HitTest(c.point, rect);
            EXPECT_EQ(hit.kind, c.expected.kind) << c.what;
            // The index is compared for every kind, so a header or list miss must not carry a
            // leftover card number.
            EXPECT_EQ(hit.index, c.expected.index) << c.what;
            EXPECT_EQ(hit.swatch, c.expected.swatch) << c.what;
        }

        // The delete button is there only on the hovered card, where it is drawn.
        EXPECT_TRUE(panel.UpdateHover(CardPoint(0), rect));
        EXPECT_EQ(panel.HitTest(DeletePoint(0), rect).kind, Kind::Delete);
        // Only card 0 is hovered, so the same spot on card 1 is still plain card.
        EXPECT_EQ(panel.HitTest(DeletePoint(1), rect).kind, Kind::Card);
        panel.SetNotes({});
        EXPECT_EQ(panel.HitTest({rect.right - 120.0f * s, rect.top + 24.0f * s}, rect).kind,
                  Kind::Header); // no export without notes
    }
}

TEST_F(NotesPanelTest, HoverFollowsThePointer) {
    panel.SetNotes(ManyNotes(3));
    Open();
    const RectF rect = Rect();
    EXPECT_TRUE(panel.UpdateHover(CardPoint(1), rect));
    EXPECT_EQ(panel.HoveredIndex(), 1);
    // Remembered so that the next move can be shown to cause no invalidation. Moving within one
    // card leaves the hovered index as it is, and repainting on every mouse move would be wasted
    // work.
    const int before = invalidated;
    EXPECT_FALSE(panel.UpdateHover(TextPoint(1), rect)); // same card: no repaint
    EXPECT_EQ(invalidated, before);
    // Leaving the cards counts as a change of hover, so the call returns true although no card is
    // under the pointer now.
    EXPECT_TRUE(panel.UpdateHover({rect.left + 20.0f, rect.top + 20.0f}, rect)); // header
    EXPECT_EQ(panel.HoveredIndex(), -1);
    panel.UpdateHover(CardPoint(2), rect);
    panel.UpdateHover({rect.left + 20.0f, rect.bottom - 3.0f}, rect); // past the last card
    EXPECT_EQ(panel.HoveredIndex(), -1);
    panel.UpdateHover(CardPoint(0), rect);
    // The result tells whether there was a hover to clear: true the first time, false when called
    // again.
    EXPECT_TRUE(panel.ClearHover());
    EXPECT_FALSE(panel.ClearHover());
    panel.UpdateHover(CardPoint(0), rect);
    panel.SetShown(false); // hiding forgets the hover
    EXPECT_EQ(panel.HoveredIndex(), -1);
}

// --- Clicks -------------------------------------------------------------------------------------

TEST_F(NotesPanelTest, ClicksRaiseTheirCallbacks) {
    panel.SetNotes({TestNote(1, 4, u"four"), TestNote(2, 9, u"nine")});
    Open();
    const RectF rect = Rect();

    EXPECT_TRUE(panel.OnLButtonDown({rect.right - 120.0f, rect.top + 24.0f}, rect));
    EXPECT_EQ(exported, 1);
    EXPECT_TRUE(panel.OnLButtonDown({rect.right - 50.0f, rect.top + 24.0f}, rect));
    EXPECT_EQ(added, 1);
    // False tells the caller that the panel did not use the click. The title, the empty part of
    // the list and points outside the panel all answer this way.
    EXPECT_FALSE(panel.OnLButtonDown({rect.left + 20.0f, rect.top + 20.0f}, rect));   // title
    EXPECT_FALSE(panel.OnLButtonDown({rect.left + 20.0f, rect.bottom - 3.0f}, rect)); // list miss
    EXPECT_FALSE(panel.OnLButtonDown({rect.left - 1.0f, rect.top + 200.0f}, rect));   // outside

    EXPECT_TRUE(panel.OnLButtonDown(CardPoint(1), rect));
    // The callback gets the page number as stored in the note, counted from 0, and not the number
    // shown on the card.
    EXPECT_EQ(navigated, std::vector<int>{9});

    EXPECT_TRUE(panel.OnLButtonDown(SwatchPoint(0, 2), rect));
    EXPECT_EQ(panel.GetNotes()[0].color, noteColorPalette[2]); // all four components
    // Exactly one change is reported for the whole sequence: export, new note and navigation leave
    // the notes alone and only the swatch alters one.
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(deleted.empty());
}

TEST_F(NotesPanelTest, NotesOnPagesTheDocumentLacksAreListedAsUnknownAndGoNowhere) {
    // A sidecar can name any page. Notes outside the document stay in the list unchanged, but
    // their cards read "page unknown" and a click on them navigates nowhere; nothing adds 1 to
    // the largest page.
    panel.SetPageCount(3);
    const std::vector<Note> notes = {TestNote(1, -7, u"a"), TestNote(2, INT32_MAX, u"b"),
                                     TestNote(3, 3, u"c"), TestNote(4, 2, u"d")};
    panel.SetNotes(notes);
    Open();
    const RectF rect = Rect();
    struct Case {
        std::u16string label;
        std::vector<int> navigated;
    };
    const Case cases[] = {
        {u"page unknown", {}}, {u"page unknown", {}}, {u"page unknown", {}}, {u"P.3", {2}}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(panel.CardPageLabel(notes[static_cast<std::size_t>(i)].page), cases[i].label);
        navigated.clear();
        // The click counts as handled even when it leads nowhere, so the window does not treat it
        // as a click on something else.
        EXPECT_TRUE(panel.OnLButtonDown(CardPoint(i), rect));
        EXPECT_EQ(navigated, cases[i].navigated);
    }
    // The out-of-range pages must come back unaltered, neither clamped nor dropped. Otherwise the
    // next save would lose what the sidecar held.
    EXPECT_EQ(panel.GetNotes(), notes);
    EXPECT_EQ(changed, 0);

    // Drawn: "P.3" fits the 36-DIP label box; "page unknown" runs on past it.
    DeviceContext& dc = Frame();
    // Measures how far the label reaches in the last drawn frame. The box stops 34 DIPs before the
    // card's right edge, leaving out the delete button's corner, and is far wider than the label
    // so that a long text can run on.
    const auto labelInk = [&](int card) {
        const RectF r = panel.CardRect(card, rect);
        return InkBox(dc,
                      {static_cast<int>(r.left + 15.0f), static_cast<int>(r.top + 8.0f),
                       static_cast<int>(r.right - 34.0f), static_cast<int>(r.top + 26.0f)},
                      Background());
    };
    // The label box ends at 15 + 36 = 51 DIPs from the card's left, so ink beyond 60 proves that
    // the text went past it and was not cut.
    EXPECT_GT(labelInk(0).right, static_cast<int>(panel.CardRect(0, rect).left + 60.0f));
    EXPECT_GT(labelInk(1).right, static_cast<int>(panel.CardRect(1, rect).left + 60.0f));
    // Needed beside the next check: a missing label would give a right edge of 0 and satisfy "less
    // than" without anything drawn.
    EXPECT_GT(labelInk(3).right, 0);
    EXPECT_LT(labelInk(3).right, static_cast<int>(panel.CardRect(3, rect).left + 51.0f));

    // No document: no page is known.
    panel.SetPageCount(0);
    EXPECT_EQ(panel.CardPageLabel(0), u"page unknown");
    navigated.clear();
    EXPECT_TRUE(panel.OnLButtonDown(CardPoint(3), rect));
    EXPECT_TRUE(navigated.empty());
}

TEST_F(NotesPanelTest, WhichClicksCommitAnOpenEdit) {
    // `click` picks an entry of the points array further down, so the two tables have to stay in
    // the same order.
    struct Case {
        const char* what;
        int click; // see below
        bool stillEditing;
    };
    const Case cases[] = {
        {"export pill", 0, true},
        {"swatch of another card", 1, true},
        {"title", 2, true},
        {"new-note pill", 3, false},
        {"list miss", 4, false},
        {"card body (navigates)", 5, false},
        {"another card's text", 6, true}, // commits the first, edits the second
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives every case the same two notes again. SetNotes also drops an edit that the previous
        // case left open, so the cases do not affect one another.
        panel.SetNotes({TestNote(1, 0, u"first"), TestNote(2, 1, u"second")});
        Open();
        const RectF rect = Rect();
        ASSERT_TRUE(panel.OnLButtonDown(TextPoint(0), rect));
        ASSERT_EQ(panel.Editor().Index(), 0);
        EXPECT_EQ(panel.Editor().Buffer(), u"first");
        // The caret starts behind the last of the five characters, so the "!" typed next is
        // appended and the text becomes "first!".
        EXPECT_EQ(panel.Editor().Caret(), 5);
        panel.OnChar(u'!');
        changed = 0;

        const PointF points[] = {{rect.right - 120.0f, rect.top + 24.0f},
                                 SwatchPoint(1, 3),
                                 {rect.left + 20.0f, rect.top + 20.0f},
                                 {rect.right - 50.0f, rect.top + 24.0f},
                                 {rect.left + 20.0f, rect.bottom - 3.0f},
                                 CardPoint(1),
                                 TextPoint(1)};
        panel.OnLButtonDown(points[c.click], rect);
        // The note itself is looked at, not the editor: typed text reaches the note only by a
        // commit.
        const bool committed = panel.GetNotes()[0].text == u"first!";
        // Leaving the editor implies a commit in this table. Case 6 is the exception to reading it
        // the other way round: an editor is still open afterwards, but for the second note, and
        // the first was committed on the way.
        EXPECT_EQ(committed, !c.stillEditing || c.click == 6);
        if (c.click == 6) {
            EXPECT_EQ(panel.Editor().Index(), 1);
            EXPECT_EQ(panel.Editor().Buffer(), u"second");
        } else {
            EXPECT_EQ(panel.Editor().IsEditing(), c.stillEditing);
            if (c.stillEditing) {
                // The edit goes on with its typed text intact: recolouring another card or
                // exporting must not reload the buffer.
                EXPECT_EQ(panel.Editor().Buffer(), u"first!");
            }
        }
    }
}

TEST_F(NotesPanelTest, ClickingIntoTheCardBeingEditedKeepsWhatWasTyped) {
    panel.SetNotes({TestNote(1, 0, u"abc")});
    Open();
    const RectF rect = Rect();
    panel.OnLButtonDown(TextPoint(0), rect);
    // Moves the caret to the front, so the typed character ends up before "abc" and the result
    // differs from an append.
    panel.OnKeyDown(kKeyHome);
    panel.OnChar(u'>');
    // A second click on the same card must not start a new edit. That would reload "abc" from the
    // note and lose the ">".
    panel.OnLButtonDown(TextPoint(0), rect);
    EXPECT_EQ(panel.Editor().Index(), 0);
    EXPECT_EQ(panel.Editor().Buffer(), u">abc");
    EXPECT_EQ(panel.GetNotes()[0].text, u"abc"); // not written until committed
}

TEST_F(NotesPanelTest, DeleteRemovesTheNoteAndReportsItsId) {
    panel.SetNotes({TestNote(10, 0, u"a"), TestNote(20, 1, u"b"), TestNote(30, 2, u"c")});
    Open();
    const RectF rect = Rect();
    // Opens an edit on the last note, so the test also covers an index that shifts when the note
    // before it is removed.
    panel.OnLButtonDown(TextPoint(2), rect); // an edit elsewhere is committed first
    panel.OnChar(u'!');

    // Because card 1 is not hovered, this counts as a click on the card body. It commits "c!" and
    // navigates to page 1, so the edit has to be opened again below.
    panel.OnLButtonDown(DeletePoint(1), rect); // not hovered: no button, no deletion
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(navigated, std::vector<int>{1}); // that click went to the card
    panel.OnLButtonDown(TextPoint(2), rect);
    panel.OnChar(u'!');
    // Zeroed after typing, so that what is counted is just the commit and the deletion caused by
    // the one click.
    changed = 0;

    panel.UpdateHover(CardPoint(1), rect);
    EXPECT_TRUE(panel.OnLButtonDown(DeletePoint(1), rect));
    EXPECT_EQ(deleted, std::vector<std::uint64_t>{20});
    EXPECT_EQ(changed, 2); // the committed edit, then the deletion
    ASSERT_EQ(panel.GetNotes().size(), 2u);
    EXPECT_EQ(panel.GetNotes()[0].id, 10u);
    EXPECT_EQ(panel.GetNotes()[1].id, 30u);
    // The edit was open at index 2 and its note is at index 1 afterwards. Committing before
    // removing puts the text in the right note; the other order would use an index that no longer
    // fits.
    EXPECT_EQ(panel.GetNotes()[1].text, u"c!!");
    EXPECT_FALSE(panel.Editor().IsEditing());

    // The card that moved up under the pointer is not deleted by a second click on the spot.
    EXPECT_EQ(panel.HoveredIndex(), -1);
    panel.OnLButtonDown(DeletePoint(1), rect);
    EXPECT_EQ(deleted.size(), 1u);
    EXPECT_EQ(panel.GetNotes().size(), 2u);
}

// --- Editing ------------------------------------------------------------------------------------

TEST_F(NotesPanelTest, TypingKeysAndCommit) {
    panel.SetNotes({TestNote(1, 0, u"note")});
    Open();
    const RectF rect = Rect();
    EXPECT_FALSE(panel.OnChar(u'a'));       // nothing being edited
    EXPECT_FALSE(panel.OnKeyDown(kKeyTab)); // the window handles it
    panel.OnLButtonDown(TextPoint(0), rect);

    // Taken before the first key so that the edits can be shown to ask for a repaint.
    const int before = invalidated;
    // From "note" the steps give: "Anote" after A, caret behind the n after Right, "Ante" after
    // Delete, "Ante" + break + "2" after End, Enter and 2. Left puts the caret between the break
    // and the 2, and Backspace joins the lines to "Ante2".
    EXPECT_TRUE(panel.OnKeyDown(kKeyHome));
    EXPECT_TRUE(panel.OnChar(u'A'));
    EXPECT_TRUE(panel.OnKeyDown(kKeyRight));
    EXPECT_TRUE(panel.OnKeyDown(kKeyDelete)); // removes 'o'
    EXPECT_TRUE(panel.OnKeyDown(kKeyEnd));
    EXPECT_TRUE(panel.OnChar(0x0D)); // Enter: a line break
    EXPECT_TRUE(panel.OnChar(u'2'));
    EXPECT_TRUE(panel.OnKeyDown(kKeyLeft));
    EXPECT_TRUE(panel.OnChar(0x08)); // Backspace removes the line break
    EXPECT_GT(invalidated, before);
    EXPECT_FALSE(panel.OnKeyDown(0x41)); // other keys pass to the window
    EXPECT_EQ(panel.Editor().Buffer(), u"Ante2");
    // Typing alone reports no change. The callback waits for the commit, so a save is not
    // triggered for every key.
    EXPECT_EQ(changed, 0);

    // Tab returned false before, when nothing was being edited; now it is used up as the commit
    // key.
    EXPECT_TRUE(panel.OnKeyDown(kKeyTab));
    EXPECT_EQ(panel.GetNotes()[0].text, u"Ante2");
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(panel.Editor().IsEditing());
    EXPECT_EQ(panel.Editor().Buffer(), u"");
    EXPECT_EQ(panel.Editor().Caret(), 0);

    // A line break survives the commit.
    panel.OnLButtonDown(TextPoint(0), rect);
    // Enter arrives as a carriage return, but the stored text holds a line feed, as the comparison
    // below shows.
    panel.OnChar(0x0D);
    panel.OnChar(u'x');
    panel.CommitEdit();
    EXPECT_EQ(panel.GetNotes()[0].text, u"Ante2\nx");
}

TEST_F(NotesPanelTest, CancelRestoresTheTextAndAnEmptiedNoteKeepsItsText) {
    panel.SetNotes({TestNote(1, 0, u"keep me")});
    Open();
    const RectF rect = Rect();
    struct Case {
        const char* what;
        bool escapeKey;   // Escape as a key (true) or as the character 0x1B
        bool emptyCommit; // empty the buffer, then Tab
    };
    // All three cases must leave the note as it was, which lets them run one after another on the
    // same note without loading it again.
    for (const Case c : {Case{"Escape key", true, false}, Case{"Escape character", false, false},
                         Case{"emptied, then Tab", false, true}}) {
        SCOPED_TRACE(c.what);
        changed = 0;
        panel.OnLButtonDown(TextPoint(0), rect);
        if (c.emptyCommit) {
            // "keep me" has seven characters and the caret starts at the end, so seven backspaces
            // empty the buffer exactly.
            for (int i = 0; i < 7; ++i)
                panel.OnChar(0x08);
            ASSERT_EQ(panel.Editor().Buffer(), u"");
            // Tab still ends the edit and counts as handled, but an empty buffer is not written to
            // the note and no change is reported.
            EXPECT_TRUE(panel.OnKeyDown(kKeyTab));
        } else {
            panel.OnChar(u'?');
            if (c.escapeKey)
                EXPECT_TRUE(panel.OnKeyDown(kKeyEscape));
            else
                EXPECT_TRUE(panel.OnChar(0x1B));
        }
        EXPECT_FALSE(panel.Editor().IsEditing());
        EXPECT_EQ(panel.GetNotes()[0].text, u"keep me");
        EXPECT_EQ(changed, 0);
    }
}

TEST_F(NotesPanelTest, HidingCommitsAndLoadingCancels) {
    panel.SetNotes({TestNote(1, 0, u"a")});
    Open();
    panel.OnLButtonDown(TextPoint(0), Rect());
    panel.OnChar(u'b');
    // The commit happens in this call, before any frame of the slide has run, so text is not left
    // waiting in the editor of a closing panel.
    panel.SetShown(false);
    EXPECT_EQ(panel.GetNotes()[0].text, u"ab");
    EXPECT_EQ(changed, 1);

    Open();
    panel.OnWheel(-120.0f, CardPoint(0), Rect());
    panel.OnLButtonDown(TextPoint(0), Rect());
    panel.OnChar(u'c');
    panel.UpdateHover(CardPoint(0), Rect());
    // Loading replaces the list that the edit belonged to. Committing "c" here would write into
    // the wrong note, so the edit is dropped and the change count stays at 1. Hover is reset as
    // well, since its index referred to the old list.
    panel.SetNotes({TestNote(5, 2, u"other")});
    EXPECT_FALSE(panel.Editor().IsEditing());
    EXPECT_EQ(panel.Editor().Buffer(), u"");
    EXPECT_EQ(panel.HoveredIndex(), -1);
    EXPECT_EQ(panel.ScrollOffset(), 0.0f);
    EXPECT_EQ(panel.GetNotes()[0].text, u"other");
    EXPECT_EQ(changed, 1);
}

TEST_F(NotesPanelTest, CaretBlinksOnThePaintClock) {
    panel.SetNotes({TestNote(1, 0, u"a")});
    Open();
    panel.OnLButtonDown(TextPoint(0), Rect());
    ASSERT_TRUE(panel.Editor().CaretVisible());
    // Nine frames of 50 ms stop one short of the 500 ms blink phase. The slide is already settled,
    // so the caret is the only thing that could report a change.
    for (int i = 0; i < 9; ++i)
        EXPECT_FALSE(panel.AdvanceAnimation(0.05f).changed); // 450 ms: still shown
    NotesAnimationStep step = panel.AdvanceAnimation(0.05f); // 500 ms
    EXPECT_TRUE(step.changed);
    EXPECT_TRUE(step.settled); // the blink alone never asks for the timer
    EXPECT_FALSE(panel.Editor().CaretVisible());
    // Any shown state at this point comes from the key: without it the caret would stay hidden for
    // the rest of its phase.
    panel.OnKeyDown(kKeyLeft); // a key shows it again
    EXPECT_TRUE(panel.Editor().CaretVisible());
}

TEST_F(NotesPanelTest, CaretTimerStepsToTheNextPhase) {
    panel.SetNotes({TestNote(1, 0, u"a")});
    Open();
    EXPECT_FALSE(panel.NextCaretPhase()); // no edit: nothing to blink
    panel.OnLButtonDown(TextPoint(0), Rect());
    ASSERT_TRUE(panel.Editor().CaretVisible());
    // Each tick flips the caret, whatever the paints added in between (at most 50 ms each).
    const float paintsBetween[] = {0.0f, 0.05f, 0.02f, 0.05f, 0.0f};
    bool visible = true;
    for (float dt : paintsBetween) {
        // Zero stands for no paint at all. The call is left out because AdvanceAnimation does not
        // take a zero frame time as no time; it raises it to 1 ms.
        if (dt > 0.0f) {
            EXPECT_FALSE(panel.AdvanceAnimation(dt).changed);
        }
        const int before = invalidated;
        EXPECT_TRUE(panel.NextCaretPhase());
        EXPECT_GT(invalidated, before);
        visible = !visible;
        EXPECT_EQ(panel.Editor().CaretVisible(), visible);
        // On a phase border after each tick, which leaves the full phase for the next timer.
        EXPECT_EQ(panel.Editor().CaretClockMs() % NoteEditor::kBlinkPhaseMs, 0u);
    }
    panel.OnChar(u'b'); // typing shows it again for a whole phase
    EXPECT_TRUE(panel.Editor().CaretVisible());
    // Typing restarted the phase with the caret shown, so the very next tick has to hide it.
    EXPECT_TRUE(panel.NextCaretPhase());
    EXPECT_FALSE(panel.Editor().CaretVisible());
    panel.CommitEdit();
    // False once the edit is over, which tells the caller that the blink timer has no more work.
    EXPECT_FALSE(panel.NextCaretPhase());
}

// --- Wheel --------------------------------------------------------------------------------------

TEST_F(NotesPanelTest, WheelMoves48DipsANotchAndStopsAtBothEnds) {
    for (std::uint32_t dpi : {96u, 144u}) {
        SCOPED_TRACE(dpi);
        Start(dpi);
        panel.SetNotes(ManyNotes(20));
        Open();
        const RectF rect = Rect();
        const PointF at = CardPoint(0);
        // The list is 478 − 48 = 430 DIPs high. Twenty rows of 128 make 2560, so the largest
        // offset is 2130 DIPs at both scales: the offset is kept in DIPs and only the card
        // rectangles are scaled.
        const float listHeight = (rect.bottom - rect.top) / S() - 48.0f; // DIPs
        const float maxScroll = 20.0f * 128.0f - listHeight;

        EXPECT_TRUE(panel.OnWheel(120.0f, at, rect)); // up at the top: stays at 0
        EXPECT_EQ(panel.ScrollOffset(), 0.0f);
        panel.OnWheel(-120.0f, at, rect);
        EXPECT_FLOAT_EQ(panel.ScrollOffset(), 48.0f);
        // The distance follows the size of the delta: 240 is two notches, so the offset goes from
        // 48 to 48 + 96 = 144.
        panel.OnWheel(-240.0f, at, rect); // two notches at once
        EXPECT_FLOAT_EQ(panel.ScrollOffset(), 144.0f);
        panel.OnWheel(120.0f, at, rect);
        EXPECT_FLOAT_EQ(panel.ScrollOffset(), 96.0f);
        // Scrolling shifts the cards up. With an offset of 96, card 0 starts 40 DIPs above the
        // panel's top, and CardRect reports that position without clipping it.
        EXPECT_FLOAT_EQ(panel.CardRect(0, rect).top, rect.top + (48.0f + 8.0f - 96.0f) * S());

        // A hundred notches would be 4800 DIPs, more than twice the largest offset, so the clamp
        // has to act.
        for (int i = 0; i < 100; ++i)
            panel.OnWheel(-120.0f, at, rect);
        EXPECT_NEAR(panel.ScrollOffset(), maxScroll, 1e-3);
        // At the end the last card's bottom sits on the panel's bottom edge.
        EXPECT_NEAR(panel.CardRect(19, rect).bottom, rect.bottom, 1e-2);
        EXPECT_EQ(panel.HitTest({rect.left + 100.0f, rect.bottom - 10.0f}, rect).index, 19);

        for (int i = 0; i < 100; ++i)
            panel.OnWheel(120.0f, at, rect);
        EXPECT_EQ(panel.ScrollOffset(), 0.0f);
    }
}

TEST_F(NotesPanelTest, WheelWithAShortListAndHoverFollowingTheCards) {
    panel.SetNotes(ManyNotes(2));
    Open();
    const RectF rect = Rect();
    // Two rows take 256 of the 430 DIPs. The largest offset would come out negative and has to
    // count as 0.
    panel.OnWheel(-120.0f, CardPoint(0), rect);
    EXPECT_EQ(panel.ScrollOffset(), 0.0f); // everything fits: nothing to scroll

    panel.SetNotes(ManyNotes(10));
    const PointF at = CardPoint(1); // 166 DIPs below the list top
    panel.UpdateHover(at, rect);
    ASSERT_EQ(panel.HoveredIndex(), 1);
    // Rows are 128 DIPs high, so 144 moves the list by one row and 16 DIPs. The pointer was 8 + 35
    // = 43 DIPs into row 1 and is now 59 DIPs into row 2. OnWheel has to update the hover itself,
    // because the mouse has not moved and no UpdateHover call follows.
    panel.OnWheel(-360.0f, at, rect); // 144 DIPs: card 2 comes under the pointer
    EXPECT_FLOAT_EQ(panel.ScrollOffset(), 144.0f);
    EXPECT_EQ(panel.HoveredIndex(), 2);
}

// --- Adding notes -------------------------------------------------------------------------------

TEST_F(NotesPanelTest, AddNoteFromTheSelectionOrThePage) {
    // A small, recognisable clock value, read back below as the creation time of the note.
    now = 7777;
    EXPECT_FALSE(panel.IsShown());
    const std::uint64_t first = panel.AddNote(2, u"selected words");
    EXPECT_TRUE(panel.IsShown()); // adding shows the panel
    EXPECT_EQ(changed, 1);
    // The first note was opened in its editor; adding the second commits it (a save).
    const std::uint64_t second = panel.AddNote(4, u"");
    // One for the first note, one for committing its editor, one for the second note. The commit
    // counts although nothing was typed into it.
    EXPECT_EQ(changed, 3);

    ASSERT_EQ(panel.GetNotes().size(), 2u);
    const Note& a = panel.GetNotes()[0];
    EXPECT_EQ(a.id, first);
    EXPECT_EQ(a.page, 2);
    EXPECT_EQ(a.text, u"selected words");
    EXPECT_EQ(a.color, noteColorPalette[0]);
    EXPECT_EQ(a.createdAt, 7777u);
    const Note& b = panel.GetNotes()[1];
    EXPECT_EQ(b.id, second);
    EXPECT_EQ(b.page, 4);
    // An empty selection gets a default text. The stored page counts from 0 and the text from 1,
    // so page 4 reads "page 5".
    EXPECT_EQ(b.text, u"Note on page 5");
    // The new note is being edited, caret at the end: what is typed next goes into it.
    EXPECT_TRUE(panel.Editor().IsEditing());
    EXPECT_EQ(panel.Editor().Index(), 1);
    EXPECT_EQ(panel.Editor().Caret(), static_cast<int>(b.text.size()));
    // No animation frame has run, so the slide is still at 0. Typing works all the same: the
    // half-way rule holds back the mouse, not the characters for an open editor.
    EXPECT_TRUE(panel.OnChar(u'!'));
    EXPECT_TRUE(panel.CommitEdit());
    EXPECT_EQ(panel.GetNotes()[1].text, u"Note on page 5!");
}

TEST_F(NotesPanelTest, AddingCommitsAnOpenEdit) {
    panel.SetNotes({TestNote(1, 0, u"a")});
    Open();
    panel.OnLButtonDown(TextPoint(0), Rect());
    panel.OnChar(u'b');
    panel.AddNote(0, u"");
    EXPECT_EQ(panel.GetNotes()[0].text, u"ab");
    // New notes go to the end of the list, so with one note present the added one has index 1.
    EXPECT_EQ(panel.Editor().Index(), 1); // the new note is the one being edited now
}

TEST_F(NotesPanelTest, NotesAddedInOneMillisecondHaveTheirOwnIdsAndDeleteAlone) {
    // The clock stands still for both calls, so an id taken from the time alone would be the same
    // twice. Deleting by such an id could not tell the two notes apart.
    now = 42'000;
    const std::uint64_t first = panel.AddNote(0, u"first");
    const std::uint64_t second = panel.AddNote(0, u"second");
    EXPECT_NE(first, second);
    EXPECT_EQ(panel.GetNotes()[0].createdAt, panel.GetNotes()[1].createdAt);

    // AddNote has shown the panel but not moved it. The slide must be finished before hovering and
    // clicking are accepted.
    Open();
    const RectF rect = Rect();
    panel.UpdateHover(CardPoint(0), rect);
    ASSERT_TRUE(panel.OnLButtonDown(DeletePoint(0), rect));
    EXPECT_EQ(deleted, std::vector<std::uint64_t>{first});
    ASSERT_EQ(panel.GetNotes().size(), 1u);
    EXPECT_EQ(panel.GetNotes()[0].id, second);
    // The second note's editor was open when the first was deleted, so this also shows that its
    // text ended up in its own note.
    EXPECT_EQ(panel.GetNotes()[0].text, u"second");
}

// --- Swatches -----------------------------------------------------------------------------------

TEST(NotesPanelSwatch, ExactlyOneSwatchMatchesEachPaletteColour) {
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(NotesPanel::MatchingSwatch(noteColorPalette[static_cast<std::size_t>(i)]), i);
    // Red and green within 0.05 match; blue and alpha are not compared.
    Color near = noteColorPalette[2];
    // Both changes stay inside the 0.05 limit, in opposite directions, so the comparison has to
    // work on the size of the difference.
    near.r += 0.04f;
    near.g -= 0.04f;
    near.b = 0.0f;
    near.a = 0.2f;
    EXPECT_EQ(NotesPanel::MatchingSwatch(near), 2);
    // Red is now 0.06 away, just past the limit, while green still matches. One channel out of
    // range is enough to reject the swatch.
    near.r += 0.02f;
    EXPECT_EQ(NotesPanel::MatchingSwatch(near), -1);
    // The translucent whites of older files match no swatch; they still show as stored.
    for (float alpha : {0.15f, 0.30f, 0.45f, 0.60f})
        EXPECT_EQ(NotesPanel::MatchingSwatch(Color{1.0f, 1.0f, 1.0f, alpha}), -1);
}

// --- Frames -------------------------------------------------------------------------------------

TEST_F(NotesPanelTest, CardsFrameShowsStripsSwatchesRingDeleteButtonAndTimes) {
    for (std::uint32_t dpi : {96u, 144u}) {
        SCOPED_TRACE(dpi);
        Start(dpi);
        now = 1'765'000'000'000; // a wall-clock date in December 2025
        // Time stamps are set relative to `now`: the same moment, 120,000 ms or two minutes
        // before, 86,400,000 ms or one day before, and 0 for no stamp. The first three use palette
        // colours 0 to 2 in card order, which the ring check below depends on.
        panel.SetNotes({
            TestNote(1, 0, u"Yellow note about the opening chapter", noteColorPalette[0], now),
            TestNote(2, 11, u"Green note\nsecond line", noteColorPalette[1], now - 120'000),
            TestNote(3, 41, u"Blue note", noteColorPalette[2], now - 86'400'000),
            TestNote(4, 99, u"Older file's colour", Color{1.0f, 1.0f, 1.0f, 0.45f}, 0),
        });
        Open();
        const RectF rect = Rect();
        // Done before the frame, because the hover fill and the delete button are drawn from the
        // hovered index.
        panel.UpdateHover(CardPoint(1), rect);
        DeviceContext& dc = Frame();
        dc.SaveImage(dpi == 96 ? "notes_panel_cards.png" : "notes_panel_cards_144.png");
        const float s = S();
        const std::uint32_t bg = Background();

        const Color strips[] = {noteColorPalette[0], noteColorPalette[1], noteColorPalette[2],
                                Color{1.0f, 1.0f, 1.0f, 1.0f}}; // alpha forced to 1
        for (int card = 0; card < 3; ++card) {
            SCOPED_TRACE(card);
            const RectF r = panel.CardRect(card, rect);
            // Pixels below the panel's bottom edge do not belong to the card, so a card that does
            // not fit entirely ends the loop.
            if (r.bottom > rect.bottom) break;
            EXPECT_LE(Diff(At(r.left + 2.5f * s, r.top + 60.0f * s), Opaque(strips[card])), 2);
            for (int i = 0; i < 4; ++i) {
                const PointF c = SwatchPoint(card, i);
                EXPECT_LE(Diff(At(c.x, c.y), Opaque(noteColorPalette[static_cast<std::size_t>(i)])),
                          2)
                    << "swatch " << i;
                // Ring: radius 5 DIPs + 1.5 px, stroke 1.5 px; only on the note's own colour.
                const std::uint32_t ring = At(c.x + 5.0f * s + 1.0f, c.y);
                // The hovered card has a different fill, so the colour expected around its
                // swatches differs as well.
                const Color under = card == 1 ? ctx.HoverColor() : ctx.BackgroundColor();
                // Card and swatch numbers agree because card n was given palette colour n. The
                // ring only has to stand out clearly from the fill, hence a minimum difference and
                // not an exact colour.
                if (i == card)
                    EXPECT_GT(Diff(ring, Opaque(under)), 60) << "ring " << i;
                else
                    EXPECT_LE(Diff(ring, Opaque(under)), 2) << "no ring " << i;
            }
        }
        // Card 3 (old white) shows a white strip and no ring at all.
        const RectF r3 = panel.CardRect(3, rect);
        if (r3.top + 60.0f * s < rect.bottom) {
            EXPECT_LE(Diff(At(r3.left + 2.5f * s, r3.top + 60.0f * s), Opaque(strips[3])), 2);
            for (int i = 0; i < 4; ++i) {
                const PointF c = SwatchPoint(3, i);
                EXPECT_LE(Diff(At(c.x + 5.0f * s + 1.0f, c.y), bg), 2);
            }
        }

        // The four swatch colours are visibly different from each other.
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
                EXPECT_GT(Diff(At(SwatchPoint(0, i).x, SwatchPoint(0, i).y),
                               At(SwatchPoint(0, j).x, SwatchPoint(0, j).y)),
                          40);

        // The delete button only on the hovered card (1): fixed red.
        const std::uint32_t red = Opaque(Color{0.8f, 0.2f, 0.2f, 1.0f});
        const RectF r1 = panel.CardRect(1, rect);
        const RectF r0 = panel.CardRect(0, rect);
        // Read high up in the button, well above the centre that DeletePoint uses, so that the
        // plain fill is sampled. On the card without hover the same spot shows the background.
        EXPECT_LE(Diff(At(r1.right - 20.0f * s, r1.top + 7.5f * s), red), 2);
        EXPECT_LE(Diff(At(r0.right - 20.0f * s, r0.top + 7.5f * s), bg), 2);
        // The hovered card is filled with the hover colour.
        EXPECT_LE(Diff(At(r1.left + 200.0f * s, r1.top + 44.0f * s), Opaque(ctx.HoverColor())), 2);

        // Relative times: card 0 "Just now", card 1 "2 min ago", card 2 "Yesterday"; the
        // unstamped card 3 shows none. Yesterday is the widest text.
        auto timeInk = [&](int card) {
            // Starts at 57 DIPs, past the page label's box that ends at 51, and stops before the
            // delete button. What is found can then only be the time text.
            const RectF r = panel.CardRect(card, rect);
            return InkBox(dc,
                          {static_cast<int>(r.left + 57.0f * s), static_cast<int>(r.top + 8.0f * s),
                           static_cast<int>(r.right - 34.0f * s),
                           static_cast<int>(r.top + 26.0f * s)},
                          card == 1 ? Opaque(ctx.HoverColor()) : bg);
        };
        EXPECT_GT(timeInk(0).right, 0);
        EXPECT_GT(timeInk(1).right, timeInk(0).right); // "2 min ago" wider than "Just now"
        EXPECT_GT(timeInk(2).right, timeInk(0).right); // "Yesterday" wider than "Just now"
        // Card 3 starts 440 DIPs down and the time row ends at 466, inside the panel's 478, so an
        // empty result means that no time was drawn and not that it was cut off.
        if (r3.top + 26.0f * s < rect.bottom) {
            EXPECT_EQ(timeInk(3).right, 0);
        }
    }
}

TEST_F(NotesPanelTest, EditingFrameShowsTheFieldAndTheCaretBlinks) {
    panel.SetNotes({TestNote(1, 0, u"ab")});
    Open();
    const RectF rect = Rect();
    // The click opens the editor with the caret behind "ab" and shown, which the first frame
    // relies on.
    panel.OnLButtonDown(TextPoint(0), rect);
    const RectF r = panel.CardRect(0, rect);
    DeviceContext& dc = Frame();
    dc.SaveImage("notes_panel_editing.png");

    EXPECT_LE(Diff(At(r.left + 200.0f, r.top + 44.0f), Opaque(ctx.ActiveColor())), 2);
    // Caret at the text left (card left + 15 + 6) + 2 characters × 6.5 DIPs.
    const float caretX = r.left + 21.0f + 13.0f;
    // Letters would count as dark pixels too. A row below the text line leaves the caret as the
    // only thing that can cross it.
    const float y = r.top + 90.0f; // below the text line
    // One row high and five pixels wide: the exact column may vary by rounding, and a single pixel
    // that stands out is enough.
    const PixelBox caretBox{static_cast<int>(caretX) - 2, static_cast<int>(y),
                            static_cast<int>(caretX) + 3, static_cast<int>(y) + 1};
    // The field is filled with the background colour, unlike the card around it, which has the
    // active colour while it is edited.
    const std::uint32_t field = Background();
    EXPECT_GE(CountPixels(dc, caretBox, [&](std::uint32_t p) { return Diff(p, field) > 20; }), 1);

    // Ten steps of 50 ms reach the 500 ms phase at which the caret goes dark. The panel must be
    // drawn again afterwards, as the old frame still shows it.
    for (int i = 0; i < 10; ++i)
        panel.AdvanceAnimation(0.05f);
    ASSERT_FALSE(panel.Editor().CaretVisible());
    Frame();
    EXPECT_EQ(CountPixels(dc, caretBox, [&](std::uint32_t p) { return Diff(p, field) > 2; }), 0);
}

TEST_F(NotesPanelTest, EmptyStateFrame) {
    for (std::uint32_t dpi : {96u, 144u}) {
        SCOPED_TRACE(dpi);
        Start(dpi);
        Open();
        const RectF rect = Rect();
        DeviceContext& dc = Frame();
        if (dpi == 96) dc.SaveImage("notes_panel_empty.png");
        const float s = S();
        const float cx = (rect.left + rect.right) * 0.5f;
        // The middle of the list area, below the 48 DIP header, and not of the whole panel. At 96
        // dpi it is (92 + 48 + 570) / 2 = 355. The empty state is laid out around this point.
        const float cy = (rect.top + 48.0f * s + rect.bottom) * 0.5f;
        const std::uint32_t bg = Background();

        // The disc, left of the glyph's box, and nothing outside it.
        EXPECT_LE(Diff(At(cx - 30.0f * s, cy - 30.0f * s), Blend(ctx.ActiveColor(), bg)), 2);
        EXPECT_LE(Diff(At(cx - 40.0f * s, cy - 30.0f * s), bg), 2);
        // Glyph, caption and hint each leave ink in their boxes.
        const std::uint32_t disc = Blend(ctx.ActiveColor(), bg);
        // Measured against the disc's colour, since the glyph is drawn on top of it; against the
        // plain background the disc itself would count as ink.
        EXPECT_GT(InkBox(dc,
                         {static_cast<int>(cx - 24.0f * s), static_cast<int>(cy - 54.0f * s),
                          static_cast<int>(cx + 24.0f * s), static_cast<int>(cy - 6.0f * s)},
                         disc)
                      .right,
                  0);
        const PixelBox caption =
            InkBox(dc,
                   {static_cast<int>(rect.left + 20.0f * s), static_cast<int>(cy + 12.0f * s),
                    static_cast<int>(rect.right - 20.0f * s), static_cast<int>(cy + 32.0f * s)},
                   bg);
        EXPECT_GT(caption.right, 0);
        // The ink has to begin within 10 DIPs of the caption box's left edge. A short caption
        // centred in the box would begin further in.
        EXPECT_LT(caption.left, static_cast<int>(rect.left + 30.0f * s)); // left-aligned
        EXPECT_GT(
            InkBox(dc,
                   {static_cast<int>(rect.left + 16.0f * s), static_cast<int>(cy + 38.0f * s),
                    static_cast<int>(rect.right - 16.0f * s), static_cast<int>(cy + 60.0f * s)},
                   bg)
                .right,
            0);
        // No card and no export pill.
        EXPECT_EQ(InkBox(dc,
                         {static_cast<int>(rect.right - 140.0f * s),
                          static_cast<int>(rect.top + 8.0f * s),
                          static_cast<int>(rect.right - 104.0f * s),
                          static_cast<int>(rect.top + 40.0f * s)},
                         bg)
                      .right,
                  0);
    }
}

} // namespace
