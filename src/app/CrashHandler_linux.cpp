// Crash reporter, Linux side: POSIX signal handlers on an alternate stack for the five fatal
// signals. The handler runs on whichever thread faulted and walks that thread's stack from the
// signal's machine context (libunwind); a symboliser thread started at install names the frames
// from the loaded modules' DWARF (libdw). Frame addresses are process virtual addresses. The
// report's folder and the report a new one replaces are worked out at install; the handler only
// reads the clock, opens, writes and unlinks.
#include "app/CrashReporter.h"
#include "base/Logger.h"
#include "base/UserFolders.h"

#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include <elfutils/libdwfl.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <fcntl.h>
#include <filesystem>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>
#include <vector>

#if !defined(__x86_64__)
#error "CrashHandler_linux.cpp reads the x86-64 machine context (program counter, page-fault code)"
#endif

namespace Quillmere {
namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Each thread's alternate stack only has to carry the kernel's signal frame, the stack walk and
// the hand-over to the symboliser thread; the heavy work (libdw, demangling) runs there.
constexpr std::size_t kAltStackSize = 128 * 1024;

// The faulting thread waits this long for the symbolised frames before it replays the log ring
// and ends the process anyway: a report must never turn a crash into a hang.
constexpr int kSymboliseTimeoutMs = 10000;

constexpr char kNoticeStart[] = "[Quillmere] Unhandled exception \xE2\x80\x94 crash details ";

// Reports within one second get "-2" ... up to this suffix before the report is given up.
constexpr int kMaxReportsPerSecond = 9;

struct Frame {
    std::uint64_t pc;
    bool exact; // pc is the faulting instruction, not a return address
};

// The thread writing the report (0: none). Other threads that crash meanwhile wait for it to
// end the process.
std::atomic<pid_t> g_reportingThread{0};
volatile std::sig_atomic_t g_ringReplayed = 0;

// Hand-over to the symboliser thread. The faulting thread fills `g_frames`, `g_frameCount` and
// `g_reportFd`, then writes one byte to the request pipe; the symboliser reads it, writes the
// frame lines and answers on the reply pipe. The pipe round trip orders the memory accesses.
Frame g_frames[kCrashMaxFrames];
int g_frameCount = 0;
int g_reportFd = -1;
int g_requestPipe[2] = {-1, -1};
int g_replyPipe[2] = {-1, -1};
std::atomic<pid_t> g_symboliserThread{0};
pid_t g_symboliserProcess = 0; // a forked child has no symboliser thread
Dwfl* g_dwfl = nullptr;        // opened by the symboliser at start, modules reported at crash

// One report at a time, so the line buffers can be static instead of taking stack.
char g_line[512];       // header and access-violation lines (faulting thread)
char g_frameLine[8192]; // frame lines (symboliser thread)

// Set at install: the report folder (empty when it could not be made, `g_folderError` says
// why), and the oldest reports that a new one pushes out of the newest kCrashReportsKept.
char g_folder[PATH_MAX] = "";
char g_folderError[256] = "";
char g_pushedOut[kCrashReportsKept][PATH_MAX];
int g_pushedOutCount = 0;
// Set by the handler: the report written (empty: none) or why it could not be.
char g_reportPath[PATH_MAX] = "";
int g_reportErrno = 0;

// Owns the calling thread's alternate signal stack and restores the one it replaced (a
// sanitizer runtime may have installed its own) when the thread exits. A guard page below the
// stack turns an overflow of the handler itself into a fault instead of silent corruption.
struct AltStack {
    void* mapping = nullptr;
    std::size_t mappingSize = 0;
    stack_t previous{};

    ~AltStack() {
        if (!mapping) return;
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 &&
            current.ss_sp == static_cast<char*>(mapping) + GuardSize()) {
            if (previous.ss_flags & SS_DISABLE) {
                stack_t off{};
                off.ss_flags = SS_DISABLE;
                sigaltstack(&off, nullptr);
            } else {
                sigaltstack(&previous, nullptr);
            }
        }
        munmap(mapping, mappingSize);
    }

    static std::size_t GuardSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }
};

thread_local AltStack t_altStack;

void WriteAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

