// Helpers shared by the tests (see TestSupport.h).
#include "support/TestSupport.h"

#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace QuillmereTest {

// Gives tests a scratch directory tied to an object's lifetime, a way to run a program and collect
// its status and output, and simple file and line handling. RunChild forks: the child redirects
// its output into two pipes and becomes the program, while the parent drains both pipes and then
// reaps it.
TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "qmtest-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the real name is in templ only after this call.
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    dir = templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have taken permissions away from the directory, which would block removal. Errors
    // go into ec, as a destructor must not throw.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir, ec);
}

ChildResult RunChild(const std::vector<std::string>& argv, const std::filesystem::path& workdir,
                     const std::vector<std::string>& environment) {
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(outPipe[1]);
        close(errPipe[0]);
        close(errPipe[1]);
        // 126 marks a bad working directory and 127 a failed exec. _exit avoids running the
        // parent's exit handlers and flushing its copied buffers.
        if (chdir(workdir.c_str()) != 0) _exit(126);
        for (const std::string& entry : environment) {
            // Splits at the first equals sign, so "A=b=c" sets A to "b=c".
            const std::size_t equals = entry.find('=');
            if (equals == std::string::npos) continue;
            setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
        }
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // execv does not search PATH, and a relative program path is resolved against workdir
        // after the chdir.
        execv(args[0], args.data());
        _exit(127);
    }
    // While the parent held a write end open, read would never report end of file.
    close(outPipe[1]);
    close(errPipe[1]);
    ChildResult result;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    char buf[65536];
    while (open > 0) {
        // Waiting on both pipes keeps the child from blocking on a full one while the other is
        // being read.
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                (i == 0 ? result.out : result.err).append(buf, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                // poll ignores negative descriptors, so the finished stream drops out.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    waitpid(pid, &result.status, 0);
    return result;
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t nl = text.find('\n', start);
        // Text after the last line feed is still a line, but a final line feed adds none: "a\n\nb"
        // gives three lines, "a\n" one.
        if (nl == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

} // namespace QuillmereTest
