// CommandLine: the program's arguments, read the way desktop programs read theirs. Options
// (`--help`, `--version`, `--page N`, `--oversample N`, each value also as `--name=value`) may
// come anywhere before a `--`; every other argument is one path exactly as the shell gave it
// (bytes, not text, and never split or joined). A mistake (an unknown option, a value missing
// or out of range) makes the whole command line a usage error. Pure functions, any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quillmere {

// What the process is asked to do.
enum class CommandLineAction : unsigned char {
    Run,         // start the window (and open the first path, if any)
    ShowHelp,    // print HelpText() on standard output and exit 0
    ShowVersion, // print VersionText() on standard output and exit 0
    UsageError,  // print `error` (one line) on standard error and exit kUsageExitCode
};

// The exit code of a command line that cannot be followed, as for any command-line tool.
inline constexpr int kUsageExitCode = 2;

struct CommandLineOptions {
    CommandLineAction action = CommandLineAction::Run;
    // Tile oversampling: 1 renders at the screen's resolution, N at N times it, kOversampleMax
    // (0) at the fixed 380 dpi of zoom 1.
    float oversample = 1.0f;
    // The page to open the document at, 1-based as typed; the window clamps it to the pages
    // the document has. Empty: the first page.
    std::optional<int> page;
    // Every path argument in order; only the first is opened.
    std::vector<std::filesystem::path> paths;
    // For UsageError: one line without the program name or line feed ("unknown option --x").
    std::string error;
};

// An oversampling value: "max" gives kOversampleMax, a decimal number from 1 to 8 gives that
// number; anything else nothing.
std::optional<float> ParseOversample(std::string_view text);

// A page number: a whole decimal number from 1 up; anything else nothing.
std::optional<int> ParsePageNumber(std::string_view text);

// Reads argv[1] .. argv[argc - 1]. `--help` and `--version` win over everything after them
// (an error met before them still counts).
CommandLineOptions ParseCommandLine(int argc, const char* const* argv);

// The usage text for `--help`, ending in a line feed.
std::string HelpText();
// "Quillmere PDF Reader <version>\n".
std::string VersionText();

// The 0-based page to show for a 1-based `requested` page in a document of `pageCount` pages:
// clamped to the document (0 for an empty one).
int StartPageIndex(int requested, int pageCount);

} // namespace Quillmere
