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

bool SearchRunner::Submit(std::shared_ptr<Document> document, std::u16string query) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        const std::uint64_t current = generation.fetch_add(1, std::memory_order_acq_rel) + 1;
        completed.reset();
        if (!document || query.empty()) {
            pending.reset();
            return false;
        }
        pending = Request{current, std::move(document), std::move(query)};
    }
    wake.notify_one();
    return true;
}

void SearchRunner::Cancel() {
    std::lock_guard<std::mutex> lock(mutex);
    generation.fetch_add(1, std::memory_order_acq_rel);
    pending.reset();
    completed.reset();
}

std::optional<SearchOutcome> SearchRunner::TakeResults() {
    std::lock_guard<std::mutex> lock(mutex);
    if (!completed) return std::nullopt;
    std::optional<SearchOutcome> outcome = std::move(completed);
    completed.reset();
    if (outcome->generation != generation.load(std::memory_order_acquire)) return std::nullopt;
    return outcome;
}

void SearchRunner::Report(SearchStage stage, std::uint64_t generationOfSearch) const {
    if (hook) hook(stage, generationOfSearch);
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
        std::vector<SearchResult> results;
        if (!stale()) results = request.document->Search(request.query, stale);
        Report(SearchStage::Finished, mine);

        bool deliver = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            deliver = !stopping && generation.load(std::memory_order_acquire) == mine;
            if (deliver)
                completed = SearchOutcome{mine, std::move(request.query), std::move(results)};
        }
        // The last reference to a document replaced meanwhile may go here, on this thread.
        request.document.reset();
        if (deliver) {
            if (post) post();
            Report(SearchStage::Delivered, mine);
        } else {
            Report(SearchStage::Dropped, mine);
        }
    }
}

} // namespace Quillmere
