// ReadingStateStore: the state file's format, reading it (setting a damaged one aside), and
// replacing it with the newest entry first. One JSON object: {"documents": [entry, ...]},
// newest first; an entry holds the document's path (or, for a name that is not UTF-8, its
// bytes in hex), size, time and the state.
#include "window/ReadingStateStore.h"

#include "base/DurableFile.h"
#include "base/Logger.h"
#include "base/UserFolders.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>

namespace Quillmere {
namespace {

// A thousand entries of a few hundred bytes each; far larger is not our file.
constexpr std::uint64_t kMaxStateBytes = 4u * 1024u * 1024u;

// The order has to match the values of SidebarTab: EntryOf indexes this table by the enum and
// StateOf casts the index back. The words are stored in the file, so changing one makes existing
// entries lose their tab.
constexpr const char* kTabNames[kSidebarTabCount] = {"pages", "outline", "search", "bookmarks"};

// Leaves the verdict to the JSON library: dump throws on text that is not valid UTF-8, so what
// passes here can also be written as a plain path.
bool IsUtf8(const std::string& text) {
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

// The bytes written as two hex digits each; nothing when `hex` is not such a text.
std::optional<std::string> Unhex(const std::string& hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    // Only lower-case letters count, the form Hex writes: "e9" gives 14 * 16 + 9 = 233, while "E9"
    // is refused.
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]), low = digit(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

// Reading the bytes as unsigned keeps those above 127 from giving negative indexes: 0xE9 splits
// into 14 and 9 and is written "e9".
std::string Hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 15]);
    }
    return out;
}

// The entry's fields that name the document.
void PutPath(nlohmann::json& entry, const std::string& path) {
    if (IsUtf8(path))
        entry["path"] = path;
    else
        entry["path_hex"] = Hex(path);
}

// A text path decides alone when there is one. Otherwise the wanted path is encoded and the hex
// texts compared, so a malformed path_hex simply doesn't match. The comparison is byte for byte,
// with no normalising.
bool SamePath(const nlohmann::json& entry, const std::string& path) {
    if (!entry.is_object()) return false;
    const auto text = entry.find("path");
    if (text != entry.end() && text->is_string())
        return text->get_ref<const std::string&>() == path;
    const auto hex = entry.find("path_hex");
    return hex != entry.end() && hex->is_string() &&
           hex->get_ref<const std::string&>() == Hex(path);
}

// The document an entry names; nothing for an entry without a usable path.
std::optional<std::string> PathOf(const nlohmann::json& entry) {
    if (!entry.is_object()) return std::nullopt;
    const auto text = entry.find("path");
    // Text comes before hex, as in SamePath, so both agree on which document an entry names.
    if (text != entry.end() && text->is_string()) return text->get<std::string>();
    const auto hex = entry.find("path_hex");
    if (hex != entry.end() && hex->is_string()) return Unhex(hex->get<std::string>());
    return std::nullopt;
}

// A field that is missing or not a number gives the fallback, since get would throw on a string. A
// fraction read as an int loses its decimals: 3.7 becomes 3.
template <typename T> T Field(const nlohmann::json& entry, const char* name, T fallback) {
    const auto it = entry.find(name);
    if (it == entry.end() || !it->is_number()) return fallback;
    return it->get<T>();
}

// Repairs each field on its own instead of rejecting the entry, so one bad value costs only
// itself. Negative pages become 0, and offsets that are not finite become 0.
ReadingState StateOf(const nlohmann::json& entry) {
    ReadingState state;
    state.page = std::max(0, Field<int>(entry, "page", 0));
    const float x = Field<float>(entry, "x", 0.0f);
    const float y = Field<float>(entry, "y", 0.0f);
    state.x = std::isfinite(x) ? x : 0.0f;
    state.y = std::isfinite(y) ? y : 0.0f;
    const auto mode = entry.find("zoom_mode");
    // An unknown mode name gives FitWidth; a missing one leaves the default of ReadingState.
    if (mode != entry.end() && mode->is_string())
        state.zoomMode = ZoomModeFromName(mode->get<std::string>()).value_or(ZoomMode::FitWidth);
    const float zoom = Field<float>(entry, "zoom", 1.0f);
    // A zoom of zero, below zero or not finite is replaced by 1.
    state.zoom = std::isfinite(zoom) && zoom > 0.0f ? zoom : 1.0f;
    const auto tab = entry.find("sidebar_tab");
    if (tab != entry.end() && tab->is_string())
        for (int i = 0; i < kSidebarTabCount; ++i)
            if (tab->get<std::string>() == kTabNames[i])
                state.sidebarTab = static_cast<SidebarTab>(i);
    state.pageCount = std::max(0, Field<int>(entry, "pages", 0));
    // An entry without current_page takes the page already repaired above: with page 7 stored
    // alone, both are 7.
    state.currentPage = std::max(0, Field<int>(entry, "current_page", state.page));
    return state;
}

