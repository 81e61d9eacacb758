// Status bar: item texts (pages, zoom, notes, file sizes), the left-to-right layout with its
// estimated widths, separators and skipping in narrow windows, "No document open", and frames
// checked at known pixels (the dimmed encoding label among them).
#include "ui/StatusBar.h"

#include "unit/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

TEST(StatusBar, ItemTexts) {
    struct SizeCase {
        std::uint64_t bytes;
        const char16_t* text;
    };
    for (const SizeCase c :
         {SizeCase{2097152, u"2.0 MB"}, SizeCase{1048576, u"1024 KB"}, SizeCase{1048577, u"1.0 MB"},
          SizeCase{5242880, u"5.0 MB"}, SizeCase{1024, u"1 KB"}, SizeCase{300, u"0 KB"},
          SizeCase{1572864, u"1.5 MB"}, SizeCase{157286400, u"150.0 MB"}}) {
        EXPECT_EQ(StatusBar::FormatFileSize(c.bytes), c.text) << c.bytes;
    }
    EXPECT_EQ(StatusBar::PageText(2, 10), u"Page 3 / 10");
    EXPECT_EQ(StatusBar::PageText(0, 1), u"Page 1 / 1");
    EXPECT_EQ(StatusBar::ZoomText(1.0f), u"100%");
    EXPECT_EQ(StatusBar::ZoomText(1.25f), u"125%");
    EXPECT_EQ(StatusBar::ZoomText(0.333f), u"33%");
    EXPECT_EQ(StatusBar::NotesText(1), u"\u270E 1 Note");
    EXPECT_EQ(StatusBar::NotesText(2), u"\u270E 2 Notes");
    EXPECT_EQ(StatusBar::NotesText(12), u"\u270E 12 Notes");
}

StatusInfo Example() {
    StatusInfo info;
    info.currentPage = 2;
    info.pageCount = 10;
    info.zoom = 1.0f;
    info.modeName = u"Forest";
    info.noteCount = 1;
    info.fileSize = 2097152;
    return info;
}

TEST(StatusBar, ItemsInOrderWithSeparators) {
    for (float s : {1.0f, 2.0f}) {
        StatusBar bar;
        bar.SetSize(2000 * s, s);
        const float top = 500;
        const auto items = bar.LayoutItems(Example(), top);
        const std::vector<std::u16string> texts = {u"Page 3 / 10",   u"100%",   u"Forest",
                                                   u"\u270E 1 Note", u"2.0 MB", u"UTF-8"};
        ASSERT_EQ(items.size(), texts.size());
        float cursor = 8 * s;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const StatusItem& item = items[i];
            EXPECT_EQ(item.text, texts[i]);
            EXPECT_FALSE(item.skipped) << i;
            EXPECT_EQ(item.muted, i == 5) << i; // only the encoding label is dimmed
            EXPECT_EQ(item.hasSeparator, i > 0) << i;
            if (item.hasSeparator) {
                EXPECT_FLOAT_EQ(item.separatorX, cursor) << i;
                cursor += 1;
            }
            cursor += 12 * s;
            const float estimate = static_cast<float>(texts[i].size()) * 9 * s;
            EXPECT_EQ(item.rect, (RectF{cursor, top, cursor + estimate + 12 * s, top + 30 * s}))
                << i;
            cursor += estimate + 12 * s;
        }
    }
}

TEST(StatusBar, OptionalItems) {
    StatusBar bar;
    bar.SetSize(2000, 1.0f);
    StatusInfo info = Example();
    info.modeName = nullptr;
    info.noteCount = 0;
    info.fileSize = 0;
    info.encoding = nullptr;
    auto items = bar.LayoutItems(info, 0);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].text, u"100%");

    info = Example();
    info.noteCount = 3;
    info.pageCount = 0; // no document: only the one muted text, without a separator
    items = bar.LayoutItems(info, 0);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, u"No document open");
    EXPECT_TRUE(items[0].muted);
    EXPECT_FALSE(items[0].hasSeparator);
    EXPECT_FLOAT_EQ(items[0].rect.left, 20);
}

