// Page: one page of an open document, shared between the UI thread and render workers. Builds
// the page's display list (all rendering and text) and its loaded MuPDF page (links) lazily,
// once, and renders tiles, thumbnails and whole-page images to final-colour BGRA pixels. Input
// geometry is in page points; tile pixels are render pixels at zoom × 380/72 per point.
#pragma once

#include "document/PageGeometry.h"
#include "document/PageTone.h"
#include "document/PictureRule.h"
#include "document/ReadingMode.h"
#include "document/RenderedTile.h"
#include "document/TextTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct fz_context;
struct fz_document;
struct fz_page;
struct fz_display_list;

namespace Quillmere {

struct RecolourPlan; // RenderRecolour.h

// Every operation takes the calling thread's MuPDF context `wctx`: a clone from
// Document::CloneContext on a worker, the base context on the UI thread. A null `wctx` makes it
// a no-op with an empty result. Nothing throws; MuPDF failures are logged and give empty
// results. Several threads may render, and extract text from, one Page at once: they share the
// read-only display list. Only building the list and loading the page are serialised
// (DocumentLock, then the page's own mutex).
//
// A Page keeps the base context and the MuPDF document it was made from alive (shared
// handles), so it may outlive the Document's page cache and even the Document object: the order
// in which a job releases its Page and its Document does not matter.
class Page {
  public:
    // Made by Document::GetPage. `ctx` is the document's base context, used only to drop the
    // page's MuPDF objects; `width` and `height` are the page's size in points.
    Page(std::shared_ptr<fz_context> ctx, std::shared_ptr<fz_document> doc, int index, float width,
         float height);
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // Builds the display list if it is not there yet. A failed build logs "Failed to create
    // display list for page %d" and is tried again by the next call.
    void EnsureDisplayList(fz_context* wctx);
    // Loads the MuPDF page if it is not loaded yet ("Failed to load page %d" on failure).
    void EnsureLoaded(fz_context* wctx);

    // Tile (tileX, tileY) of the 512-pixel grid at `zoom`, recoloured in `mode`; `pictures`
    // says whether raster pictures and a dark page keep their colours (RenderRecolour). Empty
    // pixels when the display list cannot be built or drawing fails (the size fields still
    // hold the computed values after a drawing failure). With `original`, that receives a copy
    // of the pixels as drawn, before the recolouring (same layout), and `plan` what recolouring
    // them needs, so that the tile can be recoloured in another mode without drawing it again.
    RenderedTile RenderTile(fz_context* wctx, int tileX, int tileY, float zoom, ReadingMode mode,
                            PictureRule pictures = PictureRule::Natural,
                            std::vector<std::uint8_t>* original = nullptr,
                            RecolourPlan* plan = nullptr);
    // The whole page with its longer side `maxSize` pixels, recoloured as a tile is.
    RenderedTile RenderThumbnail(fz_context* wctx, float maxSize, ReadingMode mode,
                                 PictureRule pictures = PictureRule::Natural);
    // The whole page scaled into exactly `pixelWidth` × `pixelHeight` pixels (each side scaled
    // on its own, so an image drawn into a box of that size is drawn 1:1), recoloured as a tile
    // is: page previews and sidebar thumbnails. Empty pixels for a size below 1. `original`
    // and `plan` as for RenderTile.
    RenderedTile RenderPageImage(fz_context* wctx, int pixelWidth, int pixelHeight,
                                 ReadingMode mode, PictureRule pictures = PictureRule::Natural,
                                 std::vector<std::uint8_t>* original = nullptr,
                                 RecolourPlan* plan = nullptr);
    // Rows [top, top + rows) of the page drawn at `scale` pixels per point and turned
    // `quarterTurns` × 90° clockwise (0 or 1), the whole turned page being `width` pixels wide,
    // into `rgb`: `rows` rows of `stride` bytes (at least `width` × 3), red, green and blue per
    // pixel on white paper. In the page's own colours: no reading mode, no picture rule; what a
    // printer gets. False (with `rgb` emptied) when the display list cannot be built, memory
    // runs out or drawing fails; logged.
    bool RenderOriginalRows(fz_context* wctx, float scale, int quarterTurns, int top, int rows,
                            int width, int stride, std::vector<std::uint8_t>& rgb);

    // The page's characters in reading order with the line-feed rule of TextChar. Uses only the
    // display list, so it takes no document-wide lock. Partial text after a MuPDF error.
    std::vector<TextChar> ExtractText(fz_context* wctx);
    // The characters of page `index` of `document`, as ExtractText gives them, read straight
    // from a page loaded for the call and dropped after it: nothing is kept, so a search of
    // every page leaves no display lists behind. Holds DocumentLock while MuPDF reads the page.
    // `failed` (when given) is set when MuPDF could not read the page.
    static std::vector<TextChar> ReadText(fz_context* wctx, fz_document* document, int index,
                                          bool* failed = nullptr);
    // The page's links with internal targets resolved to 0-based pages (-1 for external links
    // and for targets outside the document). Holds DocumentLock while MuPDF reads the links.
    std::vector<PageLink> ExtractLinks(fz_context* wctx);

    // Bytes MuPDF allocated for the display list while building it (0 until it is built): what
    // the page costs the document's page cache.
    std::size_t MemoryBytes() const { return displayListBytes.load(std::memory_order_relaxed); }

    int GetIndex() const { return index; }
    float GetWidth() const { return width; }
    float GetHeight() const { return height; }

  private:
    fz_display_list* CurrentDisplayList();

    std::shared_ptr<fz_context> ctx;
    std::shared_ptr<fz_document> doc;
    int index;
    float width;
    float height;
    std::mutex mutex;                       // guards the two pointers below
    fz_page* fzPage = nullptr;              // owned; set once by EnsureLoaded
    fz_display_list* displayList = nullptr; // owned; set once by EnsureDisplayList
    std::atomic<std::size_t> displayListBytes{0};
    PageToneMemo tone; // whether the page's own background is dark
};

} // namespace Quillmere
