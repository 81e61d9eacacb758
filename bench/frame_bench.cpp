// Frame cost of the drawing surface: cached page tiles drawn into a 1536 × 885 image the way
// the page view draws them (scaled to 96/380 of their size, high quality), first frame (every
// tile's area-filtered copy is made) and steady state (copies reused) separately, against
// per-frame bilinear drawing. Tiles are real page content rendered by MuPDF at 380/72 pixels
// per point and recoloured in Smart Invert. Run by hand:
//   build/bench/frame_bench [PDF] [PAGE] [--dpi N] [--png FILE]
// (FILE: one frame with the interface round the page; N: 96 by default, 144 for a ratio of 1.5)
#include "document/ReadingMode.h"
#include "render/Bitmap.h"
#include "render/D2DContext.h"
#include "render/DeviceContext.h"

#include <mupdf/fitz.h>

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Quillmere;

namespace {

// The grid pitch that rendering and drawing share: RenderTile shifts the page by multiples of it
// and DrawPage places tiles at the same multiples, so the tiles meet only while both use this
// value.
constexpr int kTile = 512;
constexpr int kFrameWidth = 1536;
constexpr int kFrameHeight = 885;

// The column and row are grid positions, not pixels. Copies of a Tile share one bitmap, and with
// it any surface data the bitmap keeps.
struct Tile {
    std::shared_ptr<Bitmap> bitmap;
    int column = 0;
    int row = 0;
};

// The size stays 0 when the document or page cannot be loaded, which main tests for; a valid size
// with no tiles is normal for a size-only call.
struct Page {
    float widthPt = 0;
    float heightPt = 0;
    std::vector<Tile> tiles;
};

// One tile of `list`: column `c`, row `r` of the 512-pixel grid at `scale` render pixels per
// point, `w` × `h` pixels, white background, BGRA premultiplied; empty on failure.
std::vector<std::uint8_t> RenderTile(fz_context* ctx, fz_display_list* list, float scale, int c,
                                     int r, int w, int h, int* stride) {
    std::vector<std::uint8_t> bytes;
    fz_pixmap* pix = nullptr;
    fz_device* dev = nullptr;
    // MuPDF reports errors by longjmp; fz_var keeps the pointers assigned inside fz_try valid
    // afterwards, so that fz_always drops what was really made.
    fz_var(pix);
    fz_var(dev);
    fz_try(ctx) {
        pix = fz_new_pixmap(ctx, fz_device_bgr(ctx), w, h, nullptr, 1);
        // The value goes into every component, alpha included, so the tile starts opaque white and
        // not transparent.
        fz_clear_pixmap_with_value(ctx, pix, 255);
        // The scaling comes first, so the shift is in render pixels: for column 2, row 1 the page
        // moves by -1024, -512 and render pixel (1024, 512) lands on the pixmap's first pixel.
        const fz_matrix m =
            fz_concat(fz_scale(scale, scale),
                      fz_translate(-static_cast<float>(c * kTile), -static_cast<float>(r * kTile)));
        dev = fz_new_draw_device(ctx, m, pix);
        fz_run_display_list(ctx, list, dev, fz_identity, fz_infinite_rect, nullptr);
        // Closing finishes any pending drawing, so it has to come before the samples are read.
        fz_close_device(ctx, dev);
        *stride = static_cast<int>(fz_pixmap_stride(ctx, pix));
        const unsigned char* s = fz_pixmap_samples(ctx, pix);
        // The samples belong to the pixmap, which is dropped below, so they are copied. Whole rows
        // of *stride bytes are taken, and the caller must pass that stride on.
        bytes.assign(s, s + static_cast<std::size_t>(*stride) * h);
    }
    // Runs after success and failure alike; the drop functions accept null for what was never
    // made.
    fz_always(ctx) {
        fz_drop_device(ctx, dev);
        fz_drop_pixmap(ctx, pix);
    }
    fz_catch(ctx) {
        std::fprintf(stderr, "tile %d,%d failed: %s\n", c, r, fz_caught_message(ctx));
        // Empty bytes tell RenderTiles to leave this tile out and go on with the next.
        bytes.clear();
    }
    return bytes;
}

// Renders the tiles of `page` at `zoom` that fall in the first `rows` × `columns` of the
// 512-pixel grid (partial tiles at the page's edges keep their smaller size).
Page RenderTiles(const char* path, int pageIndex, float zoom, int columns, int rows) {
    Page out;
    // Each call has its own context and opens the document again. main calls this outside the
    // timed stretches, so the cost enters no figure.
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx) return out;
    // Without the handlers fz_open_document recognises no file format.
    fz_register_document_handlers(ctx);
    fz_document* doc = nullptr;
    fz_page* page = nullptr;
    fz_display_list* list = nullptr;
    fz_var(doc);
    fz_var(page);
    fz_var(list);
    fz_try(ctx) {
        doc = fz_open_document(ctx, path);
        page = fz_load_page(ctx, doc, pageIndex);
        const fz_rect bounds = fz_bound_page(ctx, page);
        out.widthPt = bounds.x1 - bounds.x0;
        out.heightPt = bounds.y1 - bounds.y0;
        // The page is interpreted once into a list, which is then replayed for each tile.
        list = fz_new_display_list_from_page(ctx, page);
    }
    fz_catch(ctx) {
        std::fprintf(stderr, "cannot open %s: %s\n", path, fz_caught_message(ctx));
        list = nullptr;
    }
    // Skipped after a failure, so control goes straight to the drops at the end.
    if (list) {
        // The grid is laid out at 380 dpi times the zoom: a page 612 points wide at zoom 1 is 612
        // * 380 / 72 = 3230 render pixels wide.
        const float scale = zoom * 380.0f / 72.0f;
        const int pageW = static_cast<int>(out.widthPt * scale);
        const int pageH = static_cast<int>(out.heightPt * scale);
        // The page's edge ends the loops as well as the requested counts, so a large count means
        // "as many as there are": 3230 pixels give 7 columns even when 64 are asked for. Zero rows
        // render nothing and leave only the page size.
        for (int r = 0; r < rows && r * kTile < pageH; ++r)
            for (int c = 0; c < columns && c * kTile < pageW; ++c) {
                // Only the last column or row is smaller: with 3230 pixels, column 6 starts at
                // 3072 and is 158 wide.
                const int w = std::min(kTile, pageW - c * kTile);
                const int h = std::min(kTile, pageH - r * kTile);
                int stride = 0;
                std::vector<std::uint8_t> bytes = RenderTile(ctx, list, scale, c, r, w, h, &stride);
                if (bytes.empty()) continue;
                // Recolouring is done in place before the bitmap takes over the bytes, so the
                // timed frames contain only drawing.
                ApplyReadingMode(bytes.data(), w, h, stride,
                                 &GetReadingModeInfo(ReadingMode::SmartInvert),
                                 ReadingMode::SmartInvert);
                out.tiles.push_back(
                    Tile{std::make_shared<Bitmap>(w, h, stride, std::move(bytes), 1.0f), c, r});
            }
    }
    // The context goes last, because each of the other drops needs it.
    fz_drop_display_list(ctx, list);
    fz_drop_page(ctx, page);
    fz_drop_document(ctx, doc);
    fz_drop_context(ctx);
    return out;
}

