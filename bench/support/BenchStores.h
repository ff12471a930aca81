#pragma once
// Where the benchmarks that measure in fresh processes keep their stores.
//
// What a benchmark builds (a documents folder with its store and catalogue, a
// database) is built once per key and model and kept in the benchmark's data folder
// (bench-data/<benchmark> in the build folder, or --folder=DIR), so later runs skip the
// build. A build takes a lock beside the folder: a second run at the same time waits
// for it (and says so) rather than building the same store too or using a half-built
// one, and a build cut short is done again. A built folder is never measured in place:
// each measurement works on a fresh copy in a folder of the run's own (a new temporary
// folder, removed when the run ends), so a measurement that writes (a landing, a
// removal, a save) finds the store as built, and two runs at once never share a store
// that one of them changes.

#include "bench/support/ResultChild.h"
#include "platform/orm/MappingExplorer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <optional>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace benchsupport {

// The tables and columns of the model: a store kept from an older model is built anew.
// The model's classes must be registered (WarmUpRtti or the model's registration).
inline QString ModelDigest() {
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (const orm::TClassMapping* map : orm::TMapping::Current()->Classes()) {
        hash.addData(map->Table().toUtf8());
        for (const orm::TRttiOptimization* m : map->StateMembers()) hash.addData(m->ColumnName().toUtf8());
    }
    return QString::fromLatin1(hash.result().toHex().left(10));
}

// Puts a copied file's bytes on the disk. A copy the system has not written yet is
// written by the first sync of the store that opens it: the measured tap's first
// commit would then pay for the whole copied file, more for a larger file.
inline bool SyncFile(const QString& path) {
#if defined(Q_OS_UNIX)
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && ::fsync(file.handle()) == 0;
#else
    Q_UNUSED(path);
    return true;
#endif
}

// Copies the files under `from` into `to` (made when missing), leaving out the build's
// marker, each on the disk before this returns; false when a file could not be copied.
inline bool CopyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QDir().mkpath(to);
    while (it.hasNext()) {
        const QString source = it.next();
        if (it.fileName() == QLatin1String(".complete")) continue;
        const QString target = to + source.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(source, target) || !SyncFile(target)) return false;
    }
    return true;
}

class BenchStores {
public:
    // `bench`: the benchmark's name, for messages and the default data folder; `args`:
    // the program's arguments (--folder=DIR names the data folder).
    BenchStores(const char* bench, const QStringList& args) : m_bench(bench) {
#ifdef KELVANE_BENCH_DATA
        const QString fallback = QStringLiteral(KELVANE_BENCH_DATA "/") + QLatin1String(bench);
#else
        const QString fallback = QDir::temp().filePath(QStringLiteral("kelvane-bench-data/") + QLatin1String(bench));
#endif
        m_data = Option(args, QStringLiteral("folder")).value_or(fallback);
        QDir().mkpath(m_data);
        const QString run = QStringLiteral("kelvane-%1-run-XXXXXX").arg(QLatin1String(bench));
        m_run = std::make_unique<QTemporaryDir>(QDir::temp().filePath(run));
    }

    // The built folder of `key` for the current model: built, when missing or cut
    // short, by this program started with `buildArgs` and --build=<folder>; none when
    // the build failed.
    std::optional<QString> Built(const QString& key, const QStringList& buildArgs) {
        const QString folder = QDir(m_data).filePath(key + QLatin1Char('-') + ModelDigest());
        const QString marker = folder + QStringLiteral("/.complete");
        if (QFileInfo::exists(marker)) return folder;
        QLockFile lock(folder + QStringLiteral(".lock"));
        lock.setStaleLockTime(0);  // a lock is stale only when its process is gone
        if (!lock.tryLock(0)) {
            std::fprintf(stderr, "%s: another run is building %s; waiting for its lock\n", m_bench, qPrintable(folder));
            if (!lock.lock()) return std::nullopt;
        }
        if (QFileInfo::exists(marker)) return folder;
        std::fprintf(stderr, "%s: building %s\n", m_bench, qPrintable(folder));
        QDir(folder).removeRecursively();
        QStringList arguments = buildArgs;
        arguments << QStringLiteral("--build=") + folder;
        if (!RunBuilderChild(arguments)) {
            std::fprintf(stderr, "%s: the build of %s failed\n", m_bench, qPrintable(folder));
            return std::nullopt;
        }
        QFile done(marker);
        if (!done.open(QIODevice::WriteOnly)) return std::nullopt;
        return folder;
    }

    // A fresh copy of a built folder in the run's own folder, removed when the
    // returned folder goes; none when it could not be copied.
    std::unique_ptr<QTemporaryDir> FreshCopy(const QString& built) const {
        auto copy = std::make_unique<QTemporaryDir>(m_run->filePath(QStringLiteral("copy-XXXXXX")));
        if (!copy->isValid() || !CopyTree(built, copy->path())) {
            std::fprintf(stderr, "%s: %s could not be copied\n", m_bench, qPrintable(built));
            return nullptr;
        }
        return copy;
    }

    QString DataFolder() const { return m_data; }

private:
    const char* m_bench;
    QString m_data;
    std::unique_ptr<QTemporaryDir> m_run;
};

}  // namespace benchsupport
