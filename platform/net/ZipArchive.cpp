/*
 * Opens a zip archive through libzip and unpacks it into a folder, turning away the entries that
 * would land elsewhere or grow too large. The constructor opens the archive, then reads the file a
 * second time by its own parser to get the raw names, which are matched to libzip's entries by
 * index. ExtractAll takes an entry through checks of its name, its kind, links on disk and its
 * declared size, and only then inflates it in chunks while counting. A refused entry is recorded
 * and skipped, while a read or write failure raises EZipError and ends the run.
 */
#include "platform/net/ZipArchive.h"

#include "platform/log/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <vector>

namespace net {

namespace {

// Turns the code of a failed zip_open into text; there is no archive handle to ask at that point.
// The text is copied into a QString before zip_error_fini, which may free it.
QString LibzipError(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// The entry's path inside the target folder ("a/b.csv"), or a reason to refuse it.
struct EntryPath {
    QString relative;
    bool isFolder = false;
    QString refusal;
};

// Resolves the name step by step on a stack of folder names: "a\b\..\c.csv" becomes
// "a/b/../c.csv", pushes a and b, drops b at "..", and ends as "a/c.csv". "a/../../x" is refused
// at the second "..", when the stack is empty.
EntryPath Normalise(const QString& stored) {
    EntryPath result;
    QString name = stored;
    // Must come before the tests below, so that "\x" is seen as absolute and "..\x" as a step
    // upwards.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.startsWith(QLatin1Char('/')) || (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter())) {
        result.refusal = QStringLiteral("absolute name");
        return result;
    }
    result.isFolder = name.endsWith(QLatin1Char('/'));
    QStringList parts;
    for (const QString& part : name.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            if (parts.isEmpty()) {
                result.refusal = QStringLiteral("leaves the target folder");
                return result;
            }
            parts.removeLast();
            continue;
        }
        parts << part;
    }
    // A folder entry such as "./" may end up empty and then means the target folder itself; a file
    // needs a name of its own.
    if (parts.isEmpty() && !result.isFolder) result.refusal = QStringLiteral("no file name");
    result.relative = parts.join(QLatin1Char('/'));
    return result;
}

// True when a step of the path below the folder is a link (none is ever written,
// but a folder given to extract into may hold one).
bool PassesALink(const QString& folder, const QString& relative) {
    QString path = folder;
    // For "a/b/c" this tests a, a/b and a/b/c below the folder, but not the folder itself. Steps
    // that do not exist yet count as no link.
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        if (QFileInfo(path).isSymLink()) return true;
    }
    return false;
}


