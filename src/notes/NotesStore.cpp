// NotesStore: the sidecar file's JSON form, reading with defaults, durable saving and keeping
// unreadable files (see NotesStore.h). UI thread only.
#include "notes/NotesStore.h"

#include "base/Logger.h"
#include "base/PathText.h"
#include "base/StringConv.h"
#include "notes/NoteIds.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace Quillmere {

namespace {

using json = nlohmann::json;

// A JSON number (or boolean, as the library converts it) as T. Booleans and integers within
// T's range convert the library's way; a floating value outside T's range saturates instead of
// being undefined behaviour (a hand-edited "page": 1e300 must not crash the reader), and so does
// an integer outside the range of a signed T, which the library would wrap ("page":
// 4294967298 would become page 2, a page of the document). Anything else throws the library's
// type error.
template <typename T> T NumberAs(const json& value) {
    // Signed targets get their own integer handling; unsigned ones go on to the library conversion
    // or the floating branch below.
    if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        using Limits = std::numeric_limits<T>;
        // This test comes before is_number_integer(), which is true for unsigned values as well.
        // The parser stores non-negative integers as unsigned, so 4294967298 takes this branch and
        // yields 2147483647 for a 32-bit T.
        if (value.is_number_unsigned()) {
            const auto u = value.get<std::uint64_t>();
            return u > static_cast<std::uint64_t>(Limits::max()) ? Limits::max()
                                                                 : static_cast<T>(u);
        }
        // Negative integers from the parser arrive here: -3000000000 becomes -2147483648 for a
        // 32-bit T.
        if (value.is_number_integer()) {
            const auto i = value.get<std::int64_t>();
            if (i > static_cast<std::int64_t>(Limits::max())) return Limits::max();
            if (i < static_cast<std::int64_t>(Limits::min())) return Limits::min();
            return static_cast<T>(i);
        }
    }
    // Booleans and integers not handled above are converted here, and a string, null, array or
    // object makes get() throw, which ends the parse in ParseInto.
    if (!value.is_number_float()) return value.get<T>();
    const double d = value.get<double>();
    // Narrowing a double beyond the target's finite range is undefined, so it is clamped first:
    // 1e300 as a float becomes the largest float.
    if constexpr (std::is_floating_point_v<T>) {
        if (d > std::numeric_limits<T>::max()) return std::numeric_limits<T>::max();
        if (d < std::numeric_limits<T>::lowest()) return std::numeric_limits<T>::lowest();
        return static_cast<T>(d);
    } else {
        // NaN compares false with everything and would slip past both range tests below into an
        // undefined cast.
        if (std::isnan(d)) return T{};
        // For an unsigned T the minimum is 0, so -2.5 becomes 0.
        if (d <= static_cast<double>(std::numeric_limits<T>::min())) {
            return std::numeric_limits<T>::min();
        }
        // The bound is 2 to the power of T's value bits, one above the maximum: 2^31 for int32,
        // 2^64 for uint64. A double holds that power exactly, while the uint64 maximum itself
        // would be rounded. Whatever is below it truncates into range, as 2.9 does to 2.
        if (d >= std::ldexp(1.0, std::numeric_limits<T>::digits)) {
            return std::numeric_limits<T>::max();
        }
        return static_cast<T>(d);
    }
}

// The fallback covers an absent key alone. A key that is present with null or a string goes to
// NumberAs and throws.
template <typename T> T ReadNumber(const json& object, const char* key, T fallback) {
    const auto it = object.find(key);
    return it == object.end() ? fallback : NumberAs<T>(*it);
}

// An absent key gives empty text, but a value that is not a string throws, so a mistyped text is
// reported rather than dropped.
std::u16string ReadText(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) return u"";
    return FromUtf8(it->get<std::string>());
}

// find() on a value that is not an object returns end(), so without this check an element such as
// 7 would pass as an entry made of defaults. The throw is caught in ParseInto, and its message
// names the list and the zero-based index.
void RequireObject(const json& element, const char* list, std::size_t index) {
    if (element.is_object()) return;
    throw std::runtime_error(std::string(list) + " element " + std::to_string(index) +
                             " must be an object, but is " + element.type_name());
}

