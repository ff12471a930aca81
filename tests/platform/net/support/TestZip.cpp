/*
 * Builds zip archives with libzip from a list of entries, either at a path or, through a temporary
 * file that is read back, as bytes. Those bytes can then have stored names patched in place.
 */
#include "tests/platform/net/support/TestZip.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <zip.h>

#include <deque>

namespace testsupport {

void WriteZip(const QString& path, const std::vector<ZipTestEntry>& entries) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr) << "libzip error " << error;
    std::deque<QByteArray> keep;  // the buffers live until the archive is written
    for (const ZipTestEntry& e : entries) {
        zip_int64_t index = 0;
        if (e.folder) {
            index = zip_dir_add(archive, e.name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            keep.push_back(e.data);
            // The final 0 leaves the buffer's ownership here; libzip reads it no later than
            // zip_close.
            zip_source_t* source = zip_source_buffer(archive, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
            index = zip_file_add(archive, e.name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        }
        ASSERT_GE(index, 0) << e.name.constData() << ": " << zip_strerror(archive);
        // The Unix mode sits in the upper 16 bits of the external attributes: S_IFLNK | 0777 is
        // 0xA1FF and is stored as 0xA1FF0000.
        if (e.unixMode)
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(e.unixMode) << 16);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

QByteArray ZipBytes(const std::vector<ZipTestEntry>& entries) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("archive.zip"));
    WriteZip(path, entries);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Equal lengths keep the archive's stored name lengths and offsets valid. The replacement covers
// the whole byte array, entry data included, so `from` should be distinctive.
QByteArray WithNameReplaced(QByteArray zip, const QByteArray& from, const QByteArray& to) {
    EXPECT_EQ(from.size(), to.size());
    EXPECT_TRUE(zip.contains(from));
    return zip.replace(from, to);
}

}  // namespace testsupport
