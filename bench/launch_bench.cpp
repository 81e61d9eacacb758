// Launch to first full screen: starts the reader with a PDF on an X server and times, from the
// moment the process is spawned, the log lines it writes to standard error: the window shown
// ("Window created"), the document open ("Document opened successfully") and the first frame
// that drew every visible tile from the cache ("PageView: first complete frame"). Several runs;
// the median of each is printed. Without DISPLAY it starts its own Xvfb (1920 × 1080) on a free
// display and stops it at the end. Run by hand:
//   build/bench/launch_bench build/quillmere /work/shared/pdfs/reportlab-userguide.pdf [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchProcess.h"

namespace {

using namespace QuillmereBench;

struct Run {
    std::optional<double> window, opened, complete; // milliseconds after spawn
};

// One launch: reads the reader's standard error line by line until the complete frame (or a
// 120-second limit), then stops the reader.
Run LaunchOnce(const std::string& reader, const std::string& pdf, const std::string& dir) {
    Run run;
    int fd = -1;
    const Clock::time_point start = Clock::now();
    const pid_t pid = Spawn({reader, pdf}, dir, &fd);
    if (pid < 0) return run;
    std::string pending;
    char buffer[4096];
    while (!run.complete && Ms(start) < 120000.0) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        const double now = Ms(start);
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t eol;
        while ((eol = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, eol);
            pending.erase(0, eol + 1);
            if (!run.window && line.find("Window created:") != std::string::npos) run.window = now;
            if (!run.opened && line.find("Document opened successfully") != std::string::npos)
                run.opened = now;
            if (!run.complete && line.find("PageView: first complete frame") != std::string::npos)
                run.complete = now;
        }
    }
    kill(pid, SIGTERM);
    close(fd);
    waitpid(pid, nullptr, 0);
    return run;
}

void Report(const char* what, const std::vector<Run>& runs, std::optional<double> Run::*field) {
    std::vector<double> values;
    std::printf("%-28s", what);
    for (const Run& r : runs) {
        if (r.*field) {
            values.push_back(*(r.*field));
            std::printf(" %8.1f", *(r.*field));
        } else {
            std::printf(" %8s", "-");
        }
    }
    if (!values.empty()) std::printf("   median %.1f ms", Median(values));
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s READER PDF [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string reader = std::filesystem::absolute(argv[1]).string();
    const std::string pdf = std::filesystem::absolute(argv[2]).string();
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;

    const pid_t xvfb = EnsureDisplay();

    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quillmere-launch-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::vector<Run> results;
    for (int i = 0; i < runs; ++i)
        results.push_back(LaunchOnce(reader, pdf, dir.string()));
    std::filesystem::remove_all(dir);

    std::printf("%s, %d runs, ms after spawn:\n", pdf.c_str(), runs);
    Report("window shown", results, &Run::window);
    Report("document opened", results, &Run::opened);
    Report("first complete frame", results, &Run::complete);

    Stop(xvfb);
    return 0;
}
