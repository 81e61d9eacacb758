// Printing from the window, everything but the dialog: Ctrl+P and "Print..." ask the desktop to
// print the open document; the job then runs through the real printer path (a QPrinter writing
// a PDF into a temporary folder) and the printed pages, read back with MuPDF, are the chosen
// pages in their original colours although the screen shows a dark reading mode.
#include "window/Window.h"

#include "base/StringConv.h"
#include "document/PrintJob.h"
#include "document/ReadingMode.h"
#include "support/ColouredPagesPdf.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"
#include "unit/FakeWindowServices.h"
#include "window/PrinterOutput_qt.h"

#include <gtest/gtest.h>

#include <QMarginsF>
#include <QPageLayout>
#include <QPageRanges>
#include <QPageSize>
#include <QPrinter>

#include <cstdlib>
#include <filesystem>
#include <stop_token>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

class WindowPrintTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetCurrentReadingMode(ReadingMode::SmartInvert);
        ASSERT_TRUE(CreateOnFake(window, fake));
        source = dir.path() / "coloured.pdf";
        WriteFile(source, ColouredPagesPdf());
    }
    void TearDown() override { SetCurrentReadingMode(ReadingMode::SmartInvert); }

    // A PDF printer with sheets the size of the fixture's portrait pages and no margins, so a
    // portrait page fills its sheet exactly.
    static void SetUpPrinter(QPrinter& printer, const std::filesystem::path& output) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(output.string()));
        printer.setResolution(144);
        printer.setPageLayout(QPageLayout(
            QPageSize(QSizeF(200, 300), QPageSize::Point, QString(), QPageSize::ExactMatch),
            QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    }

    // Ctrl+P: the request the window hands to the desktop.
    PrintRequest PressCtrlP() {
        const std::size_t before = fake.printRequests.size();
        EXPECT_TRUE(window.OnKeyPress('P', kModCtrl, u"\x10"));
        EXPECT_EQ(fake.printRequests.size(), before + 1);
        return fake.printRequests.empty() ? PrintRequest{} : fake.printRequests.back();
    }

    const std::u16string& Notice() const { return window.GetStatusInfo().notice; }

    TempDir dir;
    std::filesystem::path source;
    FakeWindowServices fake; // outlives the window: workers post to it while the pool stops
    Window window;
};

// The mean difference per channel between two renders of the same size, and the colour (red,
// green, blue) at (x, y) of a BGRA render.
double MeanDifference(const ReferenceImage& a, const ReferenceImage& b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        sum += std::abs(static_cast<int>(a.pixels[i]) - static_cast<int>(b.pixels[i]));
    return sum / static_cast<double>(a.pixels.size());
}
Rgb8 ColourAt(const ReferenceImage& image, int x, int y) {
    const std::uint8_t* p =
        image.pixels.data() + static_cast<std::size_t>(y) * image.stride + x * 4;
    return {p[2], p[1], p[0]};
}

} // namespace

TEST_F(WindowPrintTest, PagesTwoToThreePrintInTheirOriginalColoursUnderADarkMode) {
    window.OpenFile(source);
    ASSERT_TRUE(window.GetDocument());
    window.OnKeyPress('D', kModCtrl, u"\x04"); // Smart Invert to Full Invert
    ASSERT_EQ(window.GetToolbarState().mode, ReadingMode::FullInvert);
    ASSERT_EQ(CurrentReadingMode(), ReadingMode::FullInvert);

    const PrintRequest request = PressCtrlP();
    EXPECT_EQ(request.document, window.GetDocument());
    EXPECT_EQ(request.jobName, u"coloured.pdf");
    EXPECT_EQ(Notice(), u"Printing coloured.pdf\u2026");

    const std::filesystem::path output = dir.path() / "printed.pdf";
    QPrinter printer(QPrinter::HighResolution);
    SetUpPrinter(printer, output);
    printer.setPrintRange(QPrinter::PageRange);
    QPageRanges ranges;
    ranges.addRange(2, 3);
    printer.setPageRanges(ranges);
    const PrintOutcome outcome =
        PrinterOutput::Print(printer, request.document, request.currentPage, std::stop_token());
    EXPECT_EQ(outcome.status, PrintOutcome::Status::Printed) << outcome.reason;
    EXPECT_EQ(outcome.pagesPrinted, 2);
    window.OnPrintFinished(outcome);
    EXPECT_EQ(Notice(), u"Printed 2 pages");

    Document printed;
    ASSERT_TRUE(printed.Open(output));
    ASSERT_EQ(printed.GetPageCount(), 2);
    for (int sheet = 0; sheet < 2; ++sheet) {
        const std::string where = "printed page " + std::to_string(sheet + 1);
        const ReferenceImage want =
            RenderWithMuPdf(source.string(), sheet + 1, 0.5f, 0, 0, 100, 150);
        const ReferenceImage got = RenderWithMuPdf(output.string(), sheet, 0.5f, 0, 0, 100, 150);
        ASSERT_FALSE(want.pixels.empty());
        ASSERT_FALSE(got.pixels.empty()) << where;
        EXPECT_LT(MeanDifference(want, got), 1.5) << where;
        ExpectColour(ColourAt(got, 50, 75), ColouredPageBoxes()[sheet + 1], where + ", box");
        ExpectColour(ColourAt(got, 3, 3), {255, 255, 255}, where + ", paper");
    }
}

