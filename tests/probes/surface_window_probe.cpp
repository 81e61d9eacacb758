// Child program for the window-target tests of the graphics context: a real QWidget whose
// paint event draws one frame through D2DContext, grabbed and measured. Argument: the Qt
// scale factor to run at (e.g. 1.5). Prints "key value" lines for the test to check.
#include "document/ReadingMode.h"
#include "render/D2DContext.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace Quillmere;

namespace {

class ProbeWidget : public QWidget {
  public:
    D2DContext ctx;
    HResult lastEnd = kOk;

  protected:
    void paintEvent(QPaintEvent*) override {
        ctx.BeginFrame();
        DeviceContext* dc = ctx.GetDeviceContext();
        // The left half of the top half, in physical pixels, and a one-pixel line at x = 10.
        const float w = static_cast<float>(ctx.PhysicalWidth());
        const float h = static_cast<float>(ctx.PhysicalHeight());
        dc->FillRectangle({0, 0, w / 2, h / 2}, ctx.GetBrush(ColorFromHex(0xFF0000)));
        dc->FillRectangle({10, h / 2, 11, h}, ctx.GetBrush(ColorFromHex(0x00FF00)));
        // An "H" of 20 logical units (20 × dpr pixels) in the bottom-right quarter.
        std::unique_ptr<TextFormat> format;
        ctx.CreateTextFormat(20.0f, kFontWeightNormal, &format);
        dc->DrawText(u"H", format.get(), {w / 2, h / 2, w, h},
                     ctx.GetBrush(ColorFromHex(0xFFFFFF)));
        lastEnd = ctx.EndFrame();
    }
};

int CountRed(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == 0xFFFF0000u) ++n;
    return n;
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (argc > 1) setenv("QT_SCALE_FACTOR", argv[1], 1);
    QApplication app(argc, argv);
    SetCurrentReadingMode(ReadingMode::SmartInvert);

    ProbeWidget widget;
    widget.resize(200, 100);
    widget.show();
    HResult hr = widget.ctx.Init(&widget);
    std::printf("init %d\n", hr);
    std::printf("dpi %u\n", widget.ctx.DpiX());
    std::printf("physical %ux%u\n", widget.ctx.PhysicalWidth(), widget.ctx.PhysicalHeight());
    std::printf("logical %ux%u\n", widget.ctx.LogicalWidth(), widget.ctx.LogicalHeight());

    // Outside a paint event the window cannot be drawn on.
    widget.ctx.BeginFrame();
    std::printf("outside_paint_end 0x%08X\n", static_cast<unsigned>(widget.ctx.EndFrame()));

    const QImage img = widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    std::printf("painted_end %d\n", widget.lastEnd);
    std::printf("image %dx%d\n", img.width(), img.height());
    std::printf("red_pixels %d\n", CountRed(img));
    const int mid = img.height() / 2;
    std::printf("red_edge %d %d\n", img.pixel(img.width() / 2 - 1, 0) == 0xFFFF0000u,
                img.pixel(img.width() / 2, 0) == 0xFFFF0000u);
    std::printf("line %d %d %d\n", img.pixel(9, mid + 2) == 0xFF00FF00u,
                img.pixel(10, mid + 2) == 0xFF00FF00u, img.pixel(11, mid + 2) == 0xFF00FF00u);
    std::printf("background 0x%08X\n", img.pixel(img.width() - 1, img.height() - 1));
    int top = img.height(), bottom = 0;
    for (int y = mid; y < img.height(); ++y)
        for (int x = img.width() / 2; x < img.width(); ++x)
            if (qRed(img.pixel(x, y)) > 0 && qGreen(img.pixel(x, y)) > 0) {
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
    std::printf("text_height %d\n", bottom - top);
    return 0;
}
