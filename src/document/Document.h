// Document: the program's handle on one open PDF: base MuPDF context, page count and sizes
// (the first pages measured at open, the rest on a thread of its own), title, outline, the
// shared Page cache (least recently used pages dropped beyond a byte budget) and the per-page
// text and links of the pages used lately (a byte budget of their own). Opened and closed on the UI
// thread; pages, contexts, text, links and search are served to any thread. Sizes and rectangles
// are in PDF points, page indices 0-based.
#pragma once

#include "document/OpenFailure.h"
#include "document/OutlineItem.h"
#include "document/Page.h"
#include "document/PageGeometry.h"
#include "document/ScopedContext.h"
#include "document/TextTypes.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

struct fz_context;
struct fz_document;

namespace Quillmere {

class MuPdfMessages;
class PdfPageWalk;

// Polled by Search between pages; returning true abandons the search.
using SearchCancelled = std::function<bool()>;
// Told after each page of a search: the page, the document's page count, the page's hits.
using SearchPageDone = std::function<void(int page, int pageCount, std::vector<SearchResult> hits)>;

// Always held through std::shared_ptr: the window holds the current document and every render
// job its own reference, so the document is destroyed on whichever thread lets go last.
// Nothing here throws: every MuPDF failure is logged and becomes an empty or default result.
//
// Threads:
// - Open, Close, LoadOutline and the accessors run on the owning (UI) thread. Open and Close
//   must not run while another thread is inside an operation of this object.
// - GetPage, CloneContext, GetPageText, GetPageLinks and Search may be called from any thread,
//   also concurrently: each MuPDF call runs on a context of the calling thread's own, document
//   access is serialised by DocumentLock, the caches by their mutexes.
// Locks: pageMutex before cacheMutex; neither is held while DocumentLock is taken or while
// MuPDF runs.
class Document {
  public:
    // Creates the base context (256 MiB store, the process-wide lock table); on failure logs
    // "Document: fz_new_context failed" and every operation returns its empty result.
    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Pages measured by Open itself; the others start with the size of the last of these.
    static constexpr int kPagesMeasuredAtOpen = 16;
    // Bytes of display lists the page cache keeps beyond the pages KeepPages protects.
    static constexpr std::size_t kPageCacheBudget = std::size_t{24} << 20;
    // Bytes of extracted text and links kept for the pages used lately (the pointer's page is
    // asked for on every scroll, so paging through a long document would otherwise keep the
    // text of every page): about thirty pages of a dense manual.
    static constexpr std::size_t kTextCacheBudget = std::size_t{2} << 20;

    // Closes whatever is open, then opens `path`. True only when a document with at least one
    // page is open; logs "MuPDF failed to open document: %s" when MuPDF cannot open it. The
    // first kPagesMeasuredAtOpen pages are measured here; a page that cannot be loaded counts
    // as 612 × 792. The others are measured by StartBackgroundWork, MeasureRemaining, or when
    // GetPage first makes them. Only a regular, readable file is handed to MuPDF. An encrypted
    // document stops half-way with LastFailure() == NeedsPassword: Authenticate completes the
    // open.
    bool Open(const std::filesystem::path& path);
    // Tries `password` on a document that needs one; true when it is right and the document is
    // now open as by Open. A wrong one leaves it waiting for another try.
    bool Authenticate(const std::u16string& password);
    // Why the last Open (or Authenticate) did not open the document; None after a success.
    OpenFailure LastFailure() const { return failure; }
    // On a thread of the document's own: loads the outline (TakeOutline hands it over), then
    // measures the pages not measured yet a batch at a time (DocumentLock held per batch, so
    // rendering goes on between them). `onProgress` runs on that thread once the outline is
    // there, after batches (at most every 100 ms) and after the last; it must only post.
    // Close stops the thread.
    void StartBackgroundWork(std::function<void()> onProgress);
    // The outline StartBackgroundWork loaded, once; nothing before it is there or after it
    // was taken.
    std::optional<std::vector<OutlineItem>> TakeOutline();
    // Measures every page not measured yet, on the calling thread.
    void MeasureRemaining();
    // Counts every change of the page sizes (Open, Close, measured batches).
    std::uint64_t SizesVersion() const { return sizesVersion.load(std::memory_order_acquire); }
    // Pages measured so far.
    int MeasuredPageCount();
    // The pages first..last stay in the page cache whatever its budget (the view's pages and
    // their neighbours). Any thread.
    void KeepPages(int first, int last);
    // Replaces kPageCacheBudget (tests, measurements).
    void SetPageCacheBudget(std::size_t bytes);
    // Pages in the page cache and the display-list bytes they hold.
    std::size_t CachedPageCount();
    std::size_t CachedPageBytes();
    // Replaces kTextCacheBudget (tests, measurements). The page used last always stays.
    void SetTextCacheBudget(std::size_t bytes);
    // Pages whose text or links are cached, and the bytes counted for them.
    std::size_t CachedTextPageCount();
    std::size_t CachedTextBytes();
    // Empties every cache, forgets title, path and sizes and releases the MuPDF document (pages
    // still held by render jobs keep it alive until they finish). The base context survives.
    void Close();

