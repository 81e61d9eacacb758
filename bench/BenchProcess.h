// BenchProcess: what the benchmarks that drive the real window share: starting a program with
// its standard error on a pipe, starting a private Xvfb on a free display, running a helper
// (xdotool) to its end, the monotonic clock in milliseconds and the median. Header only: every
// bench/*.cpp is a program of its own.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace QuillmereBench {

using Clock = std::chrono::steady_clock;

// The monotonic clock (CLOCK_MONOTONIC) in milliseconds: the clock of the reader's trace lines.
inline double NowMs() {
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

inline double Ms(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Starts `args` in `dir` (when not empty) with standard output on /dev/null and standard error
// on a pipe whose reading end is put in *stderrFd (on /dev/null when stderrFd is null). -1 when
// the process cannot be made.
inline pid_t Spawn(const std::vector<std::string>& args, const std::string& dir, int* stderrFd) {
    int fds[2] = {-1, -1};
    if (stderrFd && pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(stderrFd ? fds[1] : devnull, 2);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (stderrFd) {
        close(fds[1]);
        *stderrFd = fds[0];
    }
    return pid;
}

// Runs `args` to its end and returns what it wrote on standard output.
inline std::string Capture(const std::vector<std::string>& args) {
    int fds[2] = {-1, -1};
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(fds[1], 1);
        dup2(devnull, 2);
        close(fds[0]);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return out;
}

// Starts Xvfb (1920 × 1080) on the first free display from :99 and points DISPLAY at it.
// -noreset keeps the server up between runs: it would otherwise reset each time the reader, its
// only client, exits, and the next run could not connect during the reset.
inline pid_t StartXvfb(std::string* displayOut) {
    int n = 99;
    while (n < 200 && (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") ||
                       std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))))
        ++n;
    const std::string display = ":" + std::to_string(n);
    const pid_t xvfb =
        Spawn({"Xvfb", display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"}, "",
              nullptr);
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
        usleep(50000);
    usleep(200000);
    setenv("DISPLAY", display.c_str(), 1);
    if (displayOut) *displayOut = display;
    return xvfb;
}

// The X server the reader is shown on: DISPLAY when it is set, else an Xvfb of its own (its
// process returned for Stop, -1 when none was started); the reader is told to use X.
inline pid_t EnsureDisplay() {
    pid_t xvfb = -1;
    if (!std::getenv("DISPLAY")) {
        std::string display;
        xvfb = StartXvfb(&display);
        std::printf("Xvfb on %s\n", display.c_str());
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    return xvfb;
}

inline void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

} // namespace QuillmereBench
