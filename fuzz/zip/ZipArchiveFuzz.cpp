// libFuzzer target for the zip extraction and the zlib inflation of data from the
// server (scripts/fuzz fuzz_zip_archive [seconds]). Each input is taken as a zip
// archive, opened and extracted into a folder of its own with small limits, and as
// a zlib stream, inflated with a small limit:
//  - opening raises nothing but EZipError, extraction nothing but EZipError;
//  - nothing is written outside the target folder (its parent holds only the archive
//    and the target folder afterwards), no link is made, and each file listed as
//    written is there, at most the entry limit long, all of them together at most the
//    archive limit; every refused name has its log text;
//  - inflation raises nothing but EZlibError and never gives more than its limit.

#include "platform/log/Log.h"
#include "platform/net/ZipArchive.h"
#include "platform/net/Zlib.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

constexpr qint64 kEntryLimit = 64 * 1024;
constexpr qint64 kTotalLimit = 160 * 1024;
constexpr qint64 kInflateLimit = 256 * 1024;

// The archive and the target folder beside it, in memory where the system offers it
// (every input is written and extracted); removed when the run ends.
struct Folders {
    Folders() {
        logging::SetDebugOutputSink([](const QString&) {});
        archive = root.filePath(QStringLiteral("archive.zip"));
        target = root.filePath(QStringLiteral("target"));
    }
    QTemporaryDir root{QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/fuzz_zip_archive-XXXXXX")
                                                                  : QDir::tempPath() + QStringLiteral("/fuzz_zip_archive-XXXXXX")};
    QString archive;
    QString target;
};

Folders& TheFolders() {
    static Folders folders;
    return folders;
}

void Extract(const QByteArray& bytes) {
    Folders& folders = TheFolders();
    QDir(folders.target).removeRecursively();
    {
        QFile file(folders.archive);
        Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Check(file.write(bytes) == bytes.size());
    }
    net::ZipExtraction extraction;
    try {
        net::ZipArchive archive(folders.archive);
        (void)archive.Count();
        (void)archive.Names();
        extraction = archive.ExtractAll(folders.target, net::ZipLimits{kEntryLimit, kTotalLimit});
    } catch (const net::EZipError&) {
    }
    // Only the archive and the target folder beside each other.
    const QStringList beside = QDir(folders.root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    Check(beside.size() <= 2);
    for (const QString& name : beside) Check(name == QLatin1String("archive.zip") || name == QLatin1String("target"));
    // No link, nothing but files and folders inside.
    QDirIterator it(folders.target, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        Check(!info.isSymLink());
        Check(info.isFile() || info.isDir());
    }
    // A name written twice counts once, as the last writing left it.
    QStringList written = extraction.written;
    written.removeDuplicates();
    qint64 total = 0;
    for (const QString& relative : written) {
        const QFileInfo info(folders.target + QLatin1Char('/') + relative);
        Check(info.isFile());
        Check(info.canonicalFilePath().startsWith(QDir(folders.target).canonicalPath() + QLatin1Char('/')));
        Check(info.size() <= kEntryLimit);
        total += info.size();
    }
    Check(total <= kTotalLimit);
    Check(extraction.refused.size() == extraction.refusals.size());
}

void Inflate(const QByteArray& bytes) {
    try {
        Check(net::ZlibInflate(bytes, kInflateLimit).size() <= kInflateLimit);
    } catch (const net::EZlibError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Extract(bytes);
    Inflate(bytes);
    return 0;
}
