// The reader's folders in the user's home, where the desktop expects them (the XDG base
// directories): settings under $XDG_CONFIG_HOME, notes that cannot stay beside their PDF under
// $XDG_DATA_HOME, the log and crash reports under $XDG_STATE_HOME; each variable is used only
// when it holds an absolute path, else the usual folder in $HOME. Plain functions reading the
// environment, any thread (the crash reporter asks at start-up, never in its signal handler).
#pragma once

#include <filesystem>
#include <string>

namespace Quillmere {

enum class UserFolderKind : unsigned char {
    Config, // $XDG_CONFIG_HOME/quillmere, else ~/.config/quillmere
    Data,   // $XDG_DATA_HOME/quillmere, else ~/.local/share/quillmere
    State,  // $XDG_STATE_HOME/quillmere, else ~/.local/state/quillmere
};

// The reader's own folder of that kind (not created here). Without a usable HOME the base is
// /tmp.
std::filesystem::path UserFolder(UserFolderKind kind);

// Creates `folder` and any missing parent, each with mode 0700 (the folders hold the user's
// notes, logs and crash reports: nobody else's business); the folder itself is made private
// when it was already there. True when it exists as a folder
// afterwards; false with `error` set to the short cause otherwise.
bool MakePrivateFolder(const std::filesystem::path& folder, std::string& error);

} // namespace Quillmere