void WriteText(int fd, const char* text) {
    WriteAll(fd, text, std::strlen(text));
}

std::uint64_t ProgramCounter(const ucontext_t* uc) {
    return static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
}

// On x86-64 a page fault (trap 14) carries the hardware error code; bit 1 set means the access
// was a write. Other faults (general protection) report no direction and count as reads.
bool FaultWasWrite(const ucontext_t* uc) {
    constexpr long long kPageFault = 14;
    return uc->uc_mcontext.gregs[REG_TRAPNO] == kPageFault &&
           (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
}

// Kernel-generated faults carry a positive si_code; signals sent by a program (abort, kill,
// raise) carry SI_USER, SI_TKILL or SI_QUEUE, all <= 0, and have no faulting address.
bool IsHardwareFault(const siginfo_t* info) {
    return info->si_code > 0;
}

// Walks the faulting thread from the signal's machine context, so frame 0 is the function that
// faulted and not this handler. Runs on the faulting thread; allocates nothing.
int CollectFrames(ucontext_t* uc, Frame* frames) {
    unw_cursor_t cursor;
    if (unw_init_local2(&cursor, reinterpret_cast<unw_context_t*>(uc), UNW_INIT_SIGNAL_FRAME) < 0) {
        frames[0] = {ProgramCounter(uc), true};
        return 1;
    }
    int count = 0;
    bool nextExact = true;
    do {
        unw_word_t ip = 0;
        if (unw_get_reg(&cursor, UNW_REG_IP, &ip) < 0) break;
        if (ip == 0 && count > 0) break; // end of the chain (frame 0 may be a call through null)
        frames[count++] = {static_cast<std::uint64_t>(ip), nextExact};
        // Above a signal trampoline the interrupted frame's pc is exact again.
        nextExact = unw_is_signal_frame(&cursor) > 0;
    } while (count < kCrashMaxFrames && unw_step(&cursor) > 0);
    return count;
}

// Demangles a C++ symbol; plain C names come back unchanged.
const char* Demangle(const char* name, char** owned) {
    *owned = nullptr;
    if (!name) return nullptr;
    int status = 0;
    char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status == 0 && demangled) {
        *owned = demangled;
        return demangled;
    }
    std::free(demangled);
    return name;
}

// Writes one line per frame, named from the modules mapped right now. Return addresses are
// looked up at pc - 1 so that a call that ends its function, or a call on the last line of a
// block, is named by its own line. Runs on the symboliser thread, which may allocate.
void WriteSymbolisedFrames(int fd, const Frame* frames, int count) {
    Dwfl* dwfl = g_dwfl;
    if (dwfl && (dwfl_linux_proc_report(dwfl, getpid()) != 0 ||
                 dwfl_report_end(dwfl, nullptr, nullptr) != 0)) {
        dwfl = nullptr; // addresses only
    }
    for (int i = 0; i < count; ++i) {
        const std::uint64_t lookup = frames[i].exact ? frames[i].pc : frames[i].pc - 1;
        Dwfl_Module* module = dwfl ? dwfl_addrmodule(dwfl, lookup) : nullptr;
        char* owned = nullptr;
        const char* symbol =
            module ? Demangle(dwfl_module_addrname(module, lookup), &owned) : nullptr;
        const char* file = nullptr;
        int line = 0;
        if (Dwfl_Line* record = module ? dwfl_module_getsrc(module, lookup) : nullptr) {
            file = dwfl_lineinfo(record, nullptr, &line, nullptr, nullptr, nullptr);
        }
        WriteAll(
            fd, g_frameLine,
            FormatCrashFrame(g_frameLine, sizeof g_frameLine, i, symbol, file, line, frames[i].pc));
        std::free(owned);
    }
    // The Dwfl session is not ended: the process ends right after the report.
}

void WriteAddressFrames(int fd, const Frame* frames, int count) {
    for (int i = 0; i < count; ++i) {
        WriteAll(fd, g_line,
                 FormatCrashFrame(g_line, sizeof g_line, i, nullptr, nullptr, 0, frames[i].pc));
    }
}

long long NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool SymboliserAvailable() {
    return g_symboliserThread.load() != 0 && g_symboliserProcess == getpid();
}

