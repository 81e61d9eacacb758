// DeviceContext on QPainter: one painter per frame on the bound target (the host widget or an
// owned ARGB32 premultiplied image). Program coordinates are physical pixels; on a widget the
// painter's base transform is 1 / the widget's ratio so that Qt's own scaling cancels out.
#include "render/DeviceContext.h"

#include "render/Bitmap.h"
#include "render/BitmapSurfaceData_qt.h"
#include "render/Brush.h"
#include "render/IconFont.h"
#include "render/TextFormat.h"
#include "render/TextFormatData_qt.h"
#include "render/TextLayoutCache_qt.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

namespace Quillmere {

namespace {

constexpr char kModule[] = "src/render/DeviceContext_qt.cpp";
// 96 dots per inch: text sizes on images are converted to points against this.
constexpr int kImageDotsPerMeter = 3780;

QColor ToQColor(Color c) {
    auto clamp = [](float v) { return std::clamp(static_cast<double>(v), 0.0, 1.0); };
    return QColor::fromRgbF(clamp(c.r), clamp(c.g), clamp(c.b), clamp(c.a));
}

QRectF ToQRect(const RectF& r) {
    return QRectF(r.left, r.top, r.Width(), r.Height());
}

QTransform ToQTransform(const Matrix3x2F& m) {
    return QTransform(m.m11, m.m12, m.m21, m.m22, m.dx, m.dy);
}

// The pixels whose centres lie inside `r`: [ceil(l − 0.5), ceil(r − 0.5)).
QRectF SnapToPixelCentres(const QRectF& r) {
    double l = std::ceil(r.left() - 0.5);
    double t = std::ceil(r.top() - 0.5);
    double rt = std::ceil(r.right() - 0.5);
    double b = std::ceil(r.bottom() - 0.5);
    return QRectF(l, t, std::max(0.0, rt - l), std::max(0.0, b - t));
}

QPen MakePen(Color color, float width) {
    QPen pen(ToQColor(color), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    return pen;
}

BitmapSurfaceData& SurfaceDataOf(const Bitmap& bitmap) {
    if (!bitmap.SurfaceData()) {
        auto data = std::make_unique<BitmapSurfaceData>();
        // An opaque bitmap wrapped as such lets the painter copy its rows onto the frame
        // instead of blending each pixel.
        data->image =
            QImage(bitmap.Pixels(), bitmap.Width(), bitmap.Height(), bitmap.Stride(),
                   bitmap.Opaque() ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        bitmap.SetSurfaceData(std::move(data));
    }
    return *bitmap.SurfaceData();
}

} // namespace

struct DeviceContext::Impl {
    struct ClipEntry {
        QRectF rect; // program pixels, after the transform active at the push
        bool layer;
    };

    QImage image;              // offscreen target
    QWidget* widget = nullptr; // window target
    QPainter painter;
    bool drawing = false;
    QTransform base; // program pixels → the painter's user space on the device
    Matrix3x2F transform;
    std::vector<ClipEntry> clips;
    std::uint64_t resamples = 0;
    TextLayoutCache layouts; // the interface's text, laid out once

    QPaintDevice* Device() {
        if (widget) return widget;
        return image.isNull() ? nullptr : &image;
    }

    void ApplyWorldTransform() { painter.setWorldTransform(ToQTransform(transform) * base); }

    // The painter's clip becomes the intersection of every pushed rectangle.
    void ApplyClips() {
        if (clips.empty()) {
            painter.setClipping(false);
            return;
        }
        QRectF r = clips.front().rect;
        for (const ClipEntry& c : clips)
            r = r.intersected(c.rect);
        // An empty intersection still has to clip everything away.
        if (r.isEmpty()) r = QRectF(-2.0, -2.0, 1.0, 1.0);
        painter.setWorldTransform(base);
        painter.setClipRect(r, Qt::ReplaceClip);
        ApplyWorldTransform();
    }

    // Qt's raster engine clips rectangles to whole device pixels; they are snapped here by
    // pixel centres so that every target keeps the same pixels.
    void PushClip(const RectF& rect, bool layer) {
        QRectF mapped = ToQTransform(transform).mapRect(ToQRect(rect));
        clips.push_back(ClipEntry{SnapToPixelCentres(mapped), layer});
        ApplyClips();
    }

    void PopClip(bool layer) {
        if (clips.empty() || clips.back().layer != layer) {
            LogHrFailed(kWrongState, kModule, __LINE__);
            return;
        }
        clips.pop_back();
        ApplyClips();
    }
};

DeviceContext::DeviceContext() : impl(std::make_unique<Impl>()) {}

DeviceContext::~DeviceContext() {
    if (impl->drawing) impl->painter.end();
}

HResult DeviceContext::BindWindow(void* window) {
    if (!window) {
        LogHrFailed(kInvalidArg, kModule, __LINE__);
        return kInvalidArg;
    }
    if (impl->drawing) {
        LogHrFailed(kWrongState, kModule, __LINE__);
        return kWrongState;
    }
    impl->widget = static_cast<QWidget*>(window);
    impl->image = QImage();
    impl->resamples = 0;
    return kOk;
}

HResult DeviceContext::BindOffscreen(int width, int height) {
    if (width <= 0 || height <= 0) {
        LogHrFailed(kInvalidArg, kModule, __LINE__);
        return kInvalidArg;
    }
    if (impl->drawing) {
        LogHrFailed(kWrongState, kModule, __LINE__);
        return kWrongState;
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        LogHrFailed(kOutOfMemory, kModule, __LINE__);
        return kOutOfMemory;
    }
    image.fill(0xFF000000u);
    image.setDotsPerMeterX(kImageDotsPerMeter);
    image.setDotsPerMeterY(kImageDotsPerMeter);
    impl->image = std::move(image);
    impl->widget = nullptr;
    impl->resamples = 0;
    return kOk;
}

void DeviceContext::Unbind() {
    if (impl->drawing) {
        impl->painter.end();
        impl->drawing = false;
    }
    impl->widget = nullptr;
    impl->image = QImage();
}

bool DeviceContext::HasTarget() const {
    return impl->Device() != nullptr;
}
bool DeviceContext::IsOffscreen() const {
    return !impl->widget && !impl->image.isNull();
}

int DeviceContext::TargetWidth() const {
    if (impl->widget)
        return static_cast<int>(
            std::lround(impl->widget->width() * impl->widget->devicePixelRatioF()));
    return impl->image.width();
}

int DeviceContext::TargetHeight() const {
    if (impl->widget)
        return static_cast<int>(
            std::lround(impl->widget->height() * impl->widget->devicePixelRatioF()));
    return impl->image.height();
}

float DeviceContext::TargetPixelRatio() const {
    if (impl->widget) return static_cast<float>(impl->widget->devicePixelRatioF());
    return 1.0f;
}

void DeviceContext::BeginDraw() {
    QPaintDevice* device = impl->Device();
    if (!device) {
        LogHrFailed(kNotInitialized, kModule, __LINE__);
        return;
    }
    if (impl->drawing) {
        LogHrFailed(kWrongState, kModule, __LINE__);
        return;
    }
    if (!impl->painter.begin(device) || !impl->painter.isActive()) {
        LogHrFailed(kFail, kModule, __LINE__);
        return;
    }
    impl->drawing = true;
    // No smoothing hint for the whole frame: only a bitmap drawn resampled asks for it (see
    // DrawBitmap). With the hint, Qt blends a translucent bitmap drawn 1:1 (a page's shadow) on
    // its generic path, which splits the rows over Qt's own thread pool and waits for it, some
    // forty times slower for the same pixels.
    impl->painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    double ratio = device->devicePixelRatioF();
    impl->base = ratio > 0.0 ? QTransform::fromScale(1.0 / ratio, 1.0 / ratio) : QTransform();
    impl->transform = Matrix3x2F::Identity();
    impl->clips.clear();
    impl->painter.setClipping(false);
    impl->ApplyWorldTransform();
}

HResult DeviceContext::EndDraw() {
    if (!impl->drawing) return kWrongState;
    HResult hr = kOk;
    if (!impl->clips.empty()) {
        impl->clips.clear();
        hr = kPushPopUnbalanced;
    }
    impl->drawing = false;
    if (!impl->painter.end()) hr = kFail;
    return hr;
}

bool DeviceContext::IsDrawing() const {
    return impl->drawing;
}

void DeviceContext::SetTransform(const Matrix3x2F& transform) {
    impl->transform = transform;
    if (impl->drawing) impl->ApplyWorldTransform();
}

Matrix3x2F DeviceContext::GetTransform() const {
    return impl->transform;
}

void DeviceContext::Clear(Color color) {
    ClearAround(color, RectF{}); // nothing kept: the whole target
}

void DeviceContext::ClearAround(Color color, const RectF& keep) {
    if (!impl->drawing) return;
    QPainter& p = impl->painter;
    QPaintDevice* device = p.device();
    const RectF whole{0.0f, 0.0f, static_cast<float>(device->width()),
                      static_cast<float>(device->height())};
    const RectF inward = WholePixelsOf(keep);
    p.save();
    p.resetTransform();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const RectF& band : BandsAround(whole, inward))
        if (!band.IsEmpty())
            p.fillRect(QRect(static_cast<int>(band.left), static_cast<int>(band.top),
                             static_cast<int>(band.Width()), static_cast<int>(band.Height())),
                       ToQColor(color));
    p.restore();
}

void DeviceContext::FillRectangle(const RectF& rect, const Brush* brush) {
    if (!impl->drawing || !brush) return;
    impl->painter.fillRect(ToQRect(rect), ToQColor(brush->GetColor()));
}

void DeviceContext::DrawRectangle(const RectF& rect, const Brush* brush, float strokeWidth) {
    if (!impl->drawing || !brush || !(strokeWidth > 0.0f)) return;
    // The band between the rectangle grown and shrunk by half the stroke: mitred corners
    // that are covered exactly once (stroking four lines would leave them partly covered).
    const double half = strokeWidth / 2.0;
    const QRectF r = ToQRect(rect);
    QPainterPath band;
    band.setFillRule(Qt::OddEvenFill);
    band.addRect(r.adjusted(-half, -half, half, half));
    const QRectF inner = r.adjusted(half, half, -half, -half);
    if (inner.width() > 0.0 && inner.height() > 0.0) band.addRect(inner);
    impl->painter.fillPath(band, ToQColor(brush->GetColor()));
}

void DeviceContext::FillRoundedRectangle(const RoundedRectF& rect, const Brush* brush) {
    if (!impl->drawing || !brush) return;
    QPainter& p = impl->painter;
    p.setPen(Qt::NoPen);
    p.setBrush(ToQColor(brush->GetColor()));
    p.drawRoundedRect(ToQRect(rect.rect), rect.radiusX, rect.radiusY, Qt::AbsoluteSize);
}

void DeviceContext::DrawRoundedRectangle(const RoundedRectF& rect, const Brush* brush,
                                         float strokeWidth) {
    if (!impl->drawing || !brush || !(strokeWidth > 0.0f)) return;
    QPainter& p = impl->painter;
    p.setPen(MakePen(brush->GetColor(), strokeWidth));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(ToQRect(rect.rect), rect.radiusX, rect.radiusY, Qt::AbsoluteSize);
}

void DeviceContext::FillEllipse(const EllipseF& ellipse, const Brush* brush) {
    if (!impl->drawing || !brush) return;
    QPainter& p = impl->painter;
    p.setPen(Qt::NoPen);
    p.setBrush(ToQColor(brush->GetColor()));
    p.drawEllipse(QPointF(ellipse.center.x, ellipse.center.y), ellipse.radiusX, ellipse.radiusY);
}

void DeviceContext::DrawEllipse(const EllipseF& ellipse, const Brush* brush, float strokeWidth) {
    if (!impl->drawing || !brush || !(strokeWidth > 0.0f)) return;
    QPainter& p = impl->painter;
    p.setPen(MakePen(brush->GetColor(), strokeWidth));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(ellipse.center.x, ellipse.center.y), ellipse.radiusX, ellipse.radiusY);
}

void DeviceContext::DrawLine(PointF from, PointF to, const Brush* brush, float strokeWidth) {
    if (!impl->drawing || !brush || !(strokeWidth > 0.0f)) return;
    QPainter& p = impl->painter;
    // A level or upright line with flat ends, under a transform that keeps it so, covers
    // exactly the rectangle around it: filled as such, the painter skips the stroker, which
    // cost a tenth of a millisecond for a line across the window.
    const Matrix3x2F& m = impl->transform;
    const bool axisAligned = m.m12 == 0.0f && m.m21 == 0.0f;
    if (axisAligned && (from.x == to.x || from.y == to.y)) {
        const float half = strokeWidth / 2.0f;
        const QRectF band = from.y == to.y ? QRectF(QPointF(std::min(from.x, to.x), from.y - half),
                                                    QPointF(std::max(from.x, to.x), from.y + half))
                                           : QRectF(QPointF(from.x - half, std::min(from.y, to.y)),
                                                    QPointF(from.x + half, std::max(from.y, to.y)));
        if (!band.isEmpty()) p.fillRect(band, ToQColor(brush->GetColor()));
        return;
    }
    p.setPen(MakePen(brush->GetColor(), strokeWidth));
    p.drawLine(QPointF(from.x, from.y), QPointF(to.x, to.y));
}

void DeviceContext::DrawText(std::u16string_view text, const TextFormat* format,
                             const RectF& layoutRect, const Brush* brush, DrawTextOptions options) {
    if (!impl->drawing || !format || !brush || text.empty()) return;
    QPainter& p = impl->painter;
    QPaintDevice* device = p.device();
    const TextFormatData& fonts = ResolveTextFormatFonts(*format, *device);

    // Icon code points become their glyphs (those without one are dropped), but only in the
    // interface's own strings: an icon format, or text the caller marks as holding icons.
    const bool iconFormat = format->GetRole() == TextFormat::Role::Icon;
    const bool icons = iconFormat || HasOption(options, DrawTextOptions::InterfaceIcons);
    std::u16string mapped;
    if (icons && ContainsPrivateUse(text)) {
        mapped = MapIconText(text);
        text = mapped;
        if (text.empty()) return;
    } else if (!icons && ContainsPrivateUse(text)) {
        // A document's private characters mean something only in its own fonts; shown as the
        // replacement character, never as whatever glyph a fallback font has there (the icon
        // font has icons).
        mapped.assign(text.begin(), text.end());
        for (char16_t& c : mapped)
            if (IsPrivateUse(c)) c = u'\uFFFD';
        text = mapped;
    }
    QString s = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    s.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    s.replace(QChar(u'\n'), QChar::LineSeparator);
    s.replace(QChar(u'\r'), QChar::LineSeparator);

    Qt::Alignment alignment = Qt::AlignLeading;
    switch (format->GetTextAlignment()) {
    case TextAlignment::Leading:
        alignment = Qt::AlignLeading;
        break;
    case TextAlignment::Center:
        alignment = Qt::AlignHCenter;
        break;
    case TextAlignment::Trailing:
        alignment = Qt::AlignTrailing;
        break;
    }
    const bool wrap = format->GetWordWrapping() == WordWrapping::Wrap;
    const qreal width = std::max(0.0, static_cast<double>(layoutRect.Width()));
    // Runs the main font does not draw: icon glyphs inside interface text, or text inside icon
    // formats.
    QList<QTextLayout::FormatRange> runs;
    for (qsizetype i = 0; icons && i < s.size();) {
        bool other = IsPrivateUse(s[i].unicode()) != iconFormat;
        qsizetype j = i + 1;
        while (j < s.size() && (IsPrivateUse(s[j].unicode()) != iconFormat) == other)
            ++j;
        if (other) {
            QTextLayout::FormatRange run;
            run.start = static_cast<int>(i);
            run.length = static_cast<int>(j - i);
            run.format.setFont(fonts.otherFont);
            runs.push_back(run);
        }
        i = j;
    }

    TextLayoutKey key{
        s,    fonts.mainFont, fonts.otherFont,      !runs.isEmpty(), static_cast<int>(alignment),
        wrap, width,          device->logicalDpiY()};
    // A long text (a note, a snippet) is laid out each time it is drawn rather than kept: the
    // cache holds the interface's short labels, whatever length the notes reach.
    const bool keep = s.size() <= TextLayoutCache::kLongestText;
    std::unique_ptr<CachedTextLayout> once;
    CachedTextLayout* laid = keep ? impl->layouts.Find(key) : nullptr;
    if (!laid) {
        auto made = std::make_unique<CachedTextLayout>(s, fonts.mainFont, device);
        QTextLayout& layout = made->layout;
        QTextOption option;
        option.setAlignment(alignment);
        option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        layout.setTextOption(option);
        if (!runs.isEmpty()) layout.setFormats(runs);
        qreal height = 0.0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0.0, height));
            height += line.height();
        }
        layout.endLayout();
        made->height = height;
        if (keep) {
            laid = impl->layouts.Store(std::move(key), std::move(made));
        } else {
            once = std::move(made);
            laid = once.get();
        }
    }
    const qreal height = laid->height;
    QTextLayout& layout = laid->layout;

    qreal dy = 0.0;
    if (format->GetParagraphAlignment() == ParagraphAlignment::Center)
        dy = (layoutRect.Height() - height) / 2.0;
    else if (format->GetParagraphAlignment() == ParagraphAlignment::Far)
        dy = layoutRect.Height() - height;

    p.setPen(ToQColor(brush->GetColor()));
    const bool clip = HasOption(options, DrawTextOptions::Clip);
    if (clip) {
        p.save();
        p.setClipRect(ToQRect(layoutRect), Qt::IntersectClip);
    }
    layout.draw(&p, QPointF(layoutRect.left, layoutRect.top + dy));
    if (clip) p.restore();
}

