// SearchRunner: the search thread's loop (sleep until a request, search with a cancel check
// bound to the request's generation, deliver only while still current) and the UI thread's
// side of the hand-over, all under one mutex. Never touches the window or the sidebar.
//
// A thread of its own rather than the render pool: opening a document fills the pool's
// low-priority queue with one thumbnail job per page, so a search queued behind them would
// wait for the whole thumbnail pass, and on the high-priority queue it would hold a worker the
// visible tiles need for as long as a full-document search runs. One search at a time is
// enough here, since only the newest query matters, and an idle runner costs nothing.
#include "ui/SearchRunner.h"

#include "document/Document.h"
#include "document/SearchMatcher.h"
#include "render/ThreadPlatform.h"

#include <utility>

namespace Quillmere {

SearchRunner::SearchRunner(Post postFn, StageHook stageHook)
    : post(std::move(postFn)), hook(std::move(stageHook)), worker([this] { Run(); }) {}

SearchRunner::~SearchRunner() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        pending.reset();
        generation.fetch_add(1, std::memory_order_acq_rel); // stops a running search
    }
    wake.notify_all();
    worker.join();
}

bool SearchRunner::Submit(std::shared_ptr<Document> document, std::u16string query,
                          SearchOptions options) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        const std::uint64_t current = generation.fetch_add(1, std::memory_order_acq_rel) + 1;
        completed.reset();
        firstTaken = false;
        postPending = false;
        if (!document || SearchMatcher(query, options).Blank()) {
            pending.reset();
            return false;
        }
        pending = Request{current, std::move(document), std::move(query), options};
    }
    wake.notify_one();
    return true;
}

void SearchRunner::Cancel() {
    std::lock_guard<std::mutex> lock(mutex);
    generation.fetch_add(1, std::memory_order_acq_rel);
    pending.reset();
    completed.reset();
    firstTaken = false;
    postPending = false;
}

std::optional<SearchOutcome> SearchRunner::TakeResults() {
    std::lock_guard<std::mutex> lock(mutex);
    postPending = false;
    if (!completed) return std::nullopt;
    std::optional<SearchOutcome> outcome = std::move(completed);
    completed.reset();
    if (outcome->generation != generation.load(std::memory_order_acquire)) return std::nullopt;
    if (outcome->first) firstTaken = true;
    return outcome;
}

void SearchRunner::Report(SearchStage stage, std::uint64_t generationOfSearch) const {
    if (hook) hook(stage, generationOfSearch);
}

SearchRunner::Gathered SearchRunner::Gather(const Request& request, std::vector<SearchResult> hits,
                                            int pagesSearched, int pageCount, bool finished) {
    std::lock_guard<std::mutex> lock(mutex);
    if (stopping || generation.load(std::memory_order_acquire) != request.generation)
        return Gathered::Stale;
    if (!completed) {
        completed = SearchOutcome{
            request.generation, request.query, request.options, {}, !firstTaken, 0, 0, false};
    }
    const bool found = !hits.empty();
    if (completed->results.empty()) {
        completed->results = std::move(hits);
    } else {
        for (SearchResult& hit : hits)
            completed->results.push_back(std::move(hit));
    }
    completed->pagesSearched = pagesSearched;
    completed->pageCount = pageCount;
    completed->finished = finished;
    const auto now = std::chrono::steady_clock::now();
    if (postPending || !(found || finished || now - lastPost >= kProgressPostInterval))
        return Gathered::Stored;
    postPending = true;
    lastPost = now;
    return Gathered::StoredPost;
}

void SearchRunner::Run() {
    SetCurrentThreadName(u"Quillmere-Search");
    RunThreadStartHook(); // a crash here is reported like one on a render worker
    for (;;) {
        Request request;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this] { return stopping || pending.has_value(); });
            if (stopping) return;
            request = std::move(*pending);
            pending.reset();
        }
        const std::uint64_t mine = request.generation;
        Report(SearchStage::Starting, mine);
        const SearchCancelled stale = [this, mine] {
            return generation.load(std::memory_order_acquire) != mine;
        };
        bool complete = false;
        std::vector<SearchResult> lastHits;
        int pageCount = 0;
        if (!stale()) {
            complete = request.document->SearchPages(
                request.query, request.options, stale,
                [&](int page, int count, std::vector<SearchResult> hits) {
                    pageCount = count;
                    // The last page is told with the end, below, so "finished" comes once.
                    if (page + 1 >= count) {
                        lastHits = std::move(hits);
                        return;
                    }
                    if (Gather(request, std::move(hits), page + 1, count, false) ==
                            Gathered::StoredPost &&
                        post)
                        post();
                });
        }
        Report(SearchStage::Finished, mine);

        const Gathered end = complete
                                 ? Gather(request, std::move(lastHits), pageCount, pageCount, true)
                                 : Gathered::Stale;
        // The last reference to a document replaced meanwhile may go here, on this thread.
        request.document.reset();
        if (end == Gathered::StoredPost && post) post();
        Report(end == Gathered::Stale ? SearchStage::Dropped : SearchStage::Delivered, mine);
    }
}

} // namespace Quillmere
