// PageLabels: labels read from /PageLabels number trees of PDFs written by the test (flat /Nums,
// /Kids with a UTF-16 prefix, a tree that loops, none at all), numbers written in every style,
// and typed labels and page numbers found again.
#include "document/PageLabels.h"

#include "base/StringConv.h"
#include "document/Document.h"
#include "support/LabelledPdf.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

PageLabels ReadLabels(const TempDir& dir, const std::string& pdf, int pageCount) {
    const std::filesystem::path file = dir.path() / "labelled.pdf";
    WriteFile(file, pdf);
    Document document;
    EXPECT_TRUE(document.Open(FromUtf8(file.string())));
    EXPECT_EQ(document.GetPageCount(), pageCount);
    return PageLabels::Read(document);
}

std::vector<std::string> AllLabels(const PageLabels& labels) {
    std::vector<std::string> out;
    for (int page = 0; page < labels.PageCount(); ++page)
        out.push_back(ToUtf8(labels.Label(page)));
    return out;
}

} // namespace

TEST(PageLabels, NumbersInEveryStyle) {
    struct Case {
        PageLabelStyle style;
        int number;
        const char* text;
    } cases[] = {
        {PageLabelStyle::Decimal, 7, "7"},
        {PageLabelStyle::Decimal, 120, "120"},
        {PageLabelStyle::UpperRoman, 1994, "MCMXCIV"},
        {PageLabelStyle::LowerRoman, 4, "iv"},
        {PageLabelStyle::LowerRoman, 49, "xlix"},
        {PageLabelStyle::UpperLetters, 1, "A"},
        {PageLabelStyle::UpperLetters, 26, "Z"},
        {PageLabelStyle::UpperLetters, 27, "AA"},
        {PageLabelStyle::UpperLetters, 53, "AAA"},
        {PageLabelStyle::LowerLetters, 28, "bb"},
        {PageLabelStyle::None, 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ToUtf8(PageLabels::FormatNumber(c.style, c.number)), c.text);
    }
}

TEST(PageLabels, FlatNumberTreeWithStylesPrefixesAndStarts) {
    TempDir dir;
    const PageLabels labels =
        ReadLabels(dir,
                   LabelledPdf(12, "/PageLabels << /Nums [0 << /S /r >> 3 << /S /D >> "
                                   "8 << /S /A /P (App-) /St 3 >> 10 << /P (Cover) >>] >>"),
                   12);
    ASSERT_TRUE(labels.HasLabels());
    EXPECT_EQ(AllLabels(labels),
              (std::vector<std::string>{"i", "ii", "iii", "1", "2", "3", "4", "5", "App-C", "App-D",
                                        "Cover", "Cover"}));

    struct Typed {
        const char16_t* text;
        int page; // -1: none
    } typed[] = {
        {u"iii", 2},   {u"III", 2},    // a label, also in other case
        {u" 3 ", 5},                   // the label "3" before page number 3
        {u"app-c", 8}, {u"Cover", 10}, // the first page of a repeated label
        {u"12", 11},                   // no such label: the twelfth page
        {u"13", -1},   {u"xiv", -1},   {u"", -1}, {u"0", -1}, {u"-2", -1},
    };
    for (const Typed& t : typed) {
        SCOPED_TRACE(ToUtf8(t.text));
        const std::optional<int> page = labels.FindPage(t.text);
        EXPECT_EQ(page.value_or(-1), t.page);
    }
}

TEST(PageLabels, KidsUnicodePrefixesAndALoopingTree) {
    TempDir dir;
    // Objects 7 and 8 are the kids (after catalog, page tree and four pages); the second
    // prefix is UTF-16 ("Ä-").
    const PageLabels kids = ReadLabels(
        dir,
        LabelledPdf(4, "/PageLabels << /Kids [7 0 R 8 0 R] >>",
                    {"<< /Limits [0 1] /Nums [0 << /S /R /St 4 >>] >>",
                     "<< /Limits [2 3] /Nums [2 << /S /a /St 27 /P <FEFF00C4002D> >>] >>"}),
        4);
    EXPECT_EQ(AllLabels(kids), (std::vector<std::string>{"IV", "V", "\xC3\x84-aa", "\xC3\x84-bb"}));
    EXPECT_EQ(kids.FindPage(u"\u00C4-bb").value_or(-1), 3);

    // A node that names itself among its kids is read once.
    const PageLabels looping = ReadLabels(
        dir,
        LabelledPdf(2, "/PageLabels 5 0 R", {"<< /Nums [0 << /S /D /St 5 >>] /Kids [5 0 R] >>"}),
        2);
    EXPECT_EQ(AllLabels(looping), (std::vector<std::string>{"5", "6"}));
}

TEST(PageLabels, WithoutLabelsPagesAreTheirNumbers) {
    TempDir dir;
    const PageLabels labels = ReadLabels(dir, LabelledPdf(3, ""), 3);
    EXPECT_FALSE(labels.HasLabels());
    EXPECT_EQ(AllLabels(labels), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(labels.FindPage(u"3").value_or(-1), 2);
    EXPECT_FALSE(labels.FindPage(u"4"));
    EXPECT_FALSE(labels.FindPage(u"ii"));
}
