// A PDF of empty pages with extra catalog entries, written by tests of page labels (never
// committed): the catalog's extra text and extra objects are the test's own.
#pragma once

#include "support/PdfObjects.h"

#include <string>
#include <vector>

namespace QuillmereTest {

// A PDF of `pageCount` empty pages whose catalog carries `catalogExtra` and whose objects
// from 3 + pageCount on are `extraObjects` (so the extra objects can be referred to).
inline std::string LabelledPdf(int pageCount, const std::string& catalogExtra,
                               const std::vector<std::string>& extraObjects = {}) {
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>");
    std::string kids;
    for (int i = 0; i < pageCount; ++i)
        kids += std::to_string(3 + i) + " 0 R ";
    objects.push_back("<< /Type /Pages /Count " + std::to_string(pageCount) + " /Kids [" + kids +
                      "] >>");
    for (int i = 0; i < pageCount; ++i)
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>");
    objects.insert(objects.end(), extraObjects.begin(), extraObjects.end());
    return PdfFromObjects(objects);
}

} // namespace QuillmereTest
