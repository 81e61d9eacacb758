// Frame gaps on a long document: what a user of the real window feels when a PDF of 10,000
// pages opens, against one of 10. Makes both documents in a temporary folder (the first ten
// pages of a real PDF, once and repeated 1000 times, sharing their content through one graft
// map), then for each starts the reader under its own Xvfb with QUILLMERE_FRAME_TRACE=1 (the
// reader then logs every frame, every input event with the X server's stamp, and every turn of
// its event loop more than 12 ms after the last one, with the UI thread's processor time in it)
// and fresh XDG folders, the two documents taking turns, and measures:
//  - spawn → the first complete frame (every visible tile drawn; "PageView: first complete
//    frame");
//  - the largest stall of the event loop from the open to that frame, and the most processor
//    time the UI thread spent in one stall (a stall far longer than that waited: for a lock,
//    or for a processor busy with other work);
//  - for 5 s after it, while the page sizes and thumbnails are worked through in the
//    background, the wheel turned over the page view every 16 ms (eight notches down, eight
//    up): the largest stall, and input → frame, from the X server's stamp of each wheel event
//    to the end of the first frame painted after the window received it (max and median);
//  - then End, and the wheel over the sidebar's thumbnails (60 notches down, 60 up): the same.
// Run by hand (runs: default 3; the medians over the runs are printed):
//   build/bench/frame_gap_bench build/quillmere [SOURCE.pdf] [RUNS] [LOG_FOLDER]
// With LOG_FOLDER, every run's standard error is kept there (for finding where a stall went).
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

#include "BenchProcess.h"

namespace {

using namespace QuillmereBench;
namespace fs = std::filesystem;

constexpr int kSourcePages = 10;

// Writes the first kSourcePages pages of `source`, `copies` times over, to `out`.
bool WriteRepeated(const std::string& source, int copies, const std::string& out) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx) return false;
    bool ok = true;
    pdf_document* src = nullptr;
    pdf_document* dst = nullptr;
    pdf_graft_map* map = nullptr;
    fz_var(src);
    fz_var(dst);
    fz_var(map);
    fz_try(ctx) {
        src = pdf_open_document(ctx, source.c_str());
        const int pages = std::min(kSourcePages, pdf_count_pages(ctx, src));
        dst = pdf_create_document(ctx);
        map = pdf_new_graft_map(ctx, dst);
        for (int c = 0; c < copies; ++c)
            for (int i = 0; i < pages; ++i)
                pdf_graft_mapped_page(ctx, map, -1, src, i);
        pdf_write_options options = pdf_default_write_options;
        options.do_compress = 1;
        pdf_save_document(ctx, dst, out.c_str(), &options);
    }
    fz_catch(ctx) {
        std::fprintf(stderr, "cannot write %s: %s\n", out.c_str(), fz_caught_message(ctx));
        ok = false;
    }
    pdf_drop_graft_map(ctx, map);
    pdf_drop_document(ctx, dst);
    pdf_drop_document(ctx, src);
    fz_drop_context(ctx);
    return ok;
}

struct Input {
    double stamped = 0, received = 0; // monotonic ms
};
struct Frame {
    double start = 0, end = 0;
};
struct Stall {
    double length = 0, ended = 0;
    double working = 0; // of the stall, the UI thread's time on the processor
};

// What the reader wrote on standard error, parsed as it arrives (monotonic ms throughout).
struct Trace {
    std::mutex mutex;
    std::optional<double> opened, complete; // when the line arrived
    std::vector<Input> inputs;
    std::vector<Frame> frames;
    std::vector<Stall> stalls;
    bool ended = false;
    std::FILE* keep = nullptr; // every line, when the caller keeps the log

    void Take(const std::string& line, double now) {
        std::lock_guard<std::mutex> lock(mutex);
        if (keep) std::fprintf(keep, "%.1f %s\n", now, line.c_str());
        const char* t = std::strstr(line.c_str(), "Trace: ");
        unsigned long long stamp = 0;
        double a = 0, b = 0;
        char kind[16];
        if (!opened && line.find("Document opened successfully") != std::string::npos) opened = now;
        if (!complete && line.find("PageView: first complete frame") != std::string::npos)
            complete = now;
        if (!t) return;
        if (std::sscanf(t, "Trace: input %15[a-z], stamped %llu, received %lf", kind, &stamp, &a) ==
            3) {
            // The X server stamps events with the low 32 bits of its monotonic milliseconds.
            const double wrap = 4294967296.0;
            double stamped = static_cast<double>(stamp);
            stamped += std::round((a - stamped) / wrap) * wrap;
            inputs.push_back({stamped, a});
        } else if (std::sscanf(t, "Trace: frame %lf to %lf", &a, &b) == 2) {
            frames.push_back({a, b});
        } else if (double c = 0;
                   std::sscanf(t, "Trace: stall %lf ms, ended %lf ms, on the processor %lf", &a, &b,
                               &c) == 3) {
            stalls.push_back({a, b, c});
        }
    }
};

