// A small PDF with raster pictures, written by the tests that need it with MuPDF's own PDF
// writer (nothing is committed). Page geometry is given here in page points with the origin at
// the top-left corner, as the renderer's device space at scale 1.
#pragma once

#include <string>

namespace QuillmereTest {

// Pages of the picture fixture (all 300 × 300 points):
// 0: a colourful 16 × 16 image at (20, 20)-(140, 120); text beside it at x 160..; a stencil
//    (an image mask painted red) at (160, 160)-(260, 200); a second image at (20, 160)-(140,
//    280) clipped to (40, 200)-(100, 260); and black text over white at the bottom.
// 1: a dark slide: the whole page filled with #1A2B3C, light text on it, no picture.
// 2: a scanned page: one light image covering the whole page, text over it.
// 3: text only, in black on white, and a light-grey box (sRGB 0.85) with black text in it.
// 4: an image that only shapes a soft mask (a luminosity mask group), and a grey square.
constexpr float kFixturePage = 300.0f;

// Writes the fixture to `file`; false (with the MuPDF message on standard error) on failure.
bool WritePictureFixture(const std::string& file);

} // namespace QuillmereTest
