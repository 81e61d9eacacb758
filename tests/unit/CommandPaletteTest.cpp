// Command palette: filtering in registration order, selection wrapping, Enter/Escape/
// Backspace/characters, clicks inside and outside, the run-after-close rule, every registered
// command runnable, panel geometry and row capacity, and a frame checked at known pixels.
#include "ui/CommandPalette.h"

#include "ui/KeyCodes.h"
#include "unit/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

struct Entry {
    const char16_t* id;
    const char16_t* label;
    const char16_t* shortcut;
    const char16_t* icon;
};

// The window's command table.
const Entry kTable[] = {
    {u"open", u"Open Document...", u"Ctrl+O", u"\uE8E5"},
    {u"dark_mode", u"Toggle Dark Mode", u"Ctrl+D", u"\uE793"},
    {u"fit_width", u"Fit to Width", u"Ctrl+0", u"\uE9E9"},
    {u"zoom_in", u"Zoom In", u"Ctrl++", u"\uE1A3"},
    {u"zoom_out", u"Zoom Out", u"Ctrl+-", u"\uE1D6"},
    {u"sidebar", u"Toggle Sidebar", u"Ctrl+B", u"\uE70B"},
    {u"notes", u"Toggle Notes Panel", u"Ctrl+Shift+N", u"\uE70D"},
    {u"find", u"Find in Document", u"Ctrl+F", u"\uE721"},
    {u"bookmark", u"Toggle Bookmark on Page", u"Ctrl+Shift+B", u"\uE734"},
    {u"save", u"Save Notes & Bookmarks", u"Ctrl+S", u"\uE74E"},
    {u"export_notes", u"Export Notes to Text File", u"Ctrl+Shift+E", u"\uE74B"},
    {u"next_page", u"Next Page", u"PgDn", u"\uE76C"},
    {u"prev_page", u"Previous Page", u"PgUp", u"\uE76B"},
    {u"fullscreen", u"Toggle Fullscreen", u"F11", u"\uE740"},
};
constexpr int kCommandCount = 14;

