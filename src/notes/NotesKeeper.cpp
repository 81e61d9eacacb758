// Where notes are kept: the file beside the PDF, the fallback file, merging with changes made
// elsewhere, and the sentences that tell the user (see NotesKeeper.h). UI thread only.
#include "notes/NotesKeeper.h"

#include "base/DurableFile.h"
#include "base/Logger.h"
#include "base/PathText.h"
#include "base/StringConv.h"
#include "base/UserFolders.h"
#include "notes/NotesMerge.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Quillmere {

namespace {

namespace fs = std::filesystem;

std::u16string U(const std::string& text) {
    return FromUtf8(text);
}

std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Shown(const fs::path& path) {
    return PathTextUtf8(path);
}

bool Empty(const NotesAndBookmarks& lists) {
    return lists.notes.empty() && lists.bookmarks.empty();
}

// Sentences are joined as UTF-8, the form of the problem texts and shown paths, and become UTF-16
// once, here or in Notice.
NotesMessage Warning(const std::string& text) {
    return NotesMessage{NotesMessage::Kind::Warning, U(text)};
}

NotesMessage Notice(const std::string& text) {
    return NotesMessage{NotesMessage::Kind::Notice, U(text)};
}

} // namespace

NotesKeeper::NotesKeeper(fs::path directory) : fallbackDirectory(std::move(directory)) {}

fs::path NotesKeeper::DefaultFallbackDirectory() {
    return UserFolder(UserFolderKind::Data) / "notes";
}

// The hash separates PDFs of the same name in different folders. Since it comes from the path, a
// PDF that is moved or renamed gets another fallback file.
fs::path NotesKeeper::FallbackPathFor(const fs::path& directory, const fs::path& pdfPath) {
    std::error_code error;
    fs::path path = pdfPath;
    const fs::path absolute = fs::absolute(path, error);
    // Folds "." and ".." so that "/a/./r.pdf" and "/a/r.pdf" share one file. This works on the
    // text alone, so symbolic links are not resolved. If no absolute path can be had, the given
    // path is hashed.
    if (!error) path = absolute.lexically_normal();
    const std::string& bytes = path.native();
    const std::uint64_t hash = NotesStore::FingerprintOf(bytes).hash;
    // 16 digits and the terminating null. Zero padding keeps the length fixed: 0xab becomes
    // "00000000000000ab".
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return directory / fs::path(path.filename().native() + "." + hex + ".json");
}

std::u16string NotesKeeper::DocumentName() const {
    return FileNameText(pdfPath);
}

// Sets up all per-document state, so it has to run before Save can do anything. The file beside
// the PDF is read first, then the fallback file, and the lists of both are joined.
NotesAndBookmarks NotesKeeper::Open(const fs::path& path, std::vector<NotesMessage>& messages) {
    // Set before DocumentName is called below, which reads it.
    pdfPath = path;
    sidecar = NotesStore::SidecarPath(path);
    fallback = FallbackPathFor(fallbackDirectory, path);
    usingFallback = false;
    warnedBeside = false;
    unsavedAnywhere = false;
    const std::string name = ToUtf8(DocumentName());

    LoadReport report = store.LoadWithReport(path);
    // A partly readable file still contributes the entries that could be read.
    NotesAndBookmarks lists = report.lists;
    switch (report.status) {
    case LoadStatus::Missing:
    case LoadStatus::Loaded:
        break;
    case LoadStatus::Partial:
        messages.push_back(Warning(
            "Part of the notes file of " + name + " could not be read (" + report.problem +
            "): " + Plural(report.skippedNotes, "note", "notes") + " and " +
            Plural(report.skippedBookmarks, "bookmark", "bookmarks") + " were skipped. " +
            (report.keptAs.empty() ? "The file is left as it is."
                                   : "The whole file was kept as " + Shown(report.keptAs) + ".")));
        break;
    case LoadStatus::Unreadable:
        messages.push_back(
            Warning("The notes file of " + name + " could not be read (" + report.problem + "). " +
                    (report.keptAs.empty() ? "It is left as it is."
                                           : "It was kept as " + Shown(report.keptAs) + ".")));
        break;
    case LoadStatus::Untouchable:
        messages.push_back(Warning("Notes for " + name + " are not read from or written to " +
                                   Shown(report.file) + ": " + report.problem +
                                   ". It is left untouched; notes made now are kept in " +
                                   Shown(fallback) + "."));
        // The warning above already names the fallback file, so the first save into it need not
        // warn again.
        warnedBeside = true;
        break;
    }
    // What the file beside the PDF holds now (a damaged one was moved aside).
    base = report.status == LoadStatus::Loaded ? report.lists : NotesAndBookmarks{};
    // For a file that was not fully loaded the fingerprint is taken now, after LoadWithReport may
    // have moved it aside, so that this move does not look like a change made elsewhere at the
    // next save.
    basePrint = report.status == LoadStatus::Loaded ? report.fingerprint
                                                    : NotesStore::FingerprintOfFile(sidecar);

    const LoadReport kept = NotesStore::ReadFile(fallback);
    if (kept.status == LoadStatus::Loaded) {
        // Only the shown lists take in the fallback's notes. base still holds just what the file
        // beside the PDF held, so a later merge can tell these notes from ones that file already
        // had.
        lists = UniteNotes(lists, kept.lists);
        usingFallback = true;
        LogInfo("Loaded %zu notes and %zu bookmarks kept in %s", kept.lists.notes.size(),
                kept.lists.bookmarks.size(), Shown(fallback).c_str());
    } else if (kept.status != LoadStatus::Missing) {
        messages.push_back(Warning("The notes of " + name + " kept in " + Shown(fallback) +
                                   " could not be read (" + kept.problem + ")."));
    }
    return lists;
}

