// PdfPageWalk: one walk down a page tree hands out the page objects in page order whatever the
// tree's shape (flat, nested, empty nodes, nodes without /Type, far deeper than MuPDF's own
// lookup copes with) and ends at a loop; and the sizes measured in the background from the
// walk's objects, with media boxes and rotations inherited from the tree's nodes.
#include "document/PdfPageWalk.h"

#include "document/Document.h"
#include "support/PdfObjects.h"
#include "support/TestSupport.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

// A node of a page tree to write: a page (no kids, `page` set) or an intermediate node, with
// extra dictionary entries; or, with `ref` set, a reference back to an object already written.
struct TreeNode {
    bool page = false;
    bool typed = true; // an intermediate node with /Type /Pages
    std::string extra;
    std::vector<TreeNode> kids;
    int ref = 0;
};

TreeNode Leaf(std::string extra = {}) {
    return TreeNode{true, true, std::move(extra), {}};
}
TreeNode Node(std::vector<TreeNode> kids, std::string extra = {}, bool typed = true) {
    return TreeNode{false, typed, std::move(extra), std::move(kids)};
}
TreeNode Ref(int object) {
    return TreeNode{false, true, {}, {}, object};
}

int LeafCount(const TreeNode& n) {
    if (n.ref) return 0;
    if (n.page) return 1;
    int count = 0;
    for (const TreeNode& k : n.kids)
        count += LeafCount(k);
    return count;
}

// A PDF's bytes and the object numbers of its pages, in the tree's order.
struct WrittenTree {
    std::string bytes;
    std::vector<int> pages;
};

// Writes a PDF whose page tree is `root` (object 2; the catalog is object 1).
WrittenTree WriteTree(const TreeNode& root) {
    std::vector<std::string> bodies(2);
    std::vector<int> pages;
    auto emit = [&](auto& self, const TreeNode& n, int parent) -> int {
        if (n.ref) return n.ref;
        const int number = parent == 0 ? 2 : static_cast<int>(bodies.size()) + 1;
        if (parent != 0) bodies.emplace_back();
        std::string body;
        const std::string parentRef =
            parent ? " /Parent " + std::to_string(parent) + " 0 R" : std::string();
        if (n.page) {
            pages.push_back(number);
            body = "<< /Type /Page" + parentRef + " " + n.extra + " >>";
        } else {
            std::string kids;
            for (const TreeNode& k : n.kids)
                kids += std::to_string(self(self, k, number)) + " 0 R ";
            body = std::string("<< ") + (n.typed ? "/Type /Pages " : "") + "/Kids [" + kids +
                   "] /Count " + std::to_string(LeafCount(n)) + parentRef + " " + n.extra + " >>";
        }
        bodies[static_cast<std::size_t>(number - 1)] = body;
        return number;
    };
    bodies[0] = "<< /Type /Catalog /Pages 2 0 R >>";
    emit(emit, root, 0);
    return WrittenTree{PdfFromObjects(bodies), pages};
}

// A chain of intermediate nodes `depth` deep, each holding a page and the next node.
TreeNode Chain(int depth) {
    TreeNode n = Node({Leaf()});
    for (int d = 1; d < depth; ++d)
        n = Node({Leaf(), n});
    return n;
}

// MuPDF 1.21 looks pages up reliably only down to the eighth level of a tree, so a deep tree
// used where pages are also looked up by number (the first pages, measured at open) holds
// those pages near the root. (Its pages inherit from at most about a hundred levels up, so the
// chains here stay well short of that.)
TreeNode DeepTree(int depth, std::string extra = {}) {
    std::vector<TreeNode> kids(Document::kPagesMeasuredAtOpen, Leaf());
    kids.push_back(Chain(depth));
    return Node(std::move(kids), std::move(extra));
}

} // namespace

