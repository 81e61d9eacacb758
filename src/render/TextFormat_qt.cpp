// TextFormat: plain layout settings plus the Qt fonts made from them on first use. Font sizes
// are given to Qt in points for the target's logical DPI, because Qt takes only whole pixel
// sizes and the formats need fractional ones (11 at a ratio of 1.5 is 16.5 pixels).
#include "render/TextFormat.h"

#include "render/IconFont.h"
#include "render/TextFormatData_qt.h"

#include <QPaintDevice>
#include <QString>

namespace Quillmere {

TextFormat::TextFormat(Role role, std::u16string textFamily, int weight, float sizePx)
    : role(role), textFamily(std::move(textFamily)), weight(weight), sizePx(sizePx) {}

TextFormat::~TextFormat() = default;

std::u16string TextFormat::FamilyName() const {
    return role == Role::Icon ? std::u16string(kIconFontFamily) : textFamily;
}

TextFormatData& TextFormat::SurfaceData() const {
    if (!surfaceData) surfaceData = std::make_unique<TextFormatData>();
    return *surfaceData;
}

namespace {

QFont MakeFont(const std::u16string& family, int weight, float sizePx, int dpi) {
    QFont font(QString::fromStdU16String(family));
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setPointSizeF(static_cast<double>(sizePx) * 72.0 / dpi);
    // Grayscale antialiasing, whatever the screen's subpixel order.
    font.setStyleStrategy(
        static_cast<QFont::StyleStrategy>(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return font;
}

} // namespace

const TextFormatData& ResolveTextFormatFonts(const TextFormat& format, const QPaintDevice& device) {
    TextFormatData& data = format.SurfaceData();
    int dpi = device.logicalDpiY();
    if (dpi <= 0) dpi = 96;
    if (data.dpi == dpi) return data;
    const std::u16string iconFamily(kIconFontFamily);
    QFont text = MakeFont(format.TextFamily(), format.Weight(), format.FontSize(), dpi);
    QFont icon = MakeFont(iconFamily, kFontWeightNormal, format.FontSize(), dpi);
    if (format.GetRole() == TextFormat::Role::Icon) {
        data.mainFont = icon;
        data.otherFont = text;
    } else {
        data.mainFont = text;
        data.otherFont = icon;
    }
    data.dpi = dpi;
    return data;
}

} // namespace Quillmere