TEST(StatusBar, NarrowWindowsSkipWhatDoesNotFit) {
    // Page (11 units) ends at 131, 100% at 192. The mode name (12 units) would end at 313 and
    // the note item (8 units) at 290: with a right limit of 320 − 8 − 12 = 300 the mode name
    // is left out and the shorter note item after it still shows.
    StatusBar bar;
    bar.SetSize(320, 1.0f);
    StatusInfo info = Example();
    info.modeName = u"Smart Invert";
    const auto items = bar.LayoutItems(info, 0);
    ASSERT_EQ(items.size(), 6u);
    std::vector<bool> skipped;
    for (const StatusItem& item : items)
        skipped.push_back(item.skipped);
    EXPECT_EQ(skipped, (std::vector<bool>{false, false, true, false, true, true}));
    // The skipped item still took its separator and gap: the note item starts at 218.
    EXPECT_FLOAT_EQ(items[2].separatorX, 192);
    EXPECT_FLOAT_EQ(items[3].separatorX, 205);
    EXPECT_FLOAT_EQ(items[3].rect.left, 218);
    EXPECT_FLOAT_EQ(items[3].rect.right, 302);

    // Wide enough for the mode name too.
    bar.SetSize(333, 1.0f);
    EXPECT_FALSE(bar.LayoutItems(info, 0)[2].skipped);
    // Too narrow for anything but the page.
    bar.SetSize(150, 1.0f);
    const auto few = bar.LayoutItems(info, 0);
    EXPECT_FALSE(few[0].skipped);
    for (std::size_t i = 1; i < few.size(); ++i)
        EXPECT_TRUE(few[i].skipped) << Narrow(few[i].text);
}

TEST(StatusBar, FrameAtKnownPixels) {
    ModeGuard guard;
    SetCurrentReadingMode(ReadingMode::Autumn);
    const ReadingModeInfo& mode = CurrentModeInfo();
    OffscreenFrame frame(900, 100, 96);
    ASSERT_TRUE(frame.Ok());
    StatusBar bar;
    bar.Init(&frame.Context());
    EXPECT_FLOAT_EQ(bar.Width(), 900);
    StatusInfo info = Example();
    info.modeName = mode.name;
    const float top = 70;
    frame.Begin(&kMarker);
    bar.Draw(frame.Dc(), top, info);
    frame.End("statusbar_autumn");

    const std::uint32_t bg = OpaqueOf(mode.backgroundColor);
    EXPECT_EQ(frame.Px(880, 68), OpaqueOf(kMarker));
    // The top line is centred on y = 70: half of it lies over row 69, above the bar.
    EXPECT_NE(frame.Px(880, 69), OpaqueOf(kMarker));
    EXPECT_NE(frame.Px(880, 70), bg);
    EXPECT_EQ(frame.Px(880, 72), bg);
    EXPECT_EQ(frame.Px(880, 99), bg);

    const auto items = bar.LayoutItems(info, top);
    auto maxContrast = [&](const RectF& r) {
        int best = 0;
        for (int y = static_cast<int>(r.top) + 2; y < static_cast<int>(r.bottom) - 2; ++y)
            for (int x = static_cast<int>(r.left); x < static_cast<int>(r.right); ++x)
                best = std::max(best, Diff(frame.Dc()->PixelAt(x, y), bg));
        return best;
    };
    for (const StatusItem& item : items) {
        EXPECT_FALSE(item.skipped);
        EXPECT_GT(maxContrast(item.rect), 60) << Narrow(item.text);
        if (item.hasSeparator) {
            const float x = item.separatorX;
            EXPECT_TRUE(frame.Px(x, top + 15) != bg || frame.Px(x - 1, top + 15) != bg);
            EXPECT_EQ(frame.Px(x, top + 3), bg); // the line spans 20 % to 80 % of the bar
            EXPECT_EQ(frame.Px(x, top + 27), bg);
        }
    }
    // The encoding label is dimmed: about half the contrast of the page text.
    const int page = maxContrast(items[0].rect);
    const int encoding = maxContrast(items[5].rect);
    EXPECT_LT(encoding, page * 7 / 10);
    EXPECT_GT(encoding, page * 3 / 10);
    // Nothing right of the last item.
    EXPECT_EQ(CountPixels(*frame.Dc(),
                          PixelBox{static_cast<int>(items[5].rect.right) + 2, 73, 900, 98},
                          [&](std::uint32_t v) { return v != bg; }),
              0);

    // No document: only the muted text.
    info.pageCount = 0;
    frame.Begin(&kMarker);
    bar.Draw(frame.Dc(), top, info);
    frame.End("statusbar_autumn_nodoc");
    const int noDoc = maxContrast(RectF{20, top, 20 + 16 * 9 + 12, top + 30});
    EXPECT_GT(noDoc, 20);
    EXPECT_LT(noDoc, page * 7 / 10);
    EXPECT_EQ(CountPixels(*frame.Dc(), PixelBox{200, 73, 900, 98},
                          [&](std::uint32_t v) { return v != bg; }),
              0);
}

} // namespace
