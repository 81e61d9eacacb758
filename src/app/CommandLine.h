// CommandLine: the program's arguments. Leading options come first (only `--oversample N`,
// `--oversample=N`); everything after them is one path: the remaining arguments are joined by
// single blanks, and one pair of surrounding double quotes is removed. Pure functions, any
// thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Quillmere {

// What the command line asks for.
struct CommandLineOptions {
    // Tile oversampling: 1 renders at the screen's resolution, N at N times it, kOversampleMax
    // (0) at the fixed 380 dpi of zoom 1.
    float oversample = 1.0f;
    // The path text after the options (see DocumentPathFromCommandLine), possibly empty.
    std::u16string pathText;
    // Why an option was refused, empty when all were taken. A refused option keeps its default.
    std::string error;
};

// argv[1] .. argv[argc - 1] (UTF-8) joined by single blanks, as UTF-16.
std::u16string JoinArguments(int argc, const char* const* argv);

// An oversampling value: "max" gives kOversampleMax, a decimal number from 1 to 8 gives that
// number; anything else nothing.
std::optional<float> ParseOversample(std::string_view text);

// Takes the leading options off argv[1..] and joins the rest as the path text.
CommandLineOptions ParseCommandLine(int argc, const char* const* argv);

// The path to open for a command-line text: nothing for an empty text; otherwise the text with
// its first and last character removed when both are double quotes and it is at least two
// characters long, else the text unchanged.
std::optional<std::u16string> DocumentPathFromCommandLine(const std::u16string& text);

} // namespace Quillmere
