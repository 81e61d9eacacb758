// Page text and links: reading order and the line-feed rule, characters outside the BMP, boxes
// in top-left page space, link targets, and the Document's text cache (text and links of the
// pages used lately, within a byte budget).
#include "document/Document.h"
#include "support/DocumentTestSupport.h"
#include "support/LogCapture.h"
#include "support/ManyPagesPdf.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

std::u16string Join(const std::vector<TextChar>& chars) {
    std::u16string text;
    for (const TextChar& c : chars)
        text += c.ch;
    return text;
}

} // namespace

TEST(PageText, ParagraphsFollowTheLineFeedRule) {
    auto doc = OpenFixture("text.pdf");
    ASSERT_TRUE(doc);
    const std::vector<TextChar> chars = doc->GetPageText(0);
    // Each paragraph is a block of text: a line feed ends every line, the last of a block
    // too, so paragraphs never run together; nothing follows the last line.
    EXPECT_EQ(Join(chars), u"First paragraph.\nSecond paragraph.\nThird paragraph line one\n"
                           u"continues on line two.");
    const auto lf =
        std::find_if(chars.begin(), chars.end(), [](const TextChar& c) { return c.ch == u'\n'; });
    ASSERT_NE(lf, chars.end());
    ASSERT_NE(lf, chars.begin());
    const TextChar& before = *(lf - 1);
    EXPECT_EQ(before.ch, u'.');
    EXPECT_EQ(lf->x0, before.x0);
    EXPECT_EQ(lf->y0, before.y0);
    EXPECT_EQ(lf->x1, before.x1);
    EXPECT_EQ(lf->y1, before.y1);
}

TEST(PageText, BoxesAreInTopLeftPagePoints) {
    auto doc = OpenFixture("text.pdf");
    ASSERT_TRUE(doc);
    const std::vector<TextChar> chars = doc->GetPageText(0);
    ASSERT_FALSE(chars.empty());
    // "First paragraph." sits on the baseline 700 points above the bottom of a 792-point page,
    // so 92 points below the top; its 12-point glyphs start at x = 72.
    const TextChar& f = chars.front();
    EXPECT_FLOAT_EQ(f.x0, 72.0f);
    EXPECT_LT(f.y0, 92.0f);
    EXPECT_GT(f.y1, 92.0f);
    EXPECT_LT(f.y1 - f.y0, 20.0f);
    EXPECT_LT(f.x0, f.x1);
    // Each later paragraph lies lower on the page.
    const TextChar& s = chars[17]; // 'S' of "Second", after "First paragraph." and a line feed
    ASSERT_EQ(s.ch, u'S');
    EXPECT_NEAR(s.y0 - f.y0, 60.0f, 0.01f);
}

TEST(PageText, CharacterOutsideTheBmpBecomesASurrogatePairSharingItsBox) {
    auto doc = OpenFixture("text.pdf");
    ASSERT_TRUE(doc);
    const std::vector<TextChar> chars = doc->GetPageText(1);
    ASSERT_EQ(chars.size(), 4u);
    EXPECT_EQ(Join(chars), u"x\U0001F600x");
    EXPECT_EQ(chars[1].x0, chars[2].x0);
    EXPECT_EQ(chars[1].x1, chars[2].x1);
    EXPECT_EQ(chars[1].y0, chars[2].y0);
    EXPECT_EQ(chars[1].x0, chars[0].x1);
}

TEST(PageText, RotatedPageTextLiesInsideTheRotatedBounds) {
    auto doc = OpenFixture("sizes.pdf");
    ASSERT_TRUE(doc);
    const std::vector<TextChar> chars = doc->GetPageText(2); // Letter with /Rotate 90
    EXPECT_EQ(Join(chars), u"Rotated");
    for (const TextChar& c : chars) {
        EXPECT_GE(c.x0, 0.0f);
        EXPECT_LE(c.x1, 792.0f);
        EXPECT_GE(c.y0, 0.0f);
        EXPECT_LE(c.y1, 612.0f);
    }
}

TEST(PageText, BadIndicesGiveNothing) {
    auto doc = OpenFixture("text.pdf");
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->GetPageText(-1).empty());
    EXPECT_TRUE(doc->GetPageText(2).empty());
    EXPECT_TRUE(doc->GetPageLinks(-1).empty());
    EXPECT_TRUE(doc->GetPageLinks(2).empty());
}

