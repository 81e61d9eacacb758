// The picture fixture: pages built from content streams with MuPDF's PDF writer. PDF user space
// has its origin at the bottom-left, so y values here are 300 minus the top-left ones.
#include "support/PictureFixture.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdio>
#include <string>

namespace QuillmereTest {
namespace {

// A w × h RGB image: a smooth colour field (every pixel a different, saturated colour), or a
// flat light paper tone when `paper` is set.
fz_image* MakeImage(fz_context* ctx, int w, int h, bool paper) {
    fz_pixmap* pix = fz_new_pixmap(ctx, fz_device_rgb(ctx), w, h, nullptr, 0);
    unsigned char* s = fz_pixmap_samples(ctx, pix);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Three bytes per pixel with no alpha and no row padding, so the offset follows from w
            // alone.
            unsigned char* p = s + (y * w + x) * 3;
            if (paper) {
                p[0] = 238, p[1] = 234, p[2] = 222;
            } else {
                // Red rises from left to right and green falls from top to bottom: at w 16, x 0
                // gives 40, x 1 gives 53 and x 15 gives 240. The divisors mean that w and h must
                // be at least 2 for the colour field.
                p[0] = static_cast<unsigned char>(40 + 200 * x / (w - 1));
                p[1] = static_cast<unsigned char>(220 - 180 * y / (h - 1));
                // Blue steps through 60 to 130 along the diagonals and starts again every eight
                // pixels.
                p[2] = static_cast<unsigned char>(60 + 10 * ((x + y) % 8));
            }
        }
    fz_image* image = nullptr;
    fz_try(ctx) image = fz_new_image_from_pixmap(ctx, pix, nullptr);
    // The image keeps its own reference to the pixmap, so this one is released whether or not the
    // image was made.
    fz_always(ctx) fz_drop_pixmap(ctx, pix);
    fz_catch(ctx) fz_rethrow(ctx);
    return image;
}

// An 8 × 8 one-bit image mask (a checker of 2 × 2 cells), as a stream object.
pdf_obj* AddStencil(fz_context* ctx, pdf_document* doc) {
    // One byte is one row, highest bit leftmost. 0xCC is 11001100 and 0x33 its inverse, each
    // repeated for two rows to make the 2 × 2 cells. In an image mask a 0 bit paints by default,
    // so the top-left cell stays clear.
    static const unsigned char bits[8] = {0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33};
    pdf_obj* dict = pdf_new_dict(ctx, doc, 6);
    fz_buffer* buf = nullptr;
    pdf_obj* ref = nullptr;
    fz_var(buf);
    fz_try(ctx) {
        pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(XObject));
        pdf_dict_put(ctx, dict, PDF_NAME(Subtype), PDF_NAME(Image));
        pdf_dict_put_int(ctx, dict, PDF_NAME(Width), 8);
        pdf_dict_put_int(ctx, dict, PDF_NAME(Height), 8);
        pdf_dict_put_bool(ctx, dict, PDF_NAME(ImageMask), 1);
        pdf_dict_put_int(ctx, dict, PDF_NAME(BitsPerComponent), 1);
        buf = fz_new_buffer_from_copied_data(ctx, bits, sizeof bits);
        // The new object holds what it needs of the dictionary and buffer, so both are dropped
        // below; the caller owns the returned reference.
        ref = pdf_add_stream(ctx, doc, buf, dict, 0);
    }
    fz_always(ctx) {
        fz_drop_buffer(ctx, buf);
        pdf_drop_obj(ctx, dict);
    }
    fz_catch(ctx) fz_rethrow(ctx);
    return ref;
}