// Asks the symboliser thread for the frame lines and waits for its answer, at most
// kSymboliseTimeoutMs. False when it failed or did not answer in time.
bool SymboliseOnHelperThread() {
    const char request = 'r';
    if (::write(g_requestPipe[1], &request, 1) != 1) return false;
    const long long deadline = NowMs() + kSymboliseTimeoutMs;
    for (;;) {
        const long long left = deadline - NowMs();
        if (left <= 0) return false;
        pollfd reply = {g_replyPipe[0], POLLIN, 0};
        const int ready = poll(&reply, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char answer = 0;
        return ::read(g_replyPipe[0], &answer, 1) == 1 && answer == 'd';
    }
}

// Copies `text` to `out` at `at`; false when it does not fit (with its NUL).
bool Append(char* out, std::size_t capacity, std::size_t& at, const char* text) {
    const std::size_t length = std::strlen(text);
    if (at + length + 1 > capacity) return false;
    std::memcpy(out + at, text, length + 1);
    at += length;
    return true;
}

// Creates a new report file named by the time now, never replacing one: a second crash in the
// same second gets the next sequence number. Sets g_reportPath; -1 with g_reportErrno when
// there is no folder or no name could be created.
int OpenNewReport() {
    if (g_folder[0] == '\0') {
        g_reportErrno = 0; // g_folderError says why
        return -1;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char name[64];
    for (int sequence = 1; sequence <= kMaxReportsPerSecond; ++sequence) {
        std::size_t at = 0;
        if (FormatCrashReportName(name, sizeof name, now.tv_sec, sequence) == 0 ||
            !Append(g_reportPath, sizeof g_reportPath, at, g_folder) ||
            !Append(g_reportPath, sizeof g_reportPath, at, "/") ||
            !Append(g_reportPath, sizeof g_reportPath, at, name)) {
            g_reportErrno = ENAMETOOLONG;
            break;
        }
        const int fd = ::open(g_reportPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        g_reportErrno = errno;
        if (errno != EEXIST) break;
    }
    g_reportPath[0] = '\0';
    return -1;
}

// The log ring at the end of the report, between its marker lines.
void WriteRingInto(int fd) {
    WriteText(fd, kCrashRingStart);
    DumpLogRing(fd);
    WriteText(fd, kCrashRingEnd);
}

// The report is in place: the oldest ones beyond the newest kCrashReportsKept go.
void RemovePushedOutReports() {
    for (int i = 0; i < g_pushedOutCount; ++i)
        ::unlink(g_pushedOut[i]);
}

// The report: header, access-violation line, frames, the log ring.
void WriteReport(int signo, const siginfo_t* info, ucontext_t* uc) {
    const int fd = OpenNewReport();
    if (fd < 0) return;
    WriteAll(fd, g_line,
             FormatCrashHeader(g_line, sizeof g_line, CrashExceptionCode(signo, info->si_code),
                               ProgramCounter(uc)));
    if ((signo == SIGSEGV || signo == SIGBUS) && IsHardwareFault(info)) {
        WriteAll(fd, g_line,
                 FormatAccessViolation(g_line, sizeof g_line, FaultWasWrite(uc),
                                       reinterpret_cast<std::uint64_t>(info->si_addr)));
    }
    g_frameCount = CollectFrames(uc, g_frames);
    g_reportFd = fd;
    if (!SymboliserAvailable()) {
        WriteAddressFrames(fd, g_frames, g_frameCount);
    } else if (!SymboliseOnHelperThread()) {
        RemovePushedOutReports();
        return; // the symboliser may still be writing: leave the file to the exit
    }
    WriteRingInto(fd);
    ::close(fd);
    RemovePushedOutReports();
}

// The last line on standard error: where the report is, or why there is none.
void WriteNotice() {
    WriteText(STDERR_FILENO, kNoticeStart);
    if (g_reportPath[0] != '\0') {
        WriteText(STDERR_FILENO, "written to ");
        WriteText(STDERR_FILENO, g_reportPath);
    } else {
        WriteText(STDERR_FILENO, "could not be written");
        if (g_folder[0] != '\0') {
            WriteText(STDERR_FILENO, " to ");
            WriteText(STDERR_FILENO, g_folder);
            if (g_reportErrno != 0) {
                // strerrordesc_np reads a constant table: no locale, no allocation.
                const char* reason = strerrordesc_np(g_reportErrno);
                WriteText(STDERR_FILENO, ": ");
                WriteText(STDERR_FILENO, reason ? reason : "unknown error");
            }
        } else {
            WriteText(STDERR_FILENO, ": ");
            WriteText(STDERR_FILENO, g_folderError);
        }
    }
    WriteText(STDERR_FILENO, "\n");
}

void ReplayLogRing() {
    if (g_ringReplayed) return;
    g_ringReplayed = 1;
    WriteText(STDERR_FILENO, kCrashRingStart);
    DumpLogRing(STDERR_FILENO);
    WriteText(STDERR_FILENO, kCrashRingEnd);
    WriteNotice();
}

// Makes the report folder, prunes it to the newest kCrashReportsKept reports and notes which
// of them a new report pushes out. Runs at install, where allocating is fine.
void PrepareReportFolder() {
    g_folder[0] = '\0';
    g_pushedOutCount = 0;
    const std::filesystem::path folder = CrashReportFolder();
    std::string error;
    if (!MakePrivateFolder(folder, error)) {
        std::snprintf(g_folderError, sizeof g_folderError, "cannot make the folder %s: %s",
                      folder.c_str(), error.c_str());
        return;
    }
    if (folder.native().size() >= sizeof g_folder) {
        std::snprintf(g_folderError, sizeof g_folderError, "the folder's path is too long");
        return;
    }
    const std::vector<std::filesystem::path> kept = PruneCrashReports(folder, kCrashReportsKept);
    // A new report makes one more: the oldest beyond kCrashReportsKept - 1 of these go then.
    const std::size_t pushed = kept.size() >= static_cast<std::size_t>(kCrashReportsKept)
                                   ? kept.size() - (kCrashReportsKept - 1)
                                   : 0;
    for (std::size_t i = 0; i < pushed && g_pushedOutCount < kCrashReportsKept; ++i) {
        if (kept[i].native().size() >= PATH_MAX) continue;
        std::memcpy(g_pushedOut[g_pushedOutCount], kept[i].c_str(), kept[i].native().size() + 1);
        ++g_pushedOutCount;
    }
    std::memcpy(g_folder, folder.c_str(), folder.native().size() + 1);
}

// Hands the signal back to the system's default action, which ends the process (with a core
// where the system keeps them). A fault raised by an instruction happens again as soon as the
// handler returns, so the core shows the faulting instruction itself; a signal sent by a
// program (abort) is sent again, and since the handler does not block it, it acts at once.
void EndLikeTheSystem(int signo, const siginfo_t* info) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signo, &action, nullptr);
    if (!IsHardwareFault(info)) raise(signo);
}

void OnCrashSignal(int signo, siginfo_t* info, void* context) {
    const pid_t self = gettid();
    pid_t idle = 0;
    if (!g_reportingThread.compare_exchange_strong(idle, self)) {
        if (idle == self) { // the report itself faulted: replay what is left and end
            ReplayLogRing();
            EndLikeTheSystem(signo, info);
            return;
        }
        if (self == g_symboliserThread.load()) { // symbolising faulted: release the reporter
            const char failed = 'f';
            [[maybe_unused]] const ssize_t n = ::write(g_replyPipe[1], &failed, 1);
        }
        for (;;)
            pause(); // another thread is reporting and will end the process
    }
    WriteReport(signo, info, static_cast<ucontext_t*>(context));
    ReplayLogRing();
    EndLikeTheSystem(signo, info);
}

// The symboliser thread: idle in read() for the whole run; on a crash it names the frames the
// faulting thread collected. It allocates from its own malloc arena, so a crash inside the
// allocator (heap corruption is the usual cause) cannot deadlock the report, and it runs on a
// full thread stack whatever alternate stack the faulting thread had.
void SymboliserMain() {
    pthread_setname_np(pthread_self(), "Quillmere-Crash");
    InstallCrashAltStackForThisThread();
    sigset_t blocked;
    sigfillset(&blocked);
    for (const int signo : kCrashSignals)
        sigdelset(&blocked, signo);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr); // process-directed signals go elsewhere
    static char* debuginfoPath = nullptr;
    static const Dwfl_Callbacks callbacks = {dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo,
                                             nullptr, &debuginfoPath};
    g_dwfl = dwfl_begin(&callbacks); // first allocation: binds this thread to its own arena
    g_symboliserThread.store(gettid());
    const char ready = 'R';
    if (::write(g_replyPipe[1], &ready, 1) != 1) {
        g_symboliserThread.store(0);
        return;
    }
    char request = 0;
    for (;;) {
        const ssize_t n = ::read(g_requestPipe[0], &request, 1);
        if (n == 1) break;
        if (n < 0 && errno == EINTR) continue;
        g_symboliserThread.store(0); // pipe broken: address-only frames this run
        return;
    }
    WriteSymbolisedFrames(g_reportFd, g_frames, g_frameCount);
    const char done = 'd';
    [[maybe_unused]] const ssize_t n = ::write(g_replyPipe[1], &done, 1);
    for (;;)
        pause(); // the faulting thread ends the process
}