float DeviceContext::TextAdvance(std::u16string_view text, const TextFormat* format) const {
    if (!impl->drawing || !format || text.empty()) return 0.0f;
    QPaintDevice* device = impl->painter.device();
    const TextFormatData& fonts = ResolveTextFormatFonts(*format, *device);
    const QFontMetricsF metrics(fonts.mainFont, device);
    return static_cast<float>(metrics.horizontalAdvance(
        QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()))));
}

void DeviceContext::DrawBitmap(const Bitmap* bitmap, const RectF& dest, float opacity,
                               InterpolationMode mode) {
    if (!impl->drawing || !bitmap || dest.IsEmpty() || bitmap->Width() <= 0 ||
        bitmap->Height() <= 0 || !(opacity > 0.0f))
        return;
    QPainter& p = impl->painter;
    BitmapSurfaceData& data = SurfaceDataOf(*bitmap);
    if (data.image.isNull()) {
        LogHrFailed(kFail, kModule, __LINE__);
        return;
    }
    if (opacity < 1.0f) p.setOpacity(opacity);

    const Matrix3x2F& m = impl->transform;
    const bool axisAligned = m.m12 == 0.0f && m.m21 == 0.0f && m.m11 > 0.0f && m.m22 > 0.0f;
    if (mode == InterpolationMode::HighQuality && axisAligned) {
        // Destination in device pixels: left and top rounded (half up), width and height
        // rounded up from the rectangle's own size. That size does not depend on where the
        // rectangle lies, so scrolling keeps the copy, and a tile always reaches the rounded
        // left edge of its right-hand neighbour.
        QRectF device = ToQTransform(m).mapRect(ToQRect(dest));
        const int left = static_cast<int>(std::floor(device.left() + 0.5));
        const int top = static_cast<int>(std::floor(device.top() + 0.5));
        const int w = std::max(1, static_cast<int>(std::ceil(device.width() - 1e-3)));
        const int h = std::max(1, static_cast<int>(std::ceil(device.height() - 1e-3)));
        const bool fits = w <= bitmap->Width() && h <= bitmap->Height();
        if (fits) {
            const QImage* source = &data.image;
            if (w != bitmap->Width() || h != bitmap->Height()) {
                if (data.scaled.isNull() || data.scaledWidth != w || data.scaledHeight != h) {
                    // Qt's smooth scaling averages every source pixel under each destination
                    // pixel when shrinking: an area filter.
                    data.scaled =
                        data.image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                    data.scaledWidth = w;
                    data.scaledHeight = h;
                    ++impl->resamples;
                    if (data.scaled.isNull()) {
                        LogHrFailed(kOutOfMemory, kModule, __LINE__);
                        data.scaledWidth = data.scaledHeight = 0;
                        p.setOpacity(1.0);
                        return;
                    }
                }
                source = &data.scaled;
            }
            p.setWorldTransform(impl->base);
            p.drawImage(QPoint(left, top), *source); // 1:1: nothing resampled
            impl->ApplyWorldTransform();
            if (opacity < 1.0f) p.setOpacity(1.0);
            return;
        }
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform, true); // resampled: bilinear
    p.drawImage(ToQRect(dest), data.image);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (opacity < 1.0f) p.setOpacity(1.0);
}

