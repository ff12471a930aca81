#include "platform/rtl/Files.h"

#include "platform/rtl/Exception.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSaveFile>
#include <QStringDecoder>
#include <QFileInfo>

namespace rtl {

namespace {

QMutex& PathLock() {
    static QMutex lock;
    return lock;
}

QString& ExplicitDocuments() {
    static QString path;
    return path;
}

}  // namespace

QString DocumentsPath() {
    {
        QMutexLocker guard(&PathLock());
        if (!ExplicitDocuments().isEmpty()) return ExplicitDocuments();
    }
    const QString fromEnv = qEnvironmentVariable("KELVANE_DOCUMENTS");
    if (!fromEnv.isEmpty()) return fromEnv;
    // XDG: a relative XDG_DATA_HOME is invalid and ignored.
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!dataHome.isEmpty() && QDir::isAbsolutePath(dataHome)) return PathCombine(dataHome, QStringLiteral("KelvaneOne"));
    return PathCombine(QDir::homePath(), QStringLiteral(".local/share/KelvaneOne"));
}

void SetDocumentsPath(const QString& path) {
    QMutexLocker guard(&PathLock());
    ExplicitDocuments() = path;
}

bool IsSafeFileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0) return false;
    return FileNameFits(name);
}

bool FileNameFits(const QString& name) { return name.toUtf8().size() <= kMaxFileNameBytes; }

QString SafeJoin(const QString& folder, const QString& name) {
    if (!IsSafeFileName(name)) throw EArgumentException(QStringLiteral("Unsafe file name: %1").arg(name));
    return PathCombine(folder, name);
}

QString PathCombine(const QString& a, const QString& b) {
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    qsizetype skip = 0;
    while (skip < b.size() && b[skip] == QLatin1Char('/')) ++skip;
    const QString tail = b.mid(skip);
    if (a.endsWith(QLatin1Char('/'))) return a + tail;
    return a + QLatin1Char('/') + tail;
}

void ForceDirectories(const QString& path) {
    if (path.isEmpty() || !QDir().mkpath(path) || !QFileInfo(path).isDir())
        throw EInOutError(QStringLiteral("Unable to create directory \"%1\"").arg(path));
}

TTextFileContent ReadTextFileContent(const QString& path, qint64 maxSize) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    const auto tooLarge = [&] {
        return EInOutError(QStringLiteral("File \"%1\" is larger than %2 bytes and is not read").arg(path).arg(maxSize));
    };
    // The size of a plain file tells at once; other files (a pipe, a device) show it
    // by reading one byte beyond the limit.
    if (file.size() > maxSize) throw tooLarge();
    // Room for what the file holds and one byte more, then in steps while more comes
    // (a file that grows meanwhile, or one that does not tell its size), never beyond
    // the limit and one byte: a file of a few bytes takes no room for the limit.
    QByteArray bytes;
    for (qint64 room = qMin(file.size(), maxSize) + 1; bytes.size() <= maxSize;
         room = qMin<qint64>(maxSize + 1 - bytes.size(), qint64(1) << 16)) {
        const QByteArray chunk = file.read(room);
        if (chunk.isEmpty()) break;
        bytes += chunk;
    }
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
    if (bytes.size() > maxSize) throw tooLarge();
    // UTF-8 unless a byte-order mark names another encoding; the mark itself is dropped.
    // Stateless: the file is all there is, so a sequence cut off at its end is invalid
    // too (a stateful decoder would keep it back, waiting for more, and drop it).
    QStringDecoder decoder(QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8),
                           QStringConverter::Flag::Stateless);
    TTextFileContent content;
    content.Text = decoder.decode(bytes);
    content.InvalidEncoding = decoder.hasError();
    return content;
}

QString ReadTextFile(const QString& path, qint64 maxSize) { return ReadTextFileContent(path, maxSize).Text; }

void WriteTextFile(const QString& path, const QString& text) {
    // QSaveFile writes a temporary file in the same folder and renames it over the
    // target on commit, so a reader never sees a half-written file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString()));
}

}  // namespace rtl
