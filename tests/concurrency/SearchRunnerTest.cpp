// Background search: outcomes equal the synchronous Document::Search, only the query submitted
// last is ever delivered (a finished but superseded search is dropped, a waiting one replaced,
// one already stored is refused by TakeResults), an empty query clears at once, and the runner
// stops cleanly with a search in progress. Deterministic: a stage hook holds the runner's
// thread at a chosen point until the test has submitted what it needs. Real documents.
#include "ui/SearchRunner.h"

#include "document/Document.h"
#include "render/ThreadPlatform.h"
#include "support/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

using Event = std::pair<SearchStage, std::uint64_t>;

// What the runner's thread reported, in order; waits use a generous limit only so that a
// broken runner fails instead of hanging the suite.
class StageLog {
  public:
    void Record(SearchStage stage, std::uint64_t generation) {
        std::lock_guard<std::mutex> lock(mutex);
        events.emplace_back(stage, generation);
        changed.notify_all();
    }
    bool WaitFor(SearchStage stage, std::uint64_t generation) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(120),
                                [&] { return HasLocked(stage, generation); });
    }
    bool Has(SearchStage stage, std::uint64_t generation) {
        std::lock_guard<std::mutex> lock(mutex);
        return HasLocked(stage, generation);
    }
    std::vector<Event> Events() {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }

  private:
    bool HasLocked(SearchStage stage, std::uint64_t generation) const {
        for (const Event& e : events)
            if (e.first == stage && e.second == generation) return true;
        return false;
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Event> events;
};

// Holds the runner's thread at one (stage, generation) until opened.
class Gate {
  public:
    Gate(SearchStage stage, std::uint64_t generation) : stage(stage), generation(generation) {}
    void PassOrWait(SearchStage s, std::uint64_t g) {
        if (s != stage || g != generation) return;
        std::unique_lock<std::mutex> lock(mutex);
        reached = true;
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
    }
    bool WaitReached() {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(120), [&] { return reached; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }

  private:
    const SearchStage stage;
    const std::uint64_t generation;
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false;
    bool open = false;
};

void ExpectSameResults(const std::vector<SearchResult>& a, const std::vector<SearchResult>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].page, b[i].page) << i;
        EXPECT_EQ(a[i].rect, b[i].rect) << i;
        EXPECT_EQ(a[i].context, b[i].context) << i;
    }
}

// A runner whose hook logs every stage and then consults an optional gate.
struct Harness {
    explicit Harness(Gate* gate = nullptr)
        : runner([this] { posts.fetch_add(1); },
                 [this, gate](SearchStage s, std::uint64_t g) {
                     log.Record(s, g);
                     if (gate) gate->PassOrWait(s, g);
                 }) {}
    std::atomic<int> posts{0};
    StageLog log;
    SearchRunner runner; // last: its thread stops before the log goes
};

} // namespace

TEST(SearchRunner, OutcomesEqualTheSynchronousSearch) {
    auto doc = OpenFixture("search.pdf");
    ASSERT_TRUE(doc);
    Harness h;
    std::uint64_t expectedGeneration = 0;
    // Per-page limit, total limit with page order, a one-hit snippet, and no hit at all.
    for (const std::u16string query : {u"alpha", u"omega", u"middle", u"nowhere-to-be-found"}) {
        ASSERT_TRUE(h.runner.Submit(doc, query));
        ++expectedGeneration;
        EXPECT_EQ(h.runner.Generation(), expectedGeneration);
        ASSERT_TRUE(h.log.WaitFor(SearchStage::Delivered, expectedGeneration));
        std::optional<SearchOutcome> outcome = h.runner.TakeResults();
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(outcome->generation, expectedGeneration);
        EXPECT_EQ(outcome->query, query);
        ExpectSameResults(outcome->results, doc->Search(query));
        EXPECT_FALSE(h.runner.TakeResults().has_value()); // handed out once
    }
    EXPECT_EQ(h.posts.load(), 4);
}

