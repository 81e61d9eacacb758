// Helpers for the document-engine tests (see DocumentTestSupport.h).
#include "support/DocumentTestSupport.h"

#include "base/Logger.h"
#include "base/StringConv.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstring>
#include <filesystem>

namespace QuillmereTest {

// Finds test PDFs under two configured directories, opens fixtures through Quillmere's Document,
// and uses MuPDF directly to draw reference images and write encrypted copies. Each MuPDF helper
// creates its own context and drops it before returning, so calls share no MuPDF state. Errors
// thrown inside MuPDF are caught here and come back as false or an empty image.
std::u16string FixturePath(const std::string& name) {
    return Quillmere::FromUtf8(std::string(QM_FIXTURE_DIR) + "/" + name);
}

std::string SharedPdfPath(const std::string& name) {
    const std::filesystem::path file = std::filesystem::path(QM_SHARED_PDF_DIR) / name;
    return std::filesystem::exists(file) ? file.string() : std::string();
}

std::string SharedPdfMissing(const std::string& name) {
    return "SKIPPED, needs " + (std::filesystem::path(QM_SHARED_PDF_DIR) / name).string() +
           ": the two real PDFs kept in ../shared/pdfs beside the project (not part of it) "
           "are not on this machine";
}

std::shared_ptr<Quillmere::Document> OpenFixture(const std::string& name) {
    auto doc = std::make_shared<Quillmere::Document>();
    if (!doc->Open(FixturePath(name))) return nullptr;
    return doc;
}

ReferenceImage RenderWithMuPdf(const std::string& file, int page, float scale, float offsetX,
                               float offsetY, int width, int height) {
    ReferenceImage image;
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx) return image;
    fz_document* doc = nullptr;
    fz_page* loaded = nullptr;
    fz_pixmap* pix = nullptr;
    fz_device* dev = nullptr;
    // fz_try is built on setjmp, so a local assigned inside it may hold a stale value after an
    // error jumps back. fz_var keeps these pointers valid for the cleanup.
    fz_var(doc);
    fz_var(loaded);
    fz_var(pix);
    fz_var(dev);
    fz_try(ctx) {
        fz_register_document_handlers(ctx);
        doc = fz_open_document(ctx, file.c_str());
        loaded = fz_load_page(ctx, doc, page);
        pix = fz_new_pixmap(ctx, fz_device_bgr(ctx), width, height, nullptr, 1);
        // The pixmap has an alpha channel, and 255 in every byte makes it opaque white rather than
        // transparent.
        fz_clear_pixmap_with_value(ctx, pix, 255);
        // The scale applies first, so the offsets are in pixels: at scale 2 with offsetX 100, a
        // point at x 60 lands on pixel 20.
        const fz_matrix ctm = fz_concat(fz_scale(scale, scale), fz_translate(-offsetX, -offsetY));
        dev = fz_new_draw_device(ctx, ctm, pix);
        fz_run_page(ctx, loaded, dev, fz_identity, nullptr);
        // Closing flushes pending drawing, so it has to come before the samples are read.
        fz_close_device(ctx, dev);
        image.width = width;
        image.height = height;
        image.stride = static_cast<int>(fz_pixmap_stride(ctx, pix));
        const unsigned char* samples = fz_pixmap_samples(ctx, pix);
        // Copied because the pixmap is dropped below; stride times height covers every row.
        image.pixels.assign(samples, samples + static_cast<std::size_t>(image.stride) * height);
    }
    fz_always(ctx) {
        // The drop calls accept null, so this works whichever step failed.
        fz_drop_device(ctx, dev);
        fz_drop_pixmap(ctx, pix);
        fz_drop_page(ctx, loaded);
        fz_drop_document(ctx, doc);
    }
    fz_catch(ctx) {
        image = ReferenceImage();
    }
    fz_drop_context(ctx);
    return image;
}

bool WriteEncryptedCopy(const std::string& name, const std::string& target,
                        const std::string& password) {
    return WriteEncryptedFile(Quillmere::ToUtf8(FixturePath(name)), target, password);
}

bool WriteEncryptedFile(const std::string& source, const std::string& target,
                        const std::string& password) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx) return false;
    pdf_document* doc = nullptr;
    bool ok = true;
    fz_var(doc);
    fz_var(ok);
    fz_try(ctx) {
        doc = pdf_open_document(ctx, source.c_str());
        pdf_write_options options = pdf_default_write_options;
        options.do_encrypt = PDF_ENCRYPT_AES_256;
        options.permissions = ~0;
        fz_strlcpy(options.upwd_utf8, password.c_str(), sizeof options.upwd_utf8);
        // The owner password differs from the user one: "abc" gives "abc-owner". Both are cut to
        // fit MuPDF's fixed-size option fields.
        fz_strlcpy(options.opwd_utf8, (password + "-owner").c_str(), sizeof options.opwd_utf8);
        pdf_save_document(ctx, doc, target.c_str(), &options);
    }
    fz_always(ctx) {
        pdf_drop_document(ctx, doc);
    }
    fz_catch(ctx) {
        ok = false;
    }
    fz_drop_context(ctx);
    return ok;
}

} // namespace QuillmereTest
