// Page: lazy display list and loaded page, tile and thumbnail rendering, text and links.
// Runs on worker threads (rendering) and on whichever thread asks for text or links, always
// with the caller's own MuPDF context. Page points in, render pixels out.
#include "document/Page.h"

#include "base/Logger.h"
#include "base/StringConv.h"
#include "document/MuPdfAllocator.h"
#include "document/MuPdfLocks.h"
#include "document/RenderRecolour.h"
#include "document/ScopedContext.h"

#include <mupdf/fitz.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace Quillmere {

namespace {

// Runs `list` through `ctm` onto the w × h pixels at `samples` (`stride` bytes a row, in
// `colourSpace`, with an alpha byte when `alpha`), over what they hold. The pixels stay the
// caller's. False on any MuPDF failure (logged).
bool DrawListOnto(fz_context* wctx, fz_display_list* list, fz_matrix ctm,
                  fz_colorspace* colourSpace, bool alpha, int w, int h, int stride,
                  unsigned char* samples) {
    fz_pixmap* pix = nullptr;
    fz_device* dev = nullptr;
    bool drawn = false;
    fz_var(pix);
    fz_var(dev);
    fz_var(drawn);
    fz_try(wctx) {
        pix = fz_new_pixmap_with_data(wctx, colourSpace, w, h, nullptr, alpha ? 1 : 0, stride,
                                      samples);
        dev = fz_new_draw_device(wctx, ctm, pix);
        fz_run_display_list(wctx, list, dev, fz_identity, fz_infinite_rect, nullptr);
        fz_close_device(wctx, dev);
        drawn = true;
    }
    fz_always(wctx) {
        fz_drop_device(wctx, dev);
        fz_drop_pixmap(wctx, pix); // the samples are the caller's
    }
    fz_catch(wctx) {
        LogWarn("Drawing a page failed: %s", fz_caught_message(wctx));
        drawn = false;
    }
    return drawn;
}

// Draws `list` through `ctm` into a white w × h BGRA pixmap laid over `out.pixels`, and
// recolours it there in `mode` under `pictures`: MuPDF draws straight into the result, so the
// pixels are never copied. False on any MuPDF failure, with `out.pixels` emptied.
bool DrawDisplayList(fz_context* wctx, fz_display_list* list, fz_matrix ctm, int w, int h,
                     ReadingMode mode, PictureRule pictures, PageToneMemo& tone, RenderedTile& out,
                     std::vector<std::uint8_t>* original = nullptr, RecolourPlan* plan = nullptr) {
    const int stride = w * 4;
    try {
        // Opaque white, in one pass: the pixmap is not cleared again below.
        out.pixels.assign(static_cast<std::size_t>(h) * stride, 255);
    } catch (const std::bad_alloc&) {
        out.pixels.clear();
        return false;
    }
    unsigned char* samples = out.pixels.data();
    if (!DrawListOnto(wctx, list, ctm, fz_device_bgr(wctx), true, w, h, stride, samples)) {
        out.pixels.clear();
        return false;
    }
    out.stride = stride;
    if (original) {
        // Kept for another mode later: the pixels before the colours change, and the plan
        // (dark page, pictures) that recolouring them will need.
        *original = out.pixels;
        RecolourPlan kept = PlanRecolour(wctx, list, ctm, w, h, tone);
        ApplyRecolour(samples, w, h, stride, mode, pictures, kept);
        if (plan) *plan = std::move(kept);
    } else {
        RecolourRender(wctx, list, ctm, samples, w, h, stride, mode, pictures, tone);
    }
    return true;
}

// Appends the characters of one structured-text page in reading order, lines and blocks
// separated by one line feed. Plain walking of
// MuPDF's structures: nothing here can throw a MuPDF error.
void AppendStextChars(fz_stext_page* text, std::vector<TextChar>& chars) {
    for (fz_stext_block* block = text->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
        for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
            for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
                const float x0 = ch->quad.ul.x, y0 = ch->quad.ul.y;
                const float x1 = ch->quad.lr.x, y1 = ch->quad.lr.y;
                const int c = ch->c;
                if (c > 0xFFFF && c <= 0x10FFFF) {
                    const int v = c - 0x10000;
                    chars.push_back({static_cast<char16_t>(0xD800 + (v >> 10)), x0, y0, x1, y1});
                    chars.push_back({static_cast<char16_t>(0xDC00 + (v & 0x3FF)), x0, y0, x1, y1});
                } else {
                    chars.push_back({static_cast<char16_t>(c & 0xFFFF), x0, y0, x1, y1});
                }
            }
            // A line break after every line, the last of a block included, carrying the
            // previous box: a heading and the paragraph after it are two blocks, and their
            // words must not run together in a snippet or a copied selection.
            if (!chars.empty() && chars.back().ch != u'\n') {
                TextChar lf = chars.back();
                lf.ch = u'\n';
                chars.push_back(lf);
            }
        }
    }
    if (!chars.empty() && chars.back().ch == u'\n') chars.pop_back();
}

