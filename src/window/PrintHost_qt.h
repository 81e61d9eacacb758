// PrintHost: the desktop side of printing: the print dialog, then the job on a thread of its
// own with a progress dialog and Cancel, and the outcome handed back on the UI thread. The
// dialog is one thin call; the printing behind it is PrinterOutput::Print. Platform layer; UI
// thread, except the job's thread, which only draws pages onto the printer and posts.
#pragma once

#include "document/PrintJob.h"

#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

class QObject;
class QPrinter;
class QProgressDialog;
class QWidget;

namespace Quillmere {

struct PrintRequest; // WindowServices.h

class PrintHost {
  public:
    using Finished = std::function<void(const PrintOutcome&)>;

    // Dialogs open over `parent`, which must outlive this object.
    explicit PrintHost(QWidget* parent);
    // A job still running is cancelled and waited for; its outcome is not handed back.
    ~PrintHost();
    PrintHost(const PrintHost&) = delete;
    PrintHost& operator=(const PrintHost&) = delete;

    bool IsPrinting() const { return worker.joinable(); }
    // The print dialog for `request` (all pages, a range, or the current page); when it is
    // accepted the job starts and `onFinished` gets its outcome later, on the UI thread. False
    // when the dialog was cancelled.
    bool AskAndPrint(const PrintRequest& request, Finished onFinished);

  private:
    void Start(const PrintRequest& request);
    // On the UI thread, from the job's thread.
    void ShowProgress(double done, int sheet, int sheets);
    void JobEnded(const PrintOutcome& outcome);

    QWidget* parent;
    std::unique_ptr<QObject> receiver; // the job's posts arrive here; pending ones go with it
    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<QProgressDialog> progress;
    Finished finished;
    std::jthread worker;
};

} // namespace Quillmere
