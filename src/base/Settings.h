// Settings: the few choices the reader remembers from one start to the next, as key = value
// pairs in $XDG_CONFIG_HOME/quillmere/settings.json (~/.config/quillmere/ when it is not set).
// Read once at start; each change is written at once, atomically (temporary file, flush,
// rename). A missing file means defaults; so does a damaged one, which is said in the log and
// replaced by the next change. UI thread only. Keys are plain ASCII names ("recolour_pictures").
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace Quillmere {

class Settings {
  public:
    // The file `path` (UTF-8); nothing is read until Load.
    explicit Settings(std::string path);

    // $XDG_CONFIG_HOME/quillmere/settings.json, or ~/.config/quillmere/settings.json.
    static std::string DefaultPath();

    // Reads the file. True when it was read (or is missing: defaults); false when it exists but
    // is damaged, unreadable or not a plain file: every key then reads its default, and the
    // reason is in `problem` (and the log).
    bool Load(std::string* problem = nullptr);

    bool GetBool(std::string_view key, bool fallback) const;
    std::string GetString(std::string_view key, const std::string& fallback) const;
    double GetNumber(std::string_view key, double fallback) const;
    // The value stored under `key` as it is (null when there is none).
    nlohmann::json GetValue(std::string_view key) const;

    // Sets the key and writes the whole file. False when it could not be written (the value is
    // still kept for this run); the reason is in `error` and the log.
    bool SetBool(std::string_view key, bool value, std::string* error = nullptr);
    bool SetString(std::string_view key, const std::string& value, std::string* error = nullptr);
    // Sets every key of `changes` (an object) and writes the file once.
    bool SetValues(const nlohmann::json& changes, std::string* error = nullptr);

    const std::string& Path() const { return path; }

  private:
    bool Write(std::string* error);

    std::string path;
    nlohmann::json values = nlohmann::json::object();
};

} // namespace Quillmere
