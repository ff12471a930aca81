// Zip extraction: plain archives, hostile entries (names that leave the folder,
// absolute names, names holding a NUL, links), entries that inflate beyond the limits
// (also when the archive's sizes lie), and archives that are not archives.

#include "platform/net/ZipArchive.h"
#include "tests/platform/net/support/TestZip.h"
#include "tests/support/LogCapture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace net;

using testsupport::WriteZip;
using testsupport::ZipBytes;

// Every file and link below the folder, relative, sorted.
QStringList Tree(const QString& folder) {
    QStringList files;
    // Without Hidden and System, dotfiles, FIFOs and dangling links would be missing from the
    // list, and a stray one would go unnoticed. Folders are listed too. Links are listed but not
    // followed, as FollowSymlinks is not set.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
    // The iterator promises no order, so the exact comparisons need the sort.
    files.sort();
    return files;
}

// A file that cannot be opened reads as empty, so comparing it with non-empty content fails the
// test.
QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ZipArchiveTest : public ::testing::Test {
protected:
    // The target lies two levels down on purpose: "../x" or "a/../../z" would land in "outer",
    // still inside the temporary folder, where Tree can see it.
    ZipArchiveTest() : archivePath(folder.File(QStringLiteral("csv.zip"))), target(folder.File(QStringLiteral("outer/CSV"))) {}

    // Must stay declared before the two paths, since members are initialised in this order and
    // both paths are built from it.
    testsupport::TempFolder folder;
    QString archivePath;
    QString target;
};

TEST_F(ZipArchiveTest, ExtractsFilesAndFolders) {
    WriteZip(archivePath, {{"searchIndex.csv", "a,b\n1,2\n"},
                           {"lights/", {}, 0, true},
                           {"lights/LED.csv", "x\ny\n"},
                           {"a/../b.csv", "inside"},
                           {"./c.csv", "dot"},
                           {"win\\path.csv", "backslash"}});
    ZipArchive archive(archivePath);
    // The folder entry "lights/" counts here, but it is absent from the written list below, which
    // has five names.
    EXPECT_EQ(archive.Count(), 6);
    const ZipExtraction result = archive.ExtractAll(target);
    EXPECT_TRUE(result.refused.isEmpty()) << result.refused.join(',').toStdString();
    // Written names are the cleaned paths in archive order: "a/../b.csv" stays inside the target
    // and becomes "b.csv", and a backslash separates folders just as a slash does.
    EXPECT_EQ(result.written, QStringList({"searchIndex.csv", "lights/LED.csv", "b.csv", "c.csv", "win/path.csv"}));
    EXPECT_EQ(Read(target + "/searchIndex.csv"), QByteArray("a,b\n1,2\n"));
    EXPECT_EQ(Read(target + "/lights/LED.csv"), QByteArray("x\ny\n"));
    EXPECT_EQ(Read(target + "/b.csv"), QByteArray("inside"));
    EXPECT_EQ(Read(target + "/win/path.csv"), QByteArray("backslash"));
}

TEST_F(ZipArchiveTest, RefusesEntriesThatLeaveTheFolderOrAreLinks) {
    // Points into the temporary folder, so a file wrongly written under its absolute name would
    // show up in the Tree check at the end.
    const QString absolute = folder.File(QStringLiteral("absolute.txt"));
    WriteZip(archivePath, {{"../x", "up"},
                           {"..\\y", "up"},
                           {"a/../../z", "up"},
                           {absolute.toUtf8(), "absolute"},
                           {"\\rooted.txt", "absolute"},
                           {"C:\\drive.txt", "absolute"},
                           {"link", "/etc/passwd", S_IFLNK | 0777},
                           {"fifo", "", S_IFIFO | 0644},
                           {"ok.csv", "fine", S_IFREG | 0644}});
    // Has to exist before the extraction starts, as the refusals are logged while it runs.
    testsupport::LogCapture log;
    const ZipExtraction result = ZipArchive(archivePath).ExtractAll(target);

    EXPECT_EQ(result.written, QStringList({"ok.csv"}));
    // Refused names are reported as the archive stores them, not cleaned, and in archive order.
    // The good entry comes last, which shows that a refusal does not stop the extraction.
    EXPECT_EQ(result.refused, QStringList({"../x", "..\\y", "a/../../z", absolute, "\\rooted.txt", "C:\\drive.txt", "link", "fifo"}));
    const QStringList expectedLines = {
        "Zip entry refused: ../x (leaves the target folder)",
        "Zip entry refused: ..\\y (leaves the target folder)",
        "Zip entry refused: a/../../z (leaves the target folder)",
        "Zip entry refused: " + absolute + " (absolute name)",
        "Zip entry refused: \\rooted.txt (absolute name)",
        "Zip entry refused: C:\\drive.txt (absolute name)",
        "Zip entry refused: link (link)",
        "Zip entry refused: fifo (special file)",
    };
    for (const QString& line : expectedLines) EXPECT_EQ(log.LinesWith(line).size(), 1) << line.toStdString();
    // Nothing outside the target folder, nothing but the good file inside it.
    EXPECT_EQ(Tree(folder.Path()), QStringList({"csv.zip", "outer", "outer/CSV", "outer/CSV/ok.csv"}));
}

