// ReadingStateStore: where each document was left (page, the point of it at the view's corner,
// zoom mode and zoom, sidebar tab), kept for the newest 1000 documents in one JSON file under
// $XDG_STATE_HOME/quillmere/ (~/.local/state/quillmere/ when it is not set), never beside a
// PDF. A document is known by its absolute path, size and modification time. The file is read
// again before every write (another running reader may have written it) and replaced
// atomically. A damaged file is renamed aside once and the store starts empty. UI thread only;
// positions are in page points.
#pragma once

#include "ui/SidebarLayout.h"
#include "ui/ZoomMode.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Quillmere {

// How one document was left.
struct ReadingState {
    int page = 0;   // 0-based page at the view's top-left corner
    float x = 0.0f; // the point of that page shown there, page points from its top-left
    float y = 0.0f; // corner (negative in the margin above the page)
    ZoomMode zoomMode = ZoomMode::FitWidth;
    float zoom = 1.0f; // the zoom itself, used when zoomMode is Fixed
    SidebarTab sidebarTab = SidebarTab::Pages;
    int pageCount = 0;   // pages the document had then (the start screen says "page 5 of 120")
    int currentPage = 0; // 0-based page the status bar showed: the page the list says
    friend bool operator==(const ReadingState&, const ReadingState&) = default;
};

// What identifies a document: its absolute path and the size and modification time of the
// file it names (a link is followed).
struct DocumentKey {
    std::string path; // absolute, UTF-8 or the file system's own bytes
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    friend bool operator==(const DocumentKey&, const DocumentKey&) = default;
};

// A document read lately, as the start screen lists it.
struct RecentDocument {
    std::filesystem::path path; // absolute, as stored
    int page = 0;               // 0-based page it was left at (as the status bar showed it)
    int pageCount = 0;          // 0 when not known (kept by an older version)
};

// A stored state found for a document.
struct FoundState {
    ReadingState state;
    // False when only the path matched: the file was written again since (a rebuilt paper),
    // so its pages may have moved; the state is still the best guess of where the reader was.
    bool sameFile = true;
};

class ReadingStateStore {
  public:
    static constexpr std::size_t kMaxDocuments = 1000;

    // The file `path`; nothing is read until asked.
    explicit ReadingStateStore(std::filesystem::path path);

    // $XDG_STATE_HOME/quillmere/reading_state.json, or ~/.local/state/quillmere/....
    static std::filesystem::path DefaultPath();
    // The key of `document` now; nothing when the file cannot be looked at.
    static std::optional<DocumentKey> KeyFor(const std::filesystem::path& document);

    // The state stored for `key`: the entry with the same path, size and time, else the newest
    // entry of the same path. Nothing when none (or the file cannot be read: see Problem).
    std::optional<FoundState> Find(const DocumentKey& key);
    // Stores `state` as the newest, replacing every entry of the same path, keeps the newest
    // kMaxDocuments and writes the file. False with `error` set (and logged) when it could not
    // be written.
    bool Remember(const DocumentKey& key, const ReadingState& state, std::string* error = nullptr);

    // The newest `count` documents, newest first, one per path. None when the file cannot be
    // read (see Problem).
    std::vector<RecentDocument> Recent(std::size_t count);
    // Drops every entry of `document` (a file that is gone) and writes the file. False with
    // `error` set (and logged) when it could not be written; true when there was none.
    bool Forget(const std::filesystem::path& document, std::string* error = nullptr);

    // Why the file could not be used, once, for the window to say ("" when nothing to tell).
    // Taking it clears it.
    std::string TakeProblem();
    const std::filesystem::path& Path() const { return path; }

  private:
    // The entries on disk, newest first; a damaged file is set aside and gives none.
    nlohmann::json ReadEntries();
    // Writes `entries` (newest first) as the file; "" when done, else why not (logged).
    std::string WriteEntries(nlohmann::json entries);

    std::filesystem::path path;
    std::string problem;
};

// `state` made to fit a document of `pageCount` pages: a page past the end becomes the last
// page, seen from its top; a page before the first becomes the first.
ReadingState ClampToPages(ReadingState state, int pageCount);

} // namespace Quillmere
