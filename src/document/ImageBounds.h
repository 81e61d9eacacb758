// ImageBounds: where a display list puts raster pictures, in the device pixels of one render
// (a tile or a thumbnail). A small MuPDF device records the box of every image drawn, cut by
// the clips in force. Image masks (glyphs, stencils painted in one colour), images that only
// shape a soft mask or fill a tiling pattern, and an image covering most of the page (a scanned
// page: its paper is the page's paper) are not pictures. Any thread, with that thread's own
// MuPDF context; page points in through the render's transform, device pixels out.
#pragma once

#include <mupdf/fitz.h>

#include <vector>

namespace Quillmere {

// A box of device pixels, left and top inclusive, right and bottom exclusive.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const PixelBox&) const = default;
};

// The share of the page an image must cover to count as the page itself (a scan).
inline constexpr float kPageSizedImageShare = 0.85f;

// The pictures `list` draws through `ctm` into a `width` × `height` pixel render whose origin
// is device pixel (0, 0), as boxes rounded to the nearest pixel edge and cut to the render.
// Overlapping pictures give overlapping boxes. False after a MuPDF error (logged), with `out`
// emptied: the caller then treats the render as holding no pictures.
bool FindPictureBoxes(fz_context* ctx, fz_display_list* list, fz_matrix ctm, int width, int height,
                      std::vector<PixelBox>& out);

// The same search, returning the boxes unrounded in device space (tests, diagnostics).
bool FindPictureRects(fz_context* ctx, fz_display_list* list, fz_matrix ctm, fz_rect area,
                      std::vector<fz_rect>& out);

} // namespace Quillmere
