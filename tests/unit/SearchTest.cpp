// Search: every hit in page order told page by page, the case and whole-word options, the
// matcher's rules for blanks, line ends and hyphens, snippets and their "..." rules, the query
// as context when no character matches, empty queries and cancellation.
#include "base/StringConv.h"
#include "document/Document.h"
#include "document/SearchMatcher.h"
#include "document/SearchSnippet.h"
#include "support/DocumentTestSupport.h"

#include <gtest/gtest.h>

using namespace Quillmere;
using namespace QuillmereTest;

TEST(Search, EveryHitIsFoundInPageOrderAndToldPageByPage) {
    auto doc = OpenFixture("search.pdf"); // "alpha" 150 times on page 0, "omega" 60 times on
                                          // each of pages 1 to 3
    ASSERT_TRUE(doc);
    const std::vector<SearchResult> alpha = doc->Search(u"alpha");
    ASSERT_EQ(alpha.size(), 150u);
    for (const SearchResult& r : alpha) {
        EXPECT_EQ(r.page, 0);
        EXPECT_LT(r.rect.x0, r.rect.x1);
        EXPECT_LT(r.rect.y0, r.rect.y1);
        EXPECT_NE(r.context.find(u"alpha"), std::u16string::npos);
    }
    EXPECT_LT(alpha[0].rect.x0, alpha[1].rect.x0); // along the first line, left to right

    // Each page is told once, in order, with its own hits, as soon as it has been searched.
    std::vector<int> told;
    std::vector<SearchResult> omega;
    const bool complete = doc->SearchPages(
        u"omega", {}, {}, [&](int page, int count, std::vector<SearchResult> hits) {
            EXPECT_EQ(count, doc->GetPageCount());
            told.push_back(page);
            for (SearchResult& hit : hits) {
                EXPECT_EQ(hit.page, page);
                omega.push_back(std::move(hit));
            }
        });
    EXPECT_TRUE(complete);
    EXPECT_EQ(told, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(omega.size(), 180u);
    for (std::size_t i = 0; i < omega.size(); ++i)
        EXPECT_EQ(omega[i].page, 1 + static_cast<int>(i / 60)) << i;
}

TEST(Search, CaseAndWholeWordOptionsOnARealPage) {
    auto doc = OpenFixture("search.pdf"); // page 5: "Café on the Straße, naïve"
    ASSERT_TRUE(doc);
    struct Case {
        std::u16string query;
        SearchOptions options;
        std::size_t hits;
    };
    const Case cases[] = {
        {u"café", {}, 1},
        {u"café", {.matchCase = true}, 0},
        {u"Café", {.matchCase = true}, 1},
        {u"Stra", {}, 1},
        {u"Stra", {.wholeWords = true}, 0},
        {u"Straße", {.wholeWords = true}, 1},
        {u"on the", {.wholeWords = true}, 1},
        {u"n the", {.wholeWords = true}, 0},
    };
    for (const Case& c : cases) {
        std::size_t onPage5 = 0;
        for (const SearchResult& r : doc->Search(c.query, {}, c.options))
            onPage5 += r.page == 5 ? 1 : 0;
        EXPECT_EQ(onPage5, c.hits) << ToUtf8(c.query) << " case " << c.options.matchCase
                                   << " words " << c.options.wholeWords;
    }
}

TEST(Search, SnippetsKeepTheBlankBetweenParagraphs) {
    auto doc = OpenFixture("text.pdf"); // three paragraphs, each its own block of text
    ASSERT_TRUE(doc);
    const std::vector<SearchResult> results = doc->Search(u"Second");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].context, u"First paragraph. Second paragraph. Third paragra...");
    // A query may run from one paragraph into the next across the break.
    EXPECT_EQ(doc->Search(u"paragraph. second").size(), 1u);
}

TEST(Search, SnippetsAtTheStartMiddleAndEndOfThePageText) {
    auto doc = OpenFixture("search.pdf");
    ASSERT_TRUE(doc);
    // Page 4 is one line: "begin of the sample line ... the middle word ... until the finish".
    struct Case {
        std::u16string query;
        std::u16string context;
    };
    const Case cases[] = {
        {u"begin", u"begin of the sample line with..."},
        {u"middle", u"...enty of words before the middle word and plenty of words..."},
        {u"finish", u"...words after it until the finish"},
    };
    for (const Case& c : cases) {
        const std::vector<SearchResult> results = doc->Search(c.query);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].page, 4);
        EXPECT_EQ(results[0].context, c.context);
    }
}

TEST(Search, NoHitsAndQueriesThatTouchNothing) {
    auto doc = OpenFixture("search.pdf");
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->Search(u"absent").empty());
    int polls = 0;
    const SearchCancelled count = [&polls] {
        ++polls;
        return false;
    };
    EXPECT_TRUE(doc->Search(u"", count).empty());
    EXPECT_EQ(polls, 0); // no page was visited
    doc->Search(u"absent", count);
    EXPECT_EQ(polls, doc->GetPageCount()); // once before each page
}

TEST(Search, CancelStopsBeforeTheNextPage) {
    auto doc = OpenFixture("search.pdf");
    ASSERT_TRUE(doc);
    int polls = 0;
    const std::vector<SearchResult> results =
        doc->Search(u"omega", [&polls] { return ++polls > 2; }); // pages 0 and 1 only
    ASSERT_EQ(results.size(), 60u);
    EXPECT_EQ(results.back().page, 1);
}

