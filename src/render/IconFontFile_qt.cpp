// PreferUncompressedIconFont: asks fontconfig for every file of the icon family and registers a
// TrueType or OpenType one (not a web font) with Qt's font database, which then draws that
// family's glyphs from it; and fontconfig's configuration read ahead.
#include "render/IconFontFile_qt.h"

#include "base/Logger.h"
#include "base/StringConv.h"
#include "render/IconFont.h"

#include <QFontDatabase>
#include <QString>

#include <fontconfig/fontconfig.h>

#include <string>

namespace Quillmere {

namespace {

bool IsWebFont(const std::string& file) {
    const auto endsWith = [&file](const char* suffix) {
        const std::string s(suffix);
        return file.size() >= s.size() && file.compare(file.size() - s.size(), s.size(), s) == 0;
    };
    return endsWith(".woff") || endsWith(".woff2") || endsWith(".WOFF") || endsWith(".WOFF2");
}

} // namespace

std::string UncompressedFontFile(const std::string& family) {
    std::string found;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    if (!pattern || !objects) {
        if (pattern) FcPatternDestroy(pattern);
        if (objects) FcObjectSetDestroy(objects);
        return found;
    }
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (FcFontSet* fonts = FcFontList(nullptr, pattern, objects)) {
        for (int i = 0; i < fonts->nfont && found.empty(); ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file)
                continue;
            const std::string path(reinterpret_cast<const char*>(file));
            if (!IsWebFont(path)) found = path;
        }
        FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

bool PreferUncompressedIconFont() {
    const std::string family = ToUtf8(kIconFontFamily);
    // The system's fonts are read into the database first: a font registered before that is
    // overridden by the system's own copy of the family, which is read after it.
    if (!QFontDatabase::hasFamily(QString::fromStdString(family))) return false;
    const std::string file = UncompressedFontFile(family);
    if (file.empty()) {
        LogInfo("Icon font: no TrueType file of \"%s\"; the font database's choice is used",
                family.c_str());
        return false;
    }
    if (QFontDatabase::addApplicationFont(QString::fromStdString(file)) < 0) {
        LogWarn("Icon font: %s could not be registered; the font database's choice is used",
                file.c_str());
        return false;
    }
    LogInfo("Icon font: drawn from %s", file.c_str());
    return true;
}

void LoadFontConfiguration() {
    if (!FcInit()) LogWarn("Fonts: fontconfig's configuration could not be read");
}

} // namespace Quillmere
