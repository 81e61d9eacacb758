// Helpers shared by the tests: temporary directories, running child processes, file reading.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace QuillmereTest {

// A fresh directory under the system temp dir, removed when the object goes away.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return dir; }

  private:
    std::filesystem::path dir;
};

struct ChildResult {
    int status = -1; // raw wait status
    std::string out; // standard output
    std::string err; // standard error
};

// Runs `argv` in `workdir` and waits for it, capturing both output streams. `environment`
// entries ("NAME=value") are set in the child on top of this process's environment.
ChildResult RunChild(const std::vector<std::string>& argv, const std::filesystem::path& workdir,
                     const std::vector<std::string>& environment = {});

std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, const std::string& bytes);
std::vector<std::string> SplitLines(const std::string& text);

} // namespace QuillmereTest