TEST(Search, NonAsciiQueriesMatchIgnoringCase) {
    auto doc = OpenFixture("search.pdf"); // page 5: "Café on the Straße, naïve"
    ASSERT_TRUE(doc);
    for (const std::u16string query : {u"Straße", u"CAFÉ", u"naïve", u"NAÏVE"}) {
        const std::vector<SearchResult> results = doc->Search(query);
        ASSERT_EQ(results.size(), 1u) << ToUtf8(query);
        EXPECT_EQ(results[0].page, 5);
        EXPECT_EQ(results[0].context, u"Café on the Straße, naïve");
    }
    EXPECT_TRUE(doc->Search(u"naive").empty());
}

namespace {

// Characters 10 points wide side by side on y = 10..20: the centre of index i is at 10i + 5.
std::vector<TextChar> Line(const std::u16string& text) {
    std::vector<TextChar> chars;
    float x = 0.0f;
    for (char16_t c : text) {
        chars.push_back({c, x, 10.0f, x + 10.0f, 20.0f});
        x += 10.0f;
    }
    return chars;
}

} // namespace

TEST(SearchSnippet, RulesTable) {
    const std::u16string alphabet =
        u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::vector<TextChar> text = Line(alphabet); // 62 characters
    struct Case {
        const char* name;
        int first, last;
        std::u16string expected;
    };
    const Case cases[] = {
        {"first character", 0, 0, u"abcdefghijklmnopqrstuvwxyz..."},
        {"last character", 61, 61, u"...KLMNOPQRSTUVWXYZ0123456789"},
        {"middle", 30, 30, u"...fghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123..."},
        {"two characters", 30, 31, u"...fghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ01234..."},
        {"outside the text", 60, 62, u""},
        {"backwards", 5, 4, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildSearchSnippet(text, c.first, c.last), c.expected) << c.name;
    EXPECT_EQ(BuildSearchSnippet({}, 0, 0), u"");
}

TEST(SearchSnippet, CharactersBetweenFirstAndLastAndLineBreaks) {
    // The line feed and carriage return between the hit's ends are shown as spaces.
    const std::vector<TextChar> text = Line(u"ab\ncd\re");
    EXPECT_EQ(BuildSearchSnippet(text, 0, 6), u"ab cd e");
}

TEST(SearchSnippet, SurrogatePairsAreNeverSplit) {
    // "a..z", then U+1F600 as two units at indices 26 and 27, then "xyz".
    const std::vector<TextChar> tail = Line(u"abcdefghijklmnopqrstuvwxyz\U0001F600xyz");
    // A hit on 'a' reaches index 25 and stops before the pair.
    EXPECT_EQ(BuildSearchSnippet(tail, 0, 0), u"abcdefghijklmnopqrstuvwxyz...");
    // A hit on 'b' reaches index 26, the high surrogate: the low one is taken too.
    EXPECT_EQ(BuildSearchSnippet(tail, 1, 1), u"abcdefghijklmnopqrstuvwxyz\U0001F600...");

    // "ab", U+1F600 at indices 2 and 3, then "c..z" and "ABCDE".
    const std::vector<TextChar> head = Line(u"ab\U0001F600cdefghijklmnopqrstuvwxyzABCDE");
    // A hit on 'A' (index 28) would start at index 3, the low surrogate: it starts at 2.
    EXPECT_EQ(BuildSearchSnippet(head, 28, 28), u"...\U0001F600cdefghijklmnopqrstuvwxyzABCDE");
}

TEST(SearchMatcher, BlanksLineEndsHyphensAndWordsTable) {
    // Two lines: "Night-" / "reading  mode is calm" (two blanks), the second 20 points lower.
    std::vector<TextChar> text = Line(u"Night-\nreading  mode is calm");
    for (std::size_t i = 7; i < text.size(); ++i) {
        text[i].x0 -= 70.0f;
        text[i].x1 -= 70.0f;
        text[i].y0 += 20.0f;
        text[i].y1 += 20.0f;
    }
    struct Case {
        const char* name;
        std::u16string query;
        SearchOptions options;
        int hits;
        int lines; // boxes of the first hit: its rect and those in `more`
    };
    const Case cases[] = {
        {"hyphen joined", u"nightreading", {}, 1, 2},
        {"blanks are one", u"reading mode", {}, 1, 1},
        {"query blanks too", u"reading   mode ", {}, 1, 1},
        {"case ignored", u"MODE", {}, 1, 1},
        {"case kept", u"MODE", {.matchCase = true}, 0, 0},
        {"inside a word", u"ead", {}, 1, 1},
        {"whole words refuse it", u"ead", {.wholeWords = true}, 0, 0},
        {"whole words keep it", u"is", {.wholeWords = true}, 1, 1},
        {"blank query", u"  ", {}, 0, 0},
        {"every hit", u"a", {}, 2, 1},
    };
    for (const Case& c : cases) {
        const SearchMatcher matcher(c.query, c.options);
        const std::vector<SearchResult> hits = matcher.FindAll(7, text);
        ASSERT_EQ(static_cast<int>(hits.size()), c.hits) << c.name;
        if (hits.empty()) continue;
        EXPECT_EQ(hits[0].page, 7) << c.name;
        EXPECT_EQ(1 + static_cast<int>(hits[0].more.size()), c.lines) << c.name;
    }
    // The joined hit: "Night-" on the first line,
    // "reading" on the second.
    const std::vector<SearchResult> joined = SearchMatcher(u"nightreading", {}).FindAll(0, text);
    ASSERT_EQ(joined.size(), 1u);
    ASSERT_EQ(joined[0].more.size(), 1u);
    EXPECT_EQ(joined[0].rect, (PageRect{0, 10, 60, 20})); // the hyphen shows with its word
    EXPECT_EQ(joined[0].more[0], (PageRect{0, 30, 70, 40}));
    EXPECT_EQ(joined[0].context, u"Night- reading mode is calm");
}
