// RenderRecolour: picks, per render, between the plain formula, the picture-aware recolour and
// a dark page's natural colours. Picture pixels are set aside before the formula runs over the
// block and put back with the picture look, so the formula's colour cache is never split.
#include "document/RenderRecolour.h"

#include "document/PictureLook.h"

#include <cstring>

namespace Quillmere {

bool KeepsNaturalColours(ReadingMode mode, PictureRule rule) {
    return rule == PictureRule::Natural && mode != ReadingMode::Original &&
           mode != ReadingMode::FullInvert;
}

void RecolourAroundPictures(std::uint8_t* pixels, int width, int height, int stride,
                            ReadingMode mode, const std::vector<PixelBox>& pictures) {
    if (!pixels) return;
    // The pictures' own pixels, box by box, row by row.
    std::vector<std::vector<std::uint8_t>> kept;
    kept.reserve(pictures.size());
    for (const PixelBox& box : pictures) {
        const std::size_t rowBytes = static_cast<std::size_t>(box.x1 - box.x0) * 4;
        std::vector<std::uint8_t> copy(rowBytes * static_cast<std::size_t>(box.y1 - box.y0));
        for (int y = box.y0; y < box.y1; ++y)
            std::memcpy(copy.data() + (y - box.y0) * rowBytes,
                        pixels + static_cast<std::ptrdiff_t>(y) * stride + box.x0 * 4, rowBytes);
        kept.push_back(std::move(copy));
    }
    ApplyReadingMode(pixels, width, height, stride, &GetReadingModeInfo(mode), mode);
    // Overlapping boxes: each puts back the original pixels before its look is applied, so a
    // shared pixel ends as the look of its original value whatever the order.
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const PixelBox& box = pictures[i];
        const std::size_t rowBytes = static_cast<std::size_t>(box.x1 - box.x0) * 4;
        for (int y = box.y0; y < box.y1; ++y)
            std::memcpy(pixels + static_cast<std::ptrdiff_t>(y) * stride + box.x0 * 4,
                        kept[i].data() + (y - box.y0) * rowBytes, rowBytes);
        ApplyPictureLook(pixels + static_cast<std::ptrdiff_t>(box.y0) * stride + box.x0 * 4,
                         box.x1 - box.x0, box.y1 - box.y0, stride, mode);
    }
}

RecolourPlan PlanRecolour(fz_context* ctx, fz_display_list* list, fz_matrix ctm, int width,
                          int height, PageToneMemo& tone) {
    RecolourPlan plan;
    plan.darkPage = tone.Get(ctx, list) == PageBackground::Dark;
    // A failed search is logged there; the render then counts as holding no pictures.
    if (!plan.darkPage) FindPictureBoxes(ctx, list, ctm, width, height, plan.pictures);
    return plan;
}

void ApplyRecolour(std::uint8_t* pixels, int width, int height, int stride, ReadingMode mode,
                   PictureRule rule, const RecolourPlan& plan) {
    if (!KeepsNaturalColours(mode, rule)) {
        ApplyReadingMode(pixels, width, height, stride, &GetReadingModeInfo(mode), mode);
    } else if (plan.darkPage) {
        ApplyPictureLook(pixels, width, height, stride, mode);
    } else {
        RecolourAroundPictures(pixels, width, height, stride, mode, plan.pictures);
    }
}

void RecolourRender(fz_context* ctx, fz_display_list* list, fz_matrix ctm, std::uint8_t* pixels,
                    int width, int height, int stride, ReadingMode mode, PictureRule rule,
                    PageToneMemo& tone) {
    if (!KeepsNaturalColours(mode, rule)) {
        ApplyReadingMode(pixels, width, height, stride, &GetReadingModeInfo(mode), mode);
        return;
    }
    if (tone.Get(ctx, list) == PageBackground::Dark) {
        ApplyPictureLook(pixels, width, height, stride, mode);
        return;
    }
    std::vector<PixelBox> pictures;
    // A failed search is logged there; the render is then recoloured as holding no pictures.
    FindPictureBoxes(ctx, list, ctm, width, height, pictures);
    RecolourAroundPictures(pixels, width, height, stride, mode, pictures);
}

} // namespace Quillmere