// The counterpart of StateOf. Size and modification time are stored beside the state so that Find
// can tell whether the document is still the same file.
nlohmann::json EntryOf(const DocumentKey& key, const ReadingState& state) {
    nlohmann::json entry = nlohmann::json::object();
    PutPath(entry, key.path);
    entry["size"] = key.size;
    entry["modified_ns"] = key.modifiedNs;
    entry["page"] = state.page;
    entry["x"] = state.x;
    entry["y"] = state.y;
    entry["zoom_mode"] = std::string(ZoomModeName(state.zoomMode));
    entry["zoom"] = state.zoom;
    // The remainder keeps the index inside the table even for an enum value out of range.
    entry["sidebar_tab"] = kTabNames[static_cast<int>(state.sidebarTab) % kSidebarTabCount];
    // An unknown count is left out; StateOf reads its absence as 0.
    if (state.pageCount > 0) entry["pages"] = state.pageCount;
    entry["current_page"] = state.currentPage;
    return entry;
}

} // namespace

ReadingStateStore::ReadingStateStore(std::filesystem::path file) : path(std::move(file)) {}

std::filesystem::path ReadingStateStore::DefaultPath() {
    return UserFolder(UserFolderKind::State) / "reading_state.json";
}

std::optional<DocumentKey> ReadingStateStore::KeyFor(const std::filesystem::path& document) {
    std::error_code ec;
    // Normalising makes different spellings share one key: "/books/old/../a.pdf" becomes
    // "/books/a.pdf". It works on the text alone, so symbolic links are not resolved.
    const std::filesystem::path absolute =
        std::filesystem::absolute(document, ec).lexically_normal();
    if (ec) return std::nullopt;
    const auto size = std::filesystem::file_size(absolute, ec);
    if (ec) return std::nullopt;
    const auto time = std::filesystem::last_write_time(absolute, ec);
    if (ec) return std::nullopt;
    // The file clock's epoch is up to the implementation, so the time is converted to the system
    // clock before it is counted in nanoseconds.
    return DocumentKey{
        absolute.string(), static_cast<std::uint64_t>(size),
        static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                      std::chrono::file_clock::to_sys(time).time_since_epoch())
                                      .count())};
}

// The result tells callers what they may do. An array, possibly empty, may be changed and written
// back; a null value means the file on disk must be left alone, and problem says why. After a
// damaged file has been moved aside, problem is set although an array is returned.
nlohmann::json ReadingStateStore::ReadEntries() {
    const std::string file = path.string();
    const ReadResult read = ReadWholeFile(file, kMaxStateBytes);
    std::string why;
    switch (read.outcome) {
    case ReadOutcome::Missing:
        return nlohmann::json::array();
    case ReadOutcome::Failed:
        // Not damaged, only unreadable now: nothing is moved, and nothing is written over it.
        problem = "the reading positions could not be read: " + read.error;
        LogWarn("Reading state %s: %s", file.c_str(), problem.c_str());
        return nlohmann::json();
    case ReadOutcome::NotRegular:
        problem = "the reading positions file is not a plain file";
        LogWarn("Reading state %s: %s", file.c_str(), problem.c_str());
        return nlohmann::json();
    case ReadOutcome::TooLarge:
        why = "it is too large";
        break;
    case ReadOutcome::Read: {
        // With exceptions turned off, a syntax error yields a discarded value, which is not an
        // object and so ends up in the same damage handling as a wrong layout.
        const nlohmann::json parsed = nlohmann::json::parse(read.bytes, nullptr, false);
        if (parsed.is_object()) {
            const auto documents = parsed.find("documents");
            if (documents != parsed.end() && documents->is_array()) return *documents;
        }
        why = "it is not a list of documents";
        break;
    }
    }
    // Damaged: kept under another name for whoever wants to look, and the store starts afresh.
    std::string error;
    const std::string aside = MoveAside(file, ".damaged", error);
    // The damaged file is still in place, so null is returned to keep the next save from
    // overwriting it.
    if (aside.empty()) {
        problem = "the reading positions file is damaged (" + why +
                  ") and could not be moved aside: " + error;
        LogWarn("Reading state %s: %s", file.c_str(), problem.c_str());
        return nlohmann::json();
    }
    problem = "the reading positions file was damaged (" + why + "); it was kept as " + aside +
              " and positions start afresh";
    LogWarn("Reading state %s: %s", file.c_str(), problem.c_str());
    return nlohmann::json::array();
}