// Little-endian fields of the archive's records.
quint64 Field(const QByteArray& bytes, qsizetype at, int size) {
    quint64 value = 0;
    // Starts at the highest byte: 50 4b 05 06 gives 0x06054b50. The cast to quint8 keeps bytes
    // from 0x80 up from being sign-extended. The caller makes sure that all the bytes lie inside
    // the array.
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

// The entries' names as the central directory stores them, in directory order (the
// order of libzip's indexes). libzip hands a name out as a C string with each NUL
// turned into a blank, so a NUL in a stored name is seen only here. Raises EZipError
// when the directory cannot be found or walked.
std::vector<QByteArray> StoredNames(const QString& path) {
    const auto damaged = [&path](const char* what) {
        return EZipError(QStringLiteral("Cannot open the archive %1: %2").arg(QFileInfo(path).fileName(), QLatin1String(what)));
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw damaged("it cannot be read");
    const qint64 size = file.size();
    // The end record (22 bytes and a comment of at most 65535) closes the archive.
    const qint64 tailStart = std::max<qint64>(0, size - (22 + 0xFFFF));
    if (!file.seek(tailStart)) throw damaged("it cannot be read");
    const QByteArray tail = file.read(size - tailStart);
    qsizetype end = -1;
    // Searches backwards from the last place a whole record fits; a file shorter than 22 bytes
    // skips the loop and is reported as having no end record.
    for (qsizetype at = tail.size() - 22; at >= 0; --at) {
        if (tail[at] != 'P' || Field(tail, at, 4) != 0x06054b50) continue;
        // The comment's length is at offset 20. A record whose comment ends exactly with the file
        // is preferred, so that a signature that merely occurs inside the comment is not taken for
        // the record.
        if (at + 22 + qsizetype(Field(tail, at + 20, 2)) == tail.size()) {
            end = at;
            break;
        }
        if (end < 0) end = at;  // a comment that does not reach the end: the last record found
    }
    if (end < 0) throw damaged("no end of its directory");
    quint64 entries = Field(tail, end + 10, 2);
    quint64 directorySize = Field(tail, end + 12, 4);
    quint64 directoryOffset = Field(tail, end + 16, 4);
    // A zip64 archive places the locator of its own end record just before.
    const qint64 locator = tailStart + end - 20;
    if (locator >= 0 && file.seek(locator)) {
        const QByteArray record = file.read(20);
        // With a zip64 locator present, the three values come from the 64-bit record, since the
        // short fields may only hold filler there.
        if (record.size() == 20 && Field(record, 0, 4) == 0x07064b50) {
            const quint64 at = Field(record, 8, 8);
            const QByteArray end64 = (at < quint64(size) && file.seek(qint64(at))) ? file.read(56) : QByteArray();
            if (end64.size() != 56 || Field(end64, 0, 4) != 0x06064b50) throw damaged("no zip64 end of its directory");
            entries = Field(end64, 32, 8);
            directorySize = Field(end64, 40, 8);
            directoryOffset = Field(end64, 48, 8);
        }
    }
    // Compares by subtraction because a sum could wrap: offset 100 plus size 2^64 - 50 would come
    // out as 50 and pass. The check also bounds the read below by the file's own size.
    if (directoryOffset > quint64(size) || directorySize > quint64(size) - directoryOffset || !file.seek(qint64(directoryOffset)))
        throw damaged("its directory lies outside it");
    const QByteArray directory = file.read(qint64(directorySize));
    if (directory.size() != qsizetype(directorySize)) throw damaged("its directory cannot be read");
    std::vector<QByteArray> names;
    qsizetype at = 0;
    // The count comes from the archive, so nothing is reserved from it; a count too high runs into
    // the end of the directory and raises.
    for (quint64 i = 0; i < entries; ++i) {
        if (at + 46 > directory.size() || Field(directory, at, 4) != 0x02014b50) throw damaged("its directory is damaged");
        const qsizetype nameLength = qsizetype(Field(directory, at + 28, 2));
        // A record is 46 fixed bytes, then name, extra field and comment: a 5-byte name with
        // neither of the others puts the next record 51 bytes on.
        const qsizetype next = at + 46 + nameLength + qsizetype(Field(directory, at + 30, 2)) + qsizetype(Field(directory, at + 32, 2));
        if (next > directory.size()) throw damaged("its directory is damaged");
        names.push_back(directory.mid(at + 46, nameLength));
        at = next;
    }
    return names;
}

}  // namespace

struct ZipArchive::Impl {
    zip_t* archive = nullptr;
    std::vector<QByteArray> storedNames;
    // Also runs when the constructor throws after zip_open, since m_impl is already built by then.
    // Discarding fits an archive opened only for reading.
    ~Impl() {
        if (archive) zip_discard(archive);
    }
};

ZipArchive::ZipArchive(const QString& path) : m_impl(std::make_unique<Impl>()), m_path(path) {
    int code = 0;
    m_impl->archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!m_impl->archive)
        throw EZipError(QStringLiteral("Cannot open the archive %1: %2").arg(QFileInfo(path).fileName(), LibzipError(code)));
    m_impl->storedNames = StoredNames(path);
    // ExtractAll indexes storedNames with libzip's entry numbers, so both counts must agree.
    if (m_impl->storedNames.size() != size_t(zip_get_num_entries(m_impl->archive, 0)))
        throw EZipError(QStringLiteral("Cannot open the archive %1: its directory is damaged").arg(QFileInfo(path).fileName()));
}

// Defined here because unique_ptr needs the complete Impl to delete it.
ZipArchive::~ZipArchive() = default;

int ZipArchive::Count() const { return int(zip_get_num_entries(m_impl->archive, 0)); }

QStringList ZipArchive::Names() const {
    QStringList names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(m_impl->archive, 0); ++i)
        names << QString::fromUtf8(zip_get_name(m_impl->archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS));
    return names;
}