void ReadLines(int fd, Trace* trace) {
    std::string pending;
    char buffer[8192];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        const double now = NowMs();
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t eol;
        while ((eol = pending.find('\n')) != std::string::npos) {
            trace->Take(pending.substr(0, eol), now);
            pending.erase(0, eol + 1);
        }
    }
    std::lock_guard<std::mutex> lock(trace->mutex);
    trace->ended = true;
}

// One phase's figures: the largest stall of the loop and input → frame.
struct Figures {
    double largestStall = 0;
    double largestWork = 0; // the most processor time the UI thread spent in one stall
    std::vector<double> latencies;
    int unanswered = 0; // inputs with no frame after them within a second
};

Figures Measure(Trace& trace, double from, double to) {
    std::lock_guard<std::mutex> lock(trace.mutex);
    Figures f;
    for (const Stall& s : trace.stalls)
        if (s.ended > from && s.ended - s.length < to) {
            f.largestStall = std::max(f.largestStall, s.length);
            f.largestWork = std::max(f.largestWork, s.working);
        }
    for (const Input& in : trace.inputs) {
        if (in.received < from || in.received > to) continue;
        std::optional<double> shown;
        for (const Frame& fr : trace.frames)
            if (fr.start >= in.received && fr.start < in.received + 1000.0) {
                shown = fr.end;
                break;
            }
        if (shown)
            f.latencies.push_back(*shown - in.stamped);
        else
            ++f.unanswered;
    }
    return f;
}

struct Run {
    std::optional<double> complete; // ms after spawn
    Figures opening, scrolling, endAndSidebar;
};

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

std::optional<Geometry> WindowOf(pid_t pid) {
    const std::string ids =
        Capture({"xdotool", "search", "--sync", "--onlyvisible", "--pid", std::to_string(pid)});
    std::string id;
    for (std::size_t at = 0, eol; at < ids.size(); at = eol + 1) {
        eol = ids.find('\n', at);
        if (eol == std::string::npos) eol = ids.size();
        if (eol > at) id = ids.substr(at, eol - at);
    }
    if (id.empty()) return std::nullopt;
    const std::string shell = Capture({"xdotool", "getwindowgeometry", "--shell", id});
    Geometry g;
    auto value = [&](const char* key) {
        const std::size_t at = shell.find(key);
        return at == std::string::npos ? 0 : std::atoi(shell.c_str() + at + std::strlen(key));
    };
    g.x = value("X=");
    g.y = value("Y=");
    g.width = value("WIDTH=");
    g.height = value("HEIGHT=");
    if (g.width <= 0 || g.height <= 0) return std::nullopt;
    return g;
}

// The wheel at (x, y): `blocks` times `notches` down then `notches` up, 16 ms apart.
void TurnWheel(int x, int y, int blocks, int notches) {
    std::vector<std::string> args = {"xdotool", "mousemove", std::to_string(x), std::to_string(y)};
    const std::string n = std::to_string(notches);
    for (int b = 0; b < blocks; ++b)
        for (const char* button : {"5", "4"})
            for (const char* a : {"click", "--repeat", n.c_str(), "--delay", "16", button})
                args.push_back(a);
    Capture(args);
}

