// DocumentWarmup: the document named on the command line, opened on a thread of its own while
// the window system starts (connecting to the display, loading its plug-in and fonts takes
// tens of milliseconds in which the processor would otherwise wait), with the first page's
// display list built and its fonts and pictures loaded, so that the first screen's tiles only
// draw. The window takes the document over once it is shown; a document that did not open is
// opened again by the window, which tells the user why.
#pragma once

#include <filesystem>
#include <memory>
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

    // Waits for the thread; the opened document, or null when it did not open. Once.
    std::shared_ptr<Document> Take();

  private:
    void Run(const std::filesystem::path& path, int page);

    std::shared_ptr<Document> document; // written by the thread, read after joining it
    std::thread thread;
};

} // namespace Quillmere