void DeviceContext::PushAxisAlignedClip(const RectF& rect, AntialiasMode mode) {
    if (!impl->drawing) return;
    (void)mode; // both modes keep whole pixels, see PushClip
    impl->PushClip(rect, false);
}

void DeviceContext::PopAxisAlignedClip() {
    if (!impl->drawing) return;
    impl->PopClip(false);
}

void DeviceContext::PushLayer(const RectF& contentBounds) {
    if (!impl->drawing) return;
    impl->PushClip(contentBounds, true);
}

void DeviceContext::PopLayer() {
    if (!impl->drawing) return;
    impl->PopClip(true);
}

HResult DeviceContext::CreateSolidColorBrush(Color color, std::unique_ptr<Brush>* out) const {
    if (!out) return kInvalidArg;
    *out = std::make_unique<Brush>(color);
    return kOk;
}

HResult DeviceContext::CreateBitmap(int width, int height, std::vector<std::uint8_t> pixels,
                                    int stride, float dpr, std::shared_ptr<Bitmap>* out) const {
    if (!out) return kInvalidArg;
    out->reset();
    if (width <= 0 || height <= 0 || stride < width * 4 ||
        pixels.size() < static_cast<std::size_t>(stride) * static_cast<std::size_t>(height)) {
        LogHrFailed(kInvalidArg, kModule, __LINE__);
        return kInvalidArg;
    }
    *out = std::make_shared<Bitmap>(width, height, stride, std::move(pixels), dpr);
    return kOk;
}