// The page view's part of a frame: canvas, page shadow and fill, every tile scaled to the view.
void DrawPage(D2DContext& ctx, const Page& page, float zoom, RectF view, InterpolationMode mode) {
    DeviceContext* dc = ctx.GetDeviceContext();
    const float dpr = ctx.Dpr();
    // 1.3333334 is 96/72, the step from points to pixels at 96 dpi.
    const float s = zoom * dpr * 1.3333334f;             // view pixels per point
    // The zoom cancels out, leaving dpr * 96 / 380: about 0.2526 at a ratio of 1, where a full
    // tile covers 129.3 view pixels, and 0.3789 at 1.5, where it covers 194.
    const float tileScale = s / (zoom * 380.0f / 72.0f); // view pixels per render pixel
    // Centres the page but keeps at least the 28-pixel margin: a page 1000 pixels wide in a
    // 1536-pixel view starts at 268, while one wider than the view starts at the margin and is cut
    // off on the right by the clip.
    const float left = std::max(28 * dpr, (view.Width() - s * page.widthPt) * 0.5f) + view.left;
    const float top = view.top + 28 * dpr;
    // The page and its shadow may reach past the view, which in DrawSample borders on the sidebar
    // and status bar. The pop at the end must match this push.
    dc->PushAxisAlignedClip(view, AntialiasMode::Aliased);
    dc->FillRectangle(view, ctx.GetBrush(ctx.CanvasColor()));
    const RectF pageRect{left, top, left + s * page.widthPt, top + s * page.heightPt};
    // Drawn before the page, which covers all of it but a strip 2 pixels wide on the right and 3
    // high at the bottom.
    dc->FillRectangle(
        {pageRect.left + 2, pageRect.top + 3, pageRect.right + 2, pageRect.bottom + 3},
        ctx.GetBrush(Color{0, 0, 0, 0.35f}));
    // This fill stays visible wherever no tile was rendered, as below the twelve-tile set.
    dc->FillRectangle(pageRect, ctx.GetBrush(ctx.PageColor()));
    for (const Tile& t : page.tiles) {
        // Positions are not rounded: at a ratio of 1, column 1 starts near 129.35, so tile edges
        // usually fall inside a pixel.
        const float x0 = left + t.column * kTile * tileScale;
        const float y0 = top + t.row * kTile * tileScale;
        const RectF dest{x0, y0, x0 + t.bitmap->Width() * tileScale,
                         y0 + t.bitmap->Height() * tileScale};
        // Only tiles above or below the view are skipped; those beyond its sides are left to the
        // clip. Skipped tiles still count in the number Measure prints.
        if (dest.top >= view.bottom || dest.bottom <= view.top) continue;
        dc->DrawBitmap(t.bitmap.get(), dest, 1.0f, mode);
    }
    dc->PopAxisAlignedClip();
}

