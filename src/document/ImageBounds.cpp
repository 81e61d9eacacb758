// ImageBounds: the picture-finding device and its run over a display list. The device keeps
// its own stack of clip boxes (device space) so a picture is reported only where it can show.
// Callbacks never throw: a failed allocation marks the run failed, checked after it.
#include "document/ImageBounds.h"

#include "base/Logger.h"

#include <cmath>
#include <new>

namespace Quillmere {
namespace {

struct Collector {
    std::vector<fz_rect> clips; // innermost last; each already cut by the one below it
    int maskDefinitions = 0;    // > 0 while the content of a soft mask is drawn
    int tiles = 0;              // > 0 while a tiling pattern's cell is drawn
    fz_rect page = fz_empty_rect;
    std::vector<fz_rect> pictures;
    bool failed = false;

    fz_rect Top() const { return clips.empty() ? fz_infinite_rect : clips.back(); }

    void PushClip(fz_rect r) {
        try {
            clips.push_back(fz_intersect_rect(r, Top()));
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    }

    void PopClip() {
        if (!clips.empty()) clips.pop_back();
    }

    void Image(fz_matrix ctm) {
        if (maskDefinitions > 0 || tiles > 0) return;
        const fz_rect box = fz_transform_rect(fz_unit_rect, ctm);
        if (IsPageSized(box)) return;
        const fz_rect shown = fz_intersect_rect(box, Top());
        if (fz_is_empty_rect(shown)) return;
        try {
            pictures.push_back(shown);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    }

    bool IsPageSized(fz_rect box) const {
        const float pageArea = (page.x1 - page.x0) * (page.y1 - page.y0);
        if (!(pageArea > 0.0f)) return false;
        const fz_rect onPage = fz_intersect_rect(box, page);
        if (fz_is_empty_rect(onPage)) return false;
        return (onPage.x1 - onPage.x0) * (onPage.y1 - onPage.y0) >= kPageSizedImageShare * pageArea;
    }
};

struct BoundsDevice {
    fz_device super;
    Collector* collector;
};

Collector& Of(fz_device* dev) {
    return *reinterpret_cast<BoundsDevice*>(dev)->collector;
}

void ClipPath(fz_context* ctx, fz_device* dev, const fz_path* path, int, fz_matrix ctm, fz_rect) {
    Of(dev).PushClip(fz_bound_path(ctx, path, nullptr, ctm));
}

void ClipStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path,
                    const fz_stroke_state* stroke, fz_matrix ctm, fz_rect) {
    Of(dev).PushClip(fz_bound_path(ctx, path, stroke, ctm));
}

void ClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect) {
    Of(dev).PushClip(fz_bound_text(ctx, text, nullptr, ctm));
}

void ClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text,
                    const fz_stroke_state* stroke, fz_matrix ctm, fz_rect) {
    Of(dev).PushClip(fz_bound_text(ctx, text, stroke, ctm));
}

void ClipImageMask(fz_context*, fz_device* dev, fz_image*, fz_matrix ctm, fz_rect) {
    Of(dev).PushClip(fz_transform_rect(fz_unit_rect, ctm));
}

void PopClip(fz_context*, fz_device* dev) {
    Of(dev).PopClip();
}

// A soft mask: what is drawn until end_mask shapes the mask and is not shown; afterwards the
// mask clips like any other clip until its pop_clip.
void BeginMask(fz_context*, fz_device* dev, fz_rect area, int, fz_colorspace*, const float*,
               fz_color_params) {
    Collector& c = Of(dev);
    c.PushClip(area);
    ++c.maskDefinitions;
}

void EndMask(fz_context*, fz_device* dev) {
    Collector& c = Of(dev);
    if (c.maskDefinitions > 0) --c.maskDefinitions;
}

int BeginTile(fz_context*, fz_device* dev, fz_rect, fz_rect, float, float, fz_matrix, int) {
    ++Of(dev).tiles;
    return 0; // draw the cell's content through this device (nothing is cached here)
}

void EndTile(fz_context*, fz_device* dev) {
    Collector& c = Of(dev);
    if (c.tiles > 0) --c.tiles;
}

void FillImage(fz_context*, fz_device* dev, fz_image*, fz_matrix ctm, float, fz_color_params) {
    Of(dev).Image(ctm);
}

fz_device* NewBoundsDevice(fz_context* ctx, Collector* collector) {
    BoundsDevice* dev = fz_new_derived_device(ctx, BoundsDevice);
    dev->collector = collector;
    dev->super.clip_path = ClipPath;
    dev->super.clip_stroke_path = ClipStrokePath;
    dev->super.clip_text = ClipText;
    dev->super.clip_stroke_text = ClipStrokeText;
    dev->super.clip_image_mask = ClipImageMask;
    dev->super.pop_clip = PopClip;
    dev->super.begin_mask = BeginMask;
    dev->super.end_mask = EndMask;
    dev->super.begin_tile = BeginTile;
    dev->super.end_tile = EndTile;
    dev->super.fill_image = FillImage;
    // fill_image_mask stays unset: a stencil is painted in one colour, like a glyph.
    return &dev->super;
}

int RoundEdge(float v, int limit) {
    const float r = std::floor(v + 0.5f);
    if (!(r > 0.0f)) return 0; // also NaN
    return r >= static_cast<float>(limit) ? limit : static_cast<int>(r);
}

} // namespace

bool FindPictureRects(fz_context* ctx, fz_display_list* list, fz_matrix ctm, fz_rect area,
                      std::vector<fz_rect>& out) {
    out.clear();
    if (!ctx || !list) return false;
    Collector collector;
    fz_device* dev = nullptr;
    bool ran = false;
    fz_var(dev);
    fz_var(ran);
    fz_try(ctx) {
        collector.page = fz_transform_rect(fz_bound_display_list(ctx, list), ctm);
        dev = NewBoundsDevice(ctx, &collector);
        fz_run_display_list(ctx, list, dev, ctm, area, nullptr);
        fz_close_device(ctx, dev);
        ran = true;
    }
    fz_always(ctx) {
        fz_drop_device(ctx, dev);
    }
    fz_catch(ctx) {
        LogWarn("Finding the pictures of a render failed: %s", fz_caught_message(ctx));
    }
    if (ran && collector.failed) LogWarn("Finding the pictures of a render ran out of memory");
    if (!ran || collector.failed) return false;
    out = std::move(collector.pictures);
    return true;
}

bool FindPictureBoxes(fz_context* ctx, fz_display_list* list, fz_matrix ctm, int width, int height,
                      std::vector<PixelBox>& out) {
    out.clear();
    std::vector<fz_rect> rects;
    const fz_rect area =
        fz_make_rect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    if (!FindPictureRects(ctx, list, ctm, area, rects)) return false;
    for (const fz_rect& r : rects) {
        const PixelBox box{RoundEdge(r.x0, width), RoundEdge(r.y0, height), RoundEdge(r.x1, width),
                           RoundEdge(r.y1, height)};
        if (box.x1 > box.x0 && box.y1 > box.y0) out.push_back(box);
    }
    return true;
}

} // namespace Quillmere