HResult DeviceContext::CreateTextFormat(std::u16string_view family, int weight, float sizePx,
                                        std::unique_ptr<TextFormat>* out) const {
    if (!out) return kInvalidArg;
    out->reset();
    if (family.empty() || !(sizePx > 0.0f)) return kInvalidArg;
    *out = std::make_unique<TextFormat>(TextFormat::Role::Text, std::u16string(family), weight,
                                        sizePx);
    return kOk;
}

HResult DeviceContext::CreateIconFormat(std::u16string_view textFamily, int weight, float sizePx,
                                        std::unique_ptr<TextFormat>* out) const {
    if (!out) return kInvalidArg;
    out->reset();
    if (textFamily.empty() || !(sizePx > 0.0f)) return kInvalidArg;
    *out = std::make_unique<TextFormat>(TextFormat::Role::Icon, std::u16string(textFamily), weight,
                                        sizePx);
    return kOk;
}

std::uint32_t DeviceContext::PixelAt(int x, int y) const {
    const QImage& image = impl->image;
    if (impl->widget || image.isNull() || x < 0 || y < 0 || x >= image.width() ||
        y >= image.height())
        return 0;
    return reinterpret_cast<const std::uint32_t*>(image.constScanLine(y))[x];
}

bool DeviceContext::SaveImage(const std::string& path) const {
    if (impl->widget || impl->image.isNull()) return false;
    return impl->image.save(QString::fromStdString(path));
}

