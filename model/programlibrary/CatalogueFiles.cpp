/*
 * Reads a catalogue file through the size-capped text reader and consults a process-wide record of
 * reported files before logging bad bytes.
 */
#include "model/programlibrary/CatalogueFiles.h"

#include "platform/log/Log.h"
#include "platform/rtl/Files.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

namespace {

// True the first time a file (this path at this size and time) is reported.
bool FirstReport(const QString& path) {
    static QMutex lock;
    static QSet<QString> reported;
    const QFileInfo info(path);
    const QString key = QStringLiteral("%1|%2|%3")
                            .arg(info.absoluteFilePath())
                            .arg(info.size())
                            .arg(info.lastModified().toMSecsSinceEpoch());
    // Lookup and insert share one lock, so of two threads reading the same file just one gets
    // true.
    QMutexLocker guard(&lock);
    if (reported.contains(key)) return false;
    reported.insert(key);
    return true;
}

}  // namespace

QString ReadCatalogueFile(const QString& path, qint64 maxSize) {
    rtl::TTextFileContent content = rtl::ReadTextFileContent(path, maxSize);
    // The encoding test comes first because FirstReport records the file as reported.
    if (content.InvalidEncoding && FirstReport(path))
        LogFormat(ltInfo, QStringLiteral("Catalogue file %s holds bytes that are not valid UTF-8; they read as U+FFFD"),
                  {path});
    // A member of a local is not moved implicitly; without std::move the QString would be copied.
    return std::move(content.Text);
}
