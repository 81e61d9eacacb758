// The print job against a recording sink: every page goes out band by band in its original
// colours, the bands tile the page's rectangle on the sheet, a stop request ends the job
// between bands or pages, and failures come back in plain words.
#include "document/PrintJob.h"
#include "document/Document.h"

#include "support/ColouredPagesPdf.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

// A 200 × 300-pixel printable area at 72 dpi: a portrait page of the fixture lands on it at
// one pixel per point, so a band's pixels can be checked against the page's points.
class RecordingSink final : public PrintSink {
  public:
    struct Band {
        int page, top, rows, width;
        double x, y, drawWidth, drawHeight;
    };
    PrintSheet sheet{200.0, 300.0, 72.0};
    std::vector<int> sheetsBegun;
    std::vector<Band> bands;
    std::vector<std::vector<std::uint8_t>> images; // per sheet: the rows received, packed RGB
    std::vector<bool> finishes;                    // the `complete` of each Finish
    bool withdraws = true;                         // an incomplete job's sheets are withdrawn
    std::function<void()> afterBand;               // runs after each band is recorded
    int refuseBand = -1;                           // this band (0-based, of the job) fails

    PrintSheet Sheet() const override { return sheet; }
    bool BeginSheet(int index, std::string&) override {
        sheetsBegun.push_back(index);
        images.emplace_back();
        return true;
    }
    bool DrawBand(const PrintBand& band, std::string& reason) override {
        if (static_cast<int>(bands.size()) == refuseBand) {
            reason = "the printer ran out of paper";
            return false;
        }
        bands.push_back({band.page, band.top, band.rows, band.width, band.x, band.y, band.drawWidth,
                         band.drawHeight});
        for (int row = 0; row < band.rows; ++row) {
            const std::uint8_t* line = band.rgb + static_cast<std::size_t>(row) * band.stride;
            images.back().insert(images.back().end(), line, line + band.width * 3);
        }
        if (afterBand) afterBand();
        return true;
    }
    PrintFinish Finish(bool complete) override {
        finishes.push_back(complete);
        return PrintFinish{true, withdraws, {}};
    }
};

class PrintJobTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto file = dir.path() / "coloured.pdf";
        WriteFile(file, ColouredPagesPdf());
        document = std::make_shared<Document>();
        ASSERT_TRUE(document->Open(file));
        ASSERT_EQ(document->GetPageCount(), 4);
    }

    TempDir dir;
    std::shared_ptr<Document> document;
    static constexpr std::size_t kSmallBands = 600 * 8; // eight rows of a 200-pixel page
};

Rgb8 PixelAt(const std::vector<std::uint8_t>& image, int width, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
    return {image[at], image[at + 1], image[at + 2]};
}

} // namespace

TEST_F(PrintJobTest, EachPageGoesOutBandByBandInItsOriginalColours) {
    RecordingSink sink;
    std::vector<double> progress;
    PrintJob job(document, {1, 2}, kSmallBands);
    const PrintOutcome outcome =
        job.Run(sink, std::stop_token(), [&](double done, int, int) { progress.push_back(done); });
    EXPECT_EQ(outcome.status, PrintOutcome::Status::Printed);
    EXPECT_EQ(outcome.pagesPrinted, 2);
    EXPECT_EQ(sink.sheetsBegun, (std::vector<int>{0, 1}));
    EXPECT_EQ(sink.finishes, (std::vector<bool>{true}));

    // 300 rows in bands of 8: 38 bands a page, each below the last, filling the sheet.
    ASSERT_EQ(sink.bands.size(), 76u);
    for (int sheet = 0; sheet < 2; ++sheet) {
        int nextTop = 0;
        double nextY = 0.0;
        for (int b = 0; b < 38; ++b) {
            const RecordingSink::Band& band = sink.bands[sheet * 38 + b];
            EXPECT_EQ(band.page, sheet + 1);
            EXPECT_EQ(band.top, nextTop);
            EXPECT_EQ(band.rows, b < 37 ? 8 : 4);
            EXPECT_EQ(band.width, 200);
            EXPECT_DOUBLE_EQ(band.x, 0.0);
            EXPECT_DOUBLE_EQ(band.drawWidth, 200.0);
            EXPECT_NEAR(band.y, nextY, 1e-9);
            nextTop += band.rows;
            nextY += band.drawHeight;
        }
        EXPECT_EQ(nextTop, 300);
        EXPECT_NEAR(nextY, 300.0, 1e-9);
        // The box in the colour the PDF gives it; white paper around it.
        const std::vector<std::uint8_t>& image = sink.images[sheet];
        ASSERT_EQ(image.size(), 200u * 300u * 3u);
        ExpectColour(PixelAt(image, 200, 100, 150), ColouredPageBoxes()[sheet + 1], "box");
        ExpectColour(PixelAt(image, 200, 5, 5), {255, 255, 255}, "paper");
    }
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
}

