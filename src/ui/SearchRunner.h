// SearchRunner: runs the sidebar's document search on one background thread so that typing in
// the search box never waits for a search. Submit, Cancel and TakeResults belong to the UI
// thread; the searches run on the runner's own thread ("Quillmere-Search"), which sleeps on a
// condition variable while idle. Results are the Document's own SearchResult records (page
// points, 0-based pages), unchanged in content and order.
//
// Every submitted query gets the next generation number. A newer Submit (or Cancel) makes the
// older query stale: a search still waiting is replaced, a search running is stopped at its next
// page through the document search's cancel check, and results that finish anyway are dropped
// before delivery and again when taken. So the results handed out always belong to the query
// submitted last.
//
// Hits are handed over while the search goes on: after each page the runner adds that page's
// hits to what waits to be taken and, when nothing was waiting, posts; the UI thread takes
// everything that has gathered at once, so however fast pages go by there is at most one post
// waiting. A page without hits posts too, at most every 50 ms, so the progress shown moves.
//
// How the window uses it:
//  - creation: a runner whose `post` posts a private "search ready" message to the window
//    (`post` runs on the runner's thread and must do nothing but post);
//  - the sidebar's onQueryChanged(query): with a document, Submit(document, query, options);
//    when that returns false (blank query) clear the sidebar's results and the page view's
//    hits at once;
//  - the "search ready" message, on the UI thread: TakeResults(); the first update of a query
//    replaces the results shown, later ones are added after them; each carries the pages
//    searched so far and whether the search is finished;
//  - Escape in the search box and opening another document: Cancel().
// The destructor stops the running search and joins the thread; `post` is not called after it
// returns, so the runner must be destroyed before whatever `post` refers to.
#pragma once

#include "document/TextTypes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Quillmere {

class Document;

// What the search of the query submitted last has found since the last TakeResults.
struct SearchOutcome {
    std::uint64_t generation = 0;
    std::u16string query;
    SearchOptions options;
    std::vector<SearchResult> results; // new hits, in page order, after those taken before
    bool first = false;                // the first update of this query: replace, not add
    int pagesSearched = 0;
    int pageCount = 0;
    bool finished = false; // every page searched; nothing more will come for this query
};

// Points in a search's life on the runner's thread, reported to the optional stage hook (tests
// and benchmarks use it to hold a search at a known point or to observe a drop).
enum class SearchStage : std::uint8_t {
    Starting,  // taken from the queue, about to search
    Finished,  // the document's search returned (completely or cancelled)
    Delivered, // the last update is stored for TakeResults; `post` has been called
    Dropped,   // stale: a newer query was submitted meanwhile, nothing is delivered
};

class SearchRunner {
  public:
    using Post = std::function<void()>;
    using StageHook = std::function<void(SearchStage stage, std::uint64_t generation)>;

    // Starts the thread. `post` is called on the runner's thread once per delivered outcome.
    // `hook`, when given, is called on the runner's thread at each stage of every search.
    explicit SearchRunner(Post post, StageHook hook = {});
    ~SearchRunner();
    SearchRunner(const SearchRunner&) = delete;
    SearchRunner& operator=(const SearchRunner&) = delete;

    // Makes every earlier query stale and, for a query with something to look for on a
    // document, queues its search and returns true. A blank query or a null document queues
    // nothing and returns false: the caller clears its results at once. Never waits for a
    // running search.
    bool Submit(std::shared_ptr<Document> document, std::u16string query,
                SearchOptions options = {});
    // Makes every earlier query stale without starting another.
    void Cancel();
    // What the query submitted last has found since the last call, when there is something
    // new (hits or progress); nothing otherwise (nothing new, or superseded).
    std::optional<SearchOutcome> TakeResults();
    // Generation of the query submitted last (0 before the first).
    std::uint64_t Generation() const { return generation.load(std::memory_order_acquire); }

  private:
    struct Request {
        std::uint64_t generation = 0;
        std::shared_ptr<Document> document;
        std::u16string query;
        SearchOptions options;
    };

    void Run();
    void Report(SearchStage stage, std::uint64_t generationOfSearch) const;
    // Stale: the request is no longer the current query, nothing was stored. Stored: added to
    // what waits for TakeResults, a post already on its way (or progress too recent to tell).
    // StoredPost: added, and the caller must post.
    enum class Gathered : std::uint8_t { Stale, Stored, StoredPost };
    // Adds one page's hits (or the end) to what waits for TakeResults.
    Gathered Gather(const Request& request, std::vector<SearchResult> hits, int pagesSearched,
                    int pageCount, bool finished);
    // How often a page without hits may post, so the progress shown moves.
    static constexpr std::chrono::milliseconds kProgressPostInterval{50};

    const Post post;
    const StageHook hook;
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<Request> pending;         // guarded by mutex: the next search to run
    std::optional<SearchOutcome> completed; // guarded by mutex: waiting for TakeResults
    bool firstTaken = false;  // guarded by mutex: the current query's first update was taken
    bool postPending = false; // guarded by mutex: posted, not taken yet
    std::chrono::steady_clock::time_point lastPost; // guarded by mutex
    bool stopping = false;                          // guarded by mutex
    // Written only under `mutex`; read without it by the running search's cancel check.
    std::atomic<std::uint64_t> generation{0};
    std::thread worker; // last: starts after everything above exists
};

} // namespace Quillmere
