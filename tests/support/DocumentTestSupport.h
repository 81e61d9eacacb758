// Helpers for the document-engine tests: fixture paths, opening fixtures, reading the log ring
// since a mark, a cloned MuPDF context owned by a test, and an independent reference rendering
// made with plain MuPDF calls. Any test thread; page indices 0-based, pixels BGRA.
#pragma once

#include "document/Document.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QuillmereTest {

// tests/fixtures/NAME, as the program passes paths.
std::u16string FixturePath(const std::string& name);
// The shared real-world PDF NAME beside the project, or "" when it is not there.
std::string SharedPdfPath(const std::string& name);
// Why a test needing the shared PDF `name` is skipped: where it was looked for and where the
// shared PDFs come from.
std::string SharedPdfMissing(const std::string& name);
// Writes a copy of the fixture NAME to `target`, encrypted with AES-256 and the user password
// `password` (MuPDF's own writer). False when MuPDF refused.
// Writes a copy of the PDF `source` to `target`, encrypted with AES-256 and the user password
// `password` (MuPDF's own writer). False when MuPDF refused.
bool WriteEncryptedFile(const std::string& source, const std::string& target,
                        const std::string& password);
bool WriteEncryptedCopy(const std::string& name, const std::string& target,
                        const std::string& password);
// A fresh Document with the fixture open; null when it does not open.
std::shared_ptr<Quillmere::Document> OpenFixture(const std::string& name);

// A page drawn by MuPDF alone (its own context and document, fz_run_page) at `scale` pixels
// per point, shifted left and up by (offsetX, offsetY) pixels, into a white BGRA pixmap of
// width × height pixels.
struct ReferenceImage {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<std::uint8_t> pixels; // empty on failure
};
ReferenceImage RenderWithMuPdf(const std::string& file, int page, float scale, float offsetX,
                               float offsetY, int width, int height);

} // namespace QuillmereTest
