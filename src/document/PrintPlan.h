// PrintPlan: the arithmetic of a print job, apart from any printer or toolkit: which pages the
// choice made in the print dialog names, where each page sits on the sheet's printable area
// (fitted whole, turned a quarter when that prints it larger), the resolution it is drawn at
// and how many pixel rows one band holds. Pure functions for any thread. Page sizes are in
// points; sheet lengths in the printer's device pixels, origin at the printable area's corner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quillmere {

// What the print dialog was left at: every page, the page spans typed ("2-3, 7"), or the page
// being read.
enum class PrintRangeKind : std::uint8_t { All, Spans, Current };

// Pages `from`..`to` as the user names them: 1-based, both included.
struct PrintPageSpan {
    int from = 1;
    int to = 1;
};

struct PrintSelection {
    PrintRangeKind kind = PrintRangeKind::All;
    std::vector<PrintPageSpan> spans; // for Spans, in the order given
};

// The 0-based pages to print, in order: every page; the pages of each span in turn (a span
// typed backwards is read forwards, pages past the document's end are dropped); or
// `currentPage` (0-based, clamped into the document). Empty when nothing named is in the
// document, or the document has no pages.
std::vector<int> PagesToPrint(const PrintSelection& selection, int pageCount, int currentPage);

// Printers print at up to 1200 dpi or more; past this the paper shows no difference while a
// page costs four times the pixels, so pages are drawn at most this fine and scaled up.
constexpr double kMaxPrintDpi = 600.0;

// One page on its sheet. The page is turned `quarterTurns` × 90° clockwise (0 or 1), drawn as
// an image of `pixelWidth` × `pixelHeight` pixels at `renderScale` pixels per point, and that
// image fills the rectangle (x, y, width, height) of device pixels, centred in the area.
struct SheetPlacement {
    int quarterTurns = 0;
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    double renderScale = 0.0;
    int pixelWidth = 0;
    int pixelHeight = 0;
};

// Places a `pageWidth` × `pageHeight` point page on a printable area of `areaWidth` ×
// `areaHeight` device pixels at `deviceDpi`. The page keeps its aspect ratio and is scaled,
// up or down, to fill the area's width or height. A page whose orientation differs from the
// area's (a landscape table on portrait paper) is turned a quarter clockwise, which prints it
// larger; choosing landscape paper in the dialog prints it upright. The image is drawn at the
// device's resolution, at most kMaxPrintDpi. An empty page or area gives an empty placement
// (pixelWidth 0).
SheetPlacement PlaceOnSheet(double pageWidth, double pageHeight, double areaWidth,
                            double areaHeight, double deviceDpi);

// Bytes of pixels a band may hold: a 600-dpi A4 page is about 35 MB of RGB, so it is drawn and
// handed to the printer a band of rows at a time.
constexpr std::size_t kPrintBandBytes = std::size_t{8} << 20;

// Bytes per row of an RGB image `pixelWidth` wide, rounded up to four bytes (the row alignment
// the printer's image wrapper expects).
int PrintRowStride(int pixelWidth);

// Rows of one band of an image `pixelWidth` wide: as many as fit in `bandBytes`, at least one.
int PrintBandRows(int pixelWidth, std::size_t bandBytes = kPrintBandBytes);

} // namespace Quillmere