// Tries the file beside the PDF first and turns to the fallback file only when that save is
// refused. Both get the same lists, already merged if the file had changed.
NotesSaveOutcome NotesKeeper::Save(const NotesAndBookmarks& lists,
                                   std::optional<std::uint64_t> editingId,
                                   std::vector<NotesMessage>& messages) {
    NotesSaveOutcome outcome;
    if (pdfPath.empty()) return outcome;
    // A document that never had notes or bookmarks gets no empty file beside it; once one
    // exists it is always rewritten, so that deleting the last note is kept.
    if (Empty(lists) && !StampOf(sidecar).exists && !usingFallback) {
        outcome.besideDocument = true;
        outcome.somewhere = true;
        unsavedAnywhere = false;
        return outcome;
    }
    NotesAndBookmarks toWrite = lists;
    // basePrint describes the file as last read or written here, so a difference means someone
    // else wrote or removed it and a plain save would lose their changes.
    if (!NotesStore::Unchanged(sidecar, basePrint)) {
        toWrite = Reconcile(lists, editingId, outcome, messages);
    }
    const SaveReport report = store.SaveWithReport(pdfPath, toWrite.notes, toWrite.bookmarks);
    if (report.ok) {
        outcome.besideDocument = true;
        outcome.somewhere = true;
        SavedBeside(toWrite, report.fingerprint, messages);
        return outcome;
    }
    // base and basePrint stay as they are on this path, because the file beside the PDF was not
    // written. The next Save compares against the same version again.
    SaveToFallback(toWrite, report.reason, outcome, messages);
    return outcome;
}

NotesAndBookmarks NotesKeeper::Reconcile(const NotesAndBookmarks& lists,
                                         std::optional<std::uint64_t> editingId,
                                         NotesSaveOutcome& outcome,
                                         std::vector<NotesMessage>& messages) {
    const std::string name = ToUtf8(DocumentName());
    // ReadFile looks at the file first; LoadWithReport, which may move a damaged file aside, is
    // called only once this reading has failed.
    const LoadReport theirs = NotesStore::ReadFile(sidecar);
    // A vanished file is not taken as a wish to delete the notes: the lists are kept whole and
    // written again.
    if (theirs.status == LoadStatus::Missing) {
        LogInfo("Notes file %s was removed elsewhere; writing it again", Shown(sidecar).c_str());
        return lists;
    }
    if (theirs.status != LoadStatus::Loaded) {
        // Damaged since: kept aside (or, if not ours, left alone and refused by the save).
        const LoadReport moved = store.LoadWithReport(pdfPath);
        // Other results add no message here. For a file that must not be touched, the save that
        // follows fails and SaveToFallback tells the user.
        if (moved.status == LoadStatus::Partial || moved.status == LoadStatus::Unreadable) {
            messages.push_back(
                Warning("The notes file of " + name + " was changed elsewhere " +
                        "and cannot be read (" + moved.problem + "). " +
                        (moved.keptAs.empty() ? std::string("It is left as it is.")
                                              : "It was kept as " + Shown(moved.keptAs) + ".")));
        }
        return lists;
    }
    // A three-way merge: base is the common starting point, which makes it possible to tell a note
    // added on one side from one deleted on the other.
    const MergeResult merge = MergeNotes(base, lists, theirs.lists, editingId);
    LogInfo("Notes file %s changed elsewhere: merged (%zu added, %zu changed, %zu removed there)",
            Shown(sidecar).c_str(), merge.added, merge.changed, merge.removed);
    // Set only when the result differs from the lists passed in, so the window need not reload
    // what it already shows.
    if (!(merge.merged == lists)) outcome.adopted = merge.merged;
    if (merge.TookAnything()) {
        messages.push_back(
            Notice("Notes merged with changes made elsewhere: " + std::to_string(merge.added) +
                   " added, " + std::to_string(merge.changed) + " changed, " +
                   std::to_string(merge.removed) + " removed"));
    }
    return merge.merged;
}

