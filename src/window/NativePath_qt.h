// Between Qt's file names (QString, QUrl) and the program's paths (std::filesystem::path holding
// the file system's own bytes). Qt decodes file names as UTF-8; a name that is not UTF-8 cannot
// pass through a QString unchanged, so dropped URLs are decoded from their percent-encoded
// bytes instead. Platform layer only; pure functions, any thread.
#pragma once

#include <filesystem>

// Declared only, so that including this header brings no Qt macros into the program's headers.
class QString;
class QUrl;

namespace Quillmere {

// The file system's bytes of a file name Qt handed over (a dialog's choice).
std::filesystem::path PathOfQString(const QString& name);
// A path as Qt's file name, to show a folder in a dialog.
QString PathToQString(const std::filesystem::path& path);
// The local file a file: URL names, byte for byte ("file:///tmp/caf%E9.pdf" gives the Latin-1
// bytes "/tmp/caf\xE9.pdf"); empty for a URL that names no local file.
std::filesystem::path LocalFileOfUrl(const QUrl& url);

} // namespace Quillmere
