// Linux twin of the durable file operations (see DurableFile.h): POSIX descriptors so that the
// bytes can be flushed with fsync before the rename that publishes them.
#include "notes/DurableFile.h"

#include "app/Logger.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Quillmere {

namespace {

std::string ErrnoText(int code) {
    return std::strerror(code);
}

// Gives "/a" for "/a/b.json", "/" for "/b.json" and "." for a bare "b.json". The result goes to
// open() in SyncDirectory, so it must not be empty.
std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Where the bytes of `path` really live: a symbolic link is followed so that the link stays a
// link. A dangling or unresolvable link is replaced itself.
std::string ResolveTarget(const std::string& path) {
    struct stat st {};
    // lstat describes the link itself; stat would follow it and S_ISLNK could not be true.
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string resolved = real;
    std::free(real);
    return resolved;
}

bool Injected(const ReplaceFault& fault, ReplaceStep step) {
    return fault && fault(step);
}

// Creates `target.tmp-<pid>-<n>` exclusively; returns the descriptor or -1 with errno set.
int CreateTemporary(const std::string& target, std::string& tempPath) {
    // One counter for the whole process, atomic so that two threads cannot be handed the same
    // number; the process id in the name keeps processes apart.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The temporary name extends the target's, which puts both in one directory, so the later
        // rename does not have to cross file systems.
        tempPath = target + ".tmp-" + std::to_string(getpid()) + "-" +
                   std::to_string(counter.fetch_add(1));
        const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken, such as one left by an earlier process with the same id, is
        // worth another try. Other errors go straight back with errno intact.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Returns false with errno set. With failHalfway it writes half the bytes, 5 of 11 for example,
// and then reports a full disk, so that the caller meets a partly written temporary file.
bool WriteAll(int fd, std::string_view bytes, bool failHalfway) {
    const std::size_t limit = failHalfway ? bytes.size() / 2 : bytes.size();
    std::size_t done = 0;
    while (done < limit) {
        const ssize_t n = write(fd, bytes.data() + done, limit - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write may accept fewer bytes than asked; the next round goes on from the first unwritten
        // one.
        done += static_cast<std::size_t>(n);
    }
    if (failHalfway) {
        errno = ENOSPC;
        return false;
    }
    return true;
}

// Makes the rename itself durable, since fsync on a file does not cover its directory entry. It
// runs after the rename has taken effect, so a failure is logged and not returned.
void SyncDirectory(const std::string& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0) {
        LogWarn("Could not flush directory %s to disk: %s", dir.c_str(), ErrnoText(errno).c_str());
    }
    if (fd >= 0) close(fd);
}

// rename(2) that never replaces an existing file: renameat2 with RENAME_NOREPLACE, or on a file
// system without it a check followed by a plain rename.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // Only these two codes mean the flag or the call is not supported. Others, such as EEXIST and
    // ENOENT, are returned in errno, which MoveAside reads to choose its next move.
    if (errno != EINVAL && errno != ENOSYS) return false;
    struct stat st {};
    // lstat also finds a dangling link, so such a name counts as taken.
    if (lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return rename(from.c_str(), to.c_str()) == 0;
}

} // namespace

ReadResult ReadWholeFile(const std::string& path) {
    ReadResult result;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is not an error here: the result goes back with its default outcome and
        // an empty error text.
        if (errno == ENOENT || errno == ENOTDIR) return result;
        result.outcome = ReadOutcome::Failed;
        result.error = "cannot open " + path + ": " + ErrnoText(errno);
        return result;
    }
    struct stat st {};
    // open with O_RDONLY succeeds on a directory, so it is caught here with a clearer message than
    // the failing read would give.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        result.outcome = ReadOutcome::Failed;
        result.error = path + " is a directory";
        return result;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            result.outcome = ReadOutcome::Failed;
            result.error = "cannot read " + path + ": " + ErrnoText(errno);
            close(fd);
            return result;
        }
        result.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    result.outcome = ReadOutcome::Read;
    return result;
}

// Readers of the path see either the old bytes or the new ones, because the new content is
// completed in a temporary file and then renamed over the target. On false, error names the step
// that failed.
bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string& error,
                         const ReplaceFault& fault) {
    const std::string target = ResolveTarget(path);
    std::string temp;
    const int fd =
        Injected(fault, ReplaceStep::Open) ? (errno = EACCES, -1) : CreateTemporary(target, temp);
    if (fd < 0) {
        error = "cannot create a temporary file beside " + target + ": " + ErrnoText(errno);
        return false;
    }
    struct stat old {};
    // The replacement takes over the permission bits of the file it replaces: a 0600 file stays
    // 0600. When there is no old file, the mode from CreateTemporary stands.
    if (stat(target.c_str(), &old) == 0) fchmod(fd, old.st_mode & 07777);

    // The first step that fails and its errno; everything after it is skipped.
    const char* failedStep = nullptr;
    int failure = 0;
    auto fail = [&](const char* step, int code) {
        if (failedStep) return;
        failedStep = step;
        // The code is stored because close and unlink run before the message is built and may
        // overwrite errno.
        failure = code;
    };
    if (!WriteAll(fd, bytes, Injected(fault, ReplaceStep::Write))) {
        fail("write", errno);
    } else if (Injected(fault, ReplaceStep::Sync)) {
        fail("flush", EIO);
    } else if (fsync(fd) != 0) {
        fail("flush", errno);
    }
    if (!failedStep && Injected(fault, ReplaceStep::Close)) {
        close(fd);
        fail("close", EIO);
    } else if (close(fd) != 0) {
        fail("close", errno);
    }
    if (!failedStep) {
        if (Injected(fault, ReplaceStep::Rename)) {
            fail("rename", EXDEV);
        } else if (rename(temp.c_str(), target.c_str()) != 0) {
            fail("rename", errno);
        }
    }
    if (failedStep) {
        unlink(temp.c_str());
        error = std::string("cannot ") + failedStep + " the new " + target + ": " +
                ErrnoText(failure) + "; the previous file is unchanged";
        return false;
    }
    SyncDirectory(DirectoryOf(target));
    return true;
}

// Returns the new path, or an empty string with error set. An existing file is not used as the new
// name: with suffix ".bad" it tries "x.bad", then "x.bad.1", "x.bad.2" and so on up to ".9999".
std::string MoveAside(const std::string& path, std::string_view suffix, std::string& error,
                      bool* missing) {
    if (missing) *missing = false;
    const std::string base = path + std::string(suffix);
    for (int n = 0; n < 10000; ++n) {
        const std::string candidate = n == 0 ? base : base + "." + std::to_string(n);
        if (RenameNoReplace(path, candidate)) {
            SyncDirectory(DirectoryOf(path));
            return candidate;
        }
        if (errno == EEXIST) continue;
        // Lets the caller tell "nothing there to move" from a rename that was refused.
        if (missing && errno == ENOENT) *missing = true;
        error = "cannot rename " + path + " to " + candidate + ": " + ErrnoText(errno);
        return "";
    }
    error = "no free name beside " + path;
    return "";
}

} // namespace Quillmere