void NotesKeeper::SavedBeside(const NotesAndBookmarks& lists, const FileFingerprint& print,
                              std::vector<NotesMessage>& messages) {
    // What was just written becomes the starting point for the next comparison and merge. These
    // are the merged lists, not necessarily those the caller passed to Save.
    base = lists;
    basePrint = print;
    unsavedAnywhere = false;
    if (usingFallback) {
        std::error_code error;
        // Removed only now that the notes are written beside the PDF, so they exist in at least
        // one place throughout. A failed removal is logged and does not undo the save.
        fs::remove(fallback, error);
        if (error) {
            LogWarn("Could not remove %s: %s", Shown(fallback).c_str(), error.message().c_str());
        } else {
            LogInfo("Notes moved back beside the document from %s", Shown(fallback).c_str());
        }
        usingFallback = false;
        messages.push_back(
            Notice("Notes for " + ToUtf8(DocumentName()) + " are saved beside it again"));
    }
    // A later failure beside the PDF is news again and will be reported.
    warnedBeside = false;
}

bool NotesKeeper::EnsureFallbackDirectory(std::string& reason) const {
    // Notes are private: the folder is the user's alone.
    return MakePrivateFolder(fallbackDirectory, reason);
}

void NotesKeeper::SaveToFallback(const NotesAndBookmarks& lists, const std::string& reason,
                                 NotesSaveOutcome& outcome, std::vector<NotesMessage>& messages) {
    const std::string name = ToUtf8(DocumentName());
    std::string fallbackReason;
    SaveReport kept;
    // If the folder cannot be made, no write is tried and fallbackReason keeps the folder's error;
    // otherwise the write's own reason replaces it.
    if (EnsureFallbackDirectory(fallbackReason)) {
        kept = store.WriteFile(fallback, lists.notes, lists.bookmarks);
        fallbackReason = kept.reason;
    }
    if (kept.ok) {
        outcome.somewhere = true;
        usingFallback = true;
        // Read before the flag is cleared. After a save that found no place, the user was last
        // told the notes were not saved, so a success here is announced even though warnedBeside
        // is set. Repeated saves into the fallback file otherwise stay silent.
        const bool wasUnsaved = unsavedAnywhere;
        unsavedAnywhere = false;
        if (!warnedBeside || wasUnsaved) {
            warnedBeside = true;
            messages.push_back(Warning("Notes for " + name + " cannot be saved beside it: " +
                                       reason + ". They are kept in " + Shown(fallback) + "."));
        }
        return;
    }
    LogError("Notes for %s could not be saved anywhere: beside it: %s; in %s: %s", name.c_str(),
             reason.c_str(), Shown(fallback).c_str(), fallbackReason.c_str());
    // The log gets a line at each failure, the user one message until some save succeeds.
    if (!unsavedAnywhere) {
        messages.push_back(Warning("Notes for " + name + " cannot be saved: " + reason +
                                   ", and not in " + Shown(fallback) +
                                   " either: " + fallbackReason + "."));
    }
    unsavedAnywhere = true;
    warnedBeside = true;
}

// Clears only the unsaved flag. base and usingFallback stay, since neither of the document's own
// files was written, and the next Save tries them again. If that finds no place either, the user
// is warned anew.
SaveReport NotesKeeper::SaveCopyTo(const fs::path& file, const NotesAndBookmarks& lists) {
    SaveReport report = store.WriteFile(file, lists.notes, lists.bookmarks);
    if (report.ok) unsavedAnywhere = false;
    return report;
}

} // namespace Quillmere