// AppendStextChars called outside any MuPDF try block: an allocation failure there throws a
// C++ exception, which must not pass through MuPDF's error handling. False (and no characters)
// when memory ran out.
bool FillStextChars(fz_stext_page* text, std::vector<TextChar>& chars) {
    try {
        AppendStextChars(text, chars);
        return true;
    } catch (const std::bad_alloc&) {
        chars.clear();
        return false;
    }
}

// The 0-based page an internal link leads to, or -1 (a web link, or MuPDF failed).
int LinkTargetPage(fz_context* wctx, fz_document* document, const char* uri) {
    int target = -1;
    fz_var(target);
    fz_try(wctx) {
        if (!fz_is_external_link(wctx, uri)) {
            float x = 0.0f, y = 0.0f;
            const fz_location loc = fz_resolve_link(wctx, document, uri, &x, &y);
            target = fz_page_number_from_location(wctx, document, loc);
        }
    }
    fz_catch(wctx) {
        LogWarn("A link's target cannot be resolved: %s", fz_caught_message(wctx));
        target = -1;
    }
    return target;
}

} // namespace

Page::Page(std::shared_ptr<fz_context> baseCtx, std::shared_ptr<fz_document> document,
           int pageIndex, float pageWidth, float pageHeight)
    : ctx(std::move(baseCtx)), doc(std::move(document)), index(pageIndex), width(pageWidth),
      height(pageHeight) {}

Page::~Page() {
    if (!ctx || (!displayList && !fzPage)) return;
    // The last reference may be released on any thread, so the objects are dropped with a
    // context of this thread's own rather than the base context another thread may be using.
    const ScopedContext own(ctx.get());
    fz_context* dropCtx = own ? own.get() : ctx.get();
    if (displayList) fz_drop_display_list(dropCtx, displayList);
    if (fzPage) {
        // Dropping a page unlinks it from its document's list of open pages.
        std::lock_guard<std::mutex> docLock(DocumentLock);
        fz_drop_page(dropCtx, fzPage);
    }
}

fz_display_list* Page::CurrentDisplayList() {
    std::lock_guard<std::mutex> lock(mutex);
    return displayList;
}

void Page::EnsureDisplayList(fz_context* wctx) {
    if (!wctx || !doc) return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (displayList) return;
    }
    fz_display_list* built = nullptr;
    std::int64_t bytes = 0;
    {
        std::lock_guard<std::mutex> docLock(DocumentLock);
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (displayList) return;
        }
        // What the build leaves allocated on this thread is the list (and whatever it added to
        // MuPDF's store, which the store's own limit bounds); at least a page of memory.
        const std::int64_t before = MuPdfThreadAllocatedBytes();
        fz_var(built);
        fz_try(wctx) {
            built = fz_new_display_list_from_page_number(wctx, doc.get(), index);
        }
        fz_catch(wctx) {
            built = nullptr;
            LogError("Failed to create display list for page %d: %s", index,
                     fz_caught_message(wctx));
        }
        bytes = std::max<std::int64_t>(MuPdfThreadAllocatedBytes() - before, 4096);
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (!displayList) {
        displayList = built;
        if (built)
            displayListBytes.store(static_cast<std::size_t>(bytes), std::memory_order_relaxed);
    } else if (built) {
        fz_drop_display_list(wctx, built);
    }
}

void Page::EnsureLoaded(fz_context* wctx) {
    if (!wctx || !doc) return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (fzPage) return;
    }
    std::lock_guard<std::mutex> docLock(DocumentLock);
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (fzPage) return;
    }
    fz_page* loaded = nullptr;
    fz_var(loaded);
    fz_try(wctx) {
        loaded = fz_load_page(wctx, doc.get(), index);
    }
    fz_catch(wctx) {
        loaded = nullptr;
        LogError("Failed to load page %d: %s", index, fz_caught_message(wctx));
    }
    // Stored while DocumentLock is still held: a surplus page is dropped under it too.
    std::lock_guard<std::mutex> lock(mutex);
    if (!fzPage) {
        fzPage = loaded;
    } else if (loaded) {
        fz_drop_page(wctx, loaded);
    }
}