// Starts the symboliser and waits until it is ready, so that even a crash right after
// start-up gets symbolised frames.
bool StartSymboliser() {
    if (pipe2(g_requestPipe, O_CLOEXEC) != 0) return false;
    if (pipe2(g_replyPipe, O_CLOEXEC) != 0) return false;
    g_symboliserProcess = getpid();
    pthread_t thread;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    const int rc = pthread_create(
        &thread, &attr,
        [](void*) -> void* {
            SymboliserMain();
            return nullptr;
        },
        nullptr);
    pthread_attr_destroy(&attr);
    if (rc != 0) return false;
    char ready = 0;
    ssize_t n;
    while ((n = ::read(g_replyPipe[0], &ready, 1)) < 0 && errno == EINTR) {
    }
    return n == 1 && ready == 'R';
}

} // namespace

std::uint32_t CrashExceptionCode(int signo, int siCode) {
    switch (signo) {
    case SIGSEGV:
    case SIGBUS:
        return 0xC0000005; // access violation
    case SIGILL:
        return 0xC000001D; // illegal instruction
    case SIGABRT:
        return 0x40000015; // fatal application exit
    case SIGFPE:
        switch (siCode) {
        case FPE_INTDIV:
            return 0xC0000094;
        case FPE_INTOVF:
            return 0xC0000095;
        case FPE_FLTDIV:
            return 0xC000008E;
        case FPE_FLTOVF:
            return 0xC0000091;
        case FPE_FLTUND:
            return 0xC0000093;
        case FPE_FLTRES:
            return 0xC000008F;
        default:
            return 0xC0000090; // invalid operation, and kinds without a closer match
        }
    default:
        return 0;
    }
}

bool InstallCrashAltStackForThisThread() {
    if (t_altStack.mapping) return true;
    const std::size_t guard = AltStack::GuardSize();
    const std::size_t size = guard + kAltStackSize;
    void* mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED) return false;
    mprotect(mapping, guard, PROT_NONE);
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(mapping) + guard;
    stack.ss_size = kAltStackSize;
    if (sigaltstack(&stack, &t_altStack.previous) != 0) {
        munmap(mapping, size);
        return false;
    }
    t_altStack.mapping = mapping;
    t_altStack.mappingSize = size;
    return true;
}

bool InstallCrashReporter() {
    static std::atomic<bool> installed{false};
    InstallCrashAltStackForThisThread();
    PrepareReportFolder();
    struct sigaction action {};
    action.sa_sigaction = OnCrashSignal;
    // SA_NODEFER: a fault inside the report re-enters the handler, which still replays the ring
    // and ends the process, where a blocked signal would make the kernel kill it silently.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    bool ok = true;
    for (const int signo : kCrashSignals)
        ok = sigaction(signo, &action, nullptr) == 0 && ok;
    // Without the symboliser the report still has its frames, as addresses.
    if (!installed.exchange(true)) StartSymboliser();
    return ok;
}

} // namespace Quillmere
