// Selection and link rules over a page's characters: nearest character, page-order text with
// line feeds, pointer shapes at the I-beam reach, the link click distance, the URI filter.
#include "ui/TextSelection.h"

#include <gtest/gtest.h>

using namespace Quillmere;

namespace {

// Two lines "ab" and "cd" joined by the line feed the extraction inserts (carrying the box of
// the character before it). Characters are 10 x 12 points.
std::vector<TextChar> TwoLines() {
    return {{u'a', 100, 100, 110, 112},
            {u'b', 110, 100, 120, 112},
            {u'\n', 110, 100, 120, 112},
            {u'c', 100, 120, 110, 132},
            {u'd', 110, 120, 120, 132}};
}

} // namespace

TEST(TextSelection, NearestCharacterTable) {
    const auto chars = TwoLines();
    struct Case {
        float x, y, limit;
        int want;
    };
    for (const Case c : {
             Case{105, 106, 1e9f, 0},    // inside 'a'
             Case{110, 106, 1e9f, 0},    // on the shared edge: the earlier box wins
             Case{115, 106, 1e9f, 1},    // inside 'b' (the line feed with the same box is skipped)
             Case{500, 500, 1e9f, 4},    // far away: the nearest anyhow, when the limit allows
             Case{140, 126, 600.0f, -1}, // 25 pt from 'd' centre (115, 126): 625 ≥ 600
             Case{135, 126, 600.0f, 4},  // 20 pt: within reach
             Case{150, 126, 600.0f, -1}, // 35 pt: out of reach
             Case{110, 116, 1e9f, 0},    // equidistant from a, b, c, d centres → the earliest
         }) {
        EXPECT_EQ(FindNearestChar(chars, c.x, c.y, c.limit), c.want) << c.x << "," << c.y;
    }
    EXPECT_EQ(FindNearestChar({}, 1, 1, 1e9f), -1);
    EXPECT_EQ(FindNearestChar({{u'\n', 0, 0, 10, 10}}, 5, 5, 1e9f), -1);
}

TEST(TextSelection, SelectedTextIsInPageOrderWithLineFeeds) {
    const auto chars = TwoLines();
    EXPECT_EQ(SelectedText(chars, 1, 3), u"b\nc"); // across the line end
    EXPECT_EQ(SelectedText(chars, 3, 1), u"b\nc"); // dragged backwards
    EXPECT_EQ(SelectedText(chars, 4, 4), u"d");
    EXPECT_EQ(SelectedText(chars, -1, 2), u"");
    EXPECT_EQ(SelectedText(chars, 0, 5), u"");
}

TEST(TextSelection, PointerShapeFollowsLinksThenTextReach) {
    const auto chars = TwoLines();
    const std::vector<PageLink> links = {{{300, 300, 350, 320}, 4, u""},
                                         {{100, 100, 120, 112}, -1, u"https://example.org/"}};
    EXPECT_EQ(DecidePointer(links, chars, 105, 105).shape, PointerShape::Hand); // link over text
    EXPECT_EQ(DecidePointer(links, chars, 105, 105).link, 1);
    EXPECT_EQ(DecidePointer(links, chars, 350, 320).link, 0); // bounds included
    // 'd' centre is (115, 126): 20 points right of it the I-beam, 30 points the arrow
    EXPECT_EQ(DecidePointer(links, chars, 135, 126).shape, PointerShape::IBeam);
    EXPECT_EQ(DecidePointer(links, chars, 145, 126).shape, PointerShape::Arrow);
    EXPECT_EQ(DecidePointer({}, {}, 0, 0).shape, PointerShape::Arrow);
}

TEST(TextSelection, LinkClickNeedsLessThanFiveDevicePixelsOfMovement) {
    EXPECT_TRUE(IsLinkClick(100, 100, 104, 100, 1.0f, true));
    EXPECT_FALSE(IsLinkClick(100, 100, 106, 100, 1.0f, true));
    EXPECT_FALSE(IsLinkClick(100, 100, 103, 104, 1.0f, true));  // exactly 5: not less
    EXPECT_TRUE(IsLinkClick(100, 100, 106, 100, 2.0f, true));   // 6 px at dpr 2 is 3 DIPs
    EXPECT_FALSE(IsLinkClick(100, 100, 100, 100, 1.0f, false)); // pointer left the link
}

TEST(TextSelection, OnlyWebAndMailUrisAreOpened) {
    for (const char16_t* ok :
         {u"http://example.org", u"HTTPS://EXAMPLE.ORG/a?b", u"mailto:a@b.c", u"Https://x"})
        EXPECT_TRUE(IsOpenableUri(ok)) << std::string(ok, ok + 5);
    for (const char16_t* bad :
         {u"file:///etc/passwd", u"javascript:alert(1)", u"/usr/bin/xterm",
          u"C:\\Windows\\calc.exe", u"ftp://host/x", u"httpx://a", u":http", u"", u"#page=5"})
        EXPECT_FALSE(IsOpenableUri(bad));
}