// A palette with the 14 commands whose actions record their id and whether the palette was
// still open when they ran.
struct Palette {
    Palette(std::uint32_t width = 1000, std::uint32_t height = 700, std::uint32_t dpi = 96)
        : frame(width, height, dpi) {
        palette.Init(&frame.Context());
        palette.onInvalidate = [this] { ++invalidations; };
        for (const Entry& e : kTable) {
            std::u16string id = e.id;
            palette.AddCommand(PaletteCommand{e.id, e.label, e.shortcut, e.icon, [this, id] {
                                                  ran.push_back(id);
                                                  ranWhileOpen.push_back(palette.IsOpen());
                                              }});
        }
    }
    float W() { return static_cast<float>(frame.Context().PhysicalWidth()); }
    float H() { return static_cast<float>(frame.Context().PhysicalHeight()); }
    void Type(std::u16string_view text) {
        for (char16_t c : text)
            EXPECT_TRUE(palette.OnChar(c));
    }
    std::vector<std::u16string> Labels() {
        std::vector<std::u16string> out;
        for (int i : palette.Model().Filtered())
            out.push_back(palette.Model().Commands()[static_cast<std::size_t>(i)].label);
        return out;
    }
    PointF RowCentre(int row) {
        const RectF r = palette.RowRect(row, palette.GetPanelRect(W(), H()));
        return PointF{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    OffscreenFrame frame;
    CommandPalette palette;
    int invalidations = 0;
    std::vector<std::u16string> ran;
    std::vector<bool> ranWhileOpen;
};

TEST(CommandPalette, FiltersLabelsCaseInsensitivelyInRegistrationOrder) {
    Palette p;
    p.palette.SetOpen(true);
    EXPECT_EQ(p.Labels().size(), static_cast<std::size_t>(kCommandCount));
    struct Case {
        std::u16string query;
        std::vector<std::u16string> labels;
    };
    const std::vector<Case> cases = {
        {u"zoom", {u"Zoom In", u"Zoom Out"}},
        {u"ZoOm", {u"Zoom In", u"Zoom Out"}},
        {u"toggle",
         {u"Toggle Dark Mode", u"Toggle Sidebar", u"Toggle Notes Panel", u"Toggle Bookmark on Page",
          u"Toggle Fullscreen"}},
        {u"page", {u"Toggle Bookmark on Page", u"Next Page", u"Previous Page"}},
        {u"notes",
         {u"Toggle Notes Panel", u"Save Notes & Bookmarks", u"Export Notes to Text File"}},
        {u"ctrl", {}},                                       // shortcut texts are not searched
        {u"zoom_in", {}},                                    // nor ids
        {u"s p", {u"Toggle Notes Panel", u"Previous Page"}}, // across the blank
        {u"export notes to text file!", {}},                 // longer than every label
    };
    for (const Case& c : cases) {
        p.palette.SetOpen(true);
        p.Type(c.query);
        EXPECT_EQ(p.palette.Model().Query(), c.query);
        EXPECT_EQ(p.Labels(), c.labels) << std::string(c.query.begin(), c.query.end());
    }
    // Backspace widens the filter again, one character at a time.
    p.palette.SetOpen(true);
    p.Type(u"zoom i");
    EXPECT_EQ(p.Labels(), std::vector<std::u16string>{u"Zoom In"});
    EXPECT_TRUE(p.palette.OnKeyDown(kKeyBackspace));
    EXPECT_EQ(p.palette.Model().Query(), u"zoom ");
    EXPECT_EQ(p.Labels().size(), 2u);
}

TEST(CommandPalette, SelectionWrapsAndFollowsTheFilter) {
    Palette p;
    p.palette.SetOpen(true);
    EXPECT_EQ(p.palette.Model().SelectedIndex(), 0);
    EXPECT_TRUE(p.palette.OnKeyDown(kKeyUp)); // from the first row to the last
    EXPECT_EQ(p.palette.Model().SelectedIndex(), kCommandCount - 1);
    EXPECT_TRUE(p.palette.OnKeyDown(kKeyDown)); // and back round to the first
    EXPECT_EQ(p.palette.Model().SelectedIndex(), 0);
    for (int i = 0; i < 5; ++i)
        p.palette.OnKeyDown(kKeyDown);
    EXPECT_EQ(p.palette.Model().SelectedIndex(), 5);
    // Typing keeps the selection, clamped into the shorter list.
    p.Type(u"zoom");
    EXPECT_EQ(p.palette.Model().SelectedIndex(), 1);
    p.palette.OnKeyDown(kKeyDown);
    EXPECT_EQ(p.palette.Model().SelectedIndex(), 0);
    // An empty list: Up and Down change nothing, Enter runs nothing and the palette stays.
    p.Type(u"qqq");
    EXPECT_TRUE(p.palette.Model().Filtered().empty());
    EXPECT_EQ(p.palette.Model().SelectedIndex(), 0);
    const int before = p.invalidations;
    EXPECT_TRUE(p.palette.OnKeyDown(kKeyUp));
    EXPECT_TRUE(p.palette.OnKeyDown(kKeyDown));
    EXPECT_TRUE(p.palette.OnKeyDown(kKeyReturn));
    EXPECT_EQ(p.invalidations, before);
    EXPECT_TRUE(p.palette.IsOpen());
    EXPECT_TRUE(p.ran.empty());
    // Reopening starts over: empty query, first row, full list.
    p.palette.SetOpen(false);
    EXPECT_EQ(p.palette.Model().Query(), u"zoomqqq"); // the query survives closing
    p.palette.SetOpen(true);
    EXPECT_EQ(p.palette.Model().Query(), u"");
    EXPECT_EQ(p.palette.Model().SelectedIndex(), 0);
    EXPECT_EQ(p.Labels().size(), static_cast<std::size_t>(kCommandCount));
}

TEST(CommandPalette, EnterRunsTheSelectedCommandAfterClosing) {
    Palette p;
    p.palette.SetOpen(true);
    p.Type(u"zoom");
    p.palette.OnKeyDown(kKeyDown);
    EXPECT_TRUE(p.palette.OnKeyDown(kKeyReturn));
    EXPECT_EQ(p.ran, std::vector<std::u16string>{u"zoom_out"});
    EXPECT_EQ(p.ranWhileOpen, std::vector<bool>{false});
    EXPECT_FALSE(p.palette.IsOpen());

    // An action that opens the palette again (the settings button's) leaves it open: the
    // action runs after the close, not before it.
    CommandPalette& palette = p.palette;
    palette.AddCommand(PaletteCommand{u"reopen", u"Reopen Palette", u"", nullptr,
                                      [&palette] { palette.SetOpen(true); }});
    palette.SetOpen(true);
    p.Type(u"reopen");
    EXPECT_TRUE(palette.OnKeyDown(kKeyReturn));
    EXPECT_TRUE(palette.IsOpen());
    EXPECT_EQ(palette.Model().Query(), u"");
}

TEST(CommandPalette, OnlyEightRowsAtTheMinimumHeightButEnterRunsTheNinth) {
    for (std::uint32_t dpi : {96u, 192u}) {
        const float s = dpi / 96.0f;
        Palette p(static_cast<std::uint32_t>(1000 * s), static_cast<std::uint32_t>(600 * s), dpi);
        const RectF panel = p.palette.GetPanelRect(p.W(), p.H());
        ASSERT_FLOAT_EQ(panel.Height(), 380 * s); // 0.48 × 600 is below the minimum
        EXPECT_EQ(p.palette.VisibleRowCapacity(panel), 8);
        p.palette.SetOpen(true);
        for (int i = 0; i < 8; ++i)
            p.palette.OnKeyDown(kKeyDown);
        EXPECT_EQ(p.palette.Model().SelectedIndex(), 8);
        // The ninth row is not drawn, so it cannot be clicked...
        const RectF ninth = p.palette.RowRect(8, panel);
        EXPECT_GT(ninth.bottom, panel.bottom - 4 * s);
        EXPECT_EQ(p.palette.RowAt({ninth.left + 50, ninth.top + 1}, p.W(), p.H()), -1);
        EXPECT_TRUE(p.palette.OnLButtonDown({ninth.left + 50, ninth.top + 1}, p.W(), p.H()));
        EXPECT_TRUE(p.palette.IsOpen());
        EXPECT_TRUE(p.ran.empty());
        // ...but Enter runs it.
        EXPECT_TRUE(p.palette.OnKeyDown(kKeyReturn));
        EXPECT_EQ(p.ran, std::vector<std::u16string>{u"bookmark"});
    }
}

TEST(CommandPalette, PanelGeometry) {
    struct Case {
        float W, H, s;
        RectF expected;
    };
    for (const Case c : {
             Case{1600, 1000, 1, RectF{440, 120, 1160, 600}}, // 45 % and 48 %
             Case{1000, 600, 1, RectF{240, 72, 760, 452}},    // both minimums
             Case{2400, 1600, 1, RectF{825, 192, 1575, 792}}, // both maximums
             Case{2000, 1200, 2, RectF{480, 144, 1520, 904}}, // minimums at s = 2
         }) {
        OffscreenFrame frame(static_cast<std::uint32_t>(c.W), static_cast<std::uint32_t>(c.H),
                             static_cast<std::uint32_t>(96 * c.s));
        CommandPalette palette;
        palette.Init(&frame.Context());
        EXPECT_EQ(palette.GetPanelRect(c.W, c.H), c.expected) << c.W << "x" << c.H;
    }
}

TEST(CommandPalette, KeysAndCharactersWhileOpenAndClosed) {
    Palette p;
    // Closed: nothing is the palette's.
    EXPECT_FALSE(p.palette.OnKeyDown(kKeyReturn));
    EXPECT_FALSE(p.palette.OnKeyDown('K'));
    EXPECT_FALSE(p.palette.OnChar(u'a'));
    EXPECT_FALSE(p.palette.OnLButtonDown({10, 10}, p.W(), p.H()));
    EXPECT_FALSE(p.palette.IsOpen());

    p.palette.SetOpen(true);
    // Ctrl+K (the key K; its character is the control code 0x0B) is swallowed while open.
    EXPECT_TRUE(p.palette.OnKeyDown('K'));
    EXPECT_FALSE(p.palette.OnChar(0x0B));
    EXPECT_TRUE(p.palette.IsOpen());
    EXPECT_EQ(p.palette.Model().Query(), u"");
    // Every other key is taken too, without effect.
    for (int key : {0x09, 0x20, 0x25, 0x27, 0x70, 0x7A, int{'O'}, int{'D'}})
        EXPECT_TRUE(p.palette.OnKeyDown(key)) << key;
    EXPECT_TRUE(p.palette.IsOpen());
    EXPECT_TRUE(p.ran.empty());
    // Control characters and DEL are refused; printable ones, non-ASCII included, are typed.
    for (char16_t c : {char16_t(0x08), char16_t(0x0D), char16_t(0x1B), char16_t(0x7F)})
        EXPECT_FALSE(p.palette.OnChar(c));
    EXPECT_TRUE(p.palette.OnChar(u' '));
    EXPECT_TRUE(p.palette.OnChar(u'\u00E9'));
    EXPECT_EQ(p.palette.Model().Query(), u" \u00E9");
    // Backspace on an empty query changes nothing and keeps the palette open.
    p.palette.SetOpen(true);
    const int before = p.invalidations;
    EXPECT_TRUE(p.palette.OnKeyDown(kKeyBackspace));
    EXPECT_EQ(p.invalidations, before);
    EXPECT_TRUE(p.palette.IsOpen());
    // Escape closes.
    EXPECT_TRUE(p.palette.OnKeyDown(kKeyEscape));
    EXPECT_FALSE(p.palette.IsOpen());
    EXPECT_GT(p.invalidations, before);
}

TEST(CommandPalette, Clicks) {
    Palette p;
    p.palette.SetOpen(true);
    const RectF panel = p.palette.GetPanelRect(p.W(), p.H());
    // Inside the panel but on no row (the query line): stays open.
    EXPECT_TRUE(p.palette.OnLButtonDown({panel.left + 100, panel.top + 20}, p.W(), p.H()));
    EXPECT_TRUE(p.palette.IsOpen());
    // Between two rows (the 2-pixel gap) and in the 8-pixel margins: no row either.
    const RectF row1 = p.palette.RowRect(1, panel);
    EXPECT_EQ(p.palette.RowAt({panel.left + 100, row1.bottom}, p.W(), p.H()), -1);
    EXPECT_EQ(p.palette.RowAt({panel.left + 7.9f, row1.top + 5}, p.W(), p.H()), -1);
    EXPECT_EQ(p.palette.RowAt({panel.left + 8, row1.top}, p.W(), p.H()), 1);
    EXPECT_EQ(p.palette.RowAt({panel.right - 8, row1.top}, p.W(), p.H()), -1);
    // On a row: runs that row's command after closing; the selection is not moved.
    EXPECT_TRUE(p.palette.OnLButtonDown(p.RowCentre(2), p.W(), p.H()));
    EXPECT_EQ(p.ran, std::vector<std::u16string>{u"fit_width"});
    EXPECT_EQ(p.ranWhileOpen, std::vector<bool>{false});
    EXPECT_EQ(p.palette.Model().SelectedIndex(), 0);
    EXPECT_FALSE(p.palette.IsOpen());
    // Rows are positions in the filtered list.
    p.palette.SetOpen(true);
    p.Type(u"page");
    EXPECT_TRUE(p.palette.OnLButtonDown(p.RowCentre(1), p.W(), p.H()));
    EXPECT_EQ(p.ran.back(), u"next_page");
    // Outside: closes, runs nothing, consumed. Right and bottom edges are outside.
    for (PointF outside : {PointF{5, 5}, PointF{panel.right, panel.top + 10},
                           PointF{panel.left + 10, panel.bottom}}) {
        p.palette.SetOpen(true);
        EXPECT_TRUE(p.palette.OnLButtonDown(outside, p.W(), p.H()));
        EXPECT_FALSE(p.palette.IsOpen());
    }
    EXPECT_EQ(p.ran.size(), 2u);
}

TEST(CommandPalette, EveryRegisteredCommandRunsFromItsLabel) {
    Palette p;
    for (const Entry& e : kTable) {
        p.ran.clear();
        p.palette.SetOpen(true);
        p.Type(e.label);
        ASSERT_FALSE(p.palette.Model().Filtered().empty());
        EXPECT_TRUE(p.palette.OnKeyDown(kKeyReturn));
        EXPECT_EQ(p.ran, std::vector<std::u16string>{e.id});
        EXPECT_FALSE(p.palette.IsOpen());
    }
}

TEST(CommandPalette, FrameAtKnownPixels) {
    ModeGuard guard;
    SetCurrentReadingMode(ReadingMode::Twilight);
    const ReadingModeInfo& mode = CurrentModeInfo();
    Palette p(1000, 700, 96);
    ASSERT_TRUE(p.frame.Ok());
    p.palette.SetOpen(true);
    p.palette.OnKeyDown(kKeyDown); // second row selected
    p.frame.Begin();
    p.palette.Draw(p.frame.Dc(), p.W(), p.H());
    p.frame.End("palette_twilight_placeholder");

    const std::uint32_t bg = OpaqueOf(mode.backgroundColor);
    const RectF panel = p.palette.GetPanelRect(p.W(), p.H()); // (240, 84, 760, 464)
    // The backdrop dims everything outside the panel and its shadow.
    EXPECT_LE(Diff(p.frame.Px(5, 5), Over(Color{0, 0, 0, 0.55f}, bg)), 2);
    // The panel is filled with the background colour, its edge drawn in the accent.
    EXPECT_EQ(p.frame.Px(panel.left + 30, panel.bottom - 2), bg);
    EXPECT_NE(p.frame.Px(panel.left + 100, panel.top), p.frame.Px(panel.left + 100, panel.top + 6));
    // The shadow reaches further below the panel than beside it.
    const std::uint32_t dimmed = p.frame.Px(5, 5);
    EXPECT_NE(p.frame.Px(panel.left + 100, panel.bottom + 9), dimmed);
    EXPECT_EQ(p.frame.Px(panel.left - 9, panel.top + 100), dimmed);
    // The search glyph and the placeholder in the query line.
    auto ink = [&](float x0, float y0, float x1, float y1, std::uint32_t under) {
        return CountPixels(*p.frame.Dc(),
                           PixelBox{static_cast<int>(x0), static_cast<int>(y0),
                                    static_cast<int>(x1), static_cast<int>(y1)},
                           [&](std::uint32_t v) { return v != under; });
    };
    EXPECT_GT(ink(panel.left + 12, panel.top + 4, panel.left + 36, panel.top + 44, bg), 20);
    EXPECT_GT(ink(panel.left + 42, panel.top + 4, panel.left + 300, panel.top + 44, bg), 100);
    // The selected second row: active fill and the bar; the first row is plain.
    const RectF row0 = p.palette.RowRect(0, panel);
    const RectF row1 = p.palette.RowRect(1, panel);
    EXPECT_EQ(p.frame.Px(panel.left + 39, row1.top + 19), OpaqueOf(mode.activeColor));
    EXPECT_EQ(p.frame.Px(panel.left + 9, row1.top + 19), OpaqueOf(mode.textColor));
    EXPECT_EQ(p.frame.Px(panel.left + 39, row0.top + 19), bg);
    // Every drawn row has icon, label and shortcut; the panel holds eight rows here.
    const int capacity = p.palette.VisibleRowCapacity(panel);
    EXPECT_EQ(capacity, 8);
    for (int i = 0; i < capacity; ++i) {
        const RectF r = p.palette.RowRect(i, panel);
        const std::uint32_t under = i == 1 ? OpaqueOf(mode.activeColor) : bg;
        EXPECT_GT(ink(panel.left + 16, r.top + 4, panel.left + 36, r.bottom - 4, under), 10) << i;
        EXPECT_GT(ink(panel.left + 42, r.top + 4, panel.left + 200, r.bottom - 4, under), 40) << i;
        EXPECT_GT(ink(panel.right - 92, r.top + 4, panel.right - 16, r.bottom - 4, under), 20) << i;
    }

    // Typed text replaces the placeholder; the filtered rows are drawn.
    p.Type(u"zoom");
    p.frame.Begin();
    p.palette.Draw(p.frame.Dc(), p.W(), p.H());
    p.frame.End("palette_twilight_zoom");
    EXPECT_GT(ink(panel.left + 42, panel.top + 4, panel.left + 300, panel.top + 44, bg), 50);
    EXPECT_EQ(ink(panel.left + 42, p.palette.RowRect(2, panel).top, panel.right - 16,
                  panel.bottom - 4, bg),
              0); // only two rows left
}

} // namespace

TEST(CommandPalette, AToggleCommandShowsItsNewStateAndIsFoundByIt) {
    Palette p;
    p.palette.SetOpen(true);
    const int before = p.invalidations;
    EXPECT_TRUE(p.palette.SetCommandLabel(u"sidebar", u"Sidebar: Hidden"));
    EXPECT_GT(p.invalidations, before);
    EXPECT_FALSE(p.palette.SetCommandLabel(u"no_such_command", u"x"));
    p.Type(u"hidden");
    EXPECT_EQ(p.Labels(), std::vector<std::u16string>{u"Sidebar: Hidden"});
    EXPECT_EQ(p.palette.Model().Commands().size(), static_cast<std::size_t>(kCommandCount));
}
