// Draws the application icon, the crescent mark of the start screen, in the sizes the desktop
// asks for and writes them as PNG files into DIR/hicolor/<size>x<size>/apps/quillmere.png.
// The mark uses the start screen's own geometry (ComputeCrescent) and the Smart Invert
// colours, on a rounded dark square. Run by hand when the mark changes; the PNGs are committed:
//   build/resources/quillmere_make_icons resources/icons
#include "document/ReadingMode.h"
#include "render/D2DContext.h"
#include "render/DeviceContext.h"
#include "ui/PageView.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace Quillmere;

namespace {

bool DrawIcon(int size, const std::filesystem::path& file) {
    D2DContext context;
    if (Failed(context.InitOffscreen(size, size, 96))) return false;
    DeviceContext* dc = context.GetDeviceContext();
    const ReadingModeInfo& mode = GetReadingModeInfo(ReadingMode::SmartInvert);
    const float s = static_cast<float>(size);
    Color accent = mode.accentColor;
    accent.a = 1.0f; // the icon shows the mark at full strength

    dc->BeginDraw();
    dc->Clear(Color{0.0f, 0.0f, 0.0f, 0.0f}); // transparent outside the square
    const RoundedRectF square{{0.0f, 0.0f, s, s}, 0.22f * s, 0.22f * s};
    dc->FillRoundedRectangle(square, context.GetBrush(mode.pageColor));
    // The disc sits a little left of centre so that the crescent's mass is centred.
    const CrescentShape crescent = ComputeCrescent({0.46f * s, 0.53f * s}, 0.34f * s);
    dc->FillEllipse(crescent.disc, context.GetBrush(accent));
    dc->FillEllipse(crescent.bite, context.GetBrush(mode.pageColor));
    if (Failed(dc->EndDraw())) return false;

    std::filesystem::create_directories(file.parent_path());
    return dc->SaveImage(file.string());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const std::filesystem::path dir = argv[1];
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const auto file = dir / "hicolor" / name / "apps" / "quillmere.png";
        if (!DrawIcon(size, file)) {
            std::fprintf(stderr, "could not write %s\n", file.c_str());
            return 1;
        }
        std::printf("%s\n", file.c_str());
    }
    return 0;
}
