// CommandLine: the leading options, joining the arguments and the one-pair quote rule.
#include "app/CommandLine.h"

#include "app/StringConv.h"
#include "document/PageGeometry.h"

#include <charconv>
#include <vector>

namespace Quillmere {

namespace {

constexpr std::string_view kOversampleOption = "--oversample";

} // namespace

std::u16string JoinArguments(int argc, const char* const* argv) {
    std::u16string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) text.push_back(u' ');
        if (argv[i]) text += FromUtf8(argv[i]);
    }
    return text;
}

std::optional<float> ParseOversample(std::string_view text) {
    if (text == "max") return kOversampleMax;
    float value = 0.0f;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || last != end) return std::nullopt;
    if (!(value >= 1.0f && value <= kMaxOversample)) return std::nullopt;
    return value;
}

CommandLineOptions ParseCommandLine(int argc, const char* const* argv) {
    CommandLineOptions options;
    int i = 1;
    while (i < argc && argv[i]) {
        const std::string_view arg = argv[i];
        std::optional<std::string_view> value;
        if (arg == kOversampleOption) {
            if (i + 1 >= argc || !argv[i + 1]) {
                options.error = "--oversample needs a value (1 to 8, or max)";
                ++i;
                break;
            }
            value = argv[i + 1];
            i += 2;
        } else if (arg.size() > kOversampleOption.size() + 1 &&
                   arg.substr(0, kOversampleOption.size() + 1) == "--oversample=") {
            value = arg.substr(kOversampleOption.size() + 1);
            ++i;
        } else {
            break; // the path starts here
        }
        if (const auto factor = ParseOversample(*value)) {
            options.oversample = *factor;
        } else {
            options.error = "--oversample takes 1 to 8 or max, not \"" + std::string(*value) + "\"";
        }
    }
    std::vector<const char*> rest{argc > 0 ? argv[0] : ""};
    for (; i < argc; ++i) rest.push_back(argv[i]);
    options.pathText = JoinArguments(static_cast<int>(rest.size()), rest.data());
    return options;
}

std::optional<std::u16string> DocumentPathFromCommandLine(const std::u16string& text) {
    if (text.empty()) return std::nullopt;
    if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"')
        return text.substr(1, text.size() - 2);
    return text;
}

} // namespace Quillmere
