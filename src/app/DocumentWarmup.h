// DocumentWarmup: the document named on the command line, opened on a thread of its own while
// the window system starts (connecting to the display, loading its plug-in and fonts takes
// tens of milliseconds in which the processor would otherwise wait), with the first page's
// display list built and its fonts and pictures loaded, so that the first screen's tiles only
// draw. The window takes the document over once it is shown; a document that did not open is
// opened again by the window, which tells the user why. Once the first page is ready, and
// unless the window has taken the document by then, the thread faults in the heap the first
// screen's tiles are made on (MemoryTuning's PrefaultHeap), then builds the next page's display
// list (the second thumbnail on view, the screen Page Down goes to): the processor would
// otherwise wait while the window system starts.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

namespace Quillmere {

class Document;

class DocumentWarmup {
  public:
    // Starts at once; `page` is the page the window will show first, 1-based as typed on the
    // command line (clamped to the document's pages).
    DocumentWarmup(std::filesystem::path path, int page);
    ~DocumentWarmup(); // waits for the thread
    DocumentWarmup(const DocumentWarmup&) = delete;
    DocumentWarmup& operator=(const DocumentWarmup&) = delete;

    // Waits until the first page is ready (not for the next one); the opened document, or
    // null when it did not open. Once.
    std::shared_ptr<Document> Take();
    // Waits for the thread to end: the next page warmed too, unless the document was taken
    // before the thread came to it.
    void Wait();

  private:
    // Heap faulted in for the first screen's tiles (and their kept originals) before the
    // window takes the document.
    static constexpr std::size_t kHeapForFirstScreen = std::size_t{6} << 20;

    void Run(const std::filesystem::path& path, int page);
    void Publish(std::shared_ptr<Document> opened);

    std::mutex mutex;
    std::condition_variable ready;
    bool published = false;             // under mutex
    std::shared_ptr<Document> document; // under mutex
    std::atomic<bool> taken{false};     // the window has the document: no more warming
    std::thread thread;
};

} // namespace Quillmere