ZipExtraction ZipArchive::ExtractAll(const QString& folder, const ZipLimits& limits) {
    zip_t* za = m_impl->archive;
    ZipExtraction result;
    QDir().mkpath(folder);
    const QString root = QDir(folder).absolutePath();
    qint64 total = 0;
    // Adds to both lists together, so that refused[i] and refusals[i] speak of the same entry.
    auto refuse = [&result](const QString& name, const QString& reason) {
        const QString text = QStringLiteral("Zip entry refused: %1 (%2)").arg(name, reason);
        LogMessage(ltInfo, text);
        result.refused << name;
        result.refusals << text;
    };

    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = zip_uint64_t(i);
        const QString name = QString::fromUtf8(zip_get_name(za, index, ZIP_FL_ENC_GUESS));
        if (const QByteArray& stored = m_impl->storedNames[size_t(i)]; stored.contains('\0')) {
            // Shown with "\0" for the NUL; libzip would give a blank in its place.
            refuse(QString::fromUtf8(stored).replace(QChar(0), QLatin1String("\\0")), QStringLiteral("NUL in the name"));
            continue;
        }
        const EntryPath entry = Normalise(name);
        if (!entry.refusal.isEmpty()) {
            refuse(name, entry.refusal);
            continue;
        }
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za, index, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX) {
            // For entries made on Unix the upper 16 bits hold the file mode: 0xA1FF0000 gives
            // octal 120777, whose type bits 120000 mean a link. A type of 0 says nothing about the
            // kind and is let through.
            const mode_t type = mode_t(attributes >> 16) & S_IFMT;
            if (type != 0 && type != S_IFREG && type != S_IFDIR) {
                refuse(name, type == S_IFLNK ? QStringLiteral("link") : QStringLiteral("special file"));
                continue;
            }
        }
        // The last step is tested too, as opening the target for writing would follow a link
        // standing there.
        if (PassesALink(root, entry.relative)) {
            refuse(name, QStringLiteral("link in the target folder"));
            continue;
        }
        const QString target = entry.relative.isEmpty() ? root : root + QLatin1Char('/') + entry.relative;
        if (entry.isFolder) {
            if (!QDir().mkpath(target)) throw EZipError(QStringLiteral("Cannot create the folder %1").arg(entry.relative));
            continue;
        }

        zip_stat_t stat;
        zip_stat_init(&stat);
        // Refuses by the declared size before any file is created; a size equal to the limit
        // passes, and an unknown one is left to the count during inflation.
        if (zip_stat_index(za, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
            if (qint64(stat.size) > limits.maxEntryBytes) {
                refuse(name, QStringLiteral("inflates beyond %1 bytes").arg(limits.maxEntryBytes));
                continue;
            }
            if (total + qint64(stat.size) > limits.maxTotalBytes) {
                refuse(name, QStringLiteral("the archive inflates beyond %1 bytes").arg(limits.maxTotalBytes));
                continue;
            }
        }

        // An archive need not list a file's folders, or may list them later, so the parent is made
        // here.
        const QString parent = QFileInfo(target).absolutePath();
        if (!QDir().mkpath(parent)) throw EZipError(QStringLiteral("Cannot create the folder for %1").arg(entry.relative));
        zip_file_t* in = zip_fopen_index(za, index, 0);
        if (!in) throw EZipError(QStringLiteral("Cannot read %1: %2").arg(name, QString::fromUtf8(zip_strerror(za))));
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            zip_fclose(in);
            throw EZipError(QStringLiteral("Cannot write %1: %2").arg(entry.relative, out.errorString()));
        }
        // The sizes in the archive's directory may lie: count what really inflates.
        char chunk[64 * 1024];
        qint64 written = 0;
        QString overLimit;
        QString failure;
        for (;;) {
            const zip_int64_t n = zip_fread(in, chunk, sizeof chunk);
            if (n < 0) {
                failure = QStringLiteral("Cannot read %1: %2").arg(name, QString::fromUtf8(zip_file_strerror(in)));
                break;
            }
            if (n == 0) break;
            // Counted before the chunk is written, so the file on disk does not grow past either
            // limit.
            written += n;
            if (written > limits.maxEntryBytes) {
                overLimit = QStringLiteral("inflates beyond %1 bytes").arg(limits.maxEntryBytes);
                break;
            }
            if (total + written > limits.maxTotalBytes) {
                overLimit = QStringLiteral("the archive inflates beyond %1 bytes").arg(limits.maxTotalBytes);
                break;
            }
            if (out.write(chunk, n) != n) {
                failure = QStringLiteral("Cannot write %1: %2").arg(entry.relative, out.errorString());
                break;
            }
        }
        zip_fclose(in);
        out.close();
        // Both handles are closed by now, and a partly written file is removed whether the entry
        // is refused or the run fails.
        if (!failure.isEmpty() || !overLimit.isEmpty()) out.remove();
        if (!failure.isEmpty()) throw EZipError(failure);
        if (!overLimit.isEmpty()) {
            refuse(name, overLimit);
            continue;
        }
        // Only kept files use up the total: with a limit of 4 GiB and 3 written, an entry of 2 is
        // refused but a later one of 1 still fits.
        total += written;
        result.written << entry.relative;
    }
    return result;
}

}  // namespace net