TEST(SearchRunner, FinishedSearchOfASupersededQueryIsDropped) {
    auto doc = OpenFixture("search.pdf");
    ASSERT_TRUE(doc);
    Gate gate(SearchStage::Finished, 1); // hold the first search after it found its hits
    Harness h(&gate);
    ASSERT_TRUE(h.runner.Submit(doc, u"alpha"));
    ASSERT_TRUE(gate.WaitReached());
    ASSERT_TRUE(h.runner.Submit(doc, u"omega")); // never waits for the held search
    gate.Open();
    ASSERT_TRUE(h.log.WaitFor(SearchStage::Delivered, 2));
    EXPECT_TRUE(h.log.Has(SearchStage::Dropped, 1));
    EXPECT_FALSE(h.log.Has(SearchStage::Delivered, 1));
    // One post while the held search found "alpha" on page 0 (nothing took it, so no other
    // followed), one when "omega" was found: at most one post waits at a time.
    EXPECT_EQ(h.posts.load(), 2);
    std::optional<SearchOutcome> outcome = h.runner.TakeResults();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->generation, 2u);
    EXPECT_EQ(outcome->query, u"omega");
    ExpectSameResults(outcome->results, doc->Search(u"omega"));
}

TEST(SearchRunner, BurstRunsOnlyTheLastQuery) {
    auto doc = OpenFixture("search.pdf");
    ASSERT_TRUE(doc);
    Gate gate(SearchStage::Starting, 1); // hold the first before it searches
    Harness h(&gate);
    ASSERT_TRUE(h.runner.Submit(doc, u"a"));
    ASSERT_TRUE(gate.WaitReached());
    for (const char16_t* query : {u"al", u"alp", u"alph", u"alpha"})
        ASSERT_TRUE(h.runner.Submit(doc, query));
    gate.Open();
    ASSERT_TRUE(h.log.WaitFor(SearchStage::Delivered, 5));
    // The held one is cancelled before searching and dropped; those in between never start.
    const std::vector<Event> expected = {{SearchStage::Starting, 1}, {SearchStage::Finished, 1},
                                         {SearchStage::Dropped, 1},  {SearchStage::Starting, 5},
                                         {SearchStage::Finished, 5}, {SearchStage::Delivered, 5}};
    EXPECT_EQ(h.log.Events(), expected);
    EXPECT_EQ(h.posts.load(), 1);
    std::optional<SearchOutcome> outcome = h.runner.TakeResults();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->query, u"alpha");
    ExpectSameResults(outcome->results, doc->Search(u"alpha"));
}

TEST(SearchRunner, StoredOutcomeOfAnOlderQueryIsNotHandedOut) {
    auto doc = OpenFixture("search.pdf");
    ASSERT_TRUE(doc);
    Gate gate(SearchStage::Starting, 2);
    Harness h(&gate);
    ASSERT_TRUE(h.runner.Submit(doc, u"alpha"));
    ASSERT_TRUE(h.log.WaitFor(SearchStage::Delivered, 1)); // stored, "posted", not yet taken
    ASSERT_TRUE(h.runner.Submit(doc, u"omega"));
    ASSERT_TRUE(gate.WaitReached());
    // The window handles the first post only now: the stored outcome is for an older query.
    EXPECT_FALSE(h.runner.TakeResults().has_value());
    gate.Open();
    ASSERT_TRUE(h.log.WaitFor(SearchStage::Delivered, 2));
    std::optional<SearchOutcome> outcome = h.runner.TakeResults();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->query, u"omega");
}

TEST(SearchRunner, EmptyQueryAndCancelClearAtOnce) {
    auto doc = OpenFixture("search.pdf");
    ASSERT_TRUE(doc);
    Gate gate(SearchStage::Starting, 1);
    Harness h(&gate);
    ASSERT_TRUE(h.runner.Submit(doc, u"alpha"));
    ASSERT_TRUE(gate.WaitReached());
    EXPECT_FALSE(h.runner.Submit(doc, u"")); // nothing queued: the caller clears its lists
    EXPECT_EQ(h.runner.Generation(), 2u);
    EXPECT_FALSE(h.runner.Submit(nullptr, u"alpha")); // no document: the same
    EXPECT_EQ(h.runner.Generation(), 3u);
    gate.Open();
    ASSERT_TRUE(h.log.WaitFor(SearchStage::Dropped, 1));
    EXPECT_FALSE(h.runner.TakeResults().has_value());

    // Cancel after a result was stored: it is not handed out.
    ASSERT_TRUE(h.runner.Submit(doc, u"omega"));
    ASSERT_TRUE(h.log.WaitFor(SearchStage::Delivered, 4));
    h.runner.Cancel();
    EXPECT_EQ(h.runner.Generation(), 5u);
    EXPECT_FALSE(h.runner.TakeResults().has_value());
    EXPECT_EQ(h.posts.load(), 1);
    // Generations 2, 3 and 5 never started.
    for (std::uint64_t g : {2u, 3u, 5u})
        EXPECT_FALSE(h.log.Has(SearchStage::Starting, g)) << g;
}

