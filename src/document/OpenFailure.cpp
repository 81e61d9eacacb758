// Open failures in words and the checks made before opening (see OpenFailure.h).
#include "document/OpenFailure.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace Quillmere {

std::u16string OpenFailureText(OpenFailure failure) {
    switch (failure) {
    case OpenFailure::None:
        return u"";
    case OpenFailure::NotFound:
        return u"the file does not exist";
    case OpenFailure::NotAFile:
        return u"it is not a file (a folder, a pipe or a device)";
    case OpenFailure::NoPermission:
        return u"you do not have permission to read it";
    case OpenFailure::NotPdf:
        return u"it is not a PDF document";
    case OpenFailure::Damaged:
        return u"the PDF is damaged beyond repair";
    case OpenFailure::NeedsPassword:
        return u"it is protected by a password";
    case OpenFailure::WrongPassword:
        return u"the password was wrong three times";
    case OpenFailure::PasswordCancelled:
        return u"the password was not given";
    }
    // Reached by a value with no case above, which gets an empty text like None.
    return u"";
}

OpenFailure CheckDocumentFile(const std::filesystem::path& path) {
    std::error_code error;
    // status follows symbolic links, so a link is judged by its target and a dangling one is
    // NotFound.
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) return OpenFailure::NotFound;
    // Has to come before the open: fopen on a named pipe can wait until something writes to it.
    if (!std::filesystem::is_regular_file(status)) return OpenFailure::NotAFile;
    // A regular file: opening it for reading cannot block.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return OpenFailure::NoPermission;
    std::fclose(file);
    return OpenFailure::None;
}

// Looks for the marker anywhere in the first 1024 bytes, so a file with other bytes ahead of it
// still passes. A file that cannot be opened gives false.
bool StartsLikePdf(const std::filesystem::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    char head[1024];
    const std::size_t n = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    // Written as i + 5 <= n because n is unsigned and n - 5 would wrap for a file under 5 bytes.
    // With n = 4 the loop never runs; with n = 1024 the last start is 1019.
    for (std::size_t i = 0; i + 5 <= n; ++i)
        if (std::memcmp(head + i, "%PDF-", 5) == 0) return true;
    return false;
}

} // namespace Quillmere
