// CommandLine: the document path from the program's arguments. Everything after the program
// name is one path: the arguments are joined by single blanks, and one pair of surrounding
// double quotes is removed. Nothing else is parsed. Pure functions, any thread.
#pragma once

#include <optional>
#include <string>

namespace Quillmere {

// argv[1] .. argv[argc - 1] (UTF-8) joined by single blanks, as UTF-16.
std::u16string JoinArguments(int argc, const char* const* argv);

// The path to open for a command-line text: nothing for an empty text; otherwise the text with
// its first and last character removed when both are double quotes and it is at least two
// characters long, else the text unchanged.
std::optional<std::u16string> DocumentPathFromCommandLine(const std::u16string& text);

} // namespace Quillmere