TEST(PageText, FailedExtractionIsCachedAndNotRetried) {
    auto doc = OpenFixture("sizes.pdf"); // page 4 cannot be loaded
    ASSERT_TRUE(doc);
    const LogCapture mark;
    EXPECT_TRUE(doc->GetPageText(4).empty());
    EXPECT_TRUE(doc->GetPageText(4).empty());
    EXPECT_EQ(mark.Count("Failed to create display list for page 4"), 1);
    EXPECT_TRUE(doc->GetPageLinks(4).empty());
    EXPECT_TRUE(doc->GetPageLinks(4).empty());
    EXPECT_EQ(mark.Count("Failed to load page 4"), 1);
}

TEST(PageLinks, InternalTargetsResolveToZeroBasedPagesAndWebLinksKeepTheirUri) {
    auto doc = OpenFixture("links.pdf");
    ASSERT_TRUE(doc);
    std::vector<PageLink> links = doc->GetPageLinks(0);
    ASSERT_EQ(links.size(), 2u);
    std::sort(links.begin(), links.end(),
              [](const PageLink& a, const PageLink& b) { return a.rect.y0 < b.rect.y0; });
    // In the file: /Rect [72 690 272 714] to page 5, /Rect [72 630 300 654] to a web address.
    EXPECT_EQ(links[0].rect, (PageRect{72, 78, 272, 102}));
    EXPECT_EQ(links[0].page, 4);
    EXPECT_EQ(links[1].rect, (PageRect{72, 138, 300, 162}));
    EXPECT_EQ(links[1].page, -1);
    EXPECT_EQ(links[1].uri, u"http://example.com/quillmere");
    EXPECT_FALSE(links[0].uri.empty());
    EXPECT_TRUE(doc->GetPageLinks(1).empty());
}

TEST(PageLinks, CachedCopiesAreIndependent) {
    auto doc = OpenFixture("links.pdf");
    ASSERT_TRUE(doc);
    std::vector<PageLink> first = doc->GetPageLinks(0);
    ASSERT_FALSE(first.empty());
    first.clear();
    EXPECT_EQ(doc->GetPageLinks(0).size(), 2u);
    std::vector<TextChar> text = doc->GetPageText(0);
    ASSERT_FALSE(text.empty());
    text[0].ch = u'#';
    EXPECT_EQ(doc->GetPageText(0)[0].ch, u'G'); // "Go to page five"
}

TEST(PageText, TheCacheKeepsTheRecentPagesWithinItsBudget) {
    TempDir dir;
    Document doc;
    ASSERT_TRUE(doc.Open(WriteManyPagesDocument(dir.path(), 60)));
    // Each page holds about 1,700 characters: some 34 KB of text; a budget of four pages.
    const std::size_t pageBytes = doc.GetPageText(0).size() * sizeof(TextChar);
    ASSERT_GT(pageBytes, 20000u);
    const std::size_t budget = 4 * pageBytes + 4 * 1024;
    doc.SetTextCacheBudget(budget);
    const std::u16string firstPage = Join(doc.GetPageText(0));
    for (int i = 0; i < 60; ++i) {
        EXPECT_FALSE(doc.GetPageText(i).empty()) << i;
        doc.GetPageLinks(i); // links join their page's entry
        EXPECT_LE(doc.CachedTextBytes(), budget) << i;
    }
    EXPECT_GE(doc.CachedTextPageCount(), 3u);
    EXPECT_LE(doc.CachedTextPageCount(), 5u);
    // A page dropped long ago is extracted again, the same as the first time; the pages used
    // lately stay while it comes back.
    const std::size_t pages = doc.CachedTextPageCount();
    EXPECT_EQ(Join(doc.GetPageText(0)), firstPage);
    const std::u16string page49 = Join(doc.GetPageText(49));
    const std::vector<TextChar> last = doc.GetPageText(59); // the same pattern as page 49
    EXPECT_EQ(Join(last), page49);
    EXPECT_EQ(doc.CachedTextPageCount(), pages);
    // Without a budget to speak of only the page used last stays, counted with its entry.
    doc.SetTextCacheBudget(0);
    EXPECT_EQ(doc.CachedTextPageCount(), 1u);
    EXPECT_EQ(doc.CachedTextBytes(), last.size() * sizeof(TextChar) + 64);
    EXPECT_EQ(Join(doc.GetPageText(59)), page49);
    doc.Close();
    EXPECT_EQ(doc.CachedTextPageCount(), 0u);
    EXPECT_EQ(doc.CachedTextBytes(), 0u);
}
