// Why a document did not open, in the user's words, and the checks made before MuPDF is asked
// to open a file. Plain values and functions; any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace Quillmere {

enum class OpenFailure : std::uint8_t {
    None,
    NotFound,          // no file at that path
    NotAFile,          // a folder, FIFO, device or socket: never handed to the PDF reader
    NoPermission,      // the file cannot be read by this user
    NotPdf,            // MuPDF cannot open it and it does not start like a PDF
    Damaged,           // it starts like a PDF but cannot be opened, or has no pages
    NeedsPassword,     // it is encrypted: Document::Authenticate completes the open
    WrongPassword,     // three wrong passwords
    PasswordCancelled, // the user cancelled the password prompt
};

// "the file does not exist", "it is not a PDF document", ...: the reason as it reads after
// "<file> could not be opened: ".
std::u16string OpenFailureText(OpenFailure failure);

// Whether `path` may be handed to the PDF reader: a regular file (links followed) that
// this user can read. Never opens anything that could block (a FIFO is refused unopened).
OpenFailure CheckDocumentFile(const std::filesystem::path& path);

// Whether the first kilobyte of `path` holds "%PDF-": tells a damaged PDF from another kind of
// file once MuPDF has refused it.
bool StartsLikePdf(const std::filesystem::path& path);

} // namespace Quillmere
