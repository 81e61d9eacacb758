// PrintJob: prints chosen pages of a document to a PrintSink: each page placed on its own sheet
// (PrintPlan), drawn in its original colours with MuPDF a band of rows at a time on a context
// cloned for the job, so that at most one band of pixels (kPrintBandBytes) is held. Run on any
// one thread (the platform layer runs it on a thread of its own); cancellable between bands.
// Holds its own reference to the document, which the window may leave meanwhile.
#pragma once

#include "document/PrintPlan.h"
#include "document/PrintSink.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

struct fz_context;

namespace Quillmere {

class Document;

struct PrintOutcome {
    enum class Status : std::uint8_t {
        Printed,        // every page went to the printer
        Cancelled,      // the user stopped it
        Failed,         // a page could not be drawn or the printer refused; `reason` says which
        NothingToPrint, // the pages chosen are not in the document
    };
    Status status = Status::Failed;
    // Sheets that come out of the printer: all of them, none (a failed or cancelled job the
    // printer withdrew), or those begun before the end (a printer that cannot withdraw them).
    int pagesPrinted = 0;
    int pagesAsked = 0;
    std::string reason; // for Failed: plain words, as the user is told them
};

// Told after each band: the fraction of the job done (0..1), the sheet being printed (0-based)
// and how many sheets there are.
using PrintProgress = std::function<void(double done, int sheet, int sheets)>;

class PrintJob {
  public:
    // `pages`: 0-based indices in printing order (PagesToPrint). A band holds at most
    // `bandBytes` of pixels (at least one row).
    PrintJob(std::shared_ptr<Document> document, std::vector<int> pages,
             std::size_t bandBytes = kPrintBandBytes);

    // Prints every page, one sheet each, and finishes the sink. `stop` is looked at before
    // each sheet and each band: once it is requested the job stops there, tells the sink it
    // is incomplete (which withdraws the sheets drawn where it can) and returns Cancelled.
    // Failures are logged as well as returned.
    PrintOutcome Run(PrintSink& sink, std::stop_token stop, const PrintProgress& progress = {});

  private:
    // Draws page `page` band by band onto the current sheet. False with `reason` on failure;
    // `cancelled` set when `stop` was requested between bands.
    bool PrintPage(fz_context* wctx, int page, PrintSink& sink, const PrintSheet& sheet,
                   std::stop_token stop, int sheetIndex, const PrintProgress& progress,
                   bool& cancelled, std::string& reason);

    std::shared_ptr<Document> document;
    std::vector<int> pages;
    std::size_t bandBytes;
};

} // namespace Quillmere