TEST(PdfPageWalk, HandsOutThePagesInOrderAndEndsAtALoop) {
    struct Case {
        const char* name;
        TreeNode root;
        int walked; // pages the walk hands out before it ends
    };
    // Object 2 is the root: a kid referring back to it closes a loop.
    const Case cases[] = {
        {"flat", Node({Leaf(), Leaf(), Leaf(), Leaf(), Leaf()}), 5},
        {"nested, an empty node, a node without /Type",
         Node({Leaf(), Node({Leaf(), Leaf()}), Node({}), Node({Leaf(), Leaf()}, {}, false),
               Node({Node({Leaf()})}), Leaf()}),
         7},
        {"a chain 60 levels deep", Chain(60), 60},
        {"a loop back to the root", Node({Leaf(), Node({Leaf(), Ref(2), Leaf()}), Leaf()}), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WrittenTree tree = WriteTree(c.root);
        const std::string& bytes = tree.bytes;
        fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
        ASSERT_TRUE(ctx);
        fz_buffer* buffer = fz_new_buffer_from_copied_data(
            ctx, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        fz_stream* stream = fz_open_buffer(ctx, buffer);
        pdf_document* doc = pdf_open_document_with_stream(ctx, stream);
        const int pages = pdf_count_pages(ctx, doc);
        EXPECT_EQ(pages, LeafCount(c.root));

        PdfPageWalk walk(doc);
        int handed = 0;
        while (pdf_obj* page = walk.Next(ctx)) {
            ASSERT_LT(handed, pages);
            EXPECT_EQ(pdf_to_num(ctx, page), tree.pages[static_cast<std::size_t>(handed)])
                << "page " << handed;
            ++handed;
        }
        EXPECT_EQ(handed, c.walked);
        EXPECT_EQ(walk.Count(), c.walked);
        EXPECT_EQ(walk.Next(ctx), nullptr); // ended for good
        walk.Release(ctx);

        pdf_drop_document(ctx, doc);
        fz_drop_stream(ctx, stream);
        fz_drop_buffer(ctx, buffer);
        fz_drop_context(ctx);
    }
}

// Past the pages measured at open, the sizes come from the walk's objects: media boxes and
// rotations inherited from nodes, a node without /Type, a crop box, and a tree far deeper than
// MuPDF's own lookup copes with.
TEST(PdfPageWalk, BackgroundSizesFollowTheTree) {
    struct Expected {
        int first, last;
        float width, height;
    };
    struct Case {
        const char* name;
        TreeNode root;
        std::vector<Expected> sizes;
    };
    std::vector<TreeNode> rotated(20, Leaf());
    std::vector<TreeNode> wide(10, Leaf("/MediaBox [0 0 500 200]"));
    std::vector<TreeNode> letter(10, Leaf("/MediaBox [0 0 612 792]"));
    letter[5] = Leaf("/MediaBox [0 0 612 792] /CropBox [10 10 210 110]");
    const TreeNode deep = DeepTree(60, "/MediaBox [0 0 100 150]");
    const Case cases[] = {
        {"inherited, untyped, cropped",
         Node({Node(rotated, "/MediaBox [0 0 300 400] /Rotate 90"), Node(wide, {}, false),
               Node(letter)}),
         {{0, 19, 400, 300},
          {20, 29, 500, 200},
          {30, 34, 612, 792},
          {35, 35, 200, 100},
          {36, 39, 612, 792}}},
        {"a chain 60 levels deep", deep, {{0, Document::kPagesMeasuredAtOpen + 59, 100, 150}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::filesystem::path path = dir.path() / "tree.pdf";
        std::ofstream(path, std::ios::binary) << WriteTree(c.root).bytes;
        Document doc;
        ASSERT_TRUE(doc.Open(path));
        ASSERT_GT(doc.GetPageCount(), Document::kPagesMeasuredAtOpen);
        doc.MeasureRemaining();
        EXPECT_EQ(doc.MeasuredPageCount(), doc.GetPageCount());
        const std::vector<PageSize> sizes = doc.GetPageSizes();
        ASSERT_EQ(static_cast<int>(sizes.size()), c.sizes.back().last + 1);
        for (const Expected& e : c.sizes)
            for (int i = e.first; i <= e.last; ++i) {
                EXPECT_FLOAT_EQ(sizes[static_cast<std::size_t>(i)].width, e.width) << "page " << i;
                EXPECT_FLOAT_EQ(sizes[static_cast<std::size_t>(i)].height, e.height)
                    << "page " << i;
            }
    }
}
