// Linux twin of the durable file operations (see DurableFile.h): POSIX descriptors so that the
// bytes can be flushed with fsync before the rename that publishes them.
#include "base/DurableFile.h"

#include "base/Logger.h"
#include "base/PathText.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Quillmere {

namespace {

// A path's bytes as text for a message or the log line.
std::string Shown(const std::string& path) {
    return PathTextUtf8(std::filesystem::path(path));
}

// strerror may reuse its buffer on the next call, so the text is copied into a string at once.
std::string ErrnoText(int code) {
    return std::strerror(code);
}

// "/home/u/notes.json" gives "/home/u". A bare "notes.json" gives ".", and "/notes.json" gives
// "/", where cutting at the slash would leave an empty name that cannot be opened.
std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An empty std::function tests false, so the default argument injects nothing; calling it without
// this test would throw.
bool Injected(const ReplaceFault& fault, ReplaceStep step) {
    return fault && fault(step);
}

// Creates `target.tmp-<pid>-<n>` exclusively; returns the descriptor or -1 with errno set.
int CreateTemporary(const std::string& target, std::string& tempPath) {
    // One count for the whole process, atomic so that two calls at once get different names. It
    // also moves on between attempts, so a name found taken is not tried again.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = target + ".tmp-" + std::to_string(getpid()) + "-" +
                   std::to_string(counter.fetch_add(1));
        // O_EXCL refuses a name that already exists, even as a symbolic link, so nothing already
        // there is opened or written through.
        const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a taken name is worth another number; other errors, such as a folder without write
        // permission, go back to the caller at once in errno.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// write(2) may accept fewer bytes than asked, so the loop continues from `done` until the limit is
// reached. On false, errno holds the cause, which the caller turns into its message. Empty `bytes`
// skip the loop and leave an empty file.
bool WriteAll(int fd, std::string_view bytes, bool failHalfway) {
    // With failHalfway and 10 bytes, 5 are really written before ENOSPC is reported below.
    const std::size_t limit = failHalfway ? bytes.size() / 2 : bytes.size();
    std::size_t done = 0;
    while (done < limit) {
        const ssize_t n = write(fd, bytes.data() + done, limit - done);
        if (n < 0) {
            // A signal arrived before anything was written: the same range is tried again.
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (failHalfway) {
        errno = ENOSPC;
        return false;
    }
    return true;
}

// A rename changes the directory, which flushing the file itself does not cover. Nothing is
// returned because the callers have already renamed by then and could not take it back.
void SyncDirectory(const std::string& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0) {
        LogWarn("Could not flush directory %s to disk: %s", Shown(dir).c_str(),
                ErrnoText(errno).c_str());
    }
    if (fd >= 0) close(fd);
}

// rename(2) that never replaces an existing file: renameat2 with RENAME_NOREPLACE, or on a file
// system without it a check followed by a plain rename.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    // The kernel checks the name and renames in one step, so a file that appears at `to` in
    // between is not overwritten.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // EINVAL and ENOSYS mean that the file system or the kernel lacks this call or flag. Other
    // errors stay in errno for MoveAside, which tells a taken name (EEXIST) from a missing source
    // (ENOENT).
    if (errno != EINVAL && errno != ENOSYS) return false;
    struct stat st {};
    // lstat, so that a link whose target is gone still counts as a taken name. EEXIST is then set
    // by hand to match what renameat2 reports.
    if (lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return rename(from.c_str(), to.c_str()) == 0;
}

} // namespace

ReadResult ReadWholeFile(const std::filesystem::path& file, std::uint64_t limit) {
    const std::string& path = file.native();
    ReadResult result;
    // O_NOFOLLOW: a link is reported, not read through; O_NONBLOCK: opening a FIFO returns at
    // once instead of waiting for a writer. The type is checked before the first read.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        const int code = errno;
        // The result still has its defaults here: Missing, with no error text. ENOTDIR means that
        // a parent in the path is not a directory, so the file cannot exist either.
        if (code == ENOENT || code == ENOTDIR) return result;
        struct stat link {};
        // ELOOP also comes from too many links among the parent directories; lstat tells that
        // case, reported as Failed, from a link at the path itself.
        if (code == ELOOP && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            result.outcome = ReadOutcome::NotRegular;
            result.error = Shown(path) + " is a symbolic link";
            return result;
        }
        result.outcome = ReadOutcome::Failed;
        result.error = "cannot open " + Shown(path) + ": " + ErrnoText(code);
        return result;
    }
    struct stat st {};
    // Asked of the descriptor, not the path, so type and size belong to the file that was opened
    // even if the name is replaced meanwhile.
    if (fstat(fd, &st) != 0) {
        result.outcome = ReadOutcome::Failed;
        result.error = "cannot read " + Shown(path) + ": " + ErrnoText(errno);
        close(fd);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        result.outcome = ReadOutcome::NotRegular;
        result.error =
            Shown(path) + (S_ISDIR(st.st_mode) ? " is a directory" : " is not a regular file");
        return result;
    }
    if (static_cast<std::uint64_t>(st.st_size) > limit) {
        close(fd);
        result.outcome = ReadOutcome::TooLarge;
        result.error = Shown(path) + " is too large (" + std::to_string(st.st_size) + " bytes)";
        return result;
    }
    char buffer[65536];
    // Reads to the end of the file rather than to st_size, since the file can change size after
    // fstat.
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            result.outcome = ReadOutcome::Failed;
            result.error = "cannot read " + Shown(path) + ": " + ErrnoText(errno);
            close(fd);
            return result;
        }
        result.bytes.append(buffer, static_cast<std::size_t>(n));
        // Checked after each chunk, so at most one buffer (64 KiB) beyond the limit is ever held.
        if (result.bytes.size() > limit) { // grew while being read
            close(fd);
            result.bytes.clear();
            result.outcome = ReadOutcome::TooLarge;
            result.error = Shown(path) + " is too large";
            return result;
        }
    }
    close(fd);
    result.outcome = ReadOutcome::Read;
    return result;
}

