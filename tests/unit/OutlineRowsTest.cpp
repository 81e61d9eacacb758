// Outline rows: the tree is flattened depth first, each entry followed by its descendants one
// level deeper before its next sibling; titles and targets (-1 included) are kept; and a real
// document's outline gives a row per entry.
#include "ui/OutlineRows.h"
#include "base/StringConv.h"
#include "document/Document.h"
#include "support/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

OutlineItem Item(std::u16string title, int page, std::vector<OutlineItem> children = {}) {
    return OutlineItem{std::move(title), page, u"", std::move(children)};
}

int CountEntries(const std::vector<OutlineItem>& items) {
    int n = 0;
    for (const OutlineItem& item : items)
        n += 1 + CountEntries(item.children);
    return n;
}

} // namespace

TEST(OutlineRows, DepthFirstWithDepths) {
    // A (A1, A2 (A2a)), B
    const std::vector<OutlineItem> tree = {
        Item(u"A", 0, {Item(u"A1", 1), Item(u"A2", 2, {Item(u"A2a", -1)})}),
        Item(u"B", 7),
    };
    const std::vector<OutlineRow> expected = {
        {u"A", 0, 0}, {u"A1", 1, 1}, {u"A2", 2, 1}, {u"A2a", -1, 2}, {u"B", 7, 0},
    };
    EXPECT_EQ(FlattenOutline(tree), expected);
}

TEST(OutlineRows, EmptyTreesAndDeepChains) {
    EXPECT_TRUE(FlattenOutline({}).empty());

    // A chain five levels deep followed by a sibling at the top.
    OutlineItem chain = Item(u"L4", 4);
    for (int level = 3; level >= 0; --level)
        chain = Item(u"L" + std::u16string(1, char16_t(u'0' + level)), level, {chain});
    const std::vector<OutlineRow> rows = FlattenOutline({chain, Item(u"", -1)});
    ASSERT_EQ(rows.size(), 6u);
    for (int level = 0; level <= 4; ++level) {
        EXPECT_EQ(rows[level].depth, level);
        EXPECT_EQ(rows[level].page, level);
    }
    EXPECT_EQ(rows[5], (OutlineRow{u"", -1, 0})); // an untitled top-level entry
}

TEST(OutlineRows, RealDocumentGivesOneRowPerEntry) {
    const std::string path = SharedPdfPath("memoir-manual.pdf");
    if (path.empty()) GTEST_SKIP() << SharedPdfMissing("memoir-manual.pdf");
    Document doc;
    ASSERT_TRUE(doc.Open(FromUtf8(path)));
    const std::vector<OutlineItem> tree = doc.LoadOutline();
    ASSERT_FALSE(tree.empty());
    const std::vector<OutlineRow> rows = FlattenOutline(tree);
    ASSERT_EQ(static_cast<int>(rows.size()), CountEntries(tree));
    EXPECT_EQ(rows.front().title, tree.front().title);
    EXPECT_EQ(rows.front().depth, 0);
    // A row deeper than its predecessor is exactly one level deeper (a child).
    int maxDepth = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_LE(rows[i].depth, rows[i - 1].depth + 1) << i;
        maxDepth = std::max(maxDepth, rows[i].depth);
    }
    EXPECT_GE(maxDepth, 1);
}
