// D2DContext: the window's graphics context. Owns the drawing surface (DeviceContext) the
// panels draw through, keeps the window's DPI and its size in physical and logical pixels, the
// brush cache, text-format creation in the interface and icon fonts, and the interface colours
// of the active reading mode. UI thread only; everything is in physical pixels, and logical
// lengths (fonts included) are multiplied by `dpr` before use.
//
// Targets: Init takes the platform window (the host QWidget, passed as an opaque pointer so
// that no Qt type appears here); frames may then be drawn only from the window's paint
// handler, which the host runs inside its paint event. InitOffscreen draws into an image of
// the given size instead (tests, benchmarks), read back through GetDeviceContext()'s PixelAt
// and SaveImage.
//
// Frame protocol: BeginFrame (begin, identity transform, clear to `backgroundColor`), the
// drawing, EndFrame. There is no separate present: the window system shows the frame when
// the paint event returns.
#pragma once

#include "document/Color.h"
#include "document/ReadingMode.h"
#include "render/BrushCache.h"
#include "render/DeviceContext.h"
#include "render/HResult.h"
#include "render/TextFormat.h"

#include <cstdint>
#include <memory>

namespace Quillmere {

inline constexpr char16_t kInterfaceFontFamily[] = u"D-DIN";
inline constexpr char16_t kInterfaceFallbackFamily[] = u"Arial";

// How a panel wants a format: size in DIPs, weight, layout, and whether it draws icons.
struct TextFormatStyle {
    float size = 13.0f;
    int weight = kFontWeightNormal;
    TextAlignment alignment = TextAlignment::Leading;
    ParagraphAlignment paragraph = ParagraphAlignment::Center;
    WordWrapping wrapping = WordWrapping::NoWrap;
    bool icon = false;
    // A family other than the interface's ("Segoe UI" for the picker); needs the device
    // context. Null: the interface font, with its fallback.
    const char16_t* family = nullptr;
};

class D2DContext {
  public:
    D2DContext();
    ~D2DContext();
    D2DContext(const D2DContext&) = delete;
    D2DContext& operator=(const D2DContext&) = delete;

    // `window` is the host QWidget. Reads its ratio (DPI = ratio × 96, rounded; 96 when that
    // gives 0) and its size in device pixels. Logs "D2DContext initialized (DPR=%.2f, %ux%u
    // physical)". A negative result leaves the context without a device context.
    HResult Init(void* window);
    // The same on an owned image of `physicalWidth` × `physicalHeight` pixels at `dpi`.
    HResult InitOffscreen(std::uint32_t physicalWidth, std::uint32_t physicalHeight,
                          std::uint32_t dpi);

    // Makes the drawing target for the current physical size again (a new image offscreen;
    // on a window the host's backing store follows the widget by itself).
    HResult CreateTargetBitmap();
    // Window resize or DPI change. Zero sizes, or no device context, change nothing and
    // succeed. Otherwise stores the size, recomputes the logical size (truncated), empties the
    // brush cache and remakes the target.
    HResult Resize(std::uint32_t physicalWidth, std::uint32_t physicalHeight);
    // First step of a DPI change: new DPI (0 is taken as 96), `dpr` and `invDpr`. The window
    // then calls Resize, logs the change and has every panel make its text formats again.
    void SetDpi(std::uint32_t dpi);

    // --- Frames --------------------------------------------------------------------------
    void BeginFrame();
    // BeginFrame for a caller that paints every pixel of `paintedByCaller` itself: the clear
    // leaves that rectangle (taken inward to whole pixels) alone.
    void BeginFrame(const RectF& paintedByCaller);
    // Ends the frame. A failure is logged at ERROR as "EndDraw failed: 0x%08X" (and a lost
    // target at WARN as "D2D device lost, need recreation") and returned.
    HResult EndFrame();

    // --- Text formats (owned by the caller; sizes in logical units) ----------------------
    // `size` × `dpr` pixels (× 1 when `dpr` ≤ 0) in "D-DIN", or in "Arial" when the font
    // database has no "D-DIN". kInvalidArg for a null out.
    HResult CreateTextFormat(float size, int weight, std::unique_ptr<TextFormat>* out) const;
    // Icon glyphs at `size` × `dpr`, weight 400; characters outside the private-use area in
    // the interface font. kNoFont (out null) when the icon font is not installed.
    HResult CreateIconFormat(float size, std::unique_ptr<TextFormat>* out) const;
    // The one way panels make their formats: CreateTextFormat (or CreateIconFormat for an icon
    // style) with the style's layout applied. Null when it cannot be made (no icon font): the
    // panel then skips what it would draw with it.
    std::unique_ptr<TextFormat> MakeTextFormat(const TextFormatStyle& style) const;

    // --- Brushes -------------------------------------------------------------------------
    // A brush of exactly `color`, or null (skip the primitive). The cache is emptied on every
    // resize and whenever the reading mode differs from the one its brushes were made in, so
    // mode changes never use it up.
    Brush* GetBrush(const Color& color);
    void ClearBrushes();
    int BrushCount() const { return brushCache.Count(); }

    // --- Interface colours of the active reading mode, read at each call -----------------
    Color BackgroundColor() const;
    Color CanvasColor() const;
    Color PageColor() const; // what the mode makes of white paper (PaperColor)
    Color BorderColor() const;
    Color TextColor() const;
    Color MutedTextColor() const;  // textColor at alpha 0.5
    Color AccentColor() const;     // with the mode's own alpha
    Color AccentTintColor() const; // accent at alpha 0.2
    Color HoverColor() const;
    Color ActiveColor() const;

    // --- State -----------------------------------------------------------------------------
    // Null before a successful Init: there is no device and drawing code skips its work.
    DeviceContext* GetDeviceContext() const { return deviceContext.get(); }
    std::uint32_t DpiX() const { return dpiX; }
    std::uint32_t DpiY() const { return dpiY; }
    float Dpr() const { return dpr; }
    float InvDpr() const { return invDpr; }
    std::uint32_t PhysicalWidth() const { return physicalWidth; }
    std::uint32_t PhysicalHeight() const { return physicalHeight; }
    std::uint32_t LogicalWidth() const { return logicalWidth; }
    std::uint32_t LogicalHeight() const { return logicalHeight; }

  private:
    HResult Finish(std::unique_ptr<DeviceContext> context, std::uint32_t width,
                   std::uint32_t height, std::uint32_t dpi);
    void StoreSize(std::uint32_t width, std::uint32_t height);
    float Scale() const { return dpr > 0.0f ? dpr : 1.0f; }

    std::unique_ptr<DeviceContext> deviceContext;
    std::uint32_t dpiX = 96;
    std::uint32_t dpiY = 96;
    float dpr = 1.0f;
    float invDpr = 1.0f;
    std::uint32_t physicalWidth = 0;
    std::uint32_t physicalHeight = 0;
    std::uint32_t logicalWidth = 0;
    std::uint32_t logicalHeight = 0;
    BrushCache brushCache;
    ReadingMode brushMode = ReadingMode::SmartInvert; // the mode the cached brushes were made in
};

} // namespace Quillmere
