// Command line: options anywhere before "--", each other argument one path as given (bytes,
// never joined), help and version, usage errors, the page clamp. Pure functions.
#include "app/CommandLine.h"
#include "document/PageGeometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quillmere;

namespace {

// Feeds argument lists to the command line parser and compares the returned options with tables of
// expected results. Parse puts a program name in front, so the tables hold just what a user would
// type, and Bytes turns the parsed paths into strings for comparison. One table covers lists that
// must start the reader, a second covers help, version and usage errors, and the last two tests
// call the text and value functions directly. No test shares state with another.
CommandLineOptions Parse(const std::vector<const char*>& args) {
    std::vector<const char*> argv{"quillmere"};
    // No null pointer follows the last argument, as one would in main's argv, so the count passed
    // along is the sole end marker.
    argv.insert(argv.end(), args.begin(), args.end());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

std::vector<std::string> Bytes(const std::vector<std::filesystem::path>& paths) {
    std::vector<std::string> out;
    // native() hands back the stored bytes without conversion, so a name holding the lone byte E9
    // can be compared exactly.
    for (const auto& p : paths)
        out.push_back(p.native());
    return out;
}

} // namespace

TEST(CommandLine, RunTable) {
    struct Case {
        std::vector<const char*> args; // after the program name
        std::vector<std::string> paths;
        float oversample;
        std::optional<int> page;
    };
    // The row without arguments fixes the defaults: oversample 1 and no page. In the row with two
    // "--page" words, the first takes 2 as its value, while the second stands after "--" and so
    // becomes a path instead of an option lacking its value.
    const Case cases[] = {
        {{}, {}, 1.0f, std::nullopt},
        {{"/tmp/a.pdf"}, {"/tmp/a.pdf"}, 1.0f, std::nullopt},
        // One argument is one path: blanks and quotes are part of the name, nothing is joined.
        {{"/tmp/My Book.pdf"}, {"/tmp/My Book.pdf"}, 1.0f, std::nullopt},
        {{"\"/tmp/q.pdf\""}, {"\"/tmp/q.pdf\""}, 1.0f, std::nullopt},
        {{"a.pdf", "b.pdf", "c d.pdf"}, {"a.pdf", "b.pdf", "c d.pdf"}, 1.0f, std::nullopt},
        // A name that is not UTF-8 keeps its bytes.
        {{"/tmp/caf\xE9.pdf"}, {"/tmp/caf\xE9.pdf"}, 1.0f, std::nullopt},
        {{"--oversample", "2", "/tmp/a.pdf"}, {"/tmp/a.pdf"}, 2.0f, std::nullopt},
        {{"--oversample=1.5", "x.pdf"}, {"x.pdf"}, 1.5f, std::nullopt},
        {{"--oversample", "max", "b.pdf"}, {"b.pdf"}, kOversampleMax, std::nullopt},
        {{"--oversample", "8"}, {}, 8.0f, std::nullopt},
        {{"--page", "12", "book.pdf"}, {"book.pdf"}, 1.0f, 12},
        {{"book.pdf", "--page=3"}, {"book.pdf"}, 1.0f, 3}, // options may follow the path
        {{"--page", "1", "--oversample", "4", "b.pdf"}, {"b.pdf"}, 4.0f, 1},
        // "--" ends the options: what follows is a path even when it looks like an option.
        {{"--", "--help"}, {"--help"}, 1.0f, std::nullopt},
        {{"--page", "2", "--", "-x.pdf", "--page"}, {"-x.pdf", "--page"}, 1.0f, 2},
        {{"-"}, {"-"}, 1.0f, std::nullopt}, // a lone dash is a name
    };
    for (const Case& c : cases) {
        const CommandLineOptions o = Parse(c.args);
        // The first row has no arguments, and front() on an empty vector is undefined, hence the
        // test before it.
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front());
        EXPECT_EQ(o.action, CommandLineAction::Run) << o.error;
        EXPECT_EQ(Bytes(o.paths), c.paths);
        // Exact float comparison works here because 1, 1.5, 2, 4 and 8 all have exact binary
        // forms.
        EXPECT_EQ(o.oversample, c.oversample);
        // Both sides are optionals, so an absent page differs from page 1.
        EXPECT_EQ(o.page, c.page);
    }
}

