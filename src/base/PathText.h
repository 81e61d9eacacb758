// File paths are the platform's native bytes (std::filesystem::path): a name need not be valid
// UTF-8 (Latin-1 names from old archives and USB sticks are common), so a path travels as bytes
// from the command line, a dialog or a drop to the file system and is never rebuilt from text.
// These functions turn a path into text only to show it (titles, messages, the log): bytes that
// are not UTF-8 become U+FFFD there. Pure functions, any thread.
#pragma once

#include <filesystem>
#include <string>

namespace Quillmere {

// The whole path as text for the interface.
std::u16string PathText(const std::filesystem::path& path);
// The whole path as valid UTF-8, for the log and for messages built as UTF-8.
std::string PathTextUtf8(const std::filesystem::path& path);
// The last component (the file name) as text; the whole path when it ends in a separator.
std::u16string FileNameText(const std::filesystem::path& path);

} // namespace Quillmere