Run RunOnce(const std::string& reader, const std::string& pdf, const fs::path& home,
            const std::string& logPath) {
    Run run;
    fs::remove_all(home);
    for (const char* folder : {"state", "config", "data", "cache"}) {
        fs::create_directories(home / folder);
        const std::string name = std::string("XDG_") +
                                 (std::string(folder) == "state"    ? "STATE"
                                  : std::string(folder) == "config" ? "CONFIG"
                                  : std::string(folder) == "data"   ? "DATA"
                                                                    : "CACHE") +
                                 "_HOME";
        setenv(name.c_str(), (home / folder).c_str(), 1);
    }
    Trace trace;
    if (!logPath.empty()) trace.keep = std::fopen(logPath.c_str(), "w");
    int fd = -1;
    const Clock::time_point start = Clock::now();
    const double spawned = NowMs();
    const pid_t pid = Spawn({reader, pdf}, home.string(), &fd);
    if (pid < 0) return run;
    std::thread reading(ReadLines, fd, &trace);
    auto waitFor = [&](auto done, double limitMs) {
        while (Ms(start) < limitMs) {
            {
                std::lock_guard<std::mutex> lock(trace.mutex);
                if (done() || trace.ended) return;
            }
            usleep(5000);
        }
    };
    waitFor([&] { return trace.complete.has_value(); }, 120000.0);
    std::optional<double> opened, complete;
    {
        std::lock_guard<std::mutex> lock(trace.mutex);
        opened = trace.opened;
        complete = trace.complete;
    }
    const std::optional<Geometry> g = complete ? WindowOf(pid) : std::nullopt;
    if (opened && complete && g) {
        run.complete = *complete - spawned;
        run.opening = Measure(trace, *opened, *complete);
        // Eight notches each way take about 0.3 s; 16 blocks about 5 s.
        const double scrollFrom = NowMs();
        TurnWheel(g->x + g->width * 3 / 5, g->y + g->height / 2, 16, 8);
        usleep(300000);
        run.scrolling = Measure(trace, scrollFrom, NowMs());
        const double endFrom = NowMs();
        Capture({"xdotool", "key", "End"});
        usleep(300000);
        // The sidebar's thumbnails, on the window's left edge below the toolbar.
        TurnWheel(g->x + 100, g->y + g->height / 2, 1, 60);
        usleep(300000);
        run.endAndSidebar = Measure(trace, endFrom, NowMs());
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    reading.join();
    close(fd);
    if (trace.keep) std::fclose(trace.keep);
    return run;
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

void Report(const char* label, const std::vector<Run>& runs, Figures Run::*phase) {
    std::vector<double> stalls, work, maxima, medians;
    int unanswered = 0;
    std::size_t inputs = 0;
    for (const Run& r : runs) {
        if (!r.complete) continue;
        const Figures& f = r.*phase;
        stalls.push_back(f.largestStall);
        work.push_back(f.largestWork);
        unanswered += f.unanswered;
        inputs += f.latencies.size();
        if (!f.latencies.empty()) {
            maxima.push_back(*std::max_element(f.latencies.begin(), f.latencies.end()));
            medians.push_back(Median(f.latencies));
        }
    }
    std::printf("  %-34s largest stall", label);
    for (double s : stalls)
        std::printf(" %6.1f", s);
    std::printf("  (median %.1f ms)\n", Median(stalls));
    std::printf("  %-34s of it on the processor", "");
    for (double w : work)
        std::printf(" %6.1f", w);
    std::printf("  (median %.1f ms: the largest UI-thread work in one stall)\n", Median(work));
    if (inputs == 0) return;
    std::printf("  %-34s input -> frame max", "");
    for (double m : maxima)
        std::printf(" %6.1f", m);
    std::printf("  (median of maxima %.1f ms; median %.1f ms; %zu inputs, %d without a frame)\n",
                Median(maxima), Median(medians), inputs, unanswered);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s READER [SOURCE.pdf] [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string reader = fs::absolute(argv[1]).string();
    const std::string source = argc > 2
                                   ? fs::absolute(argv[2]).string()
                                   : std::string(QM_SHARED_PDF_DIR) + "/reportlab-userguide.pdf";
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const std::string logFolder = argc > 4 ? fs::absolute(argv[4]).string() : std::string();
    if (!logFolder.empty()) fs::create_directories(logFolder);

    const fs::path dir = fs::temp_directory_path() / ("quillmere-gaps-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string small = (dir / "ten-pages.pdf").string();
    const std::string large = (dir / "ten-thousand-pages.pdf").string();
    const Clock::time_point made = Clock::now();
    if (!WriteRepeated(source, 1, small) || !WriteRepeated(source, 1000, large)) {
        fs::remove_all(dir);
        return 1;
    }
    std::printf("documents written in %.0f ms (%.1f MB for 10,000 pages)\n", Ms(made),
                static_cast<double>(fs::file_size(large)) / 1e6);

    const pid_t xvfb = EnsureDisplay();
    setenv("QUILLMERE_FRAME_TRACE", "1", 1);

    std::printf("load average before: %s\n", LoadAverage().c_str());
    // The two documents take turns, so that both meet the same load on a shared machine.
    const std::pair<const char*, std::string> documents[] = {{"10 pages", small},
                                                             {"10,000 pages", large}};
    std::vector<Run> results[2];
    for (int i = 0; i < runs; ++i)
        for (int d = 0; d < 2; ++d) {
            const std::string log = logFolder.empty()
                                        ? std::string()
                                        : logFolder + "/" +
                                              fs::path(documents[d].second).stem().string() + "-" +
                                              std::to_string(i + 1) + ".log";
            results[d].push_back(RunOnce(reader, documents[d].second, dir / "home", log));
        }
    for (int d = 0; d < 2; ++d) {
        std::vector<double> launch;
        std::printf("%s, %d runs:\n  spawn -> first complete frame (ms)  ", documents[d].first,
                    runs);
        for (const Run& r : results[d]) {
            if (r.complete) launch.push_back(*r.complete);
            r.complete ? std::printf(" %6.1f", *r.complete) : std::printf(" %6s", "-");
        }
        std::printf("  (median %.1f ms)\n", Median(launch));
        Report("open -> first complete frame", results[d], &Run::opening);
        Report("5 s after: wheel over the page", results[d], &Run::scrolling);
        Report("End, wheel over the thumbnails", results[d], &Run::endAndSidebar);
    }
    std::printf("load average after: %s\n", LoadAverage().c_str());
    Stop(xvfb);
    fs::remove_all(dir);
    return 0;
}