// Sorts its own copy. For an even count it takes the upper of the two middle values, so 200
// samples give the one at index 100.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Times one frame from BeginFrame to EndFrame, so work that either of them does is included.
double FrameMs(D2DContext& ctx, const Page& page, float zoom, InterpolationMode mode,
               bool freshCopies) {
    // The copies are dropped before the clock starts: the frame is charged for making them again,
    // not for releasing the old ones.
    if (freshCopies)
        for (const Tile& t : page.tiles)
            t.bitmap->ResetSurfaceData();
    const auto t0 = std::chrono::steady_clock::now();
    ctx.BeginFrame();
    DrawPage(ctx, page, zoom, {0, 0, kFrameWidth, kFrameHeight}, mode);
    ctx.EndFrame();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// The order of the loops matters: each of the first 15 frames drops the tile copies and remakes
// them, and the last one leaves them in place for the 200 steady frames.
void Measure(const char* label, D2DContext& ctx, const Page& page, float zoom) {
    std::vector<double> first, steady, linear;
    for (int i = 0; i < 15; ++i)
        first.push_back(FrameMs(ctx, page, zoom, InterpolationMode::HighQuality, true));
    for (int i = 0; i < 200; ++i)
        steady.push_back(FrameMs(ctx, page, zoom, InterpolationMode::HighQuality, false));
    for (int i = 0; i < 30; ++i)
        linear.push_back(FrameMs(ctx, page, zoom, InterpolationMode::Linear, false));
    std::printf("%-34s %3zu tiles  first frame %7.2f ms  steady %6.2f ms  bilinear %6.2f ms\n",
                label, page.tiles.size(), Median(first), Median(steady), Median(linear));
}

// One frame with the interface round the page, for looking at text and icons.
void DrawSample(D2DContext& ctx, const Page& page, float zoom) {
    DeviceContext* dc = ctx.GetDeviceContext();
    // Here s is device pixels per interface unit, without the zoom, unlike the s of DrawPage.
    const float s = ctx.Dpr();
    std::unique_ptr<TextFormat> title, label, icon, body;
    ctx.CreateTextFormat(13, kFontWeightSemiBold, &title);
    title->SetParagraphAlignment(ParagraphAlignment::Center);
    ctx.CreateTextFormat(12, kFontWeightNormal, &label);
    label->SetParagraphAlignment(ParagraphAlignment::Center);
    label->SetTextAlignment(TextAlignment::Center);
    ctx.CreateIconFormat(16, &icon);
    icon->SetTextAlignment(TextAlignment::Center);
    icon->SetParagraphAlignment(ParagraphAlignment::Center);
    ctx.CreateTextFormat(13, kFontWeightNormal, &body);
    body->SetWordWrapping(WordWrapping::Wrap);

    ctx.BeginFrame();
    const float w = static_cast<float>(ctx.PhysicalWidth());
    const float h = static_cast<float>(ctx.PhysicalHeight());
    // Title bar with the crescent mark and the window buttons.
    dc->FillRectangle({0, 0, w, 40 * s}, ctx.GetBrush(ctx.BackgroundColor()));
    dc->DrawLine({0, 40 * s - 1}, {w, 40 * s - 1}, ctx.GetBrush(ctx.BorderColor()));
    dc->FillEllipse({{23 * s, 20 * s}, 9 * s, 9 * s}, ctx.GetBrush(ctx.AccentColor()));
    // A background-coloured disc, 3.6 units to the right and 0.9 up, covers part of the accent
    // disc and leaves a crescent open to the right. It must be drawn second.
    dc->FillEllipse({{26.6f * s, 19.1f * s}, 7.65f * s, 7.65f * s},
                    ctx.GetBrush(ctx.BackgroundColor()));
    dc->DrawText(u"Quillmere PDF Reader", title.get(), {46 * s, 0, w - 156 * s, 40 * s},
                 ctx.GetBrush(ctx.TextColor()), DrawTextOptions::Clip);
    dc->FillRectangle({w - 52 * s, 0, w, 40 * s}, ctx.GetBrush(Color{0.8f, 0.2f, 0.2f, 1}));
    // The cross is centred 26 units from the right edge, the middle of the 52-unit red button; the
    // square beside it is centred 52 units further left.
    const float r = 4.5f * s, cx = w - 26 * s, cy = 20 * s;
    dc->DrawLine({cx - r, cy - r}, {cx + r, cy + r}, ctx.GetBrush(ctx.TextColor()), 1.2f * s);
    dc->DrawLine({cx - r, cy + r}, {cx + r, cy - r}, ctx.GetBrush(ctx.TextColor()), 1.2f * s);
    dc->DrawRectangle({w - 78 * s - r, cy - r, w - 78 * s + r, cy + r},
                      ctx.GetBrush(ctx.TextColor()), 1.2f * s);
    // Toolbar: the ten buttons' glyphs, the active reading-mode button, the zoom.
    const float top = 40 * s;
    dc->FillRectangle({0, top, w, top + 52 * s}, ctx.GetBrush(ctx.BackgroundColor()));
    const char16_t glyphs[] = {0xE8E5, 0xE76B, 0xE76C, 0xE71F, 0xE8A3,
                               0xE73F, 0xE793, 0xE70B, 0xE7C3, 0xE713};
    // Left edges, parallel to the glyphs above. Buttons are 42 wide, so a step of 46 leaves a gap
    // of 4 within a group and a step of 59 leaves 17 between groups.
    const float starts[] = {4, 63, 109, 168, 214, 260, 319, 378, 424, 483};
    for (int i = 0; i < 10; ++i) {
        const RectF b{starts[i] * s, top + 5 * s, (starts[i] + 42) * s, top + 47 * s};
        // Buttons 6 and 7 are shown as active: a filled background, a bar along the bottom and,
        // below, a glyph at full instead of 0.6 opacity.
        if (i == 6 || i == 7) {
            dc->FillRoundedRectangle(
                {{b.left + s, b.top + s, b.right - s, b.bottom - s}, 4 * s, 4 * s},
                ctx.GetBrush(ctx.ActiveColor()));
            dc->FillRoundedRectangle(
                {{b.left + 4 * s, b.bottom - 3 * s, b.right - 4 * s, b.bottom}, 1.5f * s, 1.5f * s},
                ctx.GetBrush(ctx.TextColor()));
        }
        // The second element ends the one-character string.
        const char16_t g[2] = {glyphs[i], 0};
        Color c = ctx.TextColor();
        c.a = (i == 6 || i == 7) ? 1.0f : 0.6f;
        dc->DrawText(g, icon.get(), b, ctx.GetBrush(c));
    }
    Color zoomColour = ctx.TextColor();
    zoomColour.a = 0.6f;
    // Fixed text, as in the status bar; it does not follow the zoom argument.
    dc->DrawText(u"181%", label.get(), {w / 2 - 50 * s, top, w / 2 + 50 * s, top + 52 * s},
                 ctx.GetBrush(zoomColour));
    dc->DrawLine({0, top + 52 * s - 1}, {w, top + 52 * s - 1}, ctx.GetBrush(ctx.BorderColor()));
    // Sidebar with its four tab glyphs, a bookmark button and an empty state.
    const float sideRight = 300 * s, sideTop = top + 52 * s, statusTop = h - 30 * s;
    dc->FillRectangle({0, sideTop, sideRight, statusTop}, ctx.GetBrush(ctx.BackgroundColor()));
    const char16_t tabs[] = {0xE7C4, 0xE840, 0xE721, 0xE734};
    for (int i = 0; i < 4; ++i) {
        // Four tabs of 75 units fill the sidebar's 300.
        const RectF tab{i * 75 * s, sideTop, (i + 1) * 75 * s, sideTop + 40 * s};
        if (i == 3) dc->FillRectangle(tab, ctx.GetBrush(ctx.HoverColor()));
        const char16_t g[2] = {tabs[i], 0};
        dc->DrawText(g, icon.get(), tab, ctx.GetBrush(ctx.TextColor()));
    }
    // The bar from 225 to 300 lies under tab 3, the highlighted one. It comes after the tabs
    // because that tab's fill would cover it.
    dc->FillRectangle({225 * s, sideTop + 38 * s, 300 * s, sideTop + 40 * s},
                      ctx.GetBrush(ctx.AccentColor()));
    const RectF button{8 * s, sideTop + 50 * s, sideRight - 8 * s, sideTop + 78 * s};
    dc->FillRoundedRectangle({button, 4 * s, 4 * s}, ctx.GetBrush(ctx.ActiveColor()));
    dc->DrawRoundedRectangle({button, 4 * s, 4 * s}, ctx.GetBrush(ctx.AccentColor()), 1);
    dc->DrawText(u"\u2605 Page Bookmarked", label.get(), button, ctx.GetBrush(ctx.AccentColor()));
    const float ecx = sideRight / 2, ecy = (sideTop + statusTop) / 2;
    dc->DrawText(u"\uE721", icon.get(), {ecx - 30 * s, ecy - 40 * s, ecx + 30 * s, ecy},
                 ctx.GetBrush(ctx.MutedTextColor()));
    std::unique_ptr<TextFormat> empty;
    ctx.CreateTextFormat(13, kFontWeightNormal, &empty);
    empty->SetTextAlignment(TextAlignment::Center);
    dc->DrawText(u"No bookmarks yet\nPress Ctrl+Shift+B or click above", empty.get(),
                 {8 * s, ecy + 4 * s, sideRight - 8 * s, ecy + 40 * s},
                 ctx.GetBrush(ctx.MutedTextColor()));
    // The half pixel puts the line on the centre of the sidebar's last pixel column, 299.5 at a
    // ratio of 1, instead of on the border between two columns.
    dc->DrawLine({sideRight - 0.5f, sideTop}, {sideRight - 0.5f, statusTop},
                 ctx.GetBrush(ctx.BorderColor()));
    // The page view with a note marker.
    const RectF view{sideRight, sideTop, w, statusTop};
    DrawPage(ctx, page, zoom, view, InterpolationMode::HighQuality);
    // Drawn after DrawPage so that it lies on top of the page.
    dc->DrawText(u"\uE70B 2 Notes", label.get(),
                 {w - 200 * s, sideTop + 36 * s, w - 40 * s, sideTop + 58 * s},
                 ctx.GetBrush(ctx.TextColor()));
    // Status bar.
    dc->FillRectangle({0, statusTop, w, h}, ctx.GetBrush(ctx.BackgroundColor()));
    dc->DrawLine({0, statusTop + 0.5f}, {w, statusTop + 0.5f}, ctx.GetBrush(ctx.BorderColor()));
    std::unique_ptr<TextFormat> status;
    ctx.CreateTextFormat(11, kFontWeightNormal, &status);
    status->SetParagraphAlignment(ParagraphAlignment::Center);
    dc->DrawText(u"Page 1 of 120   |   181%   |   Smart Invert   |   \u270E 2 Notes", status.get(),
                 {12 * s, statusTop, w, h}, ctx.GetBrush(ctx.TextColor()));
    ctx.EndFrame();
}

} // namespace

