// A PDF of four pages, each with a box of its own colour, written by the printing tests (never
// committed): pages 1-3 are portrait, 200 × 300 points, page 4 is landscape, 300 × 200, with a
// marker square in its top-left corner, so a page turned on the sheet shows which way it went.
#pragma once

#include "support/PdfObjects.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace QuillmereTest {

struct Rgb8 {
    int r, g, b;
};

// The colour of each page's box, as the PDF states it (0..255 per channel).
inline const std::vector<Rgb8>& ColouredPageBoxes() {
    static const std::vector<Rgb8> boxes = {
        {230, 30, 30}, {30, 170, 60}, {30, 60, 220}, {240, 200, 30}};
    return boxes;
}
inline constexpr Rgb8 kLandscapeMarker{200, 30, 200};

// Box of portrait pages: x 40..160, y 60..240 points from the top-left corner, and a black bar
// near the bottom. Landscape page: box x 80..280, y 20..180; marker x 10..60, y 10..60.
inline std::string ColouredPagesPdf() {
    auto colour = [](const Rgb8& c) {
        char text[64];
        std::snprintf(text, sizeof text, "%.4f %.4f %.4f rg ", c.r / 255.0, c.g / 255.0,
                      c.b / 255.0);
        return std::string(text);
    };
    struct PageText {
        const char* mediaBox;
        std::string content;
    };
    std::vector<PageText> pages;
    for (int i = 0; i < 3; ++i)
        pages.push_back({"[0 0 200 300]", colour(ColouredPageBoxes()[i]) +
                                              "40 60 120 180 re f 0 g 20 20 160 6 re f"});
    // PDF space grows upwards: the marker's top-left corner (10, 10) is y 190 from the bottom.
    pages.push_back({"[0 0 300 200]", colour(ColouredPageBoxes()[3]) + "80 20 200 160 re f " +
                                          colour(kLandscapeMarker) + "10 140 50 50 re f"});

    const int count = static_cast<int>(pages.size());
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    std::string kids;
    for (int i = 0; i < count; ++i)
        kids += std::to_string(3 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Pages /Count " + std::to_string(count) + " /Kids [" + kids +
                      "] >>");
    for (int i = 0; i < count; ++i) {
        objects.push_back(std::string("<< /Type /Page /Parent 2 0 R /MediaBox ") +
                          pages[i].mediaBox + " /Contents " + std::to_string(4 + 2 * i) +
                          " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(pages[i].content.size()) +
                          " >>\nstream\n" + pages[i].content + "\nendstream");
    }
    return PdfFromObjects(objects);
}

// A printed colour against the one expected, within `tolerance` per channel.
inline void ExpectColour(Rgb8 seen, Rgb8 expected, const std::string& where, int tolerance = 3) {
    EXPECT_NEAR(seen.r, expected.r, tolerance) << where;
    EXPECT_NEAR(seen.g, expected.g, tolerance) << where;
    EXPECT_NEAR(seen.b, expected.b, tolerance) << where;
}

} // namespace QuillmereTest