TEST_F(PrintJobTest, ALandscapePageIsTurnedAQuarterClockwiseOnPortraitPaper) {
    RecordingSink sink;
    PrintJob job(document, {3});
    ASSERT_EQ(job.Run(sink, std::stop_token()).status, PrintOutcome::Status::Printed);
    ASSERT_EQ(sink.images.size(), 1u);
    // 300 × 200 points turned: 200 × 300 pixels. The marker in the page's top-left corner
    // (10..60, 10..60) is now in the sheet's top-right corner.
    const std::vector<std::uint8_t>& image = sink.images[0];
    ASSERT_EQ(image.size(), 200u * 300u * 3u);
    ExpectColour(PixelAt(image, 200, 200 - 35, 35), kLandscapeMarker, "marker, top right");
    ExpectColour(PixelAt(image, 200, 35, 35), {255, 255, 255}, "top left");
    ExpectColour(PixelAt(image, 200, 100, 180), ColouredPageBoxes()[3], "box");
}

TEST_F(PrintJobTest, AStopRequestEndsTheJobBetweenBandsOrPages) {
    struct Case {
        const char* what;
        int stopAfterBands; // -1: before the job starts
        std::size_t bandsSent;
        std::vector<int> sheetsBegun;
        bool withdraws;   // what the printer can do with sheets drawn
        int pagesPrinted; // sheets that still come out
    };
    const Case cases[] = {
        {"stopped before it began", -1, 0, {}, true, 0},
        {"stopped after three bands", 3, 3, {0}, true, 0},
        {"stopped after the first page's last band", 38, 38, {0}, true, 0},
        {"stopped there, on a printer that prints what it got", 38, 38, {0}, false, 1},
        {"stopped within the second page, likewise: it comes out half drawn",
         40,
         40,
         {0, 1},
         false,
         2},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        sink.withdraws = c.withdraws;
        std::stop_source stop;
        if (c.stopAfterBands < 0) stop.request_stop();
        sink.afterBand = [&] {
            if (static_cast<int>(sink.bands.size()) == c.stopAfterBands) stop.request_stop();
        };
        PrintJob job(document, {0, 1, 2}, kSmallBands);
        const PrintOutcome outcome = job.Run(sink, stop.get_token());
        EXPECT_EQ(outcome.status, PrintOutcome::Status::Cancelled) << c.what;
        EXPECT_EQ(sink.bands.size(), c.bandsSent) << c.what;
        EXPECT_EQ(sink.sheetsBegun, c.sheetsBegun) << c.what;
        EXPECT_EQ(outcome.pagesPrinted, c.pagesPrinted) << c.what;
        EXPECT_EQ(outcome.pagesAsked, 3) << c.what;
        EXPECT_EQ(sink.finishes, (std::vector<bool>{false})) << c.what; // told it is incomplete
    }
}

TEST_F(PrintJobTest, FailuresComeBackInPlainWords) {
    {
        RecordingSink sink;
        sink.refuseBand = 40; // on the second page
        sink.withdraws = false;
        const PrintOutcome outcome = PrintJob(document, {0, 1}, kSmallBands).Run(sink, {});
        EXPECT_EQ(outcome.status, PrintOutcome::Status::Failed);
        EXPECT_EQ(outcome.reason, "the printer ran out of paper");
        EXPECT_EQ(outcome.pagesPrinted, 2); // the first page and the half of the second
        EXPECT_EQ(sink.finishes, (std::vector<bool>{false}));
    }
    {
        RecordingSink sink;
        sink.sheet = PrintSheet{0.0, 0.0, 600.0};
        const PrintOutcome outcome = PrintJob(document, {0}).Run(sink, {});
        EXPECT_EQ(outcome.status, PrintOutcome::Status::Failed);
        EXPECT_EQ(outcome.reason, "the printer reports no printable area");
        EXPECT_TRUE(sink.sheetsBegun.empty());
    }
    {
        RecordingSink sink;
        document->Close(); // the document went away before the job ran
        const PrintOutcome outcome = PrintJob(document, {0}).Run(sink, {});
        EXPECT_EQ(outcome.status, PrintOutcome::Status::Failed);
        EXPECT_EQ(outcome.reason, "page 1 is no longer in the document");
    }
    {
        RecordingSink sink;
        const PrintOutcome outcome = PrintJob(document, {}).Run(sink, {});
        EXPECT_EQ(outcome.status, PrintOutcome::Status::NothingToPrint);
        EXPECT_TRUE(sink.finishes.empty());
    }
}
