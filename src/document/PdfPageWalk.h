// PdfPageWalk: the page objects of a PDF in page order, from one walk down its page tree.
// Looking a page up by its number walks the tree from the root every time, so a flat tree of
// 10,000 kids costs thousands of steps per page and measuring every page that way grows with
// the square of the page count; this walk visits each node once, and can stop and go on
// between batches. It descends into a kid the way MuPDF's own lookup does (a /Pages node, or a
// node without /Type that has /Kids and no /MediaBox); every other kid is a page. A node met
// again on the way down is a loop in the tree: the walk ends there, and the pages after it are
// left to the lookup by number. There is no depth limit: MuPDF 1.21's own lookup loses track of
// the nodes above the eighth level and may report a loop where there is none, so a deep tree is
// walked to its bottom here rather than handed to it. Holds references to the /Kids arrays on
// its path: the caller holds DocumentLock around every call, and calls Release before the
// document goes.
#pragma once

#include <unordered_set>
#include <vector>

struct fz_context;
typedef struct pdf_document pdf_document;
typedef struct pdf_obj pdf_obj;

namespace Quillmere {

class PdfPageWalk {
  public:
    explicit PdfPageWalk(pdf_document* doc) : doc(doc) {}
    PdfPageWalk(const PdfPageWalk&) = delete;
    PdfPageWalk& operator=(const PdfPageWalk&) = delete;

    // The next page's object, borrowed (valid while the walk holds its /Kids array, at least
    // until the next call), or null once the tree is walked or found broken.
    pdf_obj* Next(fz_context* ctx);
    // Pages handed out so far.
    int Count() const { return count; }
    // Drops the references the walk holds; it then hands out nothing more.
    void Release(fz_context* ctx);

  private:
    struct Level {
        pdf_obj* kids = nullptr;
        int next = 0;
        int node = 0; // object number of the node whose kids these are; 0 when direct
    };
    // False when `node` is already on the path (a loop).
    bool Descend(fz_context* ctx, pdf_obj* node, pdf_obj* kids);

    pdf_document* doc = nullptr;
    std::vector<Level> path;
    std::unordered_set<int> onPath; // object numbers of the indirect nodes on the path
    bool started = false;
    bool done = false;
    int count = 0;
};

} // namespace Quillmere
