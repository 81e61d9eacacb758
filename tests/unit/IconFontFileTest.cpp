// The icon font's file: an uncompressed copy of the family is found in fontconfig's list (the
// web-font copies installed beside it are passed over), and registering it keeps the icons
// drawing.
#include "render/IconFontFile_qt.h"

#include "render/DeviceContext.h"
#include "render/IconFont.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace Quillmere {
namespace {

bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

TEST(IconFontFile, TheIconFamilysUncompressedFileIsFoundAndRegistered) {
    // The machine has Material Icons as TrueType and as WOFF and WOFF2 (the icon-font package
    // installs all three); the list is asked for the TrueType one whatever order it lists them.
    const std::string file = UncompressedFontFile("Material Icons");
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_FALSE(EndsWith(file, ".woff") || EndsWith(file, ".woff2")) << file;
    EXPECT_TRUE(EndsWith(file, ".ttf") || EndsWith(file, ".otf")) << file;

    EXPECT_TRUE(UncompressedFontFile("No Such Family Quillmere Test").empty());

    EXPECT_TRUE(PreferUncompressedIconFont());
    // The family is still there for the panels' icon formats.
    EXPECT_TRUE(DeviceContext::HasFontFamily(kIconFontFamily));
}

} // namespace
} // namespace Quillmere
