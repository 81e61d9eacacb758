// A PDF of empty pages with extra catalog entries, written by tests of page labels (never
// committed): the catalog's extra text and extra objects are the test's own.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace QuillmereTest {

// A PDF of `pageCount` empty pages whose catalog carries `catalogExtra` and whose objects
// from 3 + pageCount on are `extraObjects` (so the extra objects can be referred to).
inline std::string LabelledPdf(int pageCount, const std::string& catalogExtra,
                               const std::vector<std::string>& extraObjects = {}) {
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    auto object = [&](const std::string& body) {
        offsets.push_back(out.size());
        out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>");
    std::string kids;
    for (int i = 0; i < pageCount; ++i)
        kids += std::to_string(3 + i) + " 0 R ";
    object("<< /Type /Pages /Count " + std::to_string(pageCount) + " /Kids [" + kids + "] >>");
    for (int i = 0; i < pageCount; ++i)
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>");
    for (const std::string& extra : extraObjects)
        object(extra);
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

} // namespace QuillmereTest
