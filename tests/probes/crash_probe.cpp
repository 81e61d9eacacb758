// Child process for the crash-reporter tests: installs the crash reporter, optionally logs COUNT
// lines "line N", then crashes in the way named by its first argument. Before the faulting
// statement it prints "FAULT <line>" (and "ADDRESS 0x<hex>" for the page it touches) on
// standard output, so the test can compare with the report. Built at -O0 with noinline
// functions so each crash is the instruction and frame written here.
#include "app/CrashReporter.h"
#include "base/Logger.h"
#include "render/ThreadPlatform.h"

#include <cfenv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#define PROBE_FN __attribute__((noinline))

namespace CrashProbe {

int* volatile g_null = nullptr; // read through a volatile so the compiler cannot see the null

void Announce(int line) {
    std::printf("FAULT %d\n", line);
    std::fflush(stdout);
}

volatile int* AnnounceAddress(volatile int* p) {
    std::printf("ADDRESS 0x%llx\n",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    std::fflush(stdout);
    return p;
}

PROBE_FN int ReadAt(volatile int* p) {
    Announce(__LINE__ + 1);
    return *p;
}

PROBE_FN void WriteAt(volatile int* p) {
    Announce(__LINE__ + 1);
    *p = 42;
}

PROBE_FN void IllegalInstruction() {
    Announce(__LINE__ + 1);
    __builtin_trap();
}

PROBE_FN int DivideIntegers(int a, int b) {
    volatile int x = a, y = b;
    Announce(__LINE__ + 1);
    return x / y;
}

PROBE_FN double DivideFloats(double a, double b) {
    volatile double x = a, y = b;
    Announce(__LINE__ + 1);
    return x / y;
}

PROBE_FN int Recurse(int depth) {
    if (depth == 0) return ReadAt(g_null);
    return Recurse(depth - 1) + 1;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion" // runs until the stack is gone
PROBE_FN int Overflow(int depth) {
    volatile char pad[512];
    pad[0] = static_cast<char>(depth);
    return Overflow(depth + 1) + pad[0];
}
#pragma GCC diagnostic pop

PROBE_FN void CallAbort() {
    Announce(__LINE__ + 1);
    std::abort();
}

PROBE_FN void RaiseSegv() {
    Announce(__LINE__ + 1);
    raise(SIGSEGV);
}

// A page of a zero-length file: mapped, but any access past the end of the file is SIGBUS.
PROBE_FN volatile int* BeyondEndOfFile() {
    char path[] = "/tmp/quillmere-crash-probe-XXXXXX";
    const int fd = mkstemp(path);
    unlink(path);
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    return page == MAP_FAILED ? nullptr : static_cast<volatile int*>(page);
}

PROBE_FN volatile int* ReadOnlyPage() {
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return page == MAP_FAILED ? nullptr : static_cast<volatile int*>(page);
}

// Makes free() find the next chunk's "previous in use" bit cleared: glibc reports the
// corruption and aborts while it holds the arena lock, as a real heap overrun would.
PROBE_FN void CorruptHeapAndFree() {
    std::thread([] {}).join(); // with a second thread glibc's malloc really takes its locks
    char* a = static_cast<char*>(std::malloc(2000));
    char* b = static_cast<char*>(std::malloc(2000));
    volatile char* keep = static_cast<char*>(std::malloc(100));
    (void)keep;
    *reinterpret_cast<std::size_t*>(b - sizeof(std::size_t)) &= ~std::size_t{1};
    Announce(__LINE__ + 1);
    std::free(a);
}

// A child forked after start-up has no symboliser thread: it must still report, with addresses.
// The probe's exit code carries the child's signal.
PROBE_FN int CrashInForkedChild() {
    const pid_t pid = fork();
    if (pid == 0) {
        ReadAt(g_null);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

PROBE_FN void WorkerBody() {
    ReadAt(g_null);
}

PROBE_FN void WorkerOverflowBody() {
    Quillmere::InstallCrashAltStackForThisThread();
    Overflow(0);
}

// A thread that, like the pool's workers and the search thread, runs the start hook the
// application set (main sets it to install the alternate stack).
PROBE_FN void HookedOverflowBody() {
    Quillmere::RunThreadStartHook();
    Overflow(0);
}

PROBE_FN void RunOnWorker(void (*body)()) {
    std::thread worker(body);
    worker.join();
}

} // namespace CrashProbe

int main(int argc, char** argv) {
    Quillmere::InstallCrashReporter();
    alarm(60); // a report that hangs ends the probe with SIGALRM, which no test expects
    const rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore); // hundreds of test crashes need no core files
    using namespace CrashProbe;
    const std::string kind = argc >= 2 ? argv[1] : "";
    const int lines = argc >= 3 ? std::atoi(argv[2]) : 0;
    for (int i = 0; i < lines; ++i)
        Quillmere::LogInfo("line %d", i);

    const std::map<std::string, std::function<int()>> crashes = {
        {"null-read", [] { return ReadAt(g_null); }},
        {"write-readonly", [] { return WriteAt(AnnounceAddress(ReadOnlyPage())), 0; }},
        {"bus-error", [] { return ReadAt(AnnounceAddress(BeyondEndOfFile())); }},
        {"illegal", [] { return IllegalInstruction(), 0; }},
        {"divide", [] { return DivideIntegers(1, 0); }},
        {"float-divide",
         [] {
             feenableexcept(FE_DIVBYZERO);
             return static_cast<int>(DivideFloats(1.0, 0.0));
         }},
        {"deep", [] { return Recurse(100); }},
        {"overflow", [] { return Overflow(0); }},
        {"worker", [] { return RunOnWorker(WorkerBody), 0; }},
        {"worker-overflow", [] { return RunOnWorker(WorkerOverflowBody), 0; }},
        {"hooked-overflow",
         [] {
             Quillmere::SetThreadStartHook([] { Quillmere::InstallCrashAltStackForThisThread(); });
             return RunOnWorker(HookedOverflowBody), 0;
         }},
        {"abort", [] { return CallAbort(), 0; }},
        {"raise-segv", [] { return RaiseSegv(), 0; }},
        {"heap-corruption", [] { return CorruptHeapAndFree(), 0; }},
        {"forked-child", [] { return CrashInForkedChild(); }},
    };
    const auto crash = crashes.find(kind);
    if (crash == crashes.end()) {
        std::fprintf(stderr, "unknown crash kind '%s'\n", kind.c_str());
        return 100;
    }
    return crash->second(); // returns only if the crash did not happen (or "forked-child")
}