Note ReadNote(const json& element, std::size_t index) {
    RequireObject(element, "notes", index);
    Note note;
    // Notes without an id all get 0 here. LoadWithReport makes ids unique afterwards; Parse and
    // ReadFile leave them as read.
    note.id = ReadNumber<std::uint64_t>(element, "id", 0);
    note.page = ReadNumber<std::int32_t>(element, "page", 0);
    note.text = ReadText(element, "text");
    const auto color = element.find("color");
    // A color that is no array or has fewer than four elements leaves the note's default in place,
    // and elements past the fourth are ignored. A wrong type inside the first four still throws.
    if (color != element.end() && color->is_array() && color->size() >= 4) {
        note.color = Color{NumberAs<float>((*color)[0]), NumberAs<float>((*color)[1]),
                           NumberAs<float>((*color)[2]), NumberAs<float>((*color)[3])};
    }
    note.createdAt = ReadNumber<std::uint64_t>(element, "createdAt", 0);
    return note;
}

Bookmark ReadBookmark(const json& element, std::size_t index) {
    RequireObject(element, "bookmarks", index);
    Bookmark bookmark;
    bookmark.page = ReadNumber<std::int32_t>(element, "page", 0);
    bookmark.label = ReadText(element, "label");
    bookmark.createdAt = ReadNumber<std::uint64_t>(element, "createdAt", 0);
    return bookmark;
}

// The member `key` of the top-level object when it is an array. A member of another type holds
// something this reader cannot take in: it is noted in `problem` (the file counts as not fully
// read and is kept), and the other member is still read.
const json* MemberArray(const json& root, const char* key, std::string& problem) {
    // The returned pointer refers into `root` and is valid just as long as that value lives. An
    // absent member gives nullptr without a problem, and when both members are mistyped the first
    // problem is the one kept.
    const auto it = root.find(key);
    if (it == root.end()) return nullptr;
    if (it->is_array()) return &*it;
    if (problem.empty()) {
        problem = std::string("\"") + key + "\" must be an array, but is " + it->type_name();
    }
    return nullptr;
}

// What a parse learnt besides the lists: how many entries the file holds, and whether it is
// JSON of some other kind (an object with neither list, or a bare value), which is not ours.
struct ParseFacts {
    // These counts are taken before any entry is read, so they survive an exception and let
    // ReadFile work out how many entries were skipped.
    std::size_t noteElements = 0;
    std::size_t bookmarkElements = 0;
    bool notNotesFile = false;
};

