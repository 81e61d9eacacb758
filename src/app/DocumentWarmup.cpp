// DocumentWarmup: the command line's document opened while the window system starts (see the
// header).
#include "app/DocumentWarmup.h"

#include "app/CommandLine.h"
#include "app/MemoryTuning.h"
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
        Publish(nullptr);
    }
}

DocumentWarmup::~DocumentWarmup() {
    taken.store(true);
    if (thread.joinable()) thread.join();
}

std::shared_ptr<Document> DocumentWarmup::Take() {
    taken.store(true);
    std::unique_lock lock(mutex);
    ready.wait(lock, [this] { return published; });
    return std::move(document);
}

void DocumentWarmup::Wait() {
    if (thread.joinable()) thread.join();
}

void DocumentWarmup::Publish(std::shared_ptr<Document> opened) {
    {
        std::lock_guard lock(mutex);
        document = std::move(opened);
        published = true;
    }
    ready.notify_all();
}

void DocumentWarmup::Run(const std::filesystem::path& path, int page) {
    RunThreadStartHook();
    auto opened = std::make_shared<Document>();
    if (!opened->Open(path)) {
        Publish(nullptr); // the window opens it again and says why
        return;
    }
    // The display list of the first page shown: building it parses the page and loads its
    // fonts, the larger part of a first page's cost.
    const int index = StartPageIndex(page, opened->GetPageCount());
    ScopedContext context = opened->CloneContext();
    if (const std::shared_ptr<Page> first = opened->GetPage(index); first && context)
        first->EnsureDisplayList(context.get());
    Publish(opened);
    // The first screen's tiles are made on fresh heap: their pages are faulted in here, while
    // the window system is still starting, rather than on the workers as the tiles are drawn.
    if (taken.load()) return;
    PrefaultHeap(kHeapForFirstScreen);
    // The next page too. The page cache keeps it: the view's neighbours are kept.
    if (taken.load() || !context || index + 1 >= opened->GetPageCount()) return;
    if (const std::shared_ptr<Page> next = opened->GetPage(index + 1))
        next->EnsureDisplayList(context.get());
}

} // namespace Quillmere
