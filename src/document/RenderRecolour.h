// RenderRecolour: the colour step of one render (tile or thumbnail), after MuPDF has drawn it.
// Everything goes through the reading mode's formula except, under PictureRule::Natural, the
// raster pictures the display list draws into the render and the whole of a page whose own
// background is dark: those keep their colours (PictureLook). Runs on the rendering thread
// with its own MuPDF context; pixels are the render's BGRA premultiplied device pixels.
#pragma once

#include "document/ImageBounds.h"
#include "document/PageTone.h"
#include "document/PictureRule.h"
#include "document/ReadingMode.h"

#include <cstdint>
#include <vector>

namespace Quillmere {

// Whether pictures and dark pages keep their colours in `mode` under `rule`: never in Original
// (nothing changes anyway) nor in Full Invert, whose contract is a plain inversion.
bool KeepsNaturalColours(ReadingMode mode, PictureRule rule);

// Recolours the block by `mode`, except the pixels inside `pictures`, which get the picture
// look. With no boxes this is exactly ApplyReadingMode.
void RecolourAroundPictures(std::uint8_t* pixels, int width, int height, int stride,
                            ReadingMode mode, const std::vector<PixelBox>& pictures);

// What the colour step of one render needs to know besides the mode: whether the page's own
// background is dark, and where its pictures are. It does not depend on the mode, so a render
// kept in its original colours can be recoloured for another mode without MuPDF.
struct RecolourPlan {
    bool darkPage = false;
    std::vector<PixelBox> pictures;
};

// The plan of a render of `list` through `ctm` into width × height pixels.
RecolourPlan PlanRecolour(fz_context* ctx, fz_display_list* list, fz_matrix ctm, int width,
                          int height, PageToneMemo& tone);

// The colour step by a plan: the formula, or under PictureRule::Natural (in the modes that keep
// natural colours) the dark page's or the pictures' natural look.
void ApplyRecolour(std::uint8_t* pixels, int width, int height, int stride, ReadingMode mode,
                   PictureRule rule, const RecolourPlan& plan);

// The colour step of a render of `list` through `ctm` into `pixels` (width × height, origin at
// device pixel 0, 0). `tone` is the page's memo of its background, judged on first need.
void RecolourRender(fz_context* ctx, fz_display_list* list, fz_matrix ctm, std::uint8_t* pixels,
                    int width, int height, int stride, ReadingMode mode, PictureRule rule,
                    PageToneMemo& tone);

} // namespace Quillmere
