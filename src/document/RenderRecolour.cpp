// RenderRecolour: picks, per render, between the plain formula, the picture-aware recolour and
// a dark page's natural colours. Around pictures the formula runs only over the pixels outside
// them (one colour cache for the block), so a photograph is never pushed through the formula
// only to be overwritten.
#include "document/RenderRecolour.h"

#include "document/PictureLook.h"
#include "document/PixelRecolourer.h"

#include <algorithm>
#include <utility>

namespace Quillmere {

bool KeepsNaturalColours(ReadingMode mode, PictureRule rule) {
    return rule == PictureRule::Natural && mode != ReadingMode::Original &&
           mode != ReadingMode::FullInvert;
}

void RecolourAroundPictures(std::uint8_t* pixels, int width, int height, int stride,
                            ReadingMode mode, const std::vector<PixelBox>& pictures) {
    if (!pixels) return;
    // Row by row: the runs outside every picture go through the formula (one colour cache for
    // the whole block), the runs inside any picture get the look of their own pixels. A pixel
    // shared by overlapping boxes gets the look once.
    PixelRecolourer formula(&GetReadingModeInfo(mode), mode);
    std::vector<std::pair<int, int>> runs; // one row's picture runs [from, to), merged
    for (int y = 0; y < height; ++y) {
        runs.clear();
        for (const PixelBox& box : pictures) {
            const int from = std::max(box.x0, 0), to = std::min(box.x1, width);
            if (y >= box.y0 && y < box.y1 && from < to) runs.emplace_back(from, to);
        }
        std::sort(runs.begin(), runs.end());
        std::uint8_t* line = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        int x = 0; // pixels before x are done
        for (const auto& [from, to] : runs) {
            if (to <= x) continue;
            const int start = std::max(from, x);
            formula.Run(line + static_cast<std::ptrdiff_t>(x) * 4, start - x);
            ApplyPictureLook(line + static_cast<std::ptrdiff_t>(start) * 4, to - start, 1, stride,
                             mode);
            x = to;
        }
        formula.Run(line + static_cast<std::ptrdiff_t>(x) * 4, width - x);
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