int main(int argc, char** argv) {
    // Set before the application object, which chooses its platform when constructed. The final 0
    // keeps a value the user has already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt is shown only the program name, so the options stay for the loop below. Qt keeps a
    // reference to this count, which must therefore live as long as app.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);

    std::string pdf = std::string(QM_SHARED_PDF_DIR) + "/reportlab-userguide.pdf";
    int pageIndex = 5;
    std::string png;
    unsigned dpi = 96;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc)
            png = argv[++i];
        else if (std::strcmp(argv[i], "--dpi") == 0 && i + 1 < argc)
            dpi = static_cast<unsigned>(std::atoi(argv[++i]));
        else
            positional.emplace_back(argv[i]);
    }
    if (!positional.empty()) pdf = positional[0];
    // Counted from 0, though printed from 1; text that is not a number gives 0, the first page.
    if (positional.size() > 1) pageIndex = std::atoi(positional[1].c_str());

    D2DContext ctx;
    if (Failed(ctx.InitOffscreen(kFrameWidth, kFrameHeight, dpi))) return 1;

    // Fit width in a 1536-pixel view: the page fills the width less the 28-pixel margins.
    Page probe = RenderTiles(pdf.c_str(), pageIndex, 1.0f, 0, 0);
    // The probe asked for no tiles, so a width of 0 means the page could not be loaded.
    if (probe.widthPt <= 0) return 1;
    const float dpr = ctx.Dpr();
    // For a page 612 points wide this is 1480 / 816 = 1.814 at a ratio of 1 and 1452 / 1224 =
    // 1.186 at 1.5, where the margins take 84 pixels.
    const float fitZoom = (kFrameWidth - 2 * 28.0f * dpr) / (probe.widthPt * 1.3333334f * dpr);

    std::printf("frame %dx%d, page %d of %s, zoom %.3f, tiles drawn at %.4f of their size\n",
                kFrameWidth, kFrameHeight, pageIndex + 1, pdf.c_str(), fitZoom, dpr * 96.0 / 380.0);
    // Twelve tiles: the first three rows of four columns.
    Page twelve = RenderTiles(pdf.c_str(), pageIndex, fitZoom, 4, 3);
    Measure("12 tiles of 512 x 512", ctx, twelve, fitZoom);
    // Every tile visible in the frame at fit width.
    const int rows =
        static_cast<int>((kFrameHeight - 28 * dpr) / (kTile * dpr * 96.0f / 380.0f)) + 1;
    // The 64 columns are just a bound that the page's edge cuts short. At a ratio of 1, 857 /
    // 129.35 gives 6 whole rows, and the added one covers the partly visible row.
    Page full = RenderTiles(pdf.c_str(), pageIndex, fitZoom, 64, rows);
    Measure("full frame at fit width", ctx, full, fitZoom);

    if (!png.empty()) {
        // Sets the mode for the interface drawing; the tiles are in Smart Invert regardless, since
        // RenderTiles names that mode itself.
        SetCurrentReadingMode(ReadingMode::SmartInvert);
        // The 356 units are the 300 of the sidebar and two margins of 28.
        const float sampleZoom = (kFrameWidth - 356.0f * dpr) / (probe.widthPt * 1.3333334f * dpr);
        // The row count still fits at this zoom, because a tile's size on screen does not depend
        // on the zoom.
        Page sample = RenderTiles(pdf.c_str(), pageIndex, sampleZoom, 64, rows);
        // This untimed frame makes the tile copies, so the 100 timed ones below measure the steady
        // state.
        DrawSample(ctx, sample, sampleZoom);
        std::vector<double> chrome;
        for (int i = 0; i < 100; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            DrawSample(ctx, sample, sampleZoom);
            chrome.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count());
        }
        std::printf("%-34s %3zu tiles  steady %6.2f ms (text formats made every frame)\n",
                    "frame with interface chrome", sample.tiles.size(), Median(chrome));
        // The image saved is the last frame of the timing loop, which has the same content as the
        // first.
        if (!ctx.GetDeviceContext()->SaveImage(png)) return 1;
        std::printf("sample frame written to %s\n", png.c_str());
    }
    return 0;
}
