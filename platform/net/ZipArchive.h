#pragma once
// Reading zip archives over libzip, with extraction that keeps every entry inside
// the target folder: entries whose names leave it (".." beyond the top), absolute
// names, names holding a NUL, links and other special files, and entries that
// inflate beyond the limits are refused, each with a log line "Zip entry refused:
// <name> (<reason>)", and the rest is extracted. A "\" in a name counts as a folder
// separator.

#include "platform/rtl/Exception.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace net {

// The archive cannot be opened or read, or an extracted file cannot be written.
class EZipError : public rtl::Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EZipError"); }
};

struct ZipLimits {
    qint64 maxEntryBytes = qint64(1) << 30;  // inflated size of one entry
    qint64 maxTotalBytes = qint64(4) << 30;  // inflated size of all entries together
};

struct ZipExtraction {
    QStringList written;    // the files written, relative to the target folder
    QStringList refused;    // the names of the entries refused
    QStringList refusals;   // per refused entry its log text, "Zip entry refused: <name> (<reason>)"
};

class ZipArchive {
public:
    // Opens the archive and checks its directory; raises EZipError when it is
    // missing, not a zip archive, or its directory cannot be walked.
    explicit ZipArchive(const QString& path);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    int Count() const;
    // The names of the entries, as stored.
    QStringList Names() const;

    // Writes every acceptable entry into `folder` (created when missing), folders
    // included, replacing files of the same name. Raises EZipError when an entry
    // cannot be read or a file cannot be written (files written before stay).
    ZipExtraction ExtractAll(const QString& folder, const ZipLimits& limits = {});

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    QString m_path;
};

}  // namespace net