TEST(SearchRunner, StopsWithASearchInProgressAndOutlivesTheDocumentHandle) {
    auto doc = OpenFixture("search.pdf");
    ASSERT_TRUE(doc);
    std::weak_ptr<Document> weak = doc;
    Gate gate(SearchStage::Starting, 1);
    auto h = std::make_unique<Harness>(&gate);
    ASSERT_TRUE(h->runner.Submit(doc, u"omega"));
    ASSERT_TRUE(gate.WaitReached());
    doc.reset(); // the window replaced its document: only the running search holds it now
    EXPECT_FALSE(weak.expired());
    gate.Open();
    ASSERT_TRUE(h->log.WaitFor(SearchStage::Delivered, 1));
    EXPECT_TRUE(weak.expired()); // let go on the runner's thread once the search ended
    // A search running while the runner is destroyed is stopped and joined, never delivered.
    auto other = OpenFixture("search.pdf");
    ASSERT_TRUE(other);
    ASSERT_TRUE(h->runner.Submit(other, u"begin"));
    h.reset();
}

// The search thread runs the application's thread-start hook (the crash handler's stack), as
// the render workers do.
TEST(SearchRunnerThread, RunsTheThreadStartHook) {
    static std::atomic<int> searchThreadsHooked{0};
    SetThreadStartHook([] {
        if (CurrentThreadName() == "Quillmere-Searc") ++searchThreadsHooked; // cut at 15 bytes
    });
    {
        SearchRunner runner([] {});
        for (int i = 0; i < 200 && searchThreadsHooked.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    SetThreadStartHook(nullptr);
    EXPECT_EQ(searchThreadsHooked.load(), 1);
}

TEST(SearchRunner, HitsArriveWhileTheSearchGoesOn) {
    auto doc = OpenFixture("search.pdf"); // "omega" 60 times on each of pages 1 to 3 of 6
    ASSERT_TRUE(doc);
    Gate gate(SearchStage::Finished, 1); // hold the search once every page has been read
    Harness h(&gate);
    ASSERT_TRUE(h.runner.Submit(doc, u"omega", SearchOptions{.matchCase = true}));
    ASSERT_TRUE(gate.WaitReached());
    // Before the end is told: the hits of the pages searched, as the first update.
    std::optional<SearchOutcome> early = h.runner.TakeResults();
    ASSERT_TRUE(early.has_value());
    EXPECT_TRUE(early->first);
    EXPECT_FALSE(early->finished);
    EXPECT_EQ(early->pagesSearched, 5); // the last page comes with the end
    EXPECT_EQ(early->pageCount, 6);
    EXPECT_TRUE(early->options.matchCase);
    EXPECT_EQ(early->results.size(), 180u);
    EXPECT_FALSE(h.runner.TakeResults().has_value()); // nothing new since
    gate.Open();
    ASSERT_TRUE(h.log.WaitFor(SearchStage::Delivered, 1));
    // The end: no more hits, every page searched, added to what was shown.
    std::optional<SearchOutcome> last = h.runner.TakeResults();
    ASSERT_TRUE(last.has_value());
    EXPECT_FALSE(last->first);
    EXPECT_TRUE(last->finished);
    EXPECT_EQ(last->pagesSearched, 6);
    EXPECT_TRUE(last->results.empty());
    // A query that differs only in case finds nothing when case must match.
    ASSERT_TRUE(h.runner.Submit(doc, u"OMEGA", SearchOptions{.matchCase = true}));
    ASSERT_TRUE(h.log.WaitFor(SearchStage::Delivered, 2));
    std::optional<SearchOutcome> none = h.runner.TakeResults();
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->first);
    EXPECT_TRUE(none->finished);
    EXPECT_TRUE(none->results.empty());
}
