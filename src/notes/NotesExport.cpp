// The notes export's text and file (see NotesExport.h). UI thread.
#include "notes/NotesExport.h"

#include "base/DurableFile.h"
#include "base/Logger.h"
#include "base/PathText.h"
#include "base/StringConv.h"
#include "notes/NoteColors.h"

namespace Quillmere {

namespace {

// Widens byte by byte without decoding, so it is right only for ASCII. Document names and note
// texts must not pass through here.
std::u16string Ascii(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

std::u16string FormatExportTime(const std::tm& local) {
    char buffer[64] = {};
    // The format needs 19 characters, well within the buffer. strftime returns 0 when the text
    // does not fit, and the header then shows no time. The zeroed record that LocalTime can return
    // prints as "1900-01-00 00:00:00".
    if (std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local) == 0) return u"";
    return Ascii(buffer);
}

} // namespace

std::u16string DocumentFileName(std::u16string_view path) {
    // Both separators count on each platform, so "a/b\c.pdf" gives "c.pdf". A path that ends in a
    // separator gives an empty name.
    const std::size_t slash = path.find_last_of(u"\\/");
    if (slash == std::u16string_view::npos) return std::u16string(path);
    return std::u16string(path.substr(slash + 1));
}

std::u16string SuggestedExportName(const std::filesystem::path& documentPath) {
    std::u16string name = DocumentFileName(PathText(documentPath));
    // The size test keeps a file named just ".pdf" from being cut down to nothing.
    if (name.size() > 4 && name.ends_with(u".pdf")) name.resize(name.size() - 4);
    return name + u"_notes";
}

// Puts the whole text together as UTF-16 and converts it once at the end. A note on page index 0
// in the first palette colour begins with "[Page 1] — Yellow", then come its text and a blank
// line.
std::string BuildNotesExport(const std::filesystem::path& documentPath,
                             const std::vector<Note>& notes, const std::tm& exportedAt) {
    static constexpr std::u16string_view kCrLf = u"\r\n";
    std::u16string text;
    text += u"Quillmere PDF Reader \u2014 Notes Export";
    text += kCrLf;
    text += u"Document: " + DocumentFileName(PathText(documentPath));
    text += kCrLf;
    text += u"Exported: " + FormatExportTime(exportedAt);
    text += kCrLf;
    text.append(40, u'\u2550');
    text += kCrLf;
    text += kCrLf;
    for (const Note& note : notes) {
        // Widened before adding 1 so that a page of INT32_MAX read from a file cannot overflow.
        text += Ascii("[Page " + std::to_string(static_cast<long long>(note.page) + 1) + "]");
        text += u" \u2014 " + ColorLabel(note.color);
        text += kCrLf;
        text += note.text;
        text += kCrLf;
        text += kCrLf;
    }
    // ToUtf8 never fails (a lone surrogate becomes U+FFFD), so the text always follows the mark.
    return "\xEF\xBB\xBF" + ToUtf8(text);
}

std::tm LocalTime(std::time_t when) {
    std::tm local{};
    // localtime_r fills the caller's record, unlike localtime, whose shared static one another
    // call could overwrite.
    if (!localtime_r(&when, &local)) return std::tm{};
    return local;
}

bool ExportNotesTo(const std::filesystem::path& targetPath,
                   const std::filesystem::path& documentPath, const std::vector<Note>& notes,
                   std::string* reason) {
    // Refused before any file is touched, so an empty list cannot replace an earlier export with a
    // bare header.
    if (notes.empty() || targetPath.empty()) {
        if (reason) *reason = "there is nothing to export";
        return false;
    }
    // All bytes exist in memory before the target is opened for replacement.
    const std::string bytes = BuildNotesExport(documentPath, notes, LocalTime(std::time(nullptr)));
    std::string error;
    if (!ReplaceFileContents(targetPath, bytes, error, {}, reason)) {
        LogWarn("Failed to export notes: %s", error.c_str());
        return false;
    }
    LogInfo("Exported %zu notes to %s", notes.size(), PathTextUtf8(targetPath).c_str());
    return true;
}

} // namespace Quillmere
