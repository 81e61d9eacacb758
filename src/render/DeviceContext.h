// DeviceContext: the drawing surface every panel draws through: frames, transform, clears,
// shapes, text, bitmaps, clips and layers, and the creation of brushes, bitmaps and text
// formats. UI thread only. Every coordinate is a physical pixel of the target, origin at its
// top-left corner, whatever the window's device pixel ratio.
//
// Targets. The context draws either on the window or on an image of its own:
//  - BindWindow(widget) takes the platform window (the host QWidget, passed as an opaque
//    pointer so that this header stays free of Qt). BeginDraw may then be called only while
//    the window handles its paint event, which is where the window's paint handler runs. The
//    painter is scaled by 1 / the widget's device pixel ratio, so program coordinates are
//    device pixels.
//  - BindOffscreen(width, height) draws into an owned image of that many pixels (tests,
//    benchmarks). PixelAt and SaveImage read it back after EndDraw.
//
// Failures of the surface (nothing bound, a frame begun twice, an image that cannot be made)
// are logged as "HR failed: 0x%08X at %s:%d"; a primitive outside a frame, or given a null
// brush, format or bitmap, is skipped without drawing.
#pragma once

#include "document/Color.h"
#include "render/Geometry.h"
#include "render/HResult.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Quillmere {

class Bitmap;
class Brush;
class TextFormat;

// Clip edges. The surface clips by whole pixels in both modes: a clip keeps exactly the
// pixels whose centres lie inside its rectangle (taken through the transform).
enum class AntialiasMode : std::uint8_t { PerPrimitive, Aliased };

enum class InterpolationMode : std::uint8_t {
    Linear,      // bilinear, sampled every frame
    HighQuality, // scaled down: an area-filtered copy made once per destination size
};

// Flags of DrawText. Clip: nothing is drawn outside the layout rectangle. InterfaceIcons: the
// string is the interface's own and its private-use code points are icons (a text read from a
// document never is: its private-use characters are drawn by the text font as they are).
enum class DrawTextOptions : std::uint8_t { None = 0, Clip = 1, InterfaceIcons = 2 };
constexpr DrawTextOptions operator|(DrawTextOptions a, DrawTextOptions b) {
    return static_cast<DrawTextOptions>(static_cast<std::uint8_t>(a) |
                                        static_cast<std::uint8_t>(b));
}
constexpr bool HasOption(DrawTextOptions set, DrawTextOptions flag) {
    return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(flag)) != 0;
}

class DeviceContext {
  public:
    DeviceContext();
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // --- Targets -------------------------------------------------------------------------
    // `window` is the host QWidget. kInvalidArg when null.
    HResult BindWindow(void* window);
    // A fresh image of `width` × `height` pixels (opaque black). kInvalidArg for a zero or
    // negative size, kOutOfMemory when the image cannot be made; the old target is kept then.
    HResult BindOffscreen(int width, int height);
    void Unbind();
    bool HasTarget() const;
    bool IsOffscreen() const;
    // Size of the target in physical pixels (the window's size times its ratio).
    int TargetWidth() const;
    int TargetHeight() const;
    // Device pixels per logical pixel of the target: the widget's own ratio, 1 for images.
    float TargetPixelRatio() const;

    // --- Frame ---------------------------------------------------------------------------
    // Starts a frame: identity transform, no clip. Failures are logged; the frame's
    // primitives are then skipped and EndDraw reports the failure.
    void BeginDraw();
    // kOk; kWrongState without a successful BeginDraw; kPushPopUnbalanced when clips or layers
    // were still pushed (they are dropped).
    HResult EndDraw();
    bool IsDrawing() const;

    void SetTransform(const Matrix3x2F& transform);
    Matrix3x2F GetTransform() const;