RenderedTile Page::RenderTile(fz_context* wctx, int tileX, int tileY, float zoom, ReadingMode mode,
                              PictureRule pictures, std::vector<std::uint8_t>* original,
                              RecolourPlan* plan) {
    RenderedTile result;
    result.page = index;
    result.tileX = tileX;
    result.tileY = tileY;
    result.zoom = zoom;
    if (!wctx || !doc) return result;
    EnsureDisplayList(wctx);
    fz_display_list* list = CurrentDisplayList();
    if (!list) return result;

    const float scale = RenderScale(zoom);
    const float ox = static_cast<float>(tileX * kTileSize);
    const float oy = static_cast<float>(tileY * kTileSize);
    const PixelSize size = TilePixelSize(width, height, zoom, tileX, tileY);
    result.width = size.width;
    result.height = size.height;
    result.stride = size.width * 4;

    // Scale the page, then shift the tile's corner to the origin.
    const fz_matrix ctm = fz_concat(fz_scale(scale, scale), fz_translate(-ox, -oy));
    if (!DrawDisplayList(wctx, list, ctm, size.width, size.height, mode, pictures, tone, result,
                         original, plan)) {
        result.pixels.clear();
        if (original) original->clear();
        LogError("Failed to render tile (%d, %d) on page %d", tileX, tileY, index);
    }
    return result;
}

RenderedTile Page::RenderThumbnail(fz_context* wctx, float maxSize, ReadingMode mode,
                                   PictureRule pictures) {
    RenderedTile result;
    result.page = index;
    if (!wctx || !doc) return result;
    EnsureDisplayList(wctx);
    fz_display_list* list = CurrentDisplayList();
    if (!list) return result;

    const PixelSize size = ThumbnailPixelSize(width, height, maxSize);
    if (size.width <= 0 || size.height <= 0) return result;
    const float d = height > width ? height : width;
    const float s = maxSize / d;
    result.width = size.width;
    result.height = size.height;
    result.stride = size.width * 4;

    if (!DrawDisplayList(wctx, list, fz_scale(s, s), size.width, size.height, mode, pictures, tone,
                         result)) {
        result.pixels.clear();
        LogError("Failed to render thumbnail for page %d", index);
    }
    return result;
}

RenderedTile Page::RenderPageImage(fz_context* wctx, int pixelWidth, int pixelHeight,
                                   ReadingMode mode, PictureRule pictures,
                                   std::vector<std::uint8_t>* original, RecolourPlan* plan) {
    RenderedTile result;
    result.page = index;
    if (!wctx || !doc || pixelWidth < 1 || pixelHeight < 1 || !(width > 0.0f) || !(height > 0.0f))
        return result;
    EnsureDisplayList(wctx);
    fz_display_list* list = CurrentDisplayList();
    if (!list) return result;
    result.width = pixelWidth;
    result.height = pixelHeight;
    result.stride = pixelWidth * 4;
    const fz_matrix ctm =
        fz_scale(static_cast<float>(pixelWidth) / width, static_cast<float>(pixelHeight) / height);
    if (!DrawDisplayList(wctx, list, ctm, pixelWidth, pixelHeight, mode, pictures, tone, result,
                         original, plan)) {
        result.pixels.clear();
        if (original) original->clear();
        LogError("Failed to render the image of page %d", index);
    }
    return result;
}

bool Page::RenderOriginalRows(fz_context* wctx, float scale, int quarterTurns, int top, int rows,
                              int width, int stride, std::vector<std::uint8_t>& rgb) {
    rgb.clear();
    if (!wctx || !doc || rows < 1 || width < 1 || stride < width * 3 || !(scale > 0.0f))
        return false;
    EnsureDisplayList(wctx);
    fz_display_list* list = CurrentDisplayList();
    if (!list) return false;
    try {
        rgb.assign(static_cast<std::size_t>(rows) * stride, 255); // white paper
    } catch (const std::bad_alloc&) {
        rgb.clear();
        LogError("Out of memory for %d rows of page %d to print", rows, index);
        return false;
    }
    // Scale, turn a quarter clockwise about the origin (which puts the page left of it, so it
    // is shifted right by its turned width), then bring row `top` to the band's first row.
    fz_matrix ctm = fz_scale(scale, scale);
    if (quarterTurns % 2 != 0)
        ctm = fz_concat(fz_concat(ctm, fz_rotate(90.0f)), fz_translate(height * scale, 0.0f));
    ctm = fz_concat(ctm, fz_translate(0.0f, -static_cast<float>(top)));
    if (!DrawListOnto(wctx, list, ctm, fz_device_rgb(wctx), false, width, rows, stride,
                      rgb.data())) {
        LogError("Failed to draw rows %d..%d of page %d to print", top, top + rows - 1, index);
        rgb.clear();
        return false;
    }
    return true;
}

