// The catalogue client: the archive download into a fresh catalogue folder, hostile
// and damaged archives, failures that leave the folder as it was, and the paging
// and check requests.

#include "model/ApplicationFolders.h"
#include "platform/rtl/Files.h"
#include "sync/CatalogueClient.h"
#include "tests/platform/net/support/TestZip.h"
#include "tests/sync/support/ConnectionFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

using namespace testsupport;

// Gives an empty array for a file that cannot be opened, so a missing file and an empty one look
// the same. The callers compare with content that is not empty, and a missing file fails there.
QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry under the folder, relative and sorted.
QStringList Tree(const QString& folder) {
    QStringList entries;
    // Hidden and System are included so that leftovers such as dot files and broken links are
    // listed too, and subfolders are walked as well.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) entries << QDir(folder).relativeFilePath(it.next());
    // The iterator promises no order; sorting makes the list comparable with a literal one.
    entries.sort();
    return entries;
}

// The tests run the client against the fixture's server, with a signed-in session and a catalogue
// folder that already holds old.csv. That file is the marker: still there after a download, the
// old catalogue was kept; gone, it was replaced. A test scripts the server's reply where it needs
// another than the usual one, then compares the folder's tree and the error text.
class CatalogueClientTest : public ConnectionFixture {
protected:
    void SetUp() override {
        SignIn();
        // What an earlier download left.
        rtl::WriteTextFile(rtl::PathCombine(GetCSVFolder(), QStringLiteral("old.csv")), QStringLiteral("old"));
    }
    // A new client for each call, so what one download leaves for the next is on disk and not in
    // the object.
    bool Download(QString& error) { return TKVEAreaItems(session.get()).AreaItemsForUserAsZIP(0, error); }
};

TEST_F(CatalogueClientTest, ArchiveReplacesTheCatalogueFolder) {
    QString error;
    ASSERT_TRUE(Download(error)) << error.toStdString();
    const LoggedRequest request = server->Last();
    EXPECT_EQ(request.method, QByteArray("GET"));
    EXPECT_EQ(request.route, QStringLiteral("AreaItems/AreaItemsForUserAsZIP"));
    ExpectConvention(request);
    // The archive itself stays in the application's data folder, byte for byte as the server sent
    // it.
    EXPECT_EQ(Read(rtl::PathCombine(GetAppDataFolder(), QStringLiteral("csv.zip"))), FakeServer::CatalogueZip());
    // The folder is replaced and not merged, so old.csv must be missing from the list.
    EXPECT_EQ(Tree(GetCSVFolder()), QStringList({"LED.csv", "searchIndex.csv"}));
    EXPECT_EQ(Read(rtl::PathCombine(GetCSVFolder(), QStringLiteral("searchIndex.csv"))), FakeServer::SearchIndexCsv());
}

TEST_F(CatalogueClientTest, FailuresLeaveTheCatalogueFolderAsItWas) {
    const struct Case {
        const char* name;
        // A zip file has its directory at the end, so the first 60 bytes are an archive that
        // cannot be listed. The slow answer carries the complete archive; what fails there is the
        // wait, not the content.
        ScriptedReply reply;
        const char* error;  // "CRITICAL" for the CRITICAL prefix
    } cases[] = {
        {"server error", {500, "", "text/plain"}, "WARNING: Kelvane Cloud API Error: Internal Server Error"},
        {"unauthorised", {401, "", "text/plain"}, "Kelvane Cloud Authentication Failed!"},
        {"not an archive", {200, R"({"error":"no catalogue"})"}, "CRITICAL"},
        {"truncated archive", {200, FakeServer::CatalogueZip().left(60), "application/zip"}, "CRITICAL"},
        {"slow answer", {200, FakeServer::CatalogueZip(), "application/zip", 2000}, "CRITICAL"},
    };
    // The cases share one folder and nothing restores old.csv between them, so each failure has to
    // leave it in place for the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->Script("GET", QStringLiteral("AreaItems/AreaItemsForUserAsZIP"), c.reply);
        QString error;
        EXPECT_FALSE(Download(error));
        // The text after the CRITICAL prefix depends on what went wrong, so the beginning is
        // enough there. The two HTTP errors have fixed texts and are compared whole.
        if (QLatin1String(c.error) == QLatin1String("CRITICAL"))
            EXPECT_TRUE(error.startsWith(QStringLiteral("CRITICAL: TAVO to Kelvane Cloud Issue: "))) << error.toStdString();
        else
            EXPECT_EQ(error, QString::fromLatin1(c.error));
        EXPECT_EQ(Tree(GetCSVFolder()), QStringList({"old.csv"}));
    }
}

