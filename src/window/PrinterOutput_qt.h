// PrinterOutput: the print job's sink on a QPrinter: QPainter draws each band of RGB rows as an
// image into its rectangle of the sheet, losslessly (text stays crisp). Also reads the page
// choice the print dialog left in the printer, and runs the whole job behind the dialog.
// Platform layer. Used on the one thread that runs the job (QPainter may paint on a QPrinter
// off the UI thread); nothing else may touch the printer meanwhile.
#pragma once

#include "document/PrintJob.h"
#include "document/PrintPlan.h"
#include "document/PrintSink.h"

#include <memory>
#include <stop_token>
#include <string>

class QPainter;
class QPrinter;

namespace Quillmere {

class Document;

class PrinterOutput final : public PrintSink {
  public:
    // `printer` must outlive this object.
    explicit PrinterOutput(QPrinter& printer);
    ~PrinterOutput() override;
    PrinterOutput(const PrinterOutput&) = delete;
    PrinterOutput& operator=(const PrinterOutput&) = delete;

    PrintSheet Sheet() const override;
    bool BeginSheet(int index, std::string& reason) override;
    bool DrawBand(const PrintBand& band, std::string& reason) override;
    // An incomplete job is aborted where the printer allows it; one printed to a file leaves
    // no file behind.
    PrintFinish Finish(bool complete) override;

    // The pages `printer` is set to print: all, its page ranges, or the current page (a
    // selection, which the dialog does not offer, counts as all).
    static PrintSelection SelectionOf(const QPrinter& printer);

    // Everything behind the print dialog: the pages `printer` is set for, out of `document`
    // (`currentPage` 0-based for "current page"), printed on it in their original colours.
    // Blocks until the job ends; `stop` and `progress` as PrintJob::Run takes them.
    static PrintOutcome Print(QPrinter& printer, std::shared_ptr<Document> document,
                              int currentPage, std::stop_token stop,
                              const PrintProgress& progress = {});

  private:
    QPrinter& printer;
    std::unique_ptr<QPainter> painter;
};

} // namespace Quillmere