    // --- Primitives (skipped outside a frame or with a null argument) ----------------------
    // Sets every pixel inside the current clip to `color` (no blending); ignores the transform.
    void Clear(Color color);
    // Clear, except inside `keep` taken inward to whole pixels: for a caller that paints every
    // pixel of `keep` itself, so that they are not filled twice.
    void ClearAround(Color color, const RectF& keep);
    void FillRectangle(const RectF& rect, const Brush* brush);
    void DrawRectangle(const RectF& rect, const Brush* brush, float strokeWidth = 1.0f);
    void FillRoundedRectangle(const RoundedRectF& rect, const Brush* brush);
    void DrawRoundedRectangle(const RoundedRectF& rect, const Brush* brush,
                              float strokeWidth = 1.0f);
    void FillEllipse(const EllipseF& ellipse, const Brush* brush);
    void DrawEllipse(const EllipseF& ellipse, const Brush* brush, float strokeWidth = 1.0f);
    void DrawLine(PointF from, PointF to, const Brush* brush, float strokeWidth = 1.0f);
    // Lays `text` out in `layoutRect` by the format (alignment, paragraph alignment, wrapping;
    // "\n" breaks lines) and draws it with the brush's colour. Without Clip, text that does not
    // fit spills out of the rectangle. With an icon format, or with InterfaceIcons, icon code
    // points are drawn as their icon-font glyphs and private-use code points without a glyph
    // draw nothing; otherwise every character is text, and a private-use character (which only
    // the document's own fonts could draw) shows as U+FFFD.
    void DrawText(std::u16string_view text, const TextFormat* format, const RectF& layoutRect,
                  const Brush* brush, DrawTextOptions options = DrawTextOptions::None);
    // How far one line of `text` (no icons) reaches in the format's font, in pixels: where a
    // caret or a selection inside a line of text starts. 0 outside a frame or without a format.
    float TextAdvance(std::u16string_view text, const TextFormat* format) const;
    // Stretches the whole bitmap into `dest`. HighQuality scaled down: the bitmap keeps a copy
    // resampled with an area filter for the pixel size of `dest` (edges rounded to whole
    // pixels so that neighbouring tiles meet), made on the first draw at that size and copied
    // as it is afterwards; a draw at another size makes a new copy.
    void DrawBitmap(const Bitmap* bitmap, const RectF& dest, float opacity = 1.0f,
                    InterpolationMode mode = InterpolationMode::Linear);

    // --- Clips and layers (strictly nested; the rectangle is taken through the transform) ----
    void PushAxisAlignedClip(const RectF& rect, AntialiasMode mode);
    void PopAxisAlignedClip();
    // A layer clipped to `contentBounds`; opacity 1, no mask.
    void PushLayer(const RectF& contentBounds);
    void PopLayer();

    // --- Resources ------------------------------------------------------------------------
    HResult CreateSolidColorBrush(Color color, std::unique_ptr<Brush>* out) const;
    // Wraps BGRA premultiplied rows (`stride` bytes each) without converting them; `dpr` is the
    // ratio the pixels were made for. kInvalidArg for a null out, a non-positive size, a
    // stride below 4 × width or fewer than stride × height bytes.
    HResult CreateBitmap(int width, int height, std::vector<std::uint8_t> pixels, int stride,
                         float dpr, std::shared_ptr<Bitmap>* out) const;
    // A text format in `family`, size in physical pixels. Families missing from the font
    // database are substituted by the system's font configuration at draw time, so creation
    // fails only for a null out (kInvalidArg), an empty family or a non-positive size.
    HResult CreateTextFormat(std::u16string_view family, int weight, float sizePx,
                             std::unique_ptr<TextFormat>* out) const;
    // An icon format: icon glyphs at `sizePx`, other characters in `textFamily`.
    HResult CreateIconFormat(std::u16string_view textFamily, int weight, float sizePx,
                             std::unique_ptr<TextFormat>* out) const;

    // --- Offscreen read-back (tests, benchmarks) ----------------------------------------------
    // The pixel at (x, y) as 0xAARRGGBB, premultiplied; 0 outside the image or for a window.
    std::uint32_t PixelAt(int x, int y) const;
    // Writes the image to `path` (format from the extension, e.g. .png). False on failure.
    bool SaveImage(const std::string& path) const;

    // Area-filtered copies made by DrawBitmap since the target was bound.
    std::uint64_t ResampleCount() const;
    // Text layouts kept for drawing again (see DrawText).
    std::size_t KeptTextLayouts() const;

    // Whether the font database has `family` (the surface's notion of a font being present).
    static bool HasFontFamily(std::u16string_view family);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace Quillmere
