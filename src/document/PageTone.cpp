// PageTone: the preview, the dominant-colour judgement and the per-page memo.
#include "document/PageTone.h"

#include "base/Logger.h"
#include "document/ReadingMode.h"

#include <mupdf/fitz.h>

#include <algorithm>
#include <array>
#include <vector>

namespace Quillmere {

// Tells a dark page from a light one by the colour that covers most of a small drawing of it.
// PageToneMemo::Get returns its stored answer or has JudgePageBackground draw the display list and
// pass the pixels to JudgeBackground. Pixels are counted into coarse colour groups, and the
// largest must hold half the area before its luminance matters. Null input, an empty page and a
// MuPDF error all end as Light.
PageBackground JudgeBackground(const std::uint8_t* pixels, int width, int height, int stride) {
    if (!pixels || width <= 0 || height <= 0) return PageBackground::Light;
    struct Group {
        int count = 0;
        std::uint32_t r = 0, g = 0, b = 0;
    };
    // 16 levels for each of three channels make 4096 groups: r 0x1F, g 0x20, b 0x35 goes to 0x123.
    // The 32-bit sums hold about 16.8 million pixels per group, far above a 64 × 64 preview.
    std::vector<Group> groups(4096);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* p = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x, p += 4) {
            Group& gr = groups[((p[2] >> 4) << 8) | ((p[1] >> 4) << 4) | (p[0] >> 4)];
            ++gr.count;
            gr.r += p[2];
            gr.g += p[1];
            gr.b += p[0];
        }
    }
    // On a tie the lowest index wins: a preview half black, half white picks black (group 0),
    // which passes the share test at exactly half and gives Dark.
    const Group& top =
        *std::max_element(groups.begin(), groups.end(),
                          [](const Group& a, const Group& b) { return a.count < b.count; });
    if (top.count < kDarkCoverShare * static_cast<float>(width) * static_cast<float>(height))
        return PageBackground::Light;
    // Dividing a channel's sum by 255 × count gives its mean in 0..1: 100 pixels of 51 sum to
    // 5100, and 5100 / 25500 = 0.2.
    const float n = 255.0f * static_cast<float>(top.count);
    const float y = 0.7152f * SrgbToLinear(top.g / n) + 0.2126f * SrgbToLinear(top.r / n) +
                    0.0722f * SrgbToLinear(top.b / n);
    return y < kDarkLuminance ? PageBackground::Dark : PageBackground::Light;
}

PageBackground JudgePageBackground(fz_context* ctx, fz_display_list* list) {
    if (!ctx || !list) return PageBackground::Light;
    fz_pixmap* pix = nullptr;
    fz_device* dev = nullptr;
    PageBackground result = PageBackground::Light;
    // MuPDF's errors jump back to fz_try with longjmp; without fz_var, locals changed inside the
    // block could hold stale values in fz_always and fz_catch.
    fz_var(pix);
    fz_var(dev);
    fz_var(result);
    fz_try(ctx) {
        const fz_rect bounds = fz_bound_display_list(ctx, list);
        const float w = bounds.x1 - bounds.x0, h = bounds.y1 - bounds.y0;
        if (w > 0.0f && h > 0.0f) {
            const float s = static_cast<float>(kTonePreviewSize) / std::max(w, h);
            // A 612 × 792 page gets s = 64 / 792 and a width of 49; the floor of 1 keeps a very
            // narrow page from making an empty pixmap.
            const int pw = std::max(1, static_cast<int>(w * s));
            const int ph = std::max(1, static_cast<int>(h * s));
            const fz_matrix ctm = fz_concat(fz_translate(-bounds.x0, -bounds.y0), fz_scale(s, s));
            // BGR plus alpha is the four-byte layout JudgeBackground steps through; filling with
            // 255 makes the paper white and opaque.
            pix = fz_new_pixmap(ctx, fz_device_bgr(ctx), pw, ph, nullptr, 1);
            fz_clear_pixmap_with_value(ctx, pix, 255);
            dev = fz_new_draw_device(ctx, ctm, pix);
            fz_run_display_list(ctx, list, dev, fz_identity, fz_infinite_rect, nullptr);
            // Closing finishes the drawing, so it must come before the samples are read.
            fz_close_device(ctx, dev);
            result =
                JudgeBackground(fz_pixmap_samples(ctx, pix), pw, ph, fz_pixmap_stride(ctx, pix));
        }
    }
    fz_always(ctx) {
        fz_drop_device(ctx, dev);
        fz_drop_pixmap(ctx, pix);
    }
    fz_catch(ctx) {
        LogWarn("Judging a page's background failed (taken as light): %s", fz_caught_message(ctx));
        result = PageBackground::Light;
    }
    return result;
}

PageBackground PageToneMemo::Get(fz_context* ctx, fz_display_list* list) {
    const std::uint8_t known = state.load(std::memory_order_acquire);
    // Stored values are shifted by one (Light 1, Dark 2) so that 0 can mean not judged. A Light
    // that came from a failure is stored too, so the page is not tried again.
    if (known != 0) return static_cast<PageBackground>(known - 1);
    const PageBackground judged = JudgePageBackground(ctx, list);
    std::uint8_t expected = 0;
    const std::uint8_t value = static_cast<std::uint8_t>(1 + static_cast<int>(judged));
    // On failure `expected` receives the other worker's value. The strong form matters: a spurious
    // failure would leave 0 there and return -1 as a background.
    if (!state.compare_exchange_strong(expected, value, std::memory_order_acq_rel))
        return static_cast<PageBackground>(expected - 1);
    return judged;
}

} // namespace Quillmere
