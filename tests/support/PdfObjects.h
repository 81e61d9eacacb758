// Small PDFs written by tests from the text of their objects (never committed): the objects
// are numbered from 1 in the order given, object 1 is the catalog, and the cross-reference
// table and trailer are worked out here.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace QuillmereTest {

inline std::string PdfFromObjects(const std::vector<std::string>& bodies) {
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets; // offsets[i] is object i + 1
    for (const std::string& body : bodies) {
        offsets.push_back(out.size());
        out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    }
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
