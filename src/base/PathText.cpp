// Paths shown as text (see PathText.h). On Linux a path's native form is its bytes; a Windows
// build would convert its UTF-16 native form here instead.
#include "base/PathText.h"

#include "base/StringConv.h"

namespace Quillmere {

std::u16string PathText(const std::filesystem::path& path) {
    return FromUtf8(path.native());
}

std::string PathTextUtf8(const std::filesystem::path& path) {
    return ToUtf8(PathText(path));
}

std::u16string FileNameText(const std::filesystem::path& path) {
    const std::filesystem::path name = path.filename();
    return name.empty() ? PathText(path) : PathText(name);
}

} // namespace Quillmere
