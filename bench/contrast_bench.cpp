// Contrast of dark text on light neutral boxes in every reading mode (WCAG ratio of the text's
// colour to the box's), on a real page and on synthetic boxes. The real page is rendered whole
// through the reader's own render path (pictures rule as the reader's default); the box and the
// text inside it are found in the Original render: the most common light grey is the box, the
// near-black pixels with box on both sides in their row are its text. Their positions are then
// read in each mode's render. Run by hand:
//   build/bench/contrast_bench [PDF] [PAGE (0-based)] [WIDTH in pixels]
#include "document/Document.h"
#include "document/Page.h"
#include "document/ReadingMode.h"
#include "document/ScopedContext.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace Quillmere;

namespace {

struct Rgb8 {
    int r, g, b;
};

float Luminance(Rgb8 c) {
    return 0.2126f * SrgbToLinear(c.r / 255.0f) + 0.7152f * SrgbToLinear(c.g / 255.0f) +
           0.0722f * SrgbToLinear(c.b / 255.0f);
}

float Contrast(Rgb8 a, Rgb8 b) {
    const float la = Luminance(a) + 0.05f, lb = Luminance(b) + 0.05f;
    return std::max(la, lb) / std::min(la, lb);
}

std::string Name(ReadingMode mode) {
    std::string name;
    for (const char16_t* c = GetReadingModeInfo(mode).name; *c; ++c)
        name.push_back(char(*c));
    return name;
}

Rgb8 At(const RenderedTile& image, std::size_t index) {
    const std::uint8_t* p =
        image.pixels.data() + (index / image.width) * image.stride + (index % image.width) * 4;
    return {p[2], p[1], p[0]};
}

// The most common colour of `image` at `positions`.
Rgb8 MostCommon(const RenderedTile& image, const std::vector<std::size_t>& positions) {
    std::map<int, int> counts;
    for (std::size_t i : positions) {
        const Rgb8 c = At(image, i);
        ++counts[(c.r << 16) | (c.g << 8) | c.b];
    }
    const auto best = std::max_element(counts.begin(), counts.end(),
                                       [](auto& a, auto& b) { return a.second < b.second; });
    const int v = best == counts.end() ? 0 : best->first;
    return {v >> 16, (v >> 8) & 0xFF, v & 0xFF};
}

struct BoxAndText {
    int boxGrey = -1;
    std::vector<std::size_t> box, text;
};

// In an Original render: the most common neutral grey between 0.70 and 0.97 is the box; a
// pixel darker than 0.16 with a box pixel within 48 pixels to its left and to its right, in its
// own row, is text on the box.
BoxAndText FindBox(const RenderedTile& original) {
    BoxAndText found;
    std::vector<int> greys(256);
    const std::size_t n = static_cast<std::size_t>(original.width) * original.height;
    for (std::size_t i = 0; i < n; ++i) {
        const Rgb8 c = At(original, i);
        if (c.r == c.g && c.g == c.b && c.r >= 179 && c.r <= 247) ++greys[c.r];
    }
    found.boxGrey = static_cast<int>(std::max_element(greys.begin(), greys.end()) - greys.begin());
    if (greys[found.boxGrey] == 0) return found;
    constexpr int kReach = 48;
    for (int y = 0; y < original.height; ++y) {
        int lastBox = -kReach - 1;
        std::vector<int> darkSinceBox;
        for (int x = 0; x < original.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * original.width + x;
            const Rgb8 c = At(original, i);
            if (c.r == found.boxGrey && c.g == found.boxGrey && c.b == found.boxGrey) {
                found.box.push_back(i);
                for (int dx : darkSinceBox)
                    if (x - dx <= kReach)
                        found.text.push_back(y * std::size_t(original.width) + dx);
                darkSinceBox.clear();
                lastBox = x;
            } else if (Luminance(c) < 0.02f && x - lastBox <= kReach) {
                darkSinceBox.push_back(x);
            }
        }
    }
    return found;
}

void RealPage(const std::string& pdf, int pageIndex, int width) {
    Document doc;
    if (!doc.Open(pdf)) {
        std::fprintf(stderr, "cannot open %s\n", pdf.c_str());
        return;
    }
    std::shared_ptr<Page> page = doc.GetPage(pageIndex);
    const ScopedContext own = doc.CloneContext();
    if (!page || !own) return;
    const int height = static_cast<int>(width * page->GetHeight() / page->GetWidth() + 0.5f);
    const RenderedTile original =
        page->RenderPageImage(own.get(), width, height, ReadingMode::Original);
    const BoxAndText found = FindBox(original);
    if (found.text.empty()) {
        std::printf("%s page %d: no text on a light neutral box found\n", pdf.c_str(), pageIndex);
        return;
    }
    const Rgb8 box = MostCommon(original, found.box), text = MostCommon(original, found.text);
    std::printf("%s page %d (%d x %d px): box grey %d (%.3f), %zu box and %zu text pixels; "
                "Original %.1f:1\n",
                pdf.c_str(), pageIndex, width, height, found.boxGrey, found.boxGrey / 255.0f,
                found.box.size(), found.text.size(), Contrast(box, text));
    std::printf("%-14s %14s %14s %10s %12s\n", "mode", "box", "text", "contrast", "ink/paper");
    for (int m = 0; m < kReadingModeCount - 1; ++m) {
        const auto mode = static_cast<ReadingMode>(m);
        const RenderedTile shown = page->RenderPageImage(own.get(), width, height, mode);
        const Rgb8 b = MostCommon(shown, found.box), t = MostCommon(shown, found.text);
        const Color paper = PaperColor(mode);
        const ColorF4 ink = TransformColor({0, 0, 0, 1}, &GetReadingModeInfo(mode), mode);
        const Rgb8 p8{int(paper.r * 255 + 0.5f), int(paper.g * 255 + 0.5f),
                      int(paper.b * 255 + 0.5f)};
        const Rgb8 i8{int(ink.r * 255 + 0.5f), int(ink.g * 255 + 0.5f), int(ink.b * 255 + 0.5f)};
        std::printf("%-14s   #%02X%02X%02X        #%02X%02X%02X %9.1f:1 %10.1f:1\n",
                    Name(mode).c_str(), b.r, b.g, b.b, t.r, t.g, t.b, Contrast(b, t),
                    Contrast(p8, i8));
    }
}

// Black text on boxes of greys 0.75 to 0.95, each box a block of box pixels with black pixels
// among them, recoloured as one tile.
void SyntheticBoxes() {
    const float greys[] = {0.75f, 0.80f, 0.85f, 0.90f, 0.95f};
    std::printf("\nblack text on synthetic neutral boxes (contrast per box grey)\n%-14s", "mode");
    for (float g : greys)
        std::printf(" %8.2f", g);
    std::printf("\n");
    for (int m = 0; m < kReadingModeCount; ++m) {
        const auto mode = static_cast<ReadingMode>(m);
        std::printf("%-14s", Name(mode).c_str());
        for (float g : greys) {
            const auto v = static_cast<std::uint8_t>(g * 255.0f + 0.5f);
            std::vector<std::uint8_t> block(8 * 8 * 4);
            for (int i = 0; i < 64; ++i) {
                const std::uint8_t c = (i % 3 == 0) ? 0 : v;
                block[i * 4] = block[i * 4 + 1] = block[i * 4 + 2] = c;
                block[i * 4 + 3] = 255;
            }
            ApplyReadingMode(block.data(), 8, 8, 32, &GetReadingModeInfo(mode), mode);
            const Rgb8 text{block[2], block[1], block[0]}, box{block[6], block[5], block[4]};
            std::printf(" %6.1f:1", Contrast(text, box));
        }
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string pdf =
        argc > 1 ? argv[1] : std::string(QM_SHARED_PDF_DIR) + "/memoir-manual.pdf";
    const int page = argc > 2 ? std::atoi(argv[2]) : 78;
    const int width = argc > 3 ? std::atoi(argv[3]) : 1275;
    RealPage(pdf, page, width);
    SyntheticBoxes();
    return 0;
}