FileStamp StampOf(const std::filesystem::path& file) {
    const std::string& path = file.native();
    FileStamp stamp;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    // Widened before multiplying: 2 s and 5 ns become 2000000005.
    stamp.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                       static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return stamp;
}

std::string LowerErrnoText(int code) {
    std::string text = ErrnoText(code);
    // Only the first letter changes: "No space left on device" becomes "no space left on device".
    // The cast matters because tolower is undefined for negative char values.
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

std::string WriteBlocker(const std::filesystem::path& file) {
    const std::string& path = file.native();
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
        if (!S_ISREG(st.st_mode)) return "it is not a regular file";
        // No write bit for anyone means the user made it read-only on purpose; the system lets
        // the superuser write it anyway, so the bits are read, not only access(2) asked.
        if ((st.st_mode & 0222) == 0) return "the file is read-only";
        if (access(path.c_str(), W_OK) != 0) {
            return errno == EROFS ? LowerErrnoText(EROFS) : "the file is read-only";
        }
    } else if (errno != ENOENT) {
        return LowerErrnoText(errno);
    }
    // Replacing creates a file in the folder and renames it there, so the folder needs write and
    // search permission whether or not the target exists yet.
    const std::string dir = DirectoryOf(path);
    if (access(dir.c_str(), W_OK | X_OK) != 0) {
        const int code = errno;
        if (code == EROFS) return LowerErrnoText(EROFS);
        if (code == ENOENT) return "its folder does not exist";
        return "its folder is not writable (" + LowerErrnoText(code) + ")";
    }
    return "";
}

int RemoveStaleTemporaries(const std::filesystem::path& file) {
    const std::string& path = file.native();
    const std::string dir = DirectoryOf(path);
    const std::string prefix = FileNameOf(path) + ".tmp-";
    DIR* listing = opendir(dir.c_str());
    if (!listing) return 0;
    int removed = 0;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        // For "notes.json.tmp-1234-0" strtol yields 1234 and stops at the dash; other shapes are
        // left alone. Zero and negative numbers must not reach kill, which would take them as
        // process groups.
        if (pid <= 0 || !end || *end != '-') continue;
        // Signal 0 sends nothing and only asks whether the process exists. ESRCH alone proves it
        // gone; EPERM means it runs under another user, so its file stays.
        const bool gone = pid == static_cast<long>(getpid()) ||
                          (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
        if (!gone) continue; // another process may be saving right now
        const std::string full = dir + "/" + name;
        if (unlink(full.c_str()) == 0) {
            ++removed;
            LogInfo("Removed %s, left by a save that did not finish", Shown(full).c_str());
        }
    }
    closedir(listing);
    return removed;
}

