// PrintJob: the print loop: sheets in order, each page placed by PlaceOnSheet and drawn band by
// band by Page::RenderOriginalRows, the stop token looked at between bands. Runs on the thread
// that calls Run, with a MuPDF context cloned for it.
#include "document/PrintJob.h"

#include "base/Logger.h"
#include "document/Document.h"
#include "document/PrintPlan.h"
#include "document/ScopedContext.h"

#include <algorithm>
#include <utility>

namespace Quillmere {

// Turns a list of page indices into one PrintOutcome. Run asks the sink for its sheet, then for
// each page begins a sheet and calls PrintPage, which hands over the bands; Finish ends the
// exchange whether the loop completed, failed or was cancelled. Both methods report through one
// `reason` string and one `cancelled` flag, and Run turns these into a status only after Finish,
// because the count of sheets that come out depends on its answer.
PrintJob::PrintJob(std::shared_ptr<Document> document, std::vector<int> pages,
                   std::size_t bandBytes)
    : document(std::move(document)), pages(std::move(pages)), bandBytes(bandBytes) {}

PrintOutcome PrintJob::Run(PrintSink& sink, std::stop_token stop, const PrintProgress& progress) {
    PrintOutcome outcome;
    outcome.pagesAsked = static_cast<int>(pages.size());
    // Returns before the sink is touched: with no pages, neither Sheet nor Finish is called.
    if (pages.empty()) {
        outcome.status = PrintOutcome::Status::NothingToPrint;
        return outcome;
    }
    const PrintSheet sheet = sink.Sheet();
    ScopedContext context = document ? document->CloneContext() : ScopedContext();
    std::string reason;
    bool cancelled = false;
    bool failed = false;
    int begun = 0; // sheets begun on the printer
    // These checks set `failed` instead of returning, so the loop is skipped but the sink still
    // gets its Finish(false).
    if (!context) {
        reason = "the document could not be read for printing";
        failed = true;
    } else if (!(sheet.width > 0.0) || !(sheet.height > 0.0) || !(sheet.dpi > 0.0)) {
        // The negated `> 0.0` tests turn away NaN as well as zero and negative sizes.
        reason = "the printer reports no printable area";
        failed = true;
    }
    LogInfo("Printing %d pages on sheets of %.0f x %.0f pixels at %.0f dpi", outcome.pagesAsked,
            sheet.width, sheet.height, sheet.dpi);
    for (int i = 0; !failed && i < outcome.pagesAsked; ++i) {
        if (stop.stop_requested()) {
            cancelled = true;
            break;
        }
        if (!sink.BeginSheet(i, reason)) {
            failed = true;
            break;
        }
        // Counted before drawing, so a sheet whose page fails halfway is included. If the third of
        // five pages fails, `begun` is 3, and pagesPrinted becomes 0 or 3 depending on whether the
        // printer withdrew the job.
        ++begun;
        if (!PrintPage(context.get(), pages[i], sink, sheet, stop, i, progress, cancelled,
                       reason)) {
            // PrintPage returns false for a stop request and for a failure alike; only `cancelled`
            // tells them apart.
            failed = !cancelled;
            break;
        }
    }
    const bool complete = !failed && !cancelled;
    const PrintFinish finish = sink.Finish(complete);
    // What comes out: every sheet, or none; or, where the printer could not withdraw them,
    // the sheets begun, the last perhaps half drawn.
    outcome.pagesPrinted = complete ? (finish.ok ? begun : 0) : (finish.withdrawn ? 0 : begun);
    // The job's own failure comes first, so its reason is kept even if Finish also reports one;
    // finish.reason is used only when every sheet was drawn.
    if (failed) {
        outcome.status = PrintOutcome::Status::Failed;
        outcome.reason = reason;
    } else if (cancelled) {
        outcome.status = PrintOutcome::Status::Cancelled;
    } else if (!finish.ok) {
        outcome.status = PrintOutcome::Status::Failed;
        outcome.reason = finish.reason;
    } else {
        outcome.status = PrintOutcome::Status::Printed;
    }
    if (outcome.status == PrintOutcome::Status::Failed)
        LogError("Printing failed (%d of %d pages printed): %s", outcome.pagesPrinted,
                 outcome.pagesAsked, outcome.reason.c_str());
    else
        LogInfo("Printing %s: %d of %d pages printed", cancelled ? "cancelled" : "done",
                outcome.pagesPrinted, outcome.pagesAsked);
    return outcome;
}

bool PrintJob::PrintPage(fz_context* wctx, int page, PrintSink& sink, const PrintSheet& sheet,
                         std::stop_token stop, int sheetIndex, const PrintProgress& progress,
                         bool& cancelled, std::string& reason) {
    const std::shared_ptr<Page> source = document->GetPage(page);
    if (!source) {
        reason = "page " + std::to_string(page + 1) + " is no longer in the document";
        return false;
    }
    const SheetPlacement placement =
        PlaceOnSheet(source->GetWidth(), source->GetHeight(), sheet.width, sheet.height, sheet.dpi);
    // PlaceOnSheet leaves both pixel sizes at 0 for an empty page and otherwise makes both at
    // least 1, so this one test also protects the divisions by pixelHeight below.
    if (placement.pixelWidth < 1) {
        reason = "page " + std::to_string(page + 1) + " has no size";
        return false;
    }
    const int stride = PrintRowStride(placement.pixelWidth);
    const int bandRows = PrintBandRows(placement.pixelWidth, bandBytes);
    const double rowHeight = placement.height / placement.pixelHeight; // device pixels per row
    const int sheets = static_cast<int>(pages.size());
    std::vector<std::uint8_t> rgb;
    for (int top = 0; top < placement.pixelHeight; top += bandRows) {
        if (stop.stop_requested()) {
            cancelled = true;
            return false;
        }
        // The last band takes what is left. An image of 4958 x 7017 pixels at 8 MiB a band gives
        // 563 rows each: twelve full bands, then one of 261.
        const int rows = std::min(bandRows, placement.pixelHeight - top);
        if (!source->RenderOriginalRows(wctx, static_cast<float>(placement.renderScale),
                                        placement.quarterTurns, top, rows, placement.pixelWidth,
                                        stride, rgb)) {
            reason = "page " + std::to_string(page + 1) + " could not be drawn";
            return false;
        }
        PrintBand band;
        band.page = page;
        band.top = top;
        band.rows = rows;
        band.width = placement.pixelWidth;
        band.stride = stride;
        // Points into `rgb`, which the next band reuses, so the sink must copy what it wants to
        // keep after DrawBand returns.
        band.rgb = rgb.data();
        band.x = placement.x;
        // Worked out from `top` rather than added up band after band, so rounding errors do not
        // build up down the sheet.
        band.y = placement.y + top * rowHeight;
        band.drawWidth = placement.width;
        band.drawHeight = rows * rowHeight;
        if (!sink.DrawBand(band, reason)) return false;
        // Whole sheets plus the finished part of this one: halfway down the second of four sheets
        // gives (1 + 0.5) / 4 = 0.375, and the last band of the last sheet gives 1.
        if (progress)
            progress((sheetIndex + static_cast<double>(top + rows) / placement.pixelHeight) /
                         sheets,
                     sheetIndex, sheets);
    }
    return true;
}

} // namespace Quillmere
