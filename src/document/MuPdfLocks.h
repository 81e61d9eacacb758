// MuPdfLocks: the process-wide locking that makes MuPDF usable from several threads: the table
// of three mutexes handed to every base context, and `DocumentLock`, which serialises every
// MuPDF call that reads or changes an fz_document or a loaded fz_page. Any thread; no geometry.
#pragma once

#include <mupdf/fitz.h>

#include <mutex>

namespace Quillmere {

// The locking record for fz_new_context: user pointer null, lock/unlock of mutex n for n in
// 0..2 (MuPDF's allocation, FreeType and glyph-cache slots); any other n is ignored. Statically
// initialised, valid for the whole process.
const fz_locks_context* MuPdfLockTable();

// Held around every MuPDF call that touches a document or a loaded page after the document was
// opened: loading pages, building display lists, outline, search, links. Drawing a display
// list and extracting text from one run without it. Process-wide, so it also serialises two
// documents alive at once. Lock order: DocumentLock before any Page's own mutex; never taken
// while a Document's page-cache mutex is held.
extern std::mutex DocumentLock;

} // namespace Quillmere