// Turns content stream text into a page at the end of the document, so the order of calls sets the
// page numbers. All pages are given the same resources dictionary, which is why a stream can name
// any picture, font or graphics state in it. Errors are rethrown to the caller's fz_try.
void AddPage(fz_context* ctx, pdf_document* doc, pdf_obj* resources, const std::string& content) {
    fz_buffer* buf = fz_new_buffer_from_copied_data(
        ctx, reinterpret_cast<const unsigned char*>(content.data()), content.size());
    pdf_obj* page = nullptr;
    fz_var(page);
    fz_try(ctx) {
        page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, kFixturePage, kFixturePage), 0, resources,
                            buf);
        // pdf_add_page only creates the page object; this puts it in the page tree, and -1 means
        // after the last page.
        pdf_insert_page(ctx, doc, -1, page);
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, page);
        fz_drop_buffer(ctx, buf);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

} // namespace

bool WritePictureFixture(const std::string& file) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx) return false;
    pdf_document* doc = nullptr;
    fz_image* photo = nullptr;
    fz_image* paper = nullptr;
    pdf_obj* resources = nullptr;
    bool ok = false;
    // Made before the try block: nothing with a destructor may be skipped by a MuPDF throw.
    const std::string groupContent = "q 200 0 0 200 50 50 cm /Photo Do Q\n";
    fz_var(doc);
    fz_var(photo);
    fz_var(paper);
    fz_var(resources);
    fz_try(ctx) {
        doc = pdf_create_document(ctx);
        photo = MakeImage(ctx, 16, 16, false);
        paper = MakeImage(ctx, 4, 4, true);
        resources = pdf_new_dict(ctx, doc, 4);
        // The dictionaries made by the put_dict calls belong to their parent, so only the
        // outermost one, resources, is dropped at the end.
        pdf_obj* xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 4);
        // The _drop variant takes over the reference that pdf_add_image returns, leaving nothing
        // to release here.
        pdf_dict_puts_drop(ctx, xobjects, "Photo", pdf_add_image(ctx, doc, photo));
        pdf_dict_puts_drop(ctx, xobjects, "Paper", pdf_add_image(ctx, doc, paper));
        pdf_dict_puts_drop(ctx, xobjects, "Stencil", AddStencil(ctx, doc));
        pdf_obj* fonts = pdf_dict_put_dict(ctx, resources, PDF_NAME(Font), 1);
        pdf_obj* helv = pdf_dict_puts_dict(ctx, fonts, "F1", 4);
        pdf_dict_put(ctx, helv, PDF_NAME(Type), PDF_NAME(Font));
        pdf_dict_put(ctx, helv, PDF_NAME(Subtype), PDF_NAME(Type1));
        pdf_dict_put_name(ctx, helv, PDF_NAME(BaseFont), "Helvetica");
        // A luminosity soft mask whose group draws the photo: the photo only shapes the mask.
        pdf_obj* gs = pdf_dict_put_dict(ctx, resources, PDF_NAME(ExtGState), 1);
        pdf_obj* masked = pdf_dict_puts_dict(ctx, gs, "Masked", 2);
        pdf_obj* smask = pdf_dict_put_dict(ctx, masked, PDF_NAME(SMask), 3);
        pdf_dict_put(ctx, smask, PDF_NAME(Type), PDF_NAME(Mask));
        pdf_dict_put(ctx, smask, PDF_NAME(S), PDF_NAME(Luminosity));
        {
            // The group's own stream places the photo on x and y 50 to 250, the same square that
            // the last page fills with grey.
            fz_buffer* gbuf = fz_new_buffer_from_copied_data(
                ctx, reinterpret_cast<const unsigned char*>(groupContent.data()),
                groupContent.size());
            pdf_obj* gdict = pdf_new_dict(ctx, doc, 6);
            pdf_dict_put(ctx, gdict, PDF_NAME(Type), PDF_NAME(XObject));
            pdf_dict_put(ctx, gdict, PDF_NAME(Subtype), PDF_NAME(Form));
            pdf_dict_put_rect(ctx, gdict, PDF_NAME(BBox), fz_make_rect(0, 0, 300, 300));
            pdf_obj* grp = pdf_dict_put_dict(ctx, gdict, PDF_NAME(Group), 2);
            pdf_dict_put(ctx, grp, PDF_NAME(S), PDF_NAME(Transparency));
            pdf_dict_put(ctx, grp, PDF_NAME(CS), PDF_NAME(DeviceRGB));
            pdf_obj* gres = pdf_dict_put_dict(ctx, gdict, PDF_NAME(Resources), 1);
            pdf_obj* gx = pdf_dict_put_dict(ctx, gres, PDF_NAME(XObject), 1);
            // pdf_dict_gets lends its result and pdf_dict_puts takes a reference of its own, so
            // nothing is dropped. The group and the pages share one image object.
            pdf_dict_puts(ctx, gx, "Photo", pdf_dict_gets(ctx, xobjects, "Photo"));
            pdf_dict_put_drop(ctx, smask, PDF_NAME(G), pdf_add_stream(ctx, doc, gbuf, gdict, 0));
            pdf_drop_obj(ctx, gdict);
            fz_drop_buffer(ctx, gbuf);
        }

        // The matrix 120 0 0 100 20 180 puts the photo at y 180 to 280 from the bottom, which is
        // 20 to 120 from the top. Each q ... Q pair confines its matrix, red fill or clip, so the
        // last line of text is black and unclipped again.
        AddPage(ctx, doc, resources,
                "q 120 0 0 100 20 180 cm /Photo Do Q\n"
                "BT /F1 12 Tf 160 250 Td (Beside the picture) Tj ET\n"
                "q 1 0 0 rg 100 0 0 40 160 100 cm /Stencil Do Q\n"
                "q 40 40 60 60 re W n 120 0 0 120 20 20 cm /Photo Do Q\n"
                "BT /F1 10 Tf 20 6 Td (Black text under everything) Tj ET\n");
        // The fill is #1A2B3C as fractions: 0.102 × 255 is about 26, or 0x1A. It comes first
        // because later drawing covers earlier drawing.
        AddPage(ctx, doc, resources,
                "0.102 0.169 0.235 rg 0 0 300 300 re f\n"
                "BT 0.95 0.95 0.9 rg /F1 18 Tf 30 200 Td (A dark slide) Tj ET\n"
                "1 0.6 0.1 rg 30 60 240 20 re f\n");
        // The 4 × 4 paper image is stretched over all 300 points, so no bare page is left around
        // it.
        AddPage(ctx, doc, resources,
                "q 300 0 0 300 0 0 cm /Paper Do Q\n"
                "BT /F1 12 Tf 30 200 Td (A scanned page) Tj ET\n");
        // Text is painted in the current fill colour, so "0 g" is needed after the box; otherwise
        // its text would be the same grey and vanish.
        AddPage(ctx, doc, resources,
                "BT /F1 12 Tf 30 250 Td (Plain text on white paper) Tj ET\n"
                "0.85 g 30 120 240 80 re f\n"
                "BT 0 g /F1 12 Tf 40 150 Td (Text in a shaded box) Tj ET\n");
        // The photo is never drawn here, only used through the graphics state: its brightness
        // decides how much of the grey shows at each point.
        AddPage(ctx, doc, resources, "q /Masked gs 0.5 g 50 50 200 200 re f Q\n");
        pdf_save_document(ctx, doc, file.c_str(), nullptr);
        // Reached only when every step, the save included, went through without an error.
        ok = true;
    }
    fz_always(ctx) {
        // Objects and images go before the document they were used with.
        pdf_drop_obj(ctx, resources);
        fz_drop_image(ctx, photo);
        fz_drop_image(ctx, paper);
        pdf_drop_document(ctx, doc);
    }
    fz_catch(ctx) {
        std::fprintf(stderr, "cannot write the picture fixture: %s\n", fz_caught_message(ctx));
        ok = false;
    }
    fz_drop_context(ctx);
    return ok;
}

} // namespace QuillmereTest
