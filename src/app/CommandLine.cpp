// CommandLine: joining the arguments and the one-pair quote rule.
#include "app/CommandLine.h"

#include "app/StringConv.h"

namespace Quillmere {

std::u16string JoinArguments(int argc, const char* const* argv) {
    std::u16string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) text.push_back(u' ');
        if (argv[i]) text += FromUtf8(argv[i]);
    }
    return text;
}

std::optional<std::u16string> DocumentPathFromCommandLine(const std::u16string& text) {
    if (text.empty()) return std::nullopt;
    if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"')
        return text.substr(1, text.size() - 2);
    return text;
}

} // namespace Quillmere