TEST_F(ZipArchiveTest, RefusesANameHoldingANul) {
    // libzip hands such a name out with a blank for the NUL; the stored name counts.
    const QByteArray nul("index.csv\0../x.csv", 18);
    // The X marks the place of the NUL. Both names are 18 bytes long (9 + 1 + 8), so swapping them
    // shifts no offset in the archive. "a b.csv" has a genuine blank and must still be extracted,
    // so a blank alone is no ground for refusal.
    QByteArray bytes = ZipBytes({{"ok.csv", "fine"}, {"index.csvX../x.csv", "hidden"}, {"a b.csv", "blank"}});
    bytes = testsupport::WithNameReplaced(bytes, "index.csvX../x.csv", nul);
    // An archive comment that holds the end record's signature does not mislead.
    const QByteArray comment = QByteArray("PK\x05\x06", 4) + QByteArray(24, 'x');
    // Searched before the comment is appended; afterwards the last match would be the signature
    // inside the comment.
    const qsizetype end = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
    ASSERT_GE(end, 0);
    // The comment length is a little-endian 16-bit field at offset 20 of the end record. The
    // comment has 4 + 24 = 28 bytes, so setting the low byte is enough. Being longer than the
    // 22-byte end record, it leaves room for a full false record at its start.
    bytes[end + 20] = char(comment.size());
    bytes += comment;
    QFile file(archivePath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    testsupport::LogCapture log;
    ZipArchive archive(archivePath);
    const ZipExtraction result = archive.ExtractAll(target);
    EXPECT_EQ(result.written, QStringList({"ok.csv", "a b.csv"}));
    // The NUL is spelled as a backslash and a zero, which keeps the reported name whole and
    // readable.
    EXPECT_EQ(result.refused, QStringList{"index.csv\\0../x.csv"});
    EXPECT_EQ(result.refusals, QStringList{"Zip entry refused: index.csv\\0../x.csv (NUL in the name)"});
    EXPECT_EQ(log.LinesWith("Zip entry refused: index.csv\\0../x.csv (NUL in the name)").size(), 1);
    EXPECT_EQ(Tree(target), QStringList({"a b.csv", "ok.csv"}));
}

TEST_F(ZipArchiveTest, RefusesEntriesThatInflateBeyondTheLimits) {
    WriteZip(archivePath, {{"bomb.csv", QByteArray(200 * 1024, '0')},
                           {"a.csv", QByteArray(6000, 'a')},
                           {"b.csv", QByteArray(6000, 'b')},
                           {"c.csv", QByteArray(6000, 'c')}});
    testsupport::LogCapture log;
    // At most 10000 bytes per entry and 15000 in total. The bomb's 204800 bytes break the first
    // limit. a.csv and b.csv add up to 12000, and c.csv would make it 18000. Charging even 10000
    // bytes for the refused bomb would already shut out a.csv, at 16000.
    const ZipExtraction result = ZipArchive(archivePath).ExtractAll(target, ZipLimits{10000, 15000});
    EXPECT_EQ(result.written, QStringList({"a.csv", "b.csv"}));
    EXPECT_EQ(result.refused, QStringList({"bomb.csv", "c.csv"}));
    EXPECT_EQ(log.LinesWith("Zip entry refused: bomb.csv (inflates beyond 10000 bytes)").size(), 1);
    EXPECT_EQ(log.LinesWith("Zip entry refused: c.csv (the archive inflates beyond 15000 bytes)").size(), 1);
    // A refused entry must not leave a partly written file behind either.
    EXPECT_FALSE(QFileInfo::exists(target + "/bomb.csv"));
    EXPECT_FALSE(QFileInfo::exists(target + "/c.csv"));
}

TEST_F(ZipArchiveTest, CountsWhatInflatesWhenTheSizesLie) {
    WriteZip(archivePath, {{"bomb.csv", QByteArray(1024 * 1024, '0')}});
    // Claim 10 bytes in the local header and in the central directory.
    QByteArray bytes = Read(archivePath);
    // Overwrites four bytes at an offset from the first match of the signature, which is enough
    // because the archive has one entry. The ASSERT inside returns from the lambda only, which
    // therefore has to return void.
    auto patch = [&bytes](const QByteArray& signature, int sizeOffset) {
        const qsizetype at = bytes.indexOf(signature);
        ASSERT_GE(at, 0);
        const char ten[4] = {10, 0, 0, 0};
        bytes.replace(at + sizeOffset, 4, QByteArray(ten, 4));
    };
    // The uncompressed size sits at offset 22 in the local header and at 24 in the central
    // directory. The compressed size is left as it was, so the data can still be found and
    // inflated.
    patch(QByteArray("PK\x03\x04", 4), 22);
    patch(QByteArray("PK\x01\x02", 4), 24);
    QFile file(archivePath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();

    testsupport::LogCapture log;
    // The claimed 10 bytes fit both limits, so only counting the real output can trigger the
    // refusal. The total limit equals the entry's true 1048576 bytes, which leaves the 4096 per
    // entry as the one that is exceeded.
    const ZipExtraction result = ZipArchive(archivePath).ExtractAll(target, ZipLimits{4096, 1 << 20});
    EXPECT_EQ(result.refused, QStringList({"bomb.csv"}));
    EXPECT_EQ(log.LinesWith("Zip entry refused: bomb.csv (inflates beyond 4096 bytes)").size(), 1);
    EXPECT_FALSE(QFileInfo::exists(target + "/bomb.csv"));
}

TEST_F(ZipArchiveTest, RefusesWhatIsNotAnArchive) {
    EXPECT_THROW(ZipArchive(folder.File(QStringLiteral("missing.zip"))), EZipError);
    QFile file(archivePath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"error\":\"not a zip\"}");
    file.close();
    try {
        ZipArchive archive(archivePath);
        FAIL() << "opened";
    } catch (const EZipError& e) {
        // Only the start is compared, since the reason after the colon may vary. The message gives
        // the file name without its folder.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot open the archive csv.zip: "))) << e.Message().toStdString();
    }
}

}  // namespace
