// D2DContext: DPI and sizes, the frame protocol, the brush cache with its reading-mode check,
// text and icon formats with the interface font's fallback, and the interface colours.
#include "render/D2DContext.h"

#include "base/Logger.h"
#include "render/IconFont.h"

#include <cmath>

namespace Quillmere {

namespace {

constexpr char kModule[] = "src/render/D2DContext.cpp";

// Replaces the alpha instead of multiplying it: an accent colour whose own alpha is 0.5 still
// comes out at exactly the alpha asked for.
Color WithAlpha(Color c, float alpha) {
    c.a = alpha;
    return c;
}

} // namespace

D2DContext::D2DContext() = default;
D2DContext::~D2DContext() = default;

// The new context stays in a local until the window is bound; only Finish touches the members, so
// a failure here changes no state.
HResult D2DContext::Init(void* window) {
    if (!window) {
        LogHrFailed(kInvalidArg, kModule, __LINE__);
        return kInvalidArg;
    }
    auto context = std::make_unique<DeviceContext>();
    HResult hr = context->BindWindow(window);
    if (Failed(hr)) {
        LogHrFailed(hr, kModule, __LINE__);
        return hr;
    }
    // Rounded to the nearest whole DPI: a ratio of 1.25 gives 120, 1.5 gives 144.
    const auto dpi = static_cast<std::uint32_t>(std::lround(context->TargetPixelRatio() * 96.0f));
    // A negative size is raised to 0 before the cast, which would otherwise wrap it to a huge
    // unsigned value.
    const auto width = static_cast<std::uint32_t>(std::max(0, context->TargetWidth()));
    const auto height = static_cast<std::uint32_t>(std::max(0, context->TargetHeight()));
    return Finish(std::move(context), width, height, dpi);
}

HResult D2DContext::InitOffscreen(std::uint32_t physicalWidth, std::uint32_t physicalHeight,
                                  std::uint32_t dpi) {
    auto context = std::make_unique<DeviceContext>();
    HResult hr =
        context->BindOffscreen(static_cast<int>(physicalWidth), static_cast<int>(physicalHeight));
    if (Failed(hr)) {
        LogHrFailed(hr, kModule, __LINE__);
        return hr;
    }
    return Finish(std::move(context), physicalWidth, physicalHeight, dpi);
}

// Common end of both Init paths, run only with a bound context. The DPI must be set before
// StoreSize, which divides by the scale, and the cache is bound once the member owns the context
// whose raw pointer it keeps.
HResult D2DContext::Finish(std::unique_ptr<DeviceContext> context, std::uint32_t width,
                           std::uint32_t height, std::uint32_t dpi) {
    deviceContext = std::move(context);
    SetDpi(dpi);
    StoreSize(width, height);
    brushCache.Bind(deviceContext.get());
    // Records the mode along with the emptied cache, so the first GetBrush in this mode finds
    // nothing to drop.
    brushMode = CurrentReadingMode();
    LogInfo("D2DContext initialized (DPR=%.2f, %ux%u physical)", static_cast<double>(dpr),
            physicalWidth, physicalHeight);
    return kOk;
}

// Logical sizes are truncated, not rounded: 1921 physical pixels at 144 DPI are 1921 / 1.5 =
// 1280.67, stored as 1280.
void D2DContext::StoreSize(std::uint32_t width, std::uint32_t height) {
    physicalWidth = width;
    physicalHeight = height;
    logicalWidth = static_cast<std::uint32_t>(static_cast<float>(width) / Scale());
    logicalHeight = static_cast<std::uint32_t>(static_cast<float>(height) / Scale());
}

// Leaves the logical size as it was for the old DPI; it is recomputed only when StoreSize runs,
// hence the Resize that has to follow. Replacing 0 keeps `invDpr` finite. For 144 DPI, `dpr` is
// 1.5 and `invDpr` about 0.667.
void D2DContext::SetDpi(std::uint32_t dpi) {
    if (dpi == 0) dpi = 96;
    dpiX = dpi;
    dpiY = dpi;
    dpr = static_cast<float>(dpi) / 96.0f;
    invDpr = 96.0f / static_cast<float>(dpi);
}

HResult D2DContext::CreateTargetBitmap() {
    if (!deviceContext) return kNotInitialized;
    if (!deviceContext->IsOffscreen()) return kOk;
    HResult hr = deviceContext->BindOffscreen(static_cast<int>(physicalWidth),
                                              static_cast<int>(physicalHeight));
    if (Failed(hr)) LogHrFailed(hr, kModule, __LINE__);
    return hr;
}

HResult D2DContext::Resize(std::uint32_t width, std::uint32_t height) {
    if (!deviceContext || width == 0 || height == 0) return kOk;
    // Must come before CreateTargetBitmap, which takes the new image's dimensions from the stored
    // physical size.
    StoreSize(width, height);
    brushCache.Clear();
    HResult hr = CreateTargetBitmap();
    // Binds the same context again whatever the result above, so brushes can still be made after a
    // failed remake; the failure itself goes back to the caller.
    brushCache.Bind(deviceContext.get());
    return hr;
}

void D2DContext::BeginFrame() {
    // A default rectangle keeps nothing back, so the whole target is cleared.
    BeginFrame(RectF{});
}

// Returns no result: if BeginDraw fails, the clear and the later primitives are skipped, and the
// failure comes out of EndFrame. The clear has to follow BeginDraw, since primitives outside a
// frame do nothing.
void D2DContext::BeginFrame(const RectF& paintedByCaller) {
    if (!deviceContext) return;
    deviceContext->BeginDraw();
    deviceContext->SetTransform(Matrix3x2F::Identity());
    deviceContext->ClearAround(BackgroundColor(), paintedByCaller);
}

HResult D2DContext::EndFrame() {
    if (!deviceContext) return kNotInitialized;
    HResult hr = deviceContext->EndDraw();
    if (Failed(hr)) {
        LogError("EndDraw failed: 0x%08X", static_cast<unsigned>(hr));
        // A lost target is only reported here; nothing is rebuilt, so the caller has to act on the
        // returned code.
        if (hr == kRecreateTarget) LogWarn("D2D device lost, need recreation");
    }
    return hr;
}

HResult D2DContext::CreateTextFormat(float size, int weight,
                                     std::unique_ptr<TextFormat>* out) const {
    if (!out) return kInvalidArg;
    // The format is fixed at this pixel size (13 at a `dpr` of 1.5 gives 19.5), which is why
    // formats have to be made again after a DPI change.
    const float scaled = size * Scale();
    // Qt substitutes any family it lacks, so "D-DIN" counts as failed when the font database
    // does not have it, and the format is made in "Arial" instead.
    if (DeviceContext::HasFontFamily(kInterfaceFontFamily)) {
        *out = std::make_unique<TextFormat>(TextFormat::Role::Text, kInterfaceFontFamily, weight,
                                            scaled);
        return kOk;
    }
    *out = std::make_unique<TextFormat>(TextFormat::Role::Text, kInterfaceFallbackFamily, weight,
                                        scaled);
    return kOk;
}

HResult D2DContext::CreateIconFormat(float size, std::unique_ptr<TextFormat>* out) const {
    if (!out) return kInvalidArg;
    // Without the icon font every glyph would come out as a missing-glyph box: the format is
    // not made, and the panels skip their icons.
    if (!DeviceContext::HasFontFamily(kIconFontFamily)) {
        // Empties the caller's pointer, so a format from an earlier call is not mistaken for a new
        // one.
        out->reset();
        return kNoFont;
    }
    // This family serves only the characters that are not icons; the Icon role is what marks the
    // format for icon glyphs.
    const char16_t* textFamily = DeviceContext::HasFontFamily(kInterfaceFontFamily)
                                     ? kInterfaceFontFamily
                                     : kInterfaceFallbackFamily;
    *out = std::make_unique<TextFormat>(TextFormat::Role::Icon, textFamily, kFontWeightNormal,
                                        size * Scale());
    return kOk;
}

// Two routes. A style with its own family goes straight to the device context, which expects
// physical pixels, so the size is scaled here. Without a family, the two creators above scale it
// themselves and need no device context, so they work before Init as well.
std::unique_ptr<TextFormat> D2DContext::MakeTextFormat(const TextFormatStyle& style) const {
    std::unique_ptr<TextFormat> format;
    HResult hr = kOk;
    if (style.family) {
        const DeviceContext* dc = GetDeviceContext();
        const float px = style.size * Scale();
        // The null test comes first, so an uninitialized context ends in the warning and a null
        // result instead of a dereference.
        hr = !dc          ? kNotInitialized
             : style.icon ? dc->CreateIconFormat(style.family, style.weight, px, &format)
                          : dc->CreateTextFormat(style.family, style.weight, px, &format);
    } else {
        hr = style.icon ? CreateIconFormat(style.size, &format)
                        : CreateTextFormat(style.size, style.weight, &format);
    }
    if (Failed(hr) || !format) {
        LogWarn("No %s format of size %.1f (0x%08X): what it would draw is left out",
                style.icon ? "icon" : "text", static_cast<double>(style.size),
                static_cast<unsigned>(hr));
        return nullptr;
    }
    // Layout is applied last because both routes yield a format that knows only role, family,
    // weight and size.
    format->SetTextAlignment(style.alignment);
    format->SetParagraphAlignment(style.paragraph);
    format->SetWordWrapping(style.wrapping);
    return format;
}

// The mode change is noticed here, at the first request after it, not when it happens. That
// request destroys the cached brushes, so a pointer obtained earlier must not be used after
// calling this again.
Brush* D2DContext::GetBrush(const Color& color) {
    // Every mode brings its own colours: brushes of the modes left behind are dropped, or a
    // few mode changes would fill all 64 entries and the interface would stop drawing.
    const ReadingMode mode = CurrentReadingMode();
    if (mode != brushMode) {
        brushCache.Clear();
        brushMode = mode;
    }
    return brushCache.Get(color);
}

// Leaves `brushMode` alone: an empty cache suits any mode, and GetBrush compares the mode again
// before adding a brush.
void D2DContext::ClearBrushes() {
    brushCache.Clear();
}

// This and the getters below look the mode up at each call, so a mode change shows in the next
// frame drawn without any notification.
Color D2DContext::BackgroundColor() const {
    return CurrentModeInfo().backgroundColor;
}
Color D2DContext::CanvasColor() const {
    return CurrentModeInfo().canvasColor;
}
Color D2DContext::PageColor() const {
    // What the mode makes of white paper, not the catalogue's page colour: the two differ in
    // the classic modes (Smart Invert's catalogue fill is lighter than its recoloured paper).
    return PaperColor(CurrentReadingMode());
}
Color D2DContext::BorderColor() const {
    return CurrentModeInfo().borderColor;
}
Color D2DContext::TextColor() const {
    return CurrentModeInfo().textColor;
}
Color D2DContext::MutedTextColor() const {
    return WithAlpha(CurrentModeInfo().textColor, 0.5f);
}
Color D2DContext::AccentColor() const {
    return CurrentModeInfo().accentColor;
}
// The fixed 0.2 overrides whatever alpha the mode gives its accent, unlike AccentColor, which
// keeps it.
Color D2DContext::AccentTintColor() const {
    return WithAlpha(CurrentModeInfo().accentColor, 0.2f);
}
Color D2DContext::HoverColor() const {
    return CurrentModeInfo().hoverColor;
}
Color D2DContext::ActiveColor() const {
    return CurrentModeInfo().activeColor;
}

} // namespace Quillmere