// Appends entries to `out` as they are read, so on a failure those before the bad one remain.
// Notes come first: a bad note also leaves the bookmarks unread, though they have been counted.
// False can mean malformed text, a bad entry, a mistyped list or foreign JSON;
// `facts.notNotesFile` singles out the last.
bool ParseInto(std::string_view bytes, NotesAndBookmarks& out, std::string& error,
               ParseFacts& facts) {
    try {
        // Malformed text throws here, before anything is counted, so both counts stay 0.
        const json root = json::parse(bytes);
        const json* noteArray = nullptr;
        const json* bookmarkArray = nullptr;
        std::string problem;
        if (root.is_array()) {
            // The older form is a bare array of notes, so it has no bookmarks.
            noteArray = &root;
        } else if (root.is_object()) {
            // An empty object holds nothing that could be lost; any other object without
            // either list is somebody else's JSON.
            if (!root.empty() && !root.contains("notes") && !root.contains("bookmarks")) {
                facts.notNotesFile = true;
                error = "an object with neither \"notes\" nor \"bookmarks\"";
                return false;
            }
            noteArray = MemberArray(root, "notes", problem);
            bookmarkArray = MemberArray(root, "bookmarks", problem);
        } else {
            facts.notNotesFile = true;
            error = std::string("the top level must be an object or an array, but is ") +
                    root.type_name();
            return false;
        }
        // Counting has to precede the loops. If the third of five notes is bad, noteElements is 5
        // while `out` has gained two.
        if (noteArray) facts.noteElements = noteArray->size();
        if (bookmarkArray) facts.bookmarkElements = bookmarkArray->size();
        if (noteArray) {
            for (std::size_t i = 0; i < noteArray->size(); ++i) {
                out.notes.push_back(ReadNote((*noteArray)[i], i));
            }
        }
        if (bookmarkArray) {
            for (std::size_t i = 0; i < bookmarkArray->size(); ++i) {
                out.bookmarks.push_back(ReadBookmark((*bookmarkArray)[i], i));
            }
        }
        // A mistyped list didn't stop the other one from being read, but the result must still be
        // false so that the load sets the file aside.
        error = problem;
        return problem.empty();
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

std::int64_t ModifiedNs(const std::filesystem::path& file) {
    return StampOf(file).modifiedNs;
}

// Expects line ends to be bare line feeds; a CR LF already in the text would gain a second
// carriage return. The extra eighth in the reservation is an estimate, and the string still grows
// if there are more lines.
std::string WithCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

} // namespace

std::filesystem::path NotesStore::SidecarPath(const std::filesystem::path& pdfPath) {
    return std::filesystem::path(pdfPath.native() + ".quillmere_notes.json");
}

std::string NotesStore::Serialize(const std::vector<Note>& notes,
                                  const std::vector<Bookmark>& bookmarks) {
    // Starting from an explicit array makes an empty list come out as [] instead of null, which
    // MemberArray would report as a problem on the next load.
    json noteArray = json::array();
    for (const Note& note : notes) {
        json object = json::object();
        object["id"] = note.id;
        object["page"] = note.page;
        object["text"] = ToUtf8(note.text);
        object["color"] = json::array({note.color.r, note.color.g, note.color.b, note.color.a});
        object["createdAt"] = note.createdAt;
        noteArray.push_back(std::move(object));
    }
    json bookmarkArray = json::array();
    for (const Bookmark& bookmark : bookmarks) {
        json object = json::object();
        object["page"] = bookmark.page;
        object["label"] = ToUtf8(bookmark.label);
        object["createdAt"] = bookmark.createdAt;
        bookmarkArray.push_back(std::move(object));
    }
    // Both members are written even when empty; ParseInto recognises a notes file by them.
    json root = json::object();
    root["notes"] = std::move(noteArray);
    root["bookmarks"] = std::move(bookmarkArray);
    // The library's default object keeps keys sorted; strings are valid UTF-8 from ToUtf8, and
    // `replace` keeps even a stray byte from throwing. JSON escapes line feeds inside strings,
    // so every raw line feed of the dump is a line end.
    return WithCrLf(root.dump(2, ' ', false, json::error_handler_t::replace));
}

// Entries are appended, so `out` should start empty. Foreign JSON and damaged JSON both come back
// as false here, because the facts that separate them are dropped.
bool NotesStore::Parse(std::string_view bytes, NotesAndBookmarks& out, std::string& error) {
    ParseFacts facts;
    return ParseInto(bytes, out, error, facts);
}

FileFingerprint NotesStore::FingerprintOf(std::string_view bytes) {
    FileFingerprint print;
    print.exists = true;
    print.size = bytes.size();
    std::uint64_t hash = 0xcbf29ce484222325ull;
    // Reading as unsigned char keeps bytes from 0x80 up from being sign-extended before the XOR.
    // The multiplication is meant to wrap modulo 2^64.
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    print.hash = hash;
    return print;
}

// Unlike the fingerprint of bytes alone, this one carries the modification time, which Unchanged
// needs for its quick answer.
FileFingerprint NotesStore::FingerprintOfFile(const std::filesystem::path& file) {
    const ReadResult read = ReadWholeFile(file);
    if (read.outcome != ReadOutcome::Read) return {};
    FileFingerprint print = FingerprintOf(read.bytes);
    print.modifiedNs = ModifiedNs(file);
    return print;
}

bool NotesStore::Unchanged(const std::filesystem::path& file, const FileFingerprint& known) {
    const FileStamp stamp = StampOf(file);
    // If either side is absent there is nothing to compare: the answer is true when both are
    // absent and false when a file appeared or vanished.
    if (!stamp.exists || !known.exists) return stamp.exists == known.exists;
    if (stamp.size == known.size && stamp.modifiedNs == known.modifiedNs) return true;
    // A file that was touched or copied back has a new time but perhaps the same contents, so the
    // bytes decide. The time is left out of the comparison below for that reason, which is why
    // operator== isn't used.
    const FileFingerprint now = FingerprintOfFile(file);
    return now.exists && now.size == known.size && now.hash == known.hash;
}

LoadReport NotesStore::ReadFile(const std::filesystem::path& file) {
    LoadReport report;
    report.file = file;
    const ReadResult read = ReadWholeFile(file);
    switch (read.outcome) {
    case ReadOutcome::Missing:
        // A fresh report already says Missing, with empty lists and a fingerprint whose `exists`
        // is false.
        return report;
    case ReadOutcome::NotRegular:
    case ReadOutcome::TooLarge:
        report.status = LoadStatus::Untouchable;
        report.problem = read.error;
        return report;
    case ReadOutcome::Failed:
        report.status = LoadStatus::Unreadable;
        report.problem = read.error;
        return report;
    case ReadOutcome::Read:
        break;
    }
    // Taken before parsing, so damaged files and foreign JSON get a fingerprint too.
    report.fingerprint = FingerprintOf(read.bytes);
    report.fingerprint.modifiedNs = ModifiedNs(file);
    ParseFacts facts;
    std::string error;
    const bool complete = ParseInto(read.bytes, report.lists, error, facts);
    if (facts.notNotesFile) {
        report.lists = {};
        report.status = LoadStatus::Untouchable;
        report.problem = PathTextUtf8(file) + " is not a notes file (" + error + ")";
        return report;
    }
    if (complete) {
        report.status = LoadStatus::Loaded;
        return report;
    }
    report.problem = error;
    // With five entries in the file and two read, three were skipped. The min() keeps the unsigned
    // subtraction from wrapping below zero. Text that isn't JSON at all reports 0 skipped, since
    // nothing could be counted.
    report.skippedNotes =
        facts.noteElements - std::min(facts.noteElements, report.lists.notes.size());
    report.skippedBookmarks =
        facts.bookmarkElements - std::min(facts.bookmarkElements, report.lists.bookmarks.size());
    // One entry read from either list is enough for Partial. An object whose "notes" is a number
    // and whose "bookmarks" is empty ends as Unreadable.
    const bool anything = !report.lists.notes.empty() || !report.lists.bookmarks.empty();
    report.status = anything ? LoadStatus::Partial : LoadStatus::Unreadable;
    return report;
}

// The refusals and the serialising come before ReplaceFileContents, so a failure in any of them
// leaves the file as it was.
SaveReport NotesStore::WriteFile(const std::filesystem::path& file, const std::vector<Note>& notes,
                                 const std::vector<Bookmark>& bookmarks) {
    SaveReport report;
    const std::string blocker = WriteBlocker(file);
    if (!blocker.empty()) {
        report.reason = blocker;
        LogWarn("Failed to save notes/bookmarks: %s cannot be replaced: %s",
                PathTextUtf8(file).c_str(), blocker.c_str());
        return report;
    }
    // LoadWithReport fills this set, so the refusal applies to paths it has classified, matched by
    // exactly the same path.
    if (untouchable.count(file) != 0) {
        report.reason = "it is not a notes file";
        LogWarn("Failed to save notes/bookmarks: %s is not a notes file and is left as it is",
                PathTextUtf8(file).c_str());
        return report;
    }
    std::string bytes;
    try {
        bytes = Serialize(notes, bookmarks);
    } catch (const std::exception& e) {
        report.reason = e.what();
        LogWarn("Failed to save notes/bookmarks: %s", e.what());
        return report;
    }
    std::string error;
    // `error` is the text for the log, while the short cause for the window goes straight into
    // report.reason.
    if (!ReplaceFileContents(file, bytes, error, replaceFault, &report.reason)) {
        LogWarn("Failed to save notes/bookmarks: %s", error.c_str());
        return report;
    }
    report.ok = true;
    // Hashes the bytes just written instead of reading them back; a later Unchanged call can then
    // tell this save from another window's.
    report.fingerprint = FingerprintOf(bytes);
    report.fingerprint.modifiedNs = ModifiedNs(file);
    LogInfo("Saved %zu notes and %zu bookmarks to %s", notes.size(), bookmarks.size(),
            PathTextUtf8(file).c_str());
    return report;
}

bool NotesStore::Save(const std::filesystem::path& pdfPath, const std::vector<Note>& notes,
                      const std::vector<Bookmark>& bookmarks) {
    return SaveWithReport(pdfPath, notes, bookmarks).ok;
}

SaveReport NotesStore::SaveWithReport(const std::filesystem::path& pdfPath,
                                      const std::vector<Note>& notes,
                                      const std::vector<Bookmark>& bookmarks) {
    // Without this check SidecarPath would return the bare suffix, a file in the current
    // directory.
    if (pdfPath.empty()) return SaveReport{false, "no document is open", {}};
    const std::filesystem::path sidecar = SidecarPath(pdfPath);
    // This may itself rename a damaged sidecar that an earlier load could not move, so it has to
    // run before the write.
    if (!ClearToWrite(sidecar)) {
        return SaveReport{false, "the notes file there could not be read and is kept as it is", {}};
    }
    return WriteFile(sidecar, notes, bookmarks);
}

NotesAndBookmarks NotesStore::Load(const std::filesystem::path& pdfPath) {
    return LoadWithReport(pdfPath).lists;
}

LoadReport NotesStore::LoadWithReport(const std::filesystem::path& pdfPath) {
    if (pdfPath.empty()) return {};
    const std::filesystem::path sidecar = SidecarPath(pdfPath);
    LoadReport report = ReadFile(sidecar);
    // The earlier verdict is dropped because the file may have been replaced since; the switch
    // below puts it back if it still holds.
    untouchable.erase(sidecar);
    // Renumbering alters the lists in memory only. The fingerprint still describes the file as
    // read, with its duplicate ids, until the next save.
    const std::size_t renumbered = MakeNoteIdsUnique(report.lists.notes);
    if (renumbered > 0) {
        LogInfo("Gave %zu notes new ids: an earlier note had the same id", renumbered);
    }
    switch (report.status) {
    case LoadStatus::Missing:
        // With no file there, nothing is left to protect, and a stale entry would make later saves
        // try to move a file that is gone.
        unreadableInPlace.erase(sidecar);
        break;
    case LoadStatus::Untouchable:
        LogWarn("Failed to load notes/bookmarks: %s; it is left as it is", report.problem.c_str());
        unreadableInPlace.erase(sidecar);
        untouchable.insert(sidecar);
        break;
    case LoadStatus::Partial:
    case LoadStatus::Unreadable:
        LogWarn("Failed to load notes/bookmarks: %s", report.problem.c_str());
        // A partly read file is moved aside as well, since the next save writes just the entries
        // that were read. `keptAs` stays empty if the move fails.
        report.keptAs = KeepUnreadable(sidecar);
        break;
    case LoadStatus::Loaded:
        unreadableInPlace.erase(sidecar);
        LogInfo("Loaded %zu notes and %zu bookmarks from %s", report.lists.notes.size(),
                report.lists.bookmarks.size(), PathTextUtf8(sidecar).c_str());
        break;
    }
    return report;
}

// Ends in one of three ways: the file was moved, it had already vanished, or it is still there and
// gets blocked. The last two both return an empty path, so callers that need to know whether
// writing is possible must look at `unreadableInPlace`, as ClearToWrite does.
std::filesystem::path NotesStore::KeepUnreadable(const std::filesystem::path& sidecar) {
    std::string error;
    bool missing = false;
    std::filesystem::path moved;
    if (moveAsideFault && moveAsideFault()) {
        error = "cannot rename " + PathTextUtf8(sidecar) + ": injected failure";
    } else {
        moved = MoveAside(sidecar, ".unreadable", error, &missing);
    }
    if (!moved.empty()) {
        LogWarn("Kept the unreadable notes file as %s", PathTextUtf8(moved).c_str());
        unreadableInPlace.erase(sidecar);
    } else if (missing) {
        unreadableInPlace.erase(sidecar);
    } else {
        LogWarn("Could not move the unreadable notes file aside, so it will not be "
                "overwritten: %s",
                error.c_str());
        // From now on SaveWithReport refuses this path until a later attempt moves the file or
        // finds it gone, or a new load clears the entry.
        unreadableInPlace.insert(sidecar);
    }
    return moved;
}

bool NotesStore::ClearToWrite(const std::filesystem::path& sidecar) {
    if (unreadableInPlace.count(sidecar) == 0) return true;
    // Tries the move again at each save, because what stopped it during the load may have passed.
    // The set is then checked a second time, since the returned path can't tell a vanished file
    // from a failed move.
    KeepUnreadable(sidecar);
    if (unreadableInPlace.count(sidecar) == 0) return true;
    LogWarn("Failed to save notes/bookmarks: %s could not be read and is kept as it is",
            PathTextUtf8(sidecar).c_str());
    return false;
}

} // namespace Quillmere