std::vector<TextChar> Page::ExtractText(fz_context* wctx) {
    std::vector<TextChar> chars;
    if (!wctx || !doc) return chars;
    EnsureDisplayList(wctx);
    fz_display_list* list = CurrentDisplayList();
    if (!list) return chars;

    fz_stext_page* text = nullptr;
    fz_device* dev = nullptr;
    bool built = false;
    fz_var(text);
    fz_var(dev);
    fz_var(built);
    fz_try(wctx) {
        text = fz_new_stext_page(wctx, fz_make_rect(0.0f, 0.0f, width, height));
        const fz_stext_options options = {};
        dev = fz_new_stext_device(wctx, text, &options);
        fz_run_display_list(wctx, list, dev, fz_identity, fz_infinite_rect, nullptr);
        fz_close_device(wctx, dev);
        built = true;
    }
    fz_always(wctx) {
        fz_drop_device(wctx, dev);
    }
    fz_catch(wctx) {
        LogWarn("Failed to extract text for page %d: %s", index, fz_caught_message(wctx));
    }
    if (built && !FillStextChars(text, chars))
        LogWarn("Out of memory extracting text for page %d", index);
    fz_drop_stext_page(wctx, text);
    return chars;
}

std::vector<TextChar> Page::ReadText(fz_context* wctx, fz_document* document, int index,
                                     bool* failed) {
    std::vector<TextChar> chars;
    if (failed) *failed = false;
    if (!wctx || !document) return chars;
    fz_page* page = nullptr;
    fz_stext_page* text = nullptr;
    fz_var(page);
    fz_var(text);
    {
        std::lock_guard<std::mutex> docLock(DocumentLock);
        fz_try(wctx) {
            page = fz_load_page(wctx, document, index);
            const fz_stext_options options = {};
            text = fz_new_stext_page_from_page(wctx, page, &options);
        }
        fz_always(wctx) {
            fz_drop_page(wctx, page);
        }
        fz_catch(wctx) {
            LogWarn("Failed to read the text of page %d for a search: %s", index,
                    fz_caught_message(wctx));
            text = nullptr;
        }
    }
    if (!text) {
        if (failed) *failed = true;
        return chars;
    }
    if (!FillStextChars(text, chars) && failed) *failed = true;
    fz_drop_stext_page(wctx, text);
    return chars;
}

std::vector<PageLink> Page::ExtractLinks(fz_context* wctx) {
    std::vector<PageLink> links;
    if (!wctx || !doc) return links;
    EnsureLoaded(wctx);

    std::lock_guard<std::mutex> docLock(DocumentLock);
    std::lock_guard<std::mutex> lock(mutex);
    if (!fzPage) return links;

    fz_link* list = nullptr;
    int pageCount = 0;
    fz_var(list);
    fz_var(pageCount);
    fz_try(wctx) {
        list = fz_load_links(wctx, fzPage);
        pageCount = fz_count_pages(wctx, doc.get());
    }
    fz_catch(wctx) {
        LogWarn("Failed to extract links for page %d: %s", index, fz_caught_message(wctx));
        return links;
    }
    // Each MuPDF call has a try block of its own; the C++ list is built outside them, so an
    // allocation failure never passes through MuPDF's error handling.
    try {
        for (fz_link* link = list; link; link = link->next) {
            int target = link->uri ? LinkTargetPage(wctx, doc.get(), link->uri) : -1;
            // A destination beyond the last page does not resolve in this document.
            if (target >= pageCount) target = -1;
            const fz_rect r = link->rect;
            links.push_back(PageLink{PageRect{r.x0, r.y0, r.x1, r.y1}, target < 0 ? -1 : target,
                                     link->uri ? FromUtf8(link->uri) : std::u16string()});
        }
    } catch (const std::bad_alloc&) {
        links.clear();
        LogWarn("Out of memory extracting links for page %d", index);
    }
    fz_drop_link(wctx, list);
    return links;
}

} // namespace Quillmere