std::uint64_t DeviceContext::ResampleCount() const {
    return impl->resamples;
}

std::size_t DeviceContext::KeptTextLayouts() const {
    return impl->layouts.Count();
}

bool DeviceContext::HasFontFamily(std::u16string_view family) {
    // Each text format asks, some forty at start-up, and the font database answers a family it
    // lacks (the interface's own family usually) by running fontconfig's substitutions again,
    // about 0.1 ms a time. The answers are kept until the application's fonts change (a font
    // registered or removed, the system's fonts changed).
    static std::mutex mutex;
    static std::map<std::u16string, bool, std::less<>> answers;
    static const QGuiApplication* watched = nullptr;
    {
        std::lock_guard lock(mutex);
        if (qGuiApp != watched) {
            answers.clear();
            watched = qGuiApp;
            if (watched)
                QObject::connect(watched, &QGuiApplication::fontDatabaseChanged, watched, [] {
                    std::lock_guard relock(mutex);
                    answers.clear();
                });
        }
        if (const auto known = answers.find(family); known != answers.end()) return known->second;
    }
    // Asked without the lock: the font database may announce a change while it reads the
    // system's fonts.
    const bool present = QFontDatabase::hasFamily(
        QString::fromUtf16(family.data(), static_cast<qsizetype>(family.size())));
    std::lock_guard lock(mutex);
    answers.emplace(std::u16string(family), present);
    return present;
}

} // namespace Quillmere
