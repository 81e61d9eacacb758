// NotesKeeper: where the open document's notes and bookmarks live on disk, and what the user
// must hear about it. The notes file beside the PDF comes first. When it cannot be written (a
// read-only folder or medium, no permission, a full disk, a link or a file that is not ours),
// the notes go to a fallback file in the user's data folder, named from the PDF's path, and are
// read back from there with the document and moved back beside it once that works again. When
// another window or a synced copy changed the file since it was read, the two versions are
// merged before anything is written. UI thread only; paths are native file-system paths (bytes
// on Linux), turned into text only inside messages and log lines.
#pragma once

#include "notes/NotesStore.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quillmere {

// A sentence for the user about the notes. Warnings stay in the window until dismissed; notices
// show for a moment in the status bar.
struct NotesMessage {
    enum class Kind : std::uint8_t { Notice, Warning };
    Kind kind = Kind::Notice;
    std::u16string text;
};

struct NotesSaveOutcome {
    bool besideDocument = false; // the notes file beside the PDF holds the lists
    bool somewhere = false;      // beside the PDF or in the fallback file
    // The merged lists when the file had been changed elsewhere: the window shows these now.
    std::optional<NotesAndBookmarks> adopted;
};

class NotesKeeper {
  public:
    // `fallbackDirectory`: where notes go that cannot be saved beside their PDF.
    explicit NotesKeeper(std::filesystem::path fallbackDirectory = DefaultFallbackDirectory());

    // $XDG_DATA_HOME/quillmere/notes, or ~/.local/share/quillmere/notes when it is not set.
    static std::filesystem::path DefaultFallbackDirectory();
    // "<pdf file name>.<16 hex digits of a hash of its absolute path>.json" in `directory`; the
    // file name keeps the PDF name's own bytes.
    static std::filesystem::path FallbackPathFor(const std::filesystem::path& directory,
                                                 const std::filesystem::path& pdfPath);

    // A document was opened: reads its notes file and any fallback file and returns the lists
    // to show. Problems met are added to `messages`. Any earlier document is forgotten (save it
    // first).
    NotesAndBookmarks Open(const std::filesystem::path& pdfPath,
                           std::vector<NotesMessage>& messages);
    // True when the lists just opened came (partly) from the fallback file: saving now offers
    // them back to the notes file beside the PDF.
    bool HoldsFallback() const { return usingFallback; }

    // Saves the open document's lists: beside the PDF (merged first with changes made there
    // elsewhere), else in the fallback file. `editingId` is a note being edited, which a merge
    // keeps. With no document, or nothing to save and no file yet, it does nothing.
    NotesSaveOutcome Save(const NotesAndBookmarks& lists, std::optional<std::uint64_t> editingId,
                          std::vector<NotesMessage>& messages);
    // False after a save that found no place at all for the lists.
    bool AllSaved() const { return !unsavedAnywhere; }
    // Writes the lists to `file`, a place the user chose when nothing else could be written.
    SaveReport SaveCopyTo(const std::filesystem::path& file, const NotesAndBookmarks& lists);

    const std::filesystem::path& SidecarFile() const { return sidecar; }
    const std::filesystem::path& FallbackFile() const { return fallback; }
    const std::filesystem::path& FallbackDirectory() const { return fallbackDirectory; }
    NotesStore& Store() { return store; }

  private:
    std::u16string DocumentName() const;
    bool EnsureFallbackDirectory(std::string& reason) const;
    // The file beside the PDF changed since it was read or written here: what to write now.
    NotesAndBookmarks Reconcile(const NotesAndBookmarks& lists,
                                std::optional<std::uint64_t> editingId, NotesSaveOutcome& outcome,
                                std::vector<NotesMessage>& messages);
    void SavedBeside(const NotesAndBookmarks& lists, const FileFingerprint& print,
                     std::vector<NotesMessage>& messages);
    void SaveToFallback(const NotesAndBookmarks& lists, const std::string& reason,
                        NotesSaveOutcome& outcome, std::vector<NotesMessage>& messages);

    std::filesystem::path fallbackDirectory;
    NotesStore store;
    std::filesystem::path pdfPath;
    std::filesystem::path sidecar;
    std::filesystem::path fallback;
    // The notes file beside the PDF as last read or written here, and what it held.
    NotesAndBookmarks base;
    FileFingerprint basePrint;
    bool usingFallback = false;   // the fallback file holds notes not yet back beside the PDF
    bool warnedBeside = false;    // the user was told the notes cannot be saved beside the PDF
    bool unsavedAnywhere = false; // the last save found no place at all
};

} // namespace Quillmere
