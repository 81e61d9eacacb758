// Qt file names and URLs to native paths and back (see NativePath_qt.h).
#include "window/NativePath_qt.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QUrl>

namespace Quillmere {

std::filesystem::path PathOfQString(const QString& name) {
    if (name.isEmpty()) return {};
    return std::filesystem::path(QFile::encodeName(name).toStdString());
}

QString PathToQString(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

std::filesystem::path LocalFileOfUrl(const QUrl& url) {
    if (!url.isLocalFile()) return {};
    // The percent-encoded form keeps every byte of the name; toLocalFile() would have decoded
    // it as UTF-8 already and replaced what is not.
    const QByteArray encoded = url.path(QUrl::FullyEncoded).toLatin1();
    const QByteArray bytes = QByteArray::fromPercentEncoding(encoded);
    const QString host = url.host();
    if (!host.isEmpty() && host != QStringLiteral("localhost")) {
        // A file URL naming another machine ("file://server/share/x.pdf"), as Qt reads it.
        return std::filesystem::path("//" + QFile::encodeName(host).toStdString() +
                                     bytes.toStdString());
    }
    return std::filesystem::path(bytes.toStdString());
}

} // namespace Quillmere