TEST_F(WindowPrintTest, TheCurrentLandscapePagePrintsTurnedOnPortraitPaper) {
    window.OpenFile(source);
    window.GetPageView().GetViewport().GoToPage(3);
    const PrintRequest request = PressCtrlP();
    EXPECT_EQ(request.currentPage, 3);

    const std::filesystem::path output = dir.path() / "current.pdf";
    QPrinter printer(QPrinter::HighResolution);
    SetUpPrinter(printer, output);
    printer.setPrintRange(QPrinter::CurrentPage);
    const PrintOutcome outcome =
        PrinterOutput::Print(printer, request.document, request.currentPage, std::stop_token());
    ASSERT_EQ(outcome.status, PrintOutcome::Status::Printed) << outcome.reason;
    EXPECT_EQ(outcome.pagesPrinted, 1);

    const ReferenceImage got = RenderWithMuPdf(output.string(), 0, 1.0f, 0, 0, 200, 300);
    ASSERT_FALSE(got.pixels.empty());
    // The marker of the page's top-left corner is in the sheet's top-right corner.
    ExpectColour(ColourAt(got, 165, 35), kLandscapeMarker, "marker");
    ExpectColour(ColourAt(got, 35, 35), {255, 255, 255}, "top left");
    ExpectColour(ColourAt(got, 100, 180), ColouredPageBoxes()[3], "box");
}

TEST_F(WindowPrintTest, AnUnwritableOutputOrACancelIsToldAndNothingIsPrinted) {
    window.OpenFile(source);
    const PrintRequest request = PressCtrlP();
    {
        const std::filesystem::path output = dir.path() / "no-such-folder" / "out.pdf";
        QPrinter printer(QPrinter::HighResolution);
        SetUpPrinter(printer, output);
        const PrintOutcome outcome =
            PrinterOutput::Print(printer, request.document, 0, std::stop_token());
        EXPECT_EQ(outcome.status, PrintOutcome::Status::Failed);
        EXPECT_EQ(outcome.reason, "the file " + output.string() + " could not be written");
        window.OnPrintFinished(outcome);
        ASSERT_FALSE(window.GetMessageBar().Messages().empty());
        EXPECT_EQ(window.GetMessageBar().Messages().back(), u"Printing failed: the file " +
                                                                FromUtf8(output.string()) +
                                                                u" could not be written.");
    }
    {
        // Cancel pressed while the first page is going out: the job stops there.
        const std::filesystem::path output = dir.path() / "cancelled.pdf";
        QPrinter printer(QPrinter::HighResolution);
        SetUpPrinter(printer, output);
        std::stop_source stop;
        int reports = 0;
        const PrintOutcome outcome = PrinterOutput::Print(printer, request.document, 0,
                                                          stop.get_token(), [&](double, int, int) {
                                                              ++reports;
                                                              stop.request_stop();
                                                          });
        EXPECT_EQ(outcome.status, PrintOutcome::Status::Cancelled);
        EXPECT_EQ(outcome.pagesAsked, 4);
        EXPECT_EQ(reports, 1);
        // The page drawn before the stop is not left behind in a half-written file.
        EXPECT_EQ(outcome.pagesPrinted, 0);
        EXPECT_FALSE(std::filesystem::exists(output));
        window.OnPrintFinished(outcome);
        EXPECT_EQ(Notice(), u"Printing cancelled");
    }
}

TEST_F(WindowPrintTest, CtrlPAndThePaletteAskTheDesktopOrSayWhyNot) {
    // No document: nothing to print, nothing asked.
    EXPECT_TRUE(window.OnKeyPress('P', kModCtrl, u"\x10"));
    EXPECT_TRUE(fake.printRequests.empty());
    EXPECT_EQ(Notice(), u"Nothing to print: no document is open");

    window.OpenFile(source);
    // The palette's "Print..." asks as the key does, and shows the key.
    window.OnKeyPress('K', kModCtrl, u"\x0b");
    for (char16_t c : std::u16string(u"print"))
        window.OnChar(c);
    ASSERT_TRUE(window.GetCommandPalette().IsOpen());
    ASSERT_FALSE(window.GetCommandPalette().Model().Filtered().empty());
    window.OnKeyDown(kKeyReturn, kModNone);
    ASSERT_EQ(fake.printRequests.size(), 1u);
    EXPECT_EQ(fake.printRequests[0].document, window.GetDocument());

    fake.printAnswer = PrintStart::Busy;
    PressCtrlP();
    EXPECT_EQ(Notice(), u"Already printing: wait for that job to finish, or cancel it");
    fake.printAnswer = PrintStart::Declined; // the dialog was cancelled: nothing more is said
    window.OnPrintFinished(PrintOutcome{PrintOutcome::Status::Printed, 1, 1, {}});
    PressCtrlP();
    EXPECT_EQ(Notice(), u"Printed 1 page");
    window.OnPrintFinished(PrintOutcome{PrintOutcome::Status::NothingToPrint, 0, 0, {}});
    EXPECT_EQ(Notice(), u"Nothing printed: the pages chosen are not in this document");
    // A spooler that takes no cancellation prints what it was given before the Cancel.
    window.OnPrintFinished(PrintOutcome{PrintOutcome::Status::Cancelled, 2, 5, {}});
    EXPECT_EQ(Notice(), u"Printing cancelled; the 2 pages begun before it still print");
}
