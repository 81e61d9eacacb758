// DocumentWarmup: the command line's document opened while the window system starts (see the
// header).
#include "app/DocumentWarmup.h"

#include "app/CommandLine.h"
#include "base/Logger.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/ScopedContext.h"
#include "render/ThreadPlatform.h"

#include <system_error>
#include <utility>

namespace Quillmere {

DocumentWarmup::DocumentWarmup(std::filesystem::path path, int page) {
    try {
        thread = std::thread([this, path = std::move(path), page] { Run(path, page); });
    } catch (const std::system_error& e) {
        // Nothing is lost: the window opens the document itself.
        LogWarn("The document is opened once the window is up (no thread to open it before: %s)",
                e.what());
    }
}

DocumentWarmup::~DocumentWarmup() {
    if (thread.joinable()) thread.join();
}

std::shared_ptr<Document> DocumentWarmup::Take() {
    if (thread.joinable()) thread.join();
    return std::move(document);
}

void DocumentWarmup::Run(const std::filesystem::path& path, int page) {
    RunThreadStartHook();
    auto opened = std::make_shared<Document>();
    if (!opened->Open(path)) return; // the window opens it again and says why
    // The display list of the first page shown: building it parses the page and loads its
    // fonts, the larger part of a first page's cost.
    const int index = StartPageIndex(page, opened->GetPageCount());
    if (const std::shared_ptr<Page> first = opened->GetPage(index)) {
        ScopedContext context = opened->CloneContext();
        if (context) first->EnsureDisplayList(context.get());
    }
    document = std::move(opened);
}

} // namespace Quillmere