// An entry whose path, size and time all match wins, wherever it stands in the list. Failing that,
// the newest entry for the path is returned with false, telling the caller that the file has
// changed since.
std::optional<FoundState> ReadingStateStore::Find(const DocumentKey& key) {
    const nlohmann::json entries = ReadEntries();
    if (!entries.is_array()) return std::nullopt;
    const nlohmann::json* samePath = nullptr;
    for (const nlohmann::json& entry : entries) {
        if (!SamePath(entry, key.path)) continue;
        if (Field<std::uint64_t>(entry, "size", 0) == key.size &&
            Field<std::int64_t>(entry, "modified_ns", 0) == key.modifiedNs)
            return FoundState{StateOf(entry), true};
        if (!samePath) samePath = &entry; // newest first
    }
    if (samePath) return FoundState{StateOf(*samePath), false};
    return std::nullopt;
}

// Reads the whole list, puts the new entry first and writes everything back. Older entries for the
// same path are left out, so a document saved again moves to the front instead of appearing twice.
bool ReadingStateStore::Remember(const DocumentKey& key, const ReadingState& state,
                                 std::string* error) {
    nlohmann::json entries = ReadEntries();
    std::string why;
    if (!entries.is_array()) {
        why = problem; // a file that cannot be read is not written over
        LogWarn("Reading state could not be saved to %s: %s", path.string().c_str(), why.c_str());
    } else {
        nlohmann::json kept = nlohmann::json::array();
        kept.push_back(EntryOf(key, state));
        for (nlohmann::json& entry : entries) {
            // The list is newest first, so stopping at the limit drops the oldest entries. The new
            // entry already counts towards it.
            if (kept.size() >= kMaxDocuments) break;
            if (entry.is_object() && !SamePath(entry, key.path)) kept.push_back(std::move(entry));
        }
        why = WriteEntries(std::move(kept));
    }
    if (!why.empty() && error) *error = why;
    return why.empty();
}

// Entries without a usable path are skipped and do not count towards the limit, so the result may
// draw on entries further down. An unreadable file gives an empty list.
std::vector<RecentDocument> ReadingStateStore::Recent(std::size_t count) {
    std::vector<RecentDocument> recent;
    const nlohmann::json entries = ReadEntries();
    if (!entries.is_array()) return recent;
    for (const nlohmann::json& entry : entries) {
        if (recent.size() >= count) break;
        const std::optional<std::string> document = PathOf(entry);
        if (!document || document->empty()) continue;
        const ReadingState state = StateOf(entry);
        recent.push_back({std::filesystem::path(*document), state.currentPage, state.pageCount});
    }
    return recent;
}

// The path is compared as given, so it has to be in the absolute, normalised form that KeyFor
// stores.
bool ReadingStateStore::Forget(const std::filesystem::path& document, std::string* error) {
    nlohmann::json entries = ReadEntries();
    std::string why;
    if (!entries.is_array()) {
        why = problem;
        LogWarn("Reading state %s: %s not forgotten: %s", path.string().c_str(),
                document.string().c_str(), why.c_str());
    } else {
        nlohmann::json kept = nlohmann::json::array();
        for (nlohmann::json& entry : entries)
            if (!SamePath(entry, document.string())) kept.push_back(std::move(entry));
        // Moving an entry out leaves its slot in entries, so the sizes differ only when something
        // was left out. Equal sizes mean success without touching the file.
        if (kept.size() == entries.size()) return true; // nothing to forget
        why = WriteEntries(std::move(kept));
    }
    if (!why.empty() && error) *error = why;
    return why.empty();
}

// Returns an empty text on success and otherwise the reason, which Remember and Forget turn into
// their result.
std::string ReadingStateStore::WriteEntries(nlohmann::json entries) {
    const std::string file = path.string();
    std::error_code ec;
    // A folder that already exists is no error here. WriteBlocker is asked only once the folder is
    // known to be there.
    std::filesystem::create_directories(path.parent_path(), ec);
    std::string why = ec ? "its folder cannot be made: " + ec.message() : WriteBlocker(file);
    if (why.empty()) {
        nlohmann::json document = nlohmann::json::object();
        document["documents"] = std::move(entries);
        if (ReplaceFileContents(file, document.dump(1) + "\n", why)) return {};
    }
    LogWarn("Reading state could not be saved to %s: %s", file.c_str(), why.c_str());
    return why;
}

// Hands the text over and clears it, so each problem is reported once. A newer problem replaces
// one not yet taken.
std::string ReadingStateStore::TakeProblem() {
    return std::exchange(problem, std::string());
}

// Fits a saved state to a document that may have become shorter. With 10 pages, page 12 becomes 9,
// and the offsets go back to 0 because they belonged to a page that is gone. Without pages the
// default state is returned; otherwise zoom and sidebar tab are kept.
ReadingState ClampToPages(ReadingState state, int pageCount) {
    if (pageCount <= 0) return ReadingState{};
    if (state.page >= pageCount) {
        state.page = pageCount - 1;
        state.x = 0.0f;
        state.y = 0.0f;
    }
    if (state.page < 0) state.page = 0;
    return state;
}

} // namespace Quillmere
