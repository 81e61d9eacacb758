// PrintHost: QPrintDialog, then PrinterOutput::Print on a thread of its own while a
// QProgressDialog shows how far it is and offers Cancel. The job's thread reaches the UI
// thread only through queued calls on `receiver`.
#include "window/PrintHost_qt.h"

#include "base/Logger.h"
#include "base/StringConv.h"
#include "document/Document.h"
#include "window/PrinterOutput_qt.h"
#include "window/WindowServices.h"

#include <QMetaObject>
#include <QObject>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QString>
#include <QWidget>

#include <cmath>

namespace Quillmere {

namespace {

// Runs one print job at a time on a worker thread and brings its news back through queued calls.
// AskAndPrint prepares the printer and shows the dialog; Start opens the progress window and
// launches the worker, which posts ShowProgress calls and at the end JobEnded. JobEnded joins the
// worker before releasing the printer it draws on, then hands over the outcome. The destructor
// follows the same order: stop, join, then drop the receiver.
constexpr int kProgressSteps = 1000;
constexpr int kProgressShowAfterMs = 500; // a short job finishes without a dialog flashing up

} // namespace

PrintHost::PrintHost(QWidget* parentWidget)
    : parent(parentWidget), receiver(std::make_unique<QObject>()) {}

PrintHost::~PrintHost() {
    if (worker.joinable()) {
        LogInfo("Printing cancelled: the window is closing");
        // Stop is requested first, or the join would wait for the whole job to print.
        worker.request_stop();
        worker.join();
    }
    receiver.reset(); // drops the job's calls still queued
}

bool PrintHost::AskAndPrint(const PrintRequest& request, Finished onFinished) {
    // The worker stays joinable until JobEnded joins it, so a new request is refused until the
    // previous outcome has been dealt with.
    if (!request.document || IsPrinting()) return false;
    const int pageCount = request.document->GetPageCount();
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(QString::fromStdU16String(request.jobName));
    printer->setFromTo(1, pageCount);
    QPrintDialog dialog(printer.get(), parent);
    dialog.setWindowTitle(QStringLiteral("Print"));
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setMinMax(1, pageCount);
    if (dialog.exec() != QDialog::Accepted) {
        printer.reset();
        LogInfo("Print dialog cancelled");
        return false;
    }
    finished = std::move(onFinished);
    Start(request);
    return true;
}

void PrintHost::Start(const PrintRequest& request) {
    progress = std::make_unique<QProgressDialog>(
        QStringLiteral("Printing\u2026"), QStringLiteral("Cancel"), 0, kProgressSteps, parent);
    progress->setWindowTitle(QStringLiteral("Printing"));
    progress->setWindowModality(Qt::NonModal); // reading goes on while the pages print
    // Without these two settings the window would reset and hide itself on reaching the last step,
    // before JobEnded has run.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(kProgressShowAfterMs);
    progress->setValue(0);
    LogInfo("Printing %s to %s", ToUtf8(request.jobName).c_str(),
            printer->outputFileName().isEmpty() ? printer->printerName().toUtf8().constData()
                                                : printer->outputFileName().toUtf8().constData());

    QObject* target = receiver.get();
    QPrinter* device = printer.get();
    // The worker holds its own share of the document, so the caller may let go of it. The receiver
    // and printer are passed as plain pointers because both are kept until the worker has been
    // joined.
    std::shared_ptr<Document> document = request.document;
    const int currentPage = request.currentPage;
    worker = std::jthread([this, target, device, document, currentPage](std::stop_token stop) {
        const PrintOutcome outcome = PrinterOutput::Print(
            *device, document, currentPage, stop,
            [this, target](double done, int sheet, int sheets) {
                QMetaObject::invokeMethod(
                    target, [this, done, sheet, sheets] { ShowProgress(done, sheet, sheets); },
                    Qt::QueuedConnection);
            });
        // Posted after the last progress report to the same receiver, so it is also delivered
        // after it.
        QMetaObject::invokeMethod(
            target, [this, outcome] { JobEnded(outcome); }, Qt::QueuedConnection);
    });
    QObject::connect(progress.get(), &QProgressDialog::canceled, receiver.get(), [this] {
        if (!worker.joinable()) return;
        LogInfo("Printing: Cancel pressed");
        progress->setLabelText(QStringLiteral("Cancelling\u2026"));
        worker.request_stop();
    });
}

void PrintHost::ShowProgress(double done, int sheet, int sheets) {
    // Reports still queued when Cancel is pressed are dropped, so they don't replace the
    // cancelling label.
    if (!progress || progress->wasCanceled()) return;
    progress->setLabelText(
        QStringLiteral("Printing page %1 of %2\u2026").arg(sheet + 1).arg(sheets));
    // The fraction is scaled to whole steps: 0.25 gives 250 of 1000.
    progress->setValue(static_cast<int>(std::lround(done * kProgressSteps)));
}

void PrintHost::JobEnded(const PrintOutcome& outcome) {
    if (worker.joinable()) worker.join(); // it has posted its last call: returns at once
    worker = std::jthread();
    if (progress) {
        // Closing a QProgressDialog emits canceled, so the handler is disconnected first.
        progress->disconnect(receiver.get());
        progress->close();
        progress.reset();
    }
    printer.reset();
    // Moved out before the call, so the callback may start another job without its own callback
    // being overwritten here.
    Finished done = std::move(finished);
    finished = nullptr;
    if (done) done(outcome);
}

} // namespace Quillmere
