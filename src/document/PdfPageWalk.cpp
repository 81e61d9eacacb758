// PdfPageWalk: the walk down a PDF's page tree (see the header).
#include "document/PdfPageWalk.h"

#include "base/Logger.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

namespace Quillmere {

bool PdfPageWalk::Descend(fz_context* ctx, pdf_obj* kids) {
    if (static_cast<int>(path.size()) >= kMaxDepth) {
        LogWarn("The page tree is deeper than %d levels; the pages below are looked up one by one",
                kMaxDepth);
        return false;
    }
    path.push_back(Level{pdf_keep_obj(ctx, kids), 0});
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
            if (!pdf_is_array(ctx, kids) || !Descend(ctx, kids)) broken = true;
        }
        while (!broken && !page && !path.empty()) {
            Level& top = path.back();
            if (top.next >= pdf_array_len(ctx, top.kids)) {
                pdf_drop_obj(ctx, top.kids);
                path.pop_back();
                continue;
            }
            pdf_obj* kid = pdf_array_get(ctx, top.kids, top.next++);
            pdf_obj* type = pdf_dict_get(ctx, kid, PDF_NAME(Type));
            pdf_obj* kids = pdf_dict_get(ctx, kid, PDF_NAME(Kids));
            const bool node = type ? pdf_name_eq(ctx, type, PDF_NAME(Pages))
                                   : kids && !pdf_dict_get(ctx, kid, PDF_NAME(MediaBox));
            if (!node) {
                page = kid;
            } else if (pdf_is_array(ctx, kids) && !Descend(ctx, kids)) {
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

void PdfPageWalk::Release(fz_context* ctx) {
    done = true;
    for (Level& level : path)
        pdf_drop_obj(ctx, level.kids);
    path.clear();
}

} // namespace Quillmere
