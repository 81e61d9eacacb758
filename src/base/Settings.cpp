// Settings: reading and atomically replacing the settings file. The folder is made on the
// first write; the file's bytes are pretty-printed JSON with sorted keys, one object.
#include "base/Settings.h"

#include "base/DurableFile.h"
#include "base/Logger.h"
#include "base/UserFolders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Quillmere {
namespace {

// A settings file is a few lines; anything larger is not ours.
constexpr std::uint64_t kMaxSettingsBytes = 256u * 1024u;

} // namespace

Settings::Settings(std::string file) : path(std::move(file)) {}

std::string Settings::DefaultPath() {
    return (UserFolder(UserFolderKind::Config) / "settings.json").native();
}

bool Settings::Load(std::string* problem) {
    // Emptied before the read, so a missing or rejected file leaves no values from an earlier Load
    // and the getters fall back to their defaults.
    values = nlohmann::json::object();
    const ReadResult read = ReadWholeFile(path, kMaxSettingsBytes);
    std::string why;
    switch (read.outcome) {
    case ReadOutcome::Missing:
        return true;
    case ReadOutcome::Failed:
        why = "it cannot be read: " + read.error;
        break;
    case ReadOutcome::NotRegular:
        why = "it is not a plain file";
        break;
    case ReadOutcome::TooLarge:
        why = "it is too large to be a settings file";
        break;
    case ReadOutcome::Read: {
        // The last argument turns exceptions off: malformed text gives a discarded value, which
        // fails is_object() just as valid JSON of another shape, such as [1, 2], does.
        nlohmann::json parsed = nlohmann::json::parse(read.bytes, nullptr, false);
        if (parsed.is_object()) {
            values = std::move(parsed);
            return true;
        }
        why = "it is not a JSON object";
        break;
    }
    }
    // Reached only by the rejected outcomes; a missing file has already returned true, so a first
    // start logs no warning.
    LogWarn("Settings file %s is not used (%s): defaults apply", path.c_str(), why.c_str());
    if (problem) *problem = why;
    return false;
}

// A value of another type counts as absent: a stored 1 or "true" is not converted, it gives the
// fallback.
bool Settings::GetBool(std::string_view key, bool fallback) const {
    const auto it = values.find(std::string(key));
    return it != values.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

std::string Settings::GetString(std::string_view key, const std::string& fallback) const {
    const auto it = values.find(std::string(key));
    return it != values.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Integers pass is_number() too, so a stored 3 reads as 3.0.
double Settings::GetNumber(std::string_view key, double fallback) const {
    const auto it = values.find(std::string(key));
    return it != values.end() && it->is_number() ? it->get<double>() : fallback;
}

// The result is a copy, so changing it does not change the settings. A key stored as null looks
// the same as an absent one.
nlohmann::json Settings::GetValue(std::string_view key) const {
    const auto it = values.find(std::string(key));
    return it != values.end() ? *it : nlohmann::json();
}

// Merges into the present values: keys not named in `changes` stay, and a null is stored rather
// than erasing its key. Anything but an object changes nothing, yet the file is still written.
bool Settings::SetValues(const nlohmann::json& changes, std::string* error) {
    if (changes.is_object())
        for (const auto& [key, value] : changes.items())
            values[key] = value;
    return Write(error);
}

bool Settings::SetBool(std::string_view key, bool value, std::string* error) {
    values[std::string(key)] = value;
    return Write(error);
}

bool Settings::SetString(std::string_view key, const std::string& value, std::string* error) {
    values[std::string(key)] = value;
    return Write(error);
}

// The setters change `values` before calling this, so a failure here loses the file's copy only.
// An empty `why` means no step has failed yet; the first cause skips the later steps and is the
// one reported.
bool Settings::Write(std::string* error) {
    std::string why;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // `ec` is tested, not the returned bool, which is also false when the folder already exists.
    if (ec) why = "its folder cannot be made: " + ec.message();
    if (why.empty()) why = WriteBlocker(path);
    if (why.empty()) {
        std::string failure;
        if (ReplaceFileContents(path, values.dump(2) + "\n", failure)) return true;
        why = failure;
    }
    LogWarn("Settings could not be saved to %s: %s", path.c_str(), why.c_str());
    if (error) *error = why;
    return false;
}

} // namespace Quillmere
