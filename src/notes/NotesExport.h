// The notes export: a plain-text file for people (UTF-8 with a byte-order mark, CR LF line
// ends) holding a header and one block per note. The text is built by pure functions; the
// window's export action asks the save dialog for a path and then calls ExportNotesTo.
// UI thread. Paths are native file-system paths (bytes on Linux); the document's name is shown
// as text (bytes that are not UTF-8 become U+FFFD).
#pragma once

#include "notes/Note.h"

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Quillmere {

// The part of `path` after its last '\' or '/'; the whole path when it has neither.
std::u16string DocumentFileName(std::u16string_view path);

// The name the save dialog suggests (the dialog adds ".txt"): the document's file name without
// a final ".pdf" (only that exact lower-case spelling, and only when something is left before
// it), followed by "_notes". report.pdf -> report_notes, report.PDF -> report.PDF_notes,
// .pdf -> .pdf_notes.
std::u16string SuggestedExportName(const std::filesystem::path& documentPath);

// The exported file's complete bytes, byte-order mark first, for `notes` in list order, with
// `exportedAt` (a local time) in the header.
std::string BuildNotesExport(const std::filesystem::path& documentPath,
                             const std::vector<Note>& notes, const std::tm& exportedAt);

// The local time of `when` (localtime_r); a zeroed record when the system cannot tell.
std::tm LocalTime(std::time_t when);

// Writes the export of `notes` to `targetPath`, stamped with the current local time, and logs
// "Exported %zu notes to %s". With no notes nothing happens. The file is replaced as a whole
// (see DurableFile.h), so a failure leaves any earlier file at that path as it was. A failure is
// logged and its short cause put in `reason` (when given) for the caller to show. Returns
// whether the file was written.
bool ExportNotesTo(const std::filesystem::path& targetPath,
                   const std::filesystem::path& documentPath, const std::vector<Note>& notes,
                   std::string* reason = nullptr);

} // namespace Quillmere
