// FontWarmup: one line of the interface's text, regular and semi-bold, and a few icons, drawn
// into an image of the thread's own (see the header for why).
#include "app/FontWarmup.h"

#include "base/Logger.h"
#include "document/Color.h"
#include "render/D2DContext.h"
#include "render/DeviceContext.h"
#include "render/Geometry.h"
#include "render/IconFont.h"
#include "render/TextFormat.h"
#include "render/ThreadPlatform.h"

#include <memory>
#include <string>
#include <system_error>

namespace Quillmere {

namespace {

// Large enough for the line at the sizes the panels use at a pixel ratio of 1 (the font
// database's choices do not depend on the size).
constexpr int kImageWidth = 512;
constexpr int kImageHeight = 64;
constexpr float kTextSize = 13.0f;
constexpr float kIconSize = 18.0f;
// Letters, digits and signs of the panels' labels, so that the shaper's first plan and the
// glyphs' first rasterisation are made here.
constexpr char16_t kSampleText[] = u"Pages Outline Search Bookmarks Page 1 / 134 148% KB";
constexpr std::size_t kSampleIcons = 4;

} // namespace

FontWarmup::FontWarmup() {
    try {
        thread = std::thread([this] {
            RunThreadStartHook();
            drawn = Run();
        });
    } catch (const std::system_error&) {
        // The UI thread's first text then pays it all, as it would without this.
    }
}

FontWarmup::~FontWarmup() {
    Wait();
}

bool FontWarmup::Wait() {
    if (thread.joinable()) thread.join();
    return drawn;
}

bool FontWarmup::Run() {
    DeviceContext context;
    std::unique_ptr<Brush> brush;
    if (Failed(context.BindOffscreen(kImageWidth, kImageHeight)) ||
        Failed(context.CreateSolidColorBrush(Color{}, &brush))) {
        LogWarn("Fonts: could not be looked up ahead; the first frame does it");
        return false;
    }
    const std::u16string family = D2DContext::InterfaceFamily();
    const TextFormat regular(TextFormat::Role::Text, family, kFontWeightNormal, kTextSize);
    const TextFormat semiBold(TextFormat::Role::Text, family, kFontWeightSemiBold, kTextSize);
    const TextFormat icons(TextFormat::Role::Icon, family, kFontWeightNormal, kIconSize);
    std::u16string iconText;
    for (const IconGlyph& icon : IconGlyphTable()) {
        if (iconText.size() == kSampleIcons) break;
        iconText.push_back(icon.codePoint);
    }
    const float line = static_cast<float>(kImageHeight) / 3.0f;
    const float width = static_cast<float>(kImageWidth);
    context.BeginDraw();
    context.DrawText(kSampleText, &regular, RectF{0.0f, 0.0f, width, line}, brush.get());
    context.DrawText(kSampleText, &semiBold, RectF{0.0f, line, width, 2.0f * line}, brush.get());
    // Without the icon font the panels draw no icons, so none are looked up here either.
    if (DeviceContext::HasFontFamily(kIconFontFamily))
        context.DrawText(iconText, &icons, RectF{0.0f, 2.0f * line, width, 3.0f * line},
                         brush.get());
    return Succeeded(context.EndDraw());
}

} // namespace Quillmere
