// A PDF of many pages written on the fly into a file (tests and benchmarks of very long
// documents; never committed): ten distinct text pages repeated, every tenth page landscape,
// all pages kids of one flat page tree.
#pragma once

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace QuillmereTest {

// Every tenth page (9, 19, ...) is landscape, 792 × 612 points; the others 612 × 792.
inline bool IsLandscapePage(int page) {
    return page % 10 == 9;
}

// Writes a `pageCount`-page PDF to `path`; false when the file cannot be written.
inline bool WriteManyPagesPdf(const std::string& path, int pageCount) {
    constexpr int kDistinct = 10;
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets; // offsets[i] is object i + 1
    auto object = [&](const std::string& body) {
        offsets.push_back(out.size());
        out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    // 1 catalog, 2 page tree, 3 font, 4..13 contents, then the pages.
    const int firstPage = 4 + kDistinct;
    object("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < pageCount; ++i)
        kids += std::to_string(firstPage + i) + " 0 R ";
    object("<< /Type /Pages /Count " + std::to_string(pageCount) + " /Kids [" + kids + "] >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int c = 0; c < kDistinct; ++c) {
        std::string text =
            "BT /F1 28 Tf 72 520 Td (Page pattern " + std::to_string(c + 1) + ") Tj ET\n";
        for (int line = 0; line < 24; ++line)
            text += "BT /F1 11 Tf 72 " + std::to_string(480 - line * 16) + " Td (Line " +
                    std::to_string(line + 1) +
                    " of a repeated page, set in eleven-point type for the reader.) Tj ET\n";
        object("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "endstream");
    }
    for (int i = 0; i < pageCount; ++i) {
        const bool landscape = IsLandscapePage(i);
        object(std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ") +
               (landscape ? "792 612" : "612 792") + "] /Contents " +
               std::to_string(4 + i % kDistinct) +
               " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    char line[32];
    for (const std::size_t offset : offsets) {
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    return std::fclose(file) == 0 && written;
}

// "many.pdf" of `pageCount` pages written into `dir`, its path as the program passes paths
// (a test directory's path is ASCII). A failed write is a test failure.
inline std::u16string WriteManyPagesDocument(const std::filesystem::path& dir, int pageCount) {
    const std::filesystem::path path = dir / "many.pdf";
    EXPECT_TRUE(WriteManyPagesPdf(path.string(), pageCount));
    std::u16string wide;
    for (const char c : path.string())
        wide.push_back(static_cast<char16_t>(c));
    return wide;
}

} // namespace QuillmereTest
