// PdfPageWalk: the walk down a PDF's page tree (see the header).
#include "document/PdfPageWalk.h"

#include "base/Logger.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

namespace Quillmere {

// Goes down the page tree with an explicit stack instead of recursion, so the walk can pause after
// each page. Next takes kids from the top level of `path`; Descend pushes a level for an inner
// node, and a used-up level is popped. For a root with kids [A, page 3] and A with [page 1, page
// 2], the third call pops A and goes on in the root. The end, a loop or a MuPDF error leads to
// Release, after which Next returns null.
bool PdfPageWalk::Descend(fz_context* ctx, pdf_obj* node, pdf_obj* kids) {
    const int number = pdf_is_indirect(ctx, node) ? pdf_to_num(ctx, node) : 0;
    if (number != 0 && !onPath.insert(number).second) {
        LogWarn("The page tree loops back to object %d; the pages after it are looked up one by "
                "one",
                number);
        return false;
    }
    // The level owns this reference; it is dropped when the level is popped or in Release.
    path.push_back(Level{pdf_keep_obj(ctx, kids), 0, number});
    return true;
}

pdf_obj* PdfPageWalk::Next(fz_context* ctx) {
    if (done || !doc) return nullptr;
    pdf_obj* page = nullptr;
    bool broken = false;
    fz_var(page);
    fz_var(broken);
    fz_try(ctx) {
        if (!started) {
            started = true;
            pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
            pdf_obj* kids = pdf_dict_get(ctx, root, PDF_NAME(Kids));
            if (!pdf_is_array(ctx, kids) || !Descend(ctx, root, kids)) broken = true;
        }
        while (!broken && !page && !path.empty()) {
            Level& top = path.back();
            if (top.next >= pdf_array_len(ctx, top.kids)) {
                pdf_drop_obj(ctx, top.kids);
                // Only the current path counts as a loop, so a finished node may turn up again
                // under a later parent. For a direct node this erases 0, which is never in the
                // set.
                onPath.erase(top.node);
                path.pop_back();
                continue;
            }
            // The cursor moves on before Descend is called, because its push_back may reallocate
            // `path` and leave `top` dangling.
            pdf_obj* kid = pdf_array_get(ctx, top.kids, top.next++);
            pdf_obj* type = pdf_dict_get(ctx, kid, PDF_NAME(Type));
            pdf_obj* kids = pdf_dict_get(ctx, kid, PDF_NAME(Kids));
            // A /Pages node whose /Kids is not an array is passed over and yields no page.
            const bool node = type ? pdf_name_eq(ctx, type, PDF_NAME(Pages))
                                   : kids && !pdf_dict_get(ctx, kid, PDF_NAME(MediaBox));
            if (!node) {
                page = kid;
            } else if (pdf_is_array(ctx, kids) && !Descend(ctx, kid, kids)) {
                broken = true;
            }
        }
    }
    fz_catch(ctx) {
        LogWarn("The page tree cannot be walked: %s", fz_caught_message(ctx));
        broken = true;
        page = nullptr;
    }
    if (broken || !page) {
        Release(ctx);
        return nullptr;
    }
    ++count;
    return page;
}

// Emptying `path` makes a second call harmless; `count` keeps its value.
void PdfPageWalk::Release(fz_context* ctx) {
    done = true;
    for (Level& level : path)
        pdf_drop_obj(ctx, level.kids);
    path.clear();
    onPath.clear();
}

} // namespace Quillmere
