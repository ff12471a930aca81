#pragma once
// Zip archives made in the test with libzip, names stored exactly as given: plain
// ones, and hostile ones with names that leave the folder, absolute names and links.

#include <QByteArray>
#include <QString>
#include <vector>

namespace testsupport {

struct ZipTestEntry {
    QByteArray name;
    QByteArray data;        // a link's target for a link
    unsigned unixMode = 0;  // Unix mode with the file type (S_IFLNK | 0777); 0 leaves libzip's default
    bool folder = false;
};

// Writes the archive to `path`; fails the running test when libzip refuses.
void WriteZip(const QString& path, const std::vector<ZipTestEntry>& entries);
// The bytes of such an archive.
QByteArray ZipBytes(const std::vector<ZipTestEntry>& entries);
// The archive with every stored name `from` (in the entries' headers and the
// directory) replaced by `to` of the same length: names libzip will not write, a
// NUL in a name or two entries of one name.
QByteArray WithNameReplaced(QByteArray zip, const QByteArray& from, const QByteArray& to);

}  // namespace testsupport
