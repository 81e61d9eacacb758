// PrintPlan: page selection, placement on the sheet and band sizes of a print job (see
// PrintPlan.h). Pure arithmetic; any thread.
#include "document/PrintPlan.h"

#include <algorithm>
#include <cmath>

namespace Quillmere {

// Works out what a print job needs before any pixel is drawn: the page indices, each page's
// rectangle and image size, and how the image is cut into bands. The functions keep no state;
// PrintBandRows builds on PrintRowStride, so the band size accounts for the row padding.
std::vector<int> PagesToPrint(const PrintSelection& selection, int pageCount, int currentPage) {
    std::vector<int> pages;
    if (pageCount <= 0) return pages;
    switch (selection.kind) {
    case PrintRangeKind::All:
        for (int i = 0; i < pageCount; ++i)
            pages.push_back(i);
        break;
    case PrintRangeKind::Current:
        pages.push_back(std::clamp(currentPage, 0, pageCount - 1));
        break;
    case PrintRangeKind::Spans:
        for (const PrintPageSpan& span : selection.spans) {
            // With 7 pages, a span typed 9 to 5 becomes 5 to 7 and adds indices 4, 5 and 6. A span
            // wholly outside the document leaves `first` above `last` and adds nothing;
            // overlapping spans repeat their pages.
            const int first = std::max(std::min(span.from, span.to), 1);
            const int last = std::min(std::max(span.from, span.to), pageCount);
            for (int page = first; page <= last; ++page)
                pages.push_back(page - 1);
        }
        break;
    }
    return pages;
}

SheetPlacement PlaceOnSheet(double pageWidth, double pageHeight, double areaWidth,
                            double areaHeight, double deviceDpi) {
    SheetPlacement placement;
    if (!(pageWidth > 0.0) || !(pageHeight > 0.0) || !(areaWidth > 0.0) || !(areaHeight > 0.0) ||
        !(deviceDpi > 0.0))
        return placement;
    const bool pageLandscape = pageWidth > pageHeight;
    const bool areaLandscape = areaWidth > areaHeight;
    const bool pageSquare = pageWidth == pageHeight;
    const bool areaSquare = areaWidth == areaHeight;
    // A square page or area gains nothing from turning, so it stays upright.
    placement.quarterTurns = (!pageSquare && !areaSquare && pageLandscape != areaLandscape) ? 1 : 0;
    const double w = placement.quarterTurns ? pageHeight : pageWidth;
    const double h = placement.quarterTurns ? pageWidth : pageHeight;
    const double fit = std::min(areaWidth / w, areaHeight / h); // device pixels per point
    placement.width = w * fit;
    placement.height = h * fit;
    placement.x = (areaWidth - placement.width) / 2.0;
    placement.y = (areaHeight - placement.height) / 2.0;
    // Only the image gets coarser, not the printed size: at 1200 dpi the factor is 0.5, so each
    // image pixel covers two device pixels each way.
    placement.renderScale = fit * std::min(1.0, kMaxPrintDpi / deviceDpi);
    // An extremely narrow page could round to 0, which callers read as an empty placement.
    placement.pixelWidth = std::max(1, static_cast<int>(std::lround(w * placement.renderScale)));
    placement.pixelHeight = std::max(1, static_cast<int>(std::lround(h * placement.renderScale)));
    return placement;
}

int PrintRowStride(int pixelWidth) {
    // Five pixels take 15 bytes and are padded to 16; four take 12 and need no padding.
    return (std::max(pixelWidth, 1) * 3 + 3) & ~3;
}

int PrintBandRows(int pixelWidth, std::size_t bandBytes) {
    const std::size_t rows = bandBytes / static_cast<std::size_t>(PrintRowStride(pixelWidth));
    // The cap keeps the count well inside int however large `bandBytes` is; the minimum of 1 keeps
    // a band loop moving even when one row exceeds the budget.
    return static_cast<int>(std::max<std::size_t>(1, std::min<std::size_t>(rows, 1 << 20)));
}

} // namespace Quillmere
