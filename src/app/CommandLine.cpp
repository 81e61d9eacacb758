// CommandLine: the option table, the parse and the help text (see CommandLine.h).
#include "app/CommandLine.h"

#include "document/PageGeometry.h"

#include <algorithm>
#include <charconv>

#ifndef QM_VERSION
// A build that doesn't define the version still compiles, and --version then prints "Quillmere PDF
// Reader unknown".
#define QM_VERSION "unknown"
#endif

namespace Quillmere {

namespace {

enum class OptionId : unsigned char { Help, Version, Page, Oversample };

struct KnownOption {
    OptionId id;
    std::string_view longName;  // with its dashes
    std::string_view shortName; // "" when none
    bool takesValue;
};

// Every option the reader takes; HelpText describes them in the same order.
constexpr KnownOption kOptions[] = {
    {OptionId::Help, "--help", "-h", false},
    {OptionId::Version, "--version", "", false},
    {OptionId::Page, "--page", "", true},
    {OptionId::Oversample, "--oversample", "", true},
};

const KnownOption* FindOption(std::string_view name) {
    // Names must match in full, so "--pag" finds nothing. The emptiness test keeps the "" of an
    // option without a short form from matching an empty name.
    for (const KnownOption& known : kOptions)
        if (name == known.longName || (!known.shortName.empty() && name == known.shortName))
            return &known;
    return nullptr;
}

// Applies a value to its option; false with `error` set when the value is not one it takes.
bool TakeValue(const KnownOption& known, std::string_view value, CommandLineOptions& options) {
    // Only Page is tested for; any other id falls through to the oversampling parse.
    // ParseCommandLine returns on Help and Version before it gets here, so a new option with a
    // value needs its own branch.
    if (known.id == OptionId::Page) {
        options.page = ParsePageNumber(value);
        if (!options.page) {
            options.error =
                "--page takes a page number from 1 up, not \"" + std::string(value) + "\"";
            return false;
        }
        return true;
    }
    const auto factor = ParseOversample(value);
    if (!factor) {
        options.error = "--oversample takes 1 to 8 or max, not \"" + std::string(value) + "\"";
        return false;
    }
    options.oversample = *factor;
    return true;
}

} // namespace

std::optional<float> ParseOversample(std::string_view text) {
    // The match is case-sensitive. The constant is 0, outside the range accepted below, so a typed
    // "0" is refused and can't be mistaken for "max".
    if (text == "max") return kOversampleMax;
    float value = 0.0f;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it can't use, so "2x" parses as 2 with `last` on the
    // x; comparing with `end` refuses such leftovers.
    if (text.empty() || error != std::errc() || last != end) return std::nullopt;
    // Written as a negation so that "nan", which from_chars accepts, is refused too: it fails both
    // comparisons.
    if (!(value >= 1.0f && value <= kMaxOversample)) return std::nullopt;
    return value;
}

std::optional<int> ParsePageNumber(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    // The empty test must come before front(), which is undefined on an empty view. A number too
    // large for int sets `error` and is refused, not clamped.
    if (text.empty() || text.front() == '+' || error != std::errc() || last != end)
        return std::nullopt;
    if (value < 1) return std::nullopt;
    return value;
}

CommandLineOptions ParseCommandLine(int argc, const char* const* argv) {
    CommandLineOptions options;
    bool optionsEnded = false;
    for (int i = 1; i < argc && argv[i]; ++i) {
        const std::string_view arg = argv[i];
        // A lone "-" and anything after "--" are paths, as are arguments not starting with "-".
        if (optionsEnded || arg.size() < 2 || arg.front() != '-') {
            options.paths.emplace_back(std::string(arg));
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Only long options split at "=", and at the first one: "--page=3=4" gives the value
        // "3=4", which is then refused. "-h=x" is looked up whole and is unknown.
        const std::size_t equals = arg.starts_with("--") ? arg.find('=') : std::string_view::npos;
        const std::string_view name = arg.substr(0, equals);
        const KnownOption* known = FindOption(name);
        if (!known) {
            options.action = CommandLineAction::UsageError;
            options.error = "unknown option " + std::string(name) + " (see --help)";
            return options;
        }
        if (known->id == OptionId::Help || known->id == OptionId::Version) {
            if (equals != std::string_view::npos) {
                options.action = CommandLineAction::UsageError;
                options.error = std::string(name) + " takes no value";
                return options;
            }
            options.action = known->id == OptionId::Help ? CommandLineAction::ShowHelp
                                                         : CommandLineAction::ShowVersion;
            return options;
        }
        std::string_view value;
        if (equals != std::string_view::npos) {
            // "--page=" yields an empty value, which the parsers refuse; the next argument is not
            // taken in its place.
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc && argv[i + 1]) {
            // The next argument is consumed whatever it looks like: "--page --help" reports
            // "--help" as a bad page number. When an option is repeated, the later value replaces
            // the earlier one.
            value = argv[++i];
        } else {
            options.action = CommandLineAction::UsageError;
            options.error = std::string(name) + " needs a value";
            return options;
        }
        // TakeValue has already written the error text, so only the action is set here.
        if (!TakeValue(*known, value, options)) {
            options.action = CommandLineAction::UsageError;
            return options;
        }
    }
    return options;
}

// The limit 8 is spelled out here and in TakeValue's message, so a change to kMaxOversample must
// be carried into both.
std::string HelpText() {
    return "Usage: quillmere [OPTION]... [FILE.pdf]\n"
           "Show a PDF document, recoloured for reading at night.\n"
           "\n"
           "  -h, --help          show this help and exit\n"
           "      --version       show the version and exit\n"
           "      --page N        open the document at page N (1 is the first page; a number\n"
           "                      past the end opens the last page)\n"
           "      --oversample N  render tiles N times finer than the screen (1 to 8), or\n"
           "                      'max' for a fixed 380 dpi at zoom 1; 1 by default\n"
           "      --              end of the options: every argument after it is a file\n"
           "\n"
           "One document is shown at a time: the first FILE is opened and any others are\n"
           "named on standard error as not opened.\n"
           "Exit status: 0 when the window was closed normally, 1 when it could not be shown\n"
           "or notes could not be saved, 2 for a command-line mistake.\n";
}

std::string VersionText() {
    return std::string("Quillmere PDF Reader ") + QM_VERSION + "\n";
}

int StartPageIndex(int requested, int pageCount) {
    // Without this return an empty document would give std::clamp an upper bound of -1, below its
    // lower bound, which is undefined.
    if (pageCount < 1) return 0;
    // With 10 pages, a request for 12 becomes index 11 and is clamped to 9, the last page.
    return std::clamp(requested - 1, 0, pageCount - 1);
}

} // namespace Quillmere
