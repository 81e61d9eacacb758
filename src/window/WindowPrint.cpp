// Window: the print command and what the window says when a job ends. The dialog, the job's
// thread and the printer are the platform's (WindowServices::Print); the job itself draws
// pages in their original colours whatever the reading mode (document/PrintJob). UI thread.
#include "window/Window.h"

#include "base/Logger.h"
#include "base/PathText.h"
#include "base/StringConv.h"
#include "document/PrintJob.h"

#include <string>

namespace Quillmere {

namespace {

std::u16string PagesText(int pages) {
    return FromUtf8(std::to_string(pages)) + (pages == 1 ? u" page" : u" pages");
}

} // namespace

void Window::Print() {
    if (!document || document->GetPageCount() <= 0) {
        ShowNotice(u"Nothing to print: no document is open");
        return;
    }
    if (!services) return;
    PrintRequest request;
    request.document = document;
    request.currentPage = pageView.GetViewport().CurrentPage();
    request.jobName = FileNameText(currentPath);
    switch (services->Print(request)) {
    case PrintStart::Started:
        ShowNotice(u"Printing " + request.jobName + u"\u2026");
        break;
    case PrintStart::Busy:
        ShowNotice(u"Already printing: wait for that job to finish, or cancel it");
        break;
    case PrintStart::Declined:
        break;
    }
}

void Window::OnPrintFinished(const PrintOutcome& outcome) {
    switch (outcome.status) {
    case PrintOutcome::Status::Printed:
        ShowNotice(u"Printed " + PagesText(outcome.pagesPrinted));
        break;
    case PrintOutcome::Status::Cancelled:
        // A spooler that takes no cancellation still prints the sheets begun before it.
        if (outcome.pagesPrinted == 0)
            ShowNotice(u"Printing cancelled");
        else if (outcome.pagesPrinted == 1)
            ShowNotice(u"Printing cancelled; the page begun before it still prints");
        else
            ShowNotice(u"Printing cancelled; the " + PagesText(outcome.pagesPrinted) +
                       u" begun before it still print");
        break;
    case PrintOutcome::Status::NothingToPrint:
        ShowNotice(u"Nothing printed: the pages chosen are not in this document");
        break;
    case PrintOutcome::Status::Failed:
        ShowFailure(u"Printing failed: " + FromUtf8(outcome.reason) + u".");
        break;
    }
}

} // namespace Quillmere