TEST_F(CatalogueClientTest, AnArchiveWithARefusedEntryLeavesTheCatalogueAsItWas) {
    // The absolute name points into the test's own documents folder, so an entry written there
    // could be found by the check below.
    const QString outside = rtl::PathCombine(documents.Path(), QStringLiteral("absolute.csv"));
    const ZipTestEntry index{"searchIndex.csv", "ClassIdentifier\n"};
    const struct Case {
        const char* label;
        // Name, content and, for the link, a file mode: S_IFLNK turns the entry into a symbolic
        // link whose content is its target.
        ZipTestEntry hostile;
        // The entry's name with the reason in brackets; the same words are expected in the error
        // and in the log.
        QString refusal;
    } cases[] = {
        {"a name that leaves the folder", {"../x", "escaped"}, QStringLiteral("../x (leaves the target folder)")},
        {"an absolute name", {outside.toUtf8(), "absolute"}, outside + QStringLiteral(" (absolute name)")},
        {"a link", {"link.csv", "/etc/passwd", S_IFLNK | 0777}, QStringLiteral("link.csv (link)")},
        {"an entry beyond its limit", {"bomb.csv", QByteArray(64 * 1024, '0')}, QStringLiteral("bomb.csv (inflates beyond 16384 bytes)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The hostile entry after a good one, which is not kept either.
        server->Script("GET", QStringLiteral("AreaItems/AreaItemsForUserAsZIP"),
                       {200, ZipBytes({index, c.hostile}), "application/zip"});
        // Not the Download helper, as the limits have to be set on the client before the call.
        TKVEAreaItems client(session.get());
        // The first number is the limit for one entry: 16 * 1024 = 16384 bytes, the figure in the
        // refusal. The last case inflates to 64 * 1024 = 65536 bytes, above that limit but below
        // the second number, 1048576.
        client.SetExtractLimits({16 * 1024, 1024 * 1024});
        // Created before the download so that the refusal is caught; exactly one line must report
        // it.
        LogCapture log;
        QString error;
        EXPECT_FALSE(client.AreaItemsForUserAsZIP(0, error));
        EXPECT_EQ(error, QStringLiteral("CRITICAL: TAVO to Kelvane Cloud Issue: Zip entry refused: ") + c.refusal);
        EXPECT_EQ(log.LinesWith(QStringLiteral("Zip entry refused: ") + c.refusal).size(), 1);
        EXPECT_EQ(Tree(GetCSVFolder()), QStringList({"old.csv"}));
        // Looks for siblings of the catalogue folder such as CSV.new and CSV.old. The filter is
        // case-sensitive, so the downloaded csv.zip does not match.
        EXPECT_EQ(Tree(GetAppDataFolder()).filter(QStringLiteral("CSV.")), QStringList());
        EXPECT_FALSE(QFileInfo::exists(outside));
        // Seen from a folder next to the catalogue, "../x" is the file x in the data folder, so
        // that is where an escaped entry would land.
        EXPECT_FALSE(QFileInfo::exists(rtl::PathCombine(GetAppDataFolder(), QStringLiteral("x"))));
    }
}

TEST_F(CatalogueClientTest, WhatAnEndedProcessLeftIsMendedAtTheNextDownload) {
    const QString folder = GetCSVFolder();
    // The names the client uses for its swap: the archive is unpacked into CSV.new, CSV is renamed
    // to CSV.old, CSV.new to CSV, and CSV.old is removed. The two paths here must match the
    // client's, or the test prepares folders that it does not look at.
    const QString fresh = folder + QStringLiteral(".new");
    const QString old = folder + QStringLiteral(".old");
    // Makes the folder first, since in most cases it does not exist when the file is written.
    auto put = [](const QString& path, const char* name, const QString& text) {
        QDir().mkpath(path);
        rtl::WriteTextFile(rtl::PathCombine(path, QLatin1String(name)), text);
    };
    const struct Case {
        const char* label;
        // The three flags tell where the process ended. False, true, true is the point between the
        // renames: CSV has become CSV.old and CSV.new has not yet taken its place.
        bool inUse, unpacked, swappedOut;  // CSV, CSV.new, CSV.old present
        ScriptedReply reply;
        QStringList tree;  // the catalogue folder after
    } cases[] = {
        // Ended while unpacking, the next download fails or succeeds.
        {"half unpacked, then a failed download", true, true, false, {500, "", "text/plain"}, {"old.csv"}},
        {"half unpacked, then a download", true, true, false, {200, FakeServer::CatalogueZip(), "application/zip"},
         {"LED.csv", "searchIndex.csv"}},
        // Ended between the two renames of the swap: the old catalogue comes back.
        {"between the renames, then a failed download", false, true, true, {500, "", "text/plain"}, {"old.csv"}},
        // Ended before the old folder was removed.
        {"after the swap, then a failed download", true, false, true, {500, "", "text/plain"}, {"old.csv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears what SetUp or the previous case left in CSV. The other two folders need no
        // clearing, as each case ends by checking that they are gone.
        QDir(folder).removeRecursively();
        // The catalogue last in use goes to CSV, or to CSV.old when the process ended between the
        // renames.
        put(c.inUse ? folder : old, "old.csv", QStringLiteral("old"));
        if (c.unpacked) put(fresh, "searchIndex.csv", QStringLiteral("half"));
        // With CSV in place, CSV.old is a leftover of the swap. It gets another file name, so
        // bringing it back by mistake would show in the tree. Without CSV, the line above has
        // already filled CSV.old with the catalogue to restore.
        if (c.swappedOut && c.inUse) put(old, "searchIndex.csv", QStringLiteral("older"));
        server->Script("GET", QStringLiteral("AreaItems/AreaItemsForUserAsZIP"), c.reply);
        QString error;
        // Success is expected just for the scripted 200. The mending must not depend on it: the
        // failed downloads also have to end with a whole catalogue and no side folders.
        EXPECT_EQ(Download(error), c.reply.status == 200) << error.toStdString();
        EXPECT_EQ(Tree(folder), c.tree);
        EXPECT_FALSE(QFileInfo::exists(fresh));
        EXPECT_FALSE(QFileInfo::exists(old));
    }
}

TEST_F(CatalogueClientTest, SearchAndPage) {
    // One client for all three calls, because the page found is kept in the client and the later
    // calls must replace it.
    TKVEAreaItems client(session.get());
    // Starts at a value no reply gives, so the 2 below must have been set by the call.
    int count = -1;
    QString error;
    // Start and size differ, 20 and 10, so swapped query parameters would be noticed.
    ASSERT_TRUE(client.GetAreaItemsSearchAndPage(QStringLiteral("LED"), 20, 10, count, 0, error)) << error.toStdString();
    const LoggedRequest request = server->Last();
    EXPECT_EQ(request.route, QStringLiteral("AreaItems/AreaItemSearchAndPage"));
    ExpectConvention(request);
    EXPECT_EQ(request.QueryValue(QStringLiteral("classIdentifier")), QStringLiteral("LED"));
    EXPECT_EQ(request.QueryValue(QStringLiteral("startIndex")), QStringLiteral("20"));
    EXPECT_EQ(request.QueryValue(QStringLiteral("itemCount")), QStringLiteral("10"));
    // The count comes from the reply and is not the page size asked for, which was 10.
    EXPECT_EQ(count, 2);
    ASSERT_NE(client.SearchItems(), nullptr);
    EXPECT_EQ(client.SearchItems()->At(1)->AsObject()->Find(u"name")->ValueText(), QStringLiteral("LED Bulb"));

    // An object without "items": nothing kept, still a success.
    server->Script("GET", QStringLiteral("AreaItems/AreaItemSearchAndPage"), {200, R"({"total":0})"});
    EXPECT_TRUE(client.GetAreaItemsSearchAndPage(QStringLiteral("LED"), 0, 10, count, 0, error));
    EXPECT_EQ(count, 0);
    // The page from the first call must be dropped, or a caller would take the old items for the
    // new answer.
    EXPECT_EQ(client.SearchItems(), nullptr);
    // An array is not the reply's shape.
    server->Script("GET", QStringLiteral("AreaItems/AreaItemSearchAndPage"), {200, R"([])"});
    EXPECT_FALSE(client.GetAreaItemsSearchAndPage(QStringLiteral("LED"), 0, 10, count, 0, error));
    // This failure comes without an error text, so a caller has to go by the returned value and
    // not by whether the text is empty.
    EXPECT_TRUE(error.isEmpty());
}

TEST_F(CatalogueClientTest, CountsAndListHash) {
    TKVEAreaItems client(session.get());
    QString error;
    ASSERT_TRUE(client.GetAreaItemsCounts(0, error)) << error.toStdString();
    EXPECT_EQ(server->Last().route, QStringLiteral("AreaItems/AllAreaItemCounts"));
    // Must hold before the first element is read below.
    ASSERT_EQ(client.areaItemCounts.Count(), 1);
    EXPECT_EQ(client.areaItemCounts[0]->navigationItem, QStringLiteral("Lighting"));
    EXPECT_EQ(client.areaItemCounts[0]->count, 42);

    QString hash;
    ASSERT_TRUE(client.GetAreaItemListHash(QStringLiteral("LED"), 0, error, hash)) << error.toStdString();
    EXPECT_EQ(server->Last().route, QStringLiteral("AreaItems/ListHash"));
    EXPECT_EQ(server->Last().QueryValue(QStringLiteral("classIdentifier")), QStringLiteral("LED"));
    EXPECT_EQ(hash, QStringLiteral("9F86D081884C7D65"));
    server->Script("GET", QStringLiteral("AreaItems/ListHash"), {500, ""});
    EXPECT_FALSE(client.GetAreaItemListHash(QStringLiteral("LED"), 0, error, hash));
    EXPECT_EQ(error, QStringLiteral("WARNING: Kelvane Cloud API Error: Internal Server Error"));
    // The variable still held the hash of the successful call; a failure has to empty it, so that
    // an old hash is not taken for a current one.
    EXPECT_TRUE(hash.isEmpty());
}

}  // namespace
