// PrinterOutput: QPainter on a QPrinter for the print job's bands, and the printer's page
// choice in the program's terms. Runs on the print job's thread.
#include "window/PrinterOutput_qt.h"

#include "base/Logger.h"
#include "document/Document.h"

#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageRanges>
#include <QPainter>
#include <QPrinter>

namespace Quillmere {

PrinterOutput::PrinterOutput(QPrinter& p) : printer(p), painter(std::make_unique<QPainter>()) {}

PrinterOutput::~PrinterOutput() {
    if (painter->isActive()) painter->end();
}

PrintSheet PrinterOutput::Sheet() const {
    // The painter's origin is the printable area's corner (the printer is not in full-page
    // mode), so the area is all the sheet that is asked for.
    const int dpi = printer.resolution();
    const QRect area = printer.pageLayout().paintRectPixels(dpi);
    return PrintSheet{static_cast<double>(area.width()), static_cast<double>(area.height()),
                      static_cast<double>(dpi)};
}

bool PrinterOutput::BeginSheet(int index, std::string& reason) {
    if (!painter->isActive()) {
        if (!painter->begin(&printer)) {
            reason = printer.outputFileName().isEmpty()
                         ? "the printer could not start the job"
                         : "the file " + printer.outputFileName().toStdString() +
                               " could not be written";
            return false;
        }
        painter->setRenderHint(QPainter::LosslessImageRendering);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        return true;
    }
    if (index > 0 && !printer.newPage()) {
        reason = "the printer did not take sheet " + std::to_string(index + 1);
        return false;
    }
    return true;
}

bool PrinterOutput::DrawBand(const PrintBand& band, std::string& reason) {
    if (!painter->isActive()) {
        reason = "the printer closed the job";
        return false;
    }
    // Wrapped, not copied: the printer's engine takes the pixels during the call.
    const QImage image(band.rgb, band.width, band.rows, band.stride, QImage::Format_RGB888);
    painter->drawImage(QRectF(band.x, band.y, band.drawWidth, band.drawHeight), image);
    return true;
}

PrintFinish PrinterOutput::Finish(bool complete) {
    PrintFinish finish;
    if (!painter->isActive()) return finish; // no sheet was begun: nothing went out
    if (complete) {
        if (!painter->end()) {
            finish.ok = false;
            finish.reason = "the printer could not finish the job";
        }
        return finish;
    }
    // Qt's PDF engine cannot abort (the spooler's is built on it): a file is finished and
    // removed; a spooled job goes out with the sheets drawn so far.
    const bool aborted = printer.abort();
    painter->end();
    const QString file = printer.outputFileName();
    if (aborted) return finish;
    if (!file.isEmpty()) {
        finish.withdrawn = QFile::remove(file) || !QFile::exists(file);
        if (!finish.withdrawn) LogWarn("The unfinished print file could not be removed");
        return finish;
    }
    finish.withdrawn = false;
    LogWarn("The printer could not withdraw the sheets already drawn: they still print");
    return finish;
}

PrintSelection PrinterOutput::SelectionOf(const QPrinter& printer) {
    PrintSelection selection;
    switch (printer.printRange()) {
    case QPrinter::CurrentPage:
        selection.kind = PrintRangeKind::Current;
        break;
    case QPrinter::PageRange:
        selection.kind = PrintRangeKind::Spans;
        for (const QPageRanges::Range& range : printer.pageRanges().toRangeList())
            selection.spans.push_back(PrintPageSpan{range.from, range.to});
        break;
    default:
        selection.kind = PrintRangeKind::All;
        break;
    }
    return selection;
}

PrintOutcome PrinterOutput::Print(QPrinter& printer, std::shared_ptr<Document> document,
                                  int currentPage, std::stop_token stop,
                                  const PrintProgress& progress) {
    const int pageCount = document ? document->GetPageCount() : 0;
    std::vector<int> pages = PagesToPrint(SelectionOf(printer), pageCount, currentPage);
    PrintJob job(std::move(document), std::move(pages));
    PrinterOutput output(printer);
    return job.Run(output, stop, progress);
}

} // namespace Quillmere
