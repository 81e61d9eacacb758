// The print job's arithmetic: the pages a dialog choice names, where a page sits on the sheet
// (fitted, centred, turned when its orientation is not the paper's) and the size of a band.
#include "document/PrintPlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Quillmere;

namespace {

struct RangeCase {
    const char* what;
    PrintSelection selection;
    int pageCount;
    int currentPage;
    std::vector<int> expected; // 0-based
};

const PrintSelection kAll{PrintRangeKind::All, {}};
const PrintSelection kCurrent{PrintRangeKind::Current, {}};
PrintSelection Spans(std::vector<PrintPageSpan> spans) {
    return PrintSelection{PrintRangeKind::Spans, std::move(spans)};
}

} // namespace

TEST(PrintPlanTest, PagesTheDialogChoiceNames) {
    const RangeCase cases[] = {
        {"all pages", kAll, 4, 2, {0, 1, 2, 3}},
        {"all of an empty document", kAll, 0, 0, {}},
        {"pages 2-3 of 4", Spans({{2, 3}}), 4, 0, {1, 2}},
        {"a span typed backwards", Spans({{3, 2}}), 4, 0, {1, 2}},
        {"a span past the end is cut at it", Spans({{3, 9}}), 4, 0, {2, 3}},
        {"a span wholly past the end", Spans({{7, 9}}), 4, 0, {}},
        {"a span from page 0", Spans({{0, 2}}), 4, 0, {0, 1}},
        {"several spans in their order", Spans({{4, 4}, {1, 2}}), 4, 0, {3, 0, 1}},
        {"the current page", kCurrent, 4, 2, {2}},
        {"a current page past the end", kCurrent, 4, 9, {3}},
        {"a current page before the start", kCurrent, 4, -1, {0}},
        {"the current page of an empty document", kCurrent, 0, 0, {}},
    };
    for (const RangeCase& c : cases)
        EXPECT_EQ(PagesToPrint(c.selection, c.pageCount, c.currentPage), c.expected) << c.what;
}

TEST(PrintPlanTest, APageIsFittedCentredAndTurnedToTheSheet) {
    // A4's printable area at 600 dpi, upright and on its side.
    constexpr double kW = 4961.0, kH = 7016.0;
    struct Case {
        const char* what;
        double pageWidth, pageHeight, areaWidth, areaHeight, dpi;
        int quarterTurns;
        double renderDpi; // device pixels per inch the image is drawn at
    };
    const Case cases[] = {
        {"portrait page, portrait paper", 612, 792, kW, kH, 600, 0, 600},
        {"landscape page, portrait paper: turned", 792, 612, kW, kH, 600, 1, 600},
        {"landscape page, landscape paper", 792, 612, kH, kW, 600, 0, 600},
        {"portrait page, landscape paper: turned", 612, 792, kH, kW, 600, 1, 600},
        {"square page is never turned", 500, 500, kW, kH, 600, 0, 600},
        {"a small page is scaled up", 100, 150, kW, kH, 600, 0, 600},
        {"a 1200-dpi printer gets 600-dpi pixels", 612, 792, 2 * kW, 2 * kH, 1200, 0, 600},
        {"a 300-dpi printer gets its own resolution", 612, 792, kW / 2, kH / 2, 300, 0, 300},
    };
    for (const Case& c : cases) {
        const SheetPlacement p =
            PlaceOnSheet(c.pageWidth, c.pageHeight, c.areaWidth, c.areaHeight, c.dpi);
        EXPECT_EQ(p.quarterTurns, c.quarterTurns) << c.what;
        const double w = c.quarterTurns ? c.pageHeight : c.pageWidth;
        const double h = c.quarterTurns ? c.pageWidth : c.pageHeight;
        // The whole page shows, as large as the area allows, its shape kept, in the middle.
        EXPECT_LE(p.width, c.areaWidth + 1e-6) << c.what;
        EXPECT_LE(p.height, c.areaHeight + 1e-6) << c.what;
        EXPECT_TRUE(std::abs(p.width - c.areaWidth) < 1e-6 ||
                    std::abs(p.height - c.areaHeight) < 1e-6)
            << c.what;
        EXPECT_NEAR(p.width / p.height, w / h, 1e-9) << c.what;
        EXPECT_NEAR(2 * p.x + p.width, c.areaWidth, 1e-6) << c.what;
        EXPECT_NEAR(2 * p.y + p.height, c.areaHeight, 1e-6) << c.what;
        // The image's pixels at the resolution it is drawn at.
        const double scale = p.width / w * c.renderDpi / c.dpi;
        EXPECT_NEAR(p.renderScale, scale, 1e-9) << c.what;
        EXPECT_EQ(p.pixelWidth, static_cast<int>(std::lround(w * scale))) << c.what;
        EXPECT_EQ(p.pixelHeight, static_cast<int>(std::lround(h * scale))) << c.what;
    }
    // Letter on A4 at 600 dpi: the width fills the area, the height is centred.
    const SheetPlacement letter = PlaceOnSheet(612, 792, kW, kH, 600);
    EXPECT_DOUBLE_EQ(letter.x, 0.0);
    EXPECT_NEAR(letter.y, (kH - 792 * kW / 612) / 2, 1e-6);
    EXPECT_EQ(letter.pixelWidth, 4961);

    for (const SheetPlacement& empty :
         {PlaceOnSheet(0, 792, kW, kH, 600), PlaceOnSheet(612, 792, 0, kH, 600),
          PlaceOnSheet(612, 792, kW, kH, 0)})
        EXPECT_EQ(empty.pixelWidth, 0);
}

TEST(PrintPlanTest, BandsHoldAtMostTheirBytesInWholeAlignedRows) {
    EXPECT_EQ(PrintRowStride(1), 4);
    EXPECT_EQ(PrintRowStride(3), 12);
    EXPECT_EQ(PrintRowStride(5), 16);
    EXPECT_EQ(PrintRowStride(4961), 14884);
    // A 600-dpi A4 page (about 35 MB) goes in bands of 8 MiB.
    EXPECT_EQ(PrintBandRows(4961), static_cast<int>(kPrintBandBytes / 14884));
    EXPECT_LE(static_cast<std::size_t>(PrintBandRows(4961)) * 14884, kPrintBandBytes);
    EXPECT_EQ(PrintBandRows(10, 100), 3);     // rows of 32 bytes
    EXPECT_EQ(PrintBandRows(100000, 100), 1); // never no rows
}