// Order decides between competing arguments: "--version --bogus" shows the version, but "--bogus
// --help" is an error about the first word.
TEST(CommandLine, HelpVersionAndUsageErrorTable) {
    struct Case {
        std::vector<const char*> args;
        CommandLineAction action;
        const char* error; // the one line, for UsageError
    };
    // An unknown option is reported without its "=3" part, while a bad value is quoted as typed.
    // 99999999999 does not fit a 32-bit int and must be refused, not wrapped.
    const Case cases[] = {
        {{"--help"}, CommandLineAction::ShowHelp, ""},
        {{"-h"}, CommandLineAction::ShowHelp, ""},
        {{"book.pdf", "--help"}, CommandLineAction::ShowHelp, ""},
        {{"--version"}, CommandLineAction::ShowVersion, ""},
        {{"--version", "--bogus"}, CommandLineAction::ShowVersion, ""},
        {{"--bogus"}, CommandLineAction::UsageError, "unknown option --bogus (see --help)"},
        {{"--bogus=3", "a.pdf"},
         CommandLineAction::UsageError,
         "unknown option --bogus (see --help)"},
        {{"-x"}, CommandLineAction::UsageError, "unknown option -x (see --help)"},
        {{"--bogus", "--help"},
         CommandLineAction::UsageError,
         "unknown option --bogus (see --help)"},
        {{"--help=yes"}, CommandLineAction::UsageError, "--help takes no value"},
        {{"--page"}, CommandLineAction::UsageError, "--page needs a value"},
        {{"--page", "0", "a.pdf"},
         CommandLineAction::UsageError,
         "--page takes a page number from 1 up, not \"0\""},
        {{"--page=-3"},
         CommandLineAction::UsageError,
         "--page takes a page number from 1 up, not \"-3\""},
        {{"--page", "two"},
         CommandLineAction::UsageError,
         "--page takes a page number from 1 up, not \"two\""},
        {{"--page", "99999999999"},
         CommandLineAction::UsageError,
         "--page takes a page number from 1 up, not \"99999999999\""},
        {{"--oversample"}, CommandLineAction::UsageError, "--oversample needs a value"},
        {{"--oversample", "0.5", "c.pdf"},
         CommandLineAction::UsageError,
         "--oversample takes 1 to 8 or max, not \"0.5\""},
        {{"--oversample", "9"},
         CommandLineAction::UsageError,
         "--oversample takes 1 to 8 or max, not \"9\""},
        {{"--oversample=two"},
         CommandLineAction::UsageError,
         "--oversample takes 1 to 8 or max, not \"two\""},
    };
    for (const Case& c : cases) {
        std::string trace;
        // Joins the whole list, since many rows begin with the same option and the first word
        // would not tell them apart.
        for (const char* a : c.args)
            trace += std::string(a) + " ";
        SCOPED_TRACE(trace);
        const CommandLineOptions o = Parse(c.args);
        EXPECT_EQ(o.action, c.action);
        EXPECT_EQ(o.error, c.error);
        EXPECT_EQ(o.error.find('\n'), std::string::npos);
    }
}

TEST(CommandLine, HelpNamesEveryOptionAndVersionNamesTheProgram) {
    const std::string help = HelpText();
    for (const char* option : {"--help", "--version", "--page N", "--oversample N", "--"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    EXPECT_EQ(help.back(), '\n');
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(VersionText().rfind("Quillmere PDF Reader ", 0), 0u);
    EXPECT_EQ(VersionText().back(), '\n');
}

TEST(CommandLine, ValueParsersAndStartPageClamp) {
    // Comparing an optional with a plain value also fails when the optional is empty, so no
    // separate has-value check is needed.
    EXPECT_EQ(ParseOversample("max"), kOversampleMax);
    EXPECT_EQ(ParseOversample("3"), 3.0f);
    EXPECT_FALSE(ParseOversample(""));
    EXPECT_FALSE(ParseOversample("2x"));
    EXPECT_EQ(ParsePageNumber("7"), 7);
    EXPECT_FALSE(ParsePageNumber("+7"));
    EXPECT_FALSE(ParsePageNumber("7 "));
    EXPECT_FALSE(ParsePageNumber(""));

    struct Case {
        int requested, pageCount, index;
    };
    // Requests count from 1 and indexes from 0: page 10 of 10 gives 9, and 500 of 3 stops at 2.
    // With no pages the result is still 0, which is then not a valid page index.
    for (const Case c : {Case{1, 10, 0}, Case{10, 10, 9}, Case{11, 10, 9}, Case{500, 3, 2},
                         Case{4, 1, 0}, Case{2, 0, 0}}) {
        EXPECT_EQ(StartPageIndex(c.requested, c.pageCount), c.index)
            << c.requested << " of " << c.pageCount;
    }
}