bool ReplaceFileContents(const std::filesystem::path& file, std::string_view bytes,
                         std::string& error, const ReplaceFault& fault, std::string* reason) {
    const std::string& target = file.native();
    RemoveStaleTemporaries(target);
    std::string temp;
    // The injected failure sets errno and yields -1, so it takes the same path as a real one.
    const int fd =
        Injected(fault, ReplaceStep::Open) ? (errno = EACCES, -1) : CreateTemporary(target, temp);
    if (fd < 0) {
        const int code = errno;
        error = "cannot create a temporary file beside " + Shown(target) + ": " + ErrnoText(code);
        if (reason) *reason = LowerErrnoText(code);
        return false;
    }
    struct stat old {};
    // The mode is set before the rename, so a file kept at 0600 does not appear under its name
    // with wider permissions. The mask drops the file type bits.
    if (lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) fchmod(fd, old.st_mode & 07777);

    // The first step that fails and its errno; everything after it is skipped.
    const char* failedStep = nullptr;
    int failure = 0;
    auto fail = [&](const char* step, int code) {
        if (failedStep) return;
        failedStep = step;
        failure = code;
    };
    if (!WriteAll(fd, bytes, Injected(fault, ReplaceStep::Write))) {
        fail("write", errno);
    } else if (Injected(fault, ReplaceStep::Sync)) {
        fail("flush", EIO);
    } else if (fsync(fd) != 0) {
        fail("flush", errno);
    }
    // One of the two closes below runs in every case, also after a failed write or flush, so the
    // descriptor is closed exactly once. A close error after an earlier failure is ignored by
    // `fail`.
    if (!failedStep && Injected(fault, ReplaceStep::Close)) {
        close(fd);
        fail("close", EIO);
    } else if (close(fd) != 0) {
        fail("close", errno);
    }
    if (!failedStep) {
        // The target is untouched up to here. rename(2) swaps it in one step, so a reader opening
        // the path finds either the old contents or the new; it needs both names on one file
        // system, hence the temporary file beside the target.
        if (Injected(fault, ReplaceStep::Rename)) {
            fail("rename", EXDEV);
        } else if (rename(temp.c_str(), target.c_str()) != 0) {
            fail("rename", errno);
        }
    }
    if (failedStep) {
        unlink(temp.c_str());
        error = std::string("cannot ") + failedStep + " the new " + Shown(target) + ": " +
                ErrnoText(failure) + "; the previous file is unchanged";
        if (reason) *reason = LowerErrnoText(failure);
        return false;
    }
    SyncDirectory(DirectoryOf(target));
    return true;
}

std::filesystem::path MoveAside(const std::filesystem::path& file, std::string_view suffix,
                                std::string& error, bool* missing) {
    const std::string& path = file.native();
    if (missing) *missing = false;
    const std::string base = path + std::string(suffix);
    // With suffix ".bad", "notes.json" is tried as "notes.json.bad", then "notes.json.bad.1", up
    // to ".9999". Only a taken name moves on to the next; any other error ends the search.
    for (int n = 0; n < 10000; ++n) {
        const std::string candidate = n == 0 ? base : base + "." + std::to_string(n);
        if (RenameNoReplace(path, candidate)) {
            SyncDirectory(DirectoryOf(path));
            return candidate;
        }
        if (errno == EEXIST) continue;
        if (missing && errno == ENOENT) *missing = true;
        error =
            "cannot rename " + Shown(path) + " to " + Shown(candidate) + ": " + ErrnoText(errno);
        return "";
    }
    error = "no free name beside " + Shown(path);
    return "";
}

} // namespace Quillmere
