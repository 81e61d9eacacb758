// Search benchmark: typing a word into the sidebar's search box on a long document, with the
// search run on the UI thread for every keystroke (as a plain search handler would) against the
// background SearchRunner. A simulated UI thread handles keystrokes ~120 ms apart and the
// runner's "search ready" posts; the figures are each handler's time on that thread, the
// longest stretch it was busy, and the time from the last keystroke until the last query's
// first hits, and all of them, were in the sidebar. Also the synchronous time of each prefix
// and the peak resident memory. Wall-clock ms.
//
//   search_bench [--word WORD] [--gap MS] [FILE.pdf]
// Defaults: the word "hyphen", 120 ms between keys, the shared memoir-manual.pdf.
#include "base/StringConv.h"
#include "document/Document.h"
#include "ui/SearchRunner.h"
#include "ui/Sidebar.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

using namespace Quillmere;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The UI thread's message queue: the runner posts into it from its own thread.
class MessageQueue {
  public:
    void Post() {
        std::lock_guard<std::mutex> lock(mutex);
        ++pending;
        changed.notify_one();
    }
    // Waits until a message arrives or `deadline`; true for a message.
    bool WaitUntil(Clock::time_point deadline) {
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_until(lock, deadline, [&] { return pending > 0; })) return false;
        --pending;
        return true;
    }

  private:
    std::mutex mutex;
    std::condition_variable changed;
    int pending = 0;
};

struct KeyTiming {
    std::u16string query;
    double lateMs = 0;    // handled this long after the key was pressed
    double handlerMs = 0; // UI-thread time of the keystroke handler
};

struct Run {
    std::vector<KeyTiming> keys;
    double maxBusyMs = 0;       // longest single handler on the UI thread
    double firstArrivalMs = -1; // last key press until its first hits are in the sidebar
    double finalArrivalMs = 0;  // last key press until all its results are in the sidebar
    std::size_t finalResults = 0;
    int deliveries = 0; // outcomes taken by the UI thread
};

// Keystrokes `gapMs` apart; with `runner` the search goes to the background, otherwise each
// keystroke searches on this thread before returning.
Run Simulate(const std::shared_ptr<Document>& doc, const std::u16string& word, double gapMs,
             bool background) {
    Run run;
    MessageQueue queue;
    Sidebar sidebar; // the real panel logic; nothing is drawn
    std::unique_ptr<SearchRunner> runner;
    if (background) runner = std::make_unique<SearchRunner>([&queue] { queue.Post(); });
    bool finalArrived = false;
    Clock::time_point lastKeyAt;
    auto arrive = [&](const std::u16string& query, const std::vector<SearchResult>& results) {
        if (!sidebar.SetSearchResults(query, results)) return;
        ++run.deliveries;
        if (query == word) {
            finalArrived = true;
            run.finalArrivalMs = Ms(Clock::now() - lastKeyAt);
            run.finalResults = results.size();
        }
    };
    sidebar.onQueryChanged = [&](const std::u16string& query) {
        if (runner) {
            if (!runner->Submit(doc, query)) sidebar.ClearSearchResults();
        } else {
            arrive(query, doc->Search(query));
        }
    };
    sidebar.FocusSearch();

    const Clock::time_point start = Clock::now() + std::chrono::milliseconds(20);
    std::size_t next = 0;
    while (next < word.size() || !finalArrived) {
        const Clock::time_point due =
            next < word.size()
                ? start + std::chrono::microseconds(static_cast<long>(next * gapMs * 1000))
                : Clock::now() + std::chrono::seconds(60);
        const bool message = runner ? queue.WaitUntil(due) : false;
        if (!runner) std::this_thread::sleep_until(due);
        const Clock::time_point begin = Clock::now();
        if (message) {
            if (std::optional<SearchOutcome> outcome = runner->TakeResults()) {
                // Hits stream in: the first update replaces the list, later ones add to it.
                const bool shown =
                    outcome->first ? sidebar.SetSearchResults(outcome->query, outcome->results)
                                   : sidebar.AppendSearchResults(outcome->query, outcome->results);
                if (shown) {
                    ++run.deliveries;
                    if (outcome->query == word && !sidebar.SearchResults().empty() &&
                        run.firstArrivalMs < 0)
                        run.firstArrivalMs = Ms(Clock::now() - lastKeyAt);
                    if (outcome->query == word && outcome->finished) {
                        finalArrived = true;
                        run.finalArrivalMs = Ms(Clock::now() - lastKeyAt);
                        run.finalResults = sidebar.SearchResults().size();
                    }
                }
            }
        } else if (next < word.size()) {
            lastKeyAt = due;
            KeyTiming key;
            key.lateMs = Ms(begin - due);
            sidebar.OnChar(word[next]);
            key.query = sidebar.Query();
            key.handlerMs = Ms(Clock::now() - begin);
            run.keys.push_back(key);
            ++next;
        } else {
            std::fprintf(stderr, "no results within 60 s\n");
            break;
        }
        run.maxBusyMs = std::max(run.maxBusyMs, Ms(Clock::now() - begin));
    }
    return run;
}

void Print(const char* title, const Run& run) {
    std::printf("\n%s\n", title);
    std::printf("  %-8s %14s %14s\n", "query", "late (ms)", "UI time (ms)");
    for (const KeyTiming& k : run.keys)
        std::printf("  %-8s %14.2f %14.3f\n", ToUtf8(k.query).c_str(), k.lateMs, k.handlerMs);
    std::printf("  longest UI-thread stretch: %.2f ms\n", run.maxBusyMs);
    if (run.firstArrivalMs >= 0)
        std::printf("  last key -> its first hits in the sidebar: %.1f ms\n", run.firstArrivalMs);
    std::printf("  last key -> all its %zu results in the sidebar: %.1f ms (%d updates shown)\n",
                run.finalResults, run.finalArrivalMs, run.deliveries);
}

} // namespace

int main(int argc, char** argv) {
    std::string word = "hyphen";
    double gapMs = 120.0;
    std::string file = std::string(QM_SHARED_PDF_DIR) + "/memoir-manual.pdf";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--word" && i + 1 < argc) {
            word = argv[++i];
        } else if (arg == "--gap" && i + 1 < argc) {
            gapMs = std::atof(argv[++i]);
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "usage: search_bench [--word WORD] [--gap MS] [FILE.pdf]\n");
            return 2;
        } else {
            file = arg;
        }
    }
    auto doc = std::make_shared<Document>();
    if (!doc->Open(FromUtf8(file))) {
        std::fprintf(stderr, "cannot open %s\n", file.c_str());
        return 1;
    }
    const std::u16string query = FromUtf8(word);
    std::printf("%s: %d pages; typing \"%s\", %.0f ms between keys\n", file.c_str(),
                doc->GetPageCount(), word.c_str(), gapMs);

    // Warm-up: MuPDF's own caches (fonts, objects) filled as in a session.
    doc->Search(query);

    std::printf("\nsynchronous search of each prefix\n  %-8s %10s %10s\n", "query", "ms",
                "results");
    for (std::size_t n = 1; n <= query.size(); ++n) {
        const std::u16string prefix = query.substr(0, n);
        const Clock::time_point t0 = Clock::now();
        const std::size_t count = doc->Search(prefix).size();
        std::printf("  %-8s %10.1f %10zu\n", ToUtf8(prefix).c_str(), Ms(Clock::now() - t0), count);
    }

    Print("search on the UI thread at every keystroke", Simulate(doc, query, gapMs, false));
    Print("background SearchRunner", Simulate(doc, query, gapMs, true));
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("\npeak resident memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
