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

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry under the folder, relative and sorted.
QStringList Tree(const QString& folder) {
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) entries << QDir(folder).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

class CatalogueClientTest : public ConnectionFixture {
protected:
    void SetUp() override {
        SignIn();
        // What an earlier download left.
        rtl::WriteTextFile(rtl::PathCombine(GetCSVFolder(), QStringLiteral("old.csv")), QStringLiteral("old"));
    }
    bool Download(QString& error) { return TKVEAreaItems(session.get()).AreaItemsForUserAsZIP(0, error); }
};

TEST_F(CatalogueClientTest, ArchiveReplacesTheCatalogueFolder) {
    QString error;
    ASSERT_TRUE(Download(error)) << error.toStdString();
    const LoggedRequest request = server->Last();
    EXPECT_EQ(request.method, QByteArray("GET"));
    EXPECT_EQ(request.route, QStringLiteral("AreaItems/AreaItemsForUserAsZIP"));
    ExpectConvention(request);
    EXPECT_EQ(Read(rtl::PathCombine(GetAppDataFolder(), QStringLiteral("csv.zip"))), FakeServer::CatalogueZip());
    EXPECT_EQ(Tree(GetCSVFolder()), QStringList({"LED.csv", "searchIndex.csv"}));
    EXPECT_EQ(Read(rtl::PathCombine(GetCSVFolder(), QStringLiteral("searchIndex.csv"))), FakeServer::SearchIndexCsv());
}

TEST_F(CatalogueClientTest, FailuresLeaveTheCatalogueFolderAsItWas) {
    const struct Case {
        const char* name;
        ScriptedReply reply;
        const char* error;  // "CRITICAL" for the CRITICAL prefix
    } cases[] = {
        {"server error", {500, "", "text/plain"}, "WARNING: Kelvane Cloud API Error: Internal Server Error"},
        {"unauthorised", {401, "", "text/plain"}, "Kelvane Cloud Authentication Failed!"},
        {"not an archive", {200, R"({"error":"no catalogue"})"}, "CRITICAL"},
        {"truncated archive", {200, FakeServer::CatalogueZip().left(60), "application/zip"}, "CRITICAL"},
        {"slow answer", {200, FakeServer::CatalogueZip(), "application/zip", 2000}, "CRITICAL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->Script("GET", QStringLiteral("AreaItems/AreaItemsForUserAsZIP"), c.reply);
        QString error;
        EXPECT_FALSE(Download(error));
        if (QLatin1String(c.error) == QLatin1String("CRITICAL"))
            EXPECT_TRUE(error.startsWith(QStringLiteral("CRITICAL: TAVO to Kelvane Cloud Issue: "))) << error.toStdString();
        else
            EXPECT_EQ(error, QString::fromLatin1(c.error));
        EXPECT_EQ(Tree(GetCSVFolder()), QStringList({"old.csv"}));
    }
}

TEST_F(CatalogueClientTest, HostileEntriesAreRefusedAndTheRestUnpacked) {
    const QString outside = rtl::PathCombine(documents.Path(), QStringLiteral("absolute.csv"));
    server->Script("GET", QStringLiteral("AreaItems/AreaItemsForUserAsZIP"),
                   {200,
                    ZipBytes({{"../x", "escaped"},
                              {outside.toUtf8(), "absolute"},
                              {"link.csv", "/etc/passwd", S_IFLNK | 0777},
                              {"bomb.csv", QByteArray(64 * 1024, '0')},
                              {"searchIndex.csv", "ClassIdentifier\n"}}),
                    "application/zip"});
    TKVEAreaItems client(session.get());
    client.SetExtractLimits({16 * 1024, 1024 * 1024});
    LogCapture log;
    QString error;
    ASSERT_TRUE(client.AreaItemsForUserAsZIP(0, error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    for (const QString& line : {QStringLiteral("Zip entry refused: ../x (leaves the target folder)"),
                                QStringLiteral("Zip entry refused: ") + outside + QStringLiteral(" (absolute name)"),
                                QStringLiteral("Zip entry refused: link.csv (link)"),
                                QStringLiteral("Zip entry refused: bomb.csv (inflates beyond 16384 bytes)")})
        EXPECT_EQ(log.LinesWith(line).size(), 1) << line.toStdString();
    EXPECT_EQ(Tree(GetCSVFolder()), QStringList({"searchIndex.csv"}));
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_FALSE(QFileInfo::exists(rtl::PathCombine(GetAppDataFolder(), QStringLiteral("x"))));
}

TEST_F(CatalogueClientTest, SearchAndPage) {
    TKVEAreaItems client(session.get());
    int count = -1;
    QString error;
    ASSERT_TRUE(client.GetAreaItemsSearchAndPage(QStringLiteral("LED"), 20, 10, count, 0, error)) << error.toStdString();
    const LoggedRequest request = server->Last();
    EXPECT_EQ(request.route, QStringLiteral("AreaItems/AreaItemSearchAndPage"));
    ExpectConvention(request);
    EXPECT_EQ(request.QueryValue(QStringLiteral("classIdentifier")), QStringLiteral("LED"));
    EXPECT_EQ(request.QueryValue(QStringLiteral("startIndex")), QStringLiteral("20"));
    EXPECT_EQ(request.QueryValue(QStringLiteral("itemCount")), QStringLiteral("10"));
    EXPECT_EQ(count, 2);
    ASSERT_NE(client.SearchItems(), nullptr);
    EXPECT_EQ(client.SearchItems()->At(1)->AsObject()->Find(u"name")->ValueText(), QStringLiteral("LED Bulb"));

    // An object without "items": nothing kept, still a success.
    server->Script("GET", QStringLiteral("AreaItems/AreaItemSearchAndPage"), {200, R"({"total":0})"});
    EXPECT_TRUE(client.GetAreaItemsSearchAndPage(QStringLiteral("LED"), 0, 10, count, 0, error));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(client.SearchItems(), nullptr);
    // An array is not the reply's shape.
    server->Script("GET", QStringLiteral("AreaItems/AreaItemSearchAndPage"), {200, R"([])"});
    EXPECT_FALSE(client.GetAreaItemsSearchAndPage(QStringLiteral("LED"), 0, 10, count, 0, error));
    EXPECT_TRUE(error.isEmpty());
}

TEST_F(CatalogueClientTest, CountsAndListHash) {
    TKVEAreaItems client(session.get());
    QString error;
    ASSERT_TRUE(client.GetAreaItemsCounts(0, error)) << error.toStdString();
    EXPECT_EQ(server->Last().route, QStringLiteral("AreaItems/AllAreaItemCounts"));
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
    EXPECT_TRUE(hash.isEmpty());
}

}  // namespace