    // The shared Page for a 0-based index, made on first use (measuring the page then when it
    // was not measured yet) and kept in the page cache while it fits the budget or is kept by
    // KeepPages; empty for an index outside 0..pageCount-1 or when nothing is open.
    std::shared_ptr<Page> GetPage(int index);
    // A new context cloned from the base context for the calling thread, held by a guard that
    // drops it (empty when nothing is open or cloning failed). Used on that thread only.
    ScopedContext CloneContext() const;
    // The outline as a tree; page -1 for entries whose target is not a page of this document.
    // Any thread (a context of its own); takes DocumentLock.
    // Logs "Failed to load PDF outline" on a MuPDF error and keeps the entries read before it.
    std::vector<OutlineItem> LoadOutline();

    // Copies of the page's characters / links, extracted on first use with a cloned context and
    // cached, least recently used pages dropped beyond the text cache's budget, until Close.
    // Empty (and not cached) for a bad index or when nothing is open.
    std::vector<TextChar> GetPageText(int page);
    std::vector<PageLink> GetPageLinks(int page);
    // True when both of the above would answer from their caches, without loading the page
    // (and so without waiting for the document lock).
    bool HasTextAndLinks(int page);

    // Every hit of `query` in page order, page by page: after each page is searched,
    // `onPage(page, pageCount, hits)` gets that page's hits (often none), so a caller can show
    // them while the rest are being looked for. Each page's text is read for the call and not
    // kept. Runs on a context cloned for the call, so it may run on a worker thread.
    // `cancelled`, when given, is polled before each page; once it returns true the search
    // stops. True when every page was searched (a blank query searches nothing and is done);
    // false when cancelled. A page whose text cannot be read has no hits and is logged.
    bool SearchPages(const std::u16string& query, const SearchOptions& options,
                     const SearchCancelled& cancelled, const SearchPageDone& onPage);
    // Every hit at once, as SearchPages finds them.
    std::vector<SearchResult> Search(const std::u16string& query,
                                     const SearchCancelled& cancelled = {},
                                     const SearchOptions& options = {});

    const std::filesystem::path& GetPath() const { return path; }
    const std::u16string& GetTitle() const { return title; }
    int GetPageCount() const { return pageCount; }
    // A copy of the sizes: pages not measured yet carry an estimate (see Open).
    std::vector<PageSize> GetPageSizes() const;
    // The base context (UI thread only) and the open MuPDF document (null when none).
    fz_context* GetContext() const { return ctx.get(); }
    fz_document* GetFzDocument() const { return doc.get(); }

  private:
    // Counts and measures the pages of an opened (and unlocked) document and publishes it.
    bool Finish(fz_context* base, std::shared_ptr<fz_document> opened);
    struct CachedPage {
        std::shared_ptr<Page> page;
        std::uint64_t lastUse = 0;
    };
    // What was extracted of one page: its text, its links, or both.
    struct CachedText {
        std::optional<std::vector<TextChar>> text;
        std::optional<std::vector<PageLink>> links;
        std::size_t bytes = 0;
        std::uint64_t lastUse = 0;
    };

    void ReadTitle(fz_context* base, fz_document* opened);
    // Measures pages [from, to) with `c` under DocumentLock (from the page objects `walk`
    // hands out, where it has them) and publishes them.
    void MeasureBatch(fz_context* c, PdfPageWalk* walk, int from, int to);
    void BackgroundLoop(std::stop_token stop, std::function<void()> onProgress, bool loadOutline);
    void StopMeasuring();
    // Drops least-recently-used pages beyond the budget into `dropped` (released by the caller
    // outside pageMutex). Called with pageMutex held.
    void TrimPageCache(std::vector<std::shared_ptr<Page>>& dropped);
    // The entry of `page` in the text cache, stamped as used now. Called with cacheMutex held.
    CachedText& UseText(int page);
    // Counts an entry's bytes again after it changed, then drops least-recently-used entries
    // other than `page` beyond the budget. Called with cacheMutex held.
    void TrimTextCache(int page);

    // MuPDF's messages about this document, to the log; shared with the base context.
    std::shared_ptr<MuPdfMessages> messages;
    std::shared_ptr<fz_context> ctx; // base context; pages share it so they may outlive us
    std::shared_ptr<fz_document> doc;
    std::shared_ptr<fz_document> locked; // opened but waiting for its password
    OpenFailure failure = OpenFailure::None;
    std::filesystem::path path; // the native bytes it was opened with
    std::u16string title;
    int pageCount = 0;
    std::vector<PageSize> pageSizes;
    std::vector<std::uint8_t> measured; // per page: 1 once its size was measured
    int measuredCount = 0;
    std::atomic<std::uint64_t> sizesVersion{0};
    mutable std::mutex pageMutex; // guards the page cache, sizes and the fields above
    std::unordered_map<int, CachedPage> pageCache;
    std::uint64_t pageUseClock = 0;
    int keepFirst = 0, keepLast = -1;
    std::size_t pageCacheBudget = kPageCacheBudget;
    std::optional<std::vector<OutlineItem>> loadedOutline; // by the background thread
    std::jthread measurer;
    std::mutex cacheMutex; // guards the text cache and its counters
    std::unordered_map<int, CachedText> textCache;
    std::uint64_t textUseClock = 0;
    std::size_t textCacheBytes = 0;
    std::size_t textCacheBudget = kTextCacheBudget;
};

} // namespace Quillmere
