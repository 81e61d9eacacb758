// The XDG base folders of the reader (see UserFolders.h).
#include "base/UserFolders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace Quillmere {

namespace {

struct FolderVariable {
    const char* variable;
    const char* homeDefault; // below $HOME
};

FolderVariable VariableOf(UserFolderKind kind) {
    switch (kind) {
    case UserFolderKind::Config:
        return {"XDG_CONFIG_HOME", ".config"};
    case UserFolderKind::Data:
        return {"XDG_DATA_HOME", ".local/share"};
    case UserFolderKind::State:
        return {"XDG_STATE_HOME", ".local/state"};
    }
    return {"XDG_STATE_HOME", ".local/state"};
}

} // namespace

std::filesystem::path UserFolder(UserFolderKind kind) {
    const FolderVariable folder = VariableOf(kind);
    // A relative value is invalid by the base-directory rules and is ignored.
    const char* base = std::getenv(folder.variable);
    if (base && base[0] == '/') return std::filesystem::path(base) / "quillmere";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && home[0] ? home : "/tmp") / folder.homeDefault /
           "quillmere";
}

bool MakePrivateFolder(const std::filesystem::path& folder, std::string& error) {
    std::filesystem::path partial;
    for (const std::filesystem::path& part : folder) {
        partial /= part;
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            error = std::strerror(errno);
            return false;
        }
    }
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = "it is not a folder";
        return false;
    }
    // A folder that was already there (made by hand, or by an older version) is made private
    // too; a refusal (not the user's own folder) leaves it as it is.
    if ((st.st_mode & 077) != 0) chmod(folder.c_str(), st.st_mode & 0700);
    return true;
}

} // namespace Quillmere
