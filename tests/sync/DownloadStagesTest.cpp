// The download stages against the fake server: the user profile, the definitions
// and value lists, the catalogue, the programs (replaced only by a complete
// download), the project files with their window and what cannot be read, the one
// specific file, the photos and logos, and the download activities.

#include "model/ApplicationFolders.h"
#include "model/ClassMappings.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/json/JsonWriter.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "casefile/FileStates.h"
#include "sync/ServerConnection.h"
#include "model/programlibrary/CatalogueFiles.h"
#include "tests/platform/net/support/TestZip.h"
#include "tests/support/StoreDump.h"
#include "tests/sync/support/Picture.h"
#include "tests/sync/support/SyncFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QtEndian>

#include <sys/stat.h>

namespace {

using namespace testsupport;

// The program that the programs test looks up by id after the first download, and that it lists
// again under another title for the download that fails.
const QString Program1 = QStringLiteral("{A1B2C3D4-0000-4000-8000-000000000001}");

// A file that cannot be opened gives a marker text and not empty bytes, so a check against an
// empty file or an empty expectation cannot pass by accident.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// For text files: the bytes are decoded as UTF-8, and the marker of ReadBytes for a file that does
// not open comes through unchanged.
QString ReadAll(const QString& path) { return QString::fromUtf8(ReadBytes(path)); }

// The id of the n-th descriptor of a table.
QString Id(int n) { return QStringLiteral("{D0C00000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0')); }

// Adds to SyncFixture a way to serve a list of assigned files. The tests set up the server and the
// store, run the stages in the order given, and then read the store, the folders, the log and the
// progress.
class DownloadStagesTest : public SyncFixture {
protected:
    // Assigned files with the given site-assessment dates ("-" for none), each served.
    void Assign(const QStringList& dates) {
        // The list and the files go out on separate routes, so both are set up here. The entry at
        // index i gets Id(i + 1), the file id i + 1 and the company "Firm i + 1", which lets a
        // test tell from a number which file it sees.
        QByteArray list = "[";
        for (int i = 0; i < dates.size(); ++i) {
            // For "-" the member is left out altogether, which is not the same as an empty or
            // unreadable date. Any other text goes into the reply as it stands, even when it is no
            // date.
            const QString date = dates[i] == QLatin1String("-") ? QString() : QStringLiteral(",\"siteAssessmentDate\":\"%1\"").arg(dates[i]);
            list += QStringLiteral(R"(%1{"id":"%2","fileInfo":{"fileId":"%3","fileType":"SiteAssessmentData"%4},"clientInfo":{"company":"Firm %3"}})")
                        .arg(i ? QStringLiteral(",") : QString(), Id(i + 1), QString::number(i + 1), date)
                        .toUtf8();
            ServeFile({Id(i + 1), QStringLiteral("Firm %1").arg(i + 1), FileSeed::Mark::Unchanged});
        }
        server->SetFixture(QStringLiteral("Files/AssignedFiles"), list + "]");
    }
    // Days may be fractional or negative. The value is taken from the running clock, so the tests
    // keep whole days between a date and the edge of the window to stay clear of the time that
    // passes during a run.
    static QString IsoIn(double days) { return rtl::DateTimeToIso(rtl::NowUtc() + days); }
    // The settings belong to the store that the job also works on, so the tests hold app->Lock()
    // while they use them.
    TKOSettings& Settings() const { return *app->Settings(); }
};

// Both rounds start with "ext-here" on the device while the server sends "ext-1". Only the flag
// for a local change differs, so the flag alone decides which of the two is left.
TEST_F(DownloadStagesTest, TheProfileIsStoredAndALocallyChangedExternalIdKept) {
    for (const bool changedHere : {false, true}) {
        {
            // The lock is held for this block only. It is released before Run starts the job,
            // which works on the same settings.
            auto lock = app->Lock();
            Settings().UserData()->SetexternalSystemUserID(QStringLiteral("ext-here"));
            Settings().UserData()->SetisExternalSystemUserIDUpdated(changedHere);
            app->SaveAnchor();
        }
        const JobResult r = Run({kvessConnect, kvessGetUser, kvessDisConnect});
        EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed);
        auto lock = app->Lock();
        EXPECT_EQ(Settings().UserID(), rtl::Nullable<QString>(QString::fromLatin1(FakeServer::UserID)));
        EXPECT_EQ(Settings().UserData()->email(), QStringLiteral("alex@example.com"));
        // With the flag set, "ext-here" survives the download; without it "ext-1" replaces it. The
        // email checked above comes from the server in both rounds, so the flag protects this one
        // field and not the whole profile.
        EXPECT_EQ(Settings().UserData()->externalSystemUserID(),
                  rtl::Nullable<QString>(changedHere ? QStringLiteral("ext-here") : QStringLiteral("ext-1")));
        EXPECT_EQ(Settings().SyncState()->IsUserLoaded(), rtl::Nullable<bool>(true));
        EXPECT_TRUE(Settings().IsUserAndPasswordCorrect());
    }
    // A 400 brings no profile: the stored one stays.
    server->Script("GET", QStringLiteral("Users/User"), {400, "", "application/json", 0});
    // The outcome of this run is not looked at. What counts is that the email from the rounds
    // before is still there afterwards.
    Run({kvessConnect, kvessGetUser});
    auto lock = app->Lock();
    EXPECT_EQ(Settings().UserData()->email(), QStringLiteral("alex@example.com"));
}

// The stage brings two kinds of definitions, value lists and class mappings. The first run
// delivers both, the second only the value lists, which shows that the one is stored without
// waiting for the other.
TEST_F(DownloadStagesTest, DefinitionsAreReplacedWhenTheyArrivedAndTheTablesRebuilt) {
    server->SetFixture(QStringLiteral("ValueListTypes"),
                       R"([{"ClassIdentifier":"LampType","ColumnName":"StringValue","DataType":"string"},)"
                       R"({"ClassIdentifier":"Wattage","ColumnName":"FloatValue","DataType":"float"}])");
    Run({kvessConnect, kvessGetDefinitions});
    {
        // The block ends the lock before the lookups below and before the next run.
        auto lock = app->Lock();
        EXPECT_EQ(app->ObjectManager()->FindAll<TIBF_ValueListMapping>().Count(), 2);
        const auto modules = app->ObjectManager()->FindAll<TIBF_AreaItemClassMappingModule>();
        ASSERT_EQ(modules.Count(), 1);
        EXPECT_EQ(modules[0]->MappingModule(), QStringLiteral("Lighting"));
        ASSERT_EQ(modules[0]->ClassMappings()->Count(), 1);
        const TIBF_AreaItemClassMapping* mapping = (*modules[0]->ClassMappings())[0];
        EXPECT_EQ(mapping->ClassIdentifier(), QStringLiteral("LED"));
        ASSERT_EQ(mapping->Properties()->Count(), 1);
        EXPECT_EQ((*mapping->Properties())[0]->IsReadOnly(), rtl::Nullable<bool>(true));
        EXPECT_TRUE(Settings().SyncState()->IsClassMappingsLoaded());
    }
    // These two lookups go through the tables used for searching and not through the stored rows.
    // They would find nothing if the stage stored the rows but did not rebuild the tables.
    EXPECT_TRUE(ValueListClassMappings().GetHasMapping(QStringLiteral("Wattage")));
    // The stored identifier is "LED". Asking for "led" shows that the lookup ignores case.
    EXPECT_NE(AreaItemClassMappings().GetMapping(QStringLiteral("led")), nullptr);

    // New value-list definitions arrive, the class mappings do not: the stored
    // mappings stay as they were.
    server->SetFixture(QStringLiteral("ValueListTypes"), R"([{"ClassIdentifier":"Lamp","ColumnName":"StringValue","DataType":"string"}])");
    // A thousand failures are more than one run asks for, so no attempt in this run can get
    // through to the mappings.
    server->FailFirst("GET", QStringLiteral("AreaItemTypes/MappingGroups"), 1000, 500);
    // With no retries allowed, the first failure of the mappings ends the stage.
    const JobResult r = Run({kvessConnect, kvessGetDefinitions}, {}, [](TKVESyncThread& job) { job.maxRetryCount = 0; });
    EXPECT_EQ(r.outcome, TKVEJobOutcome::Failed);
    auto lock = app->Lock();
    const auto mappings = app->ObjectManager()->FindAll<TIBF_ValueListMapping>();
    // Two definitions were stored before and one arrived, so 1 means that the old set was replaced
    // and not added to, although the stage as a whole failed afterwards.
    ASSERT_EQ(mappings.Count(), 1);
    EXPECT_EQ(mappings[0]->ClassIdentifier(), QStringLiteral("Lamp"));
    EXPECT_EQ(app->ObjectManager()->FindAll<TIBF_AreaItemClassMappingModule>().Count(), 1);
    // The first run set this flag to true. It is false again now even though the old mappings are
    // still stored, so the flag tells how the last download went and not whether there are rows.
    EXPECT_FALSE(Settings().SyncState()->IsClassMappingsLoaded());
}

// ColumnName decides which value of an item is written. Three lists use the string, float and
// integer column in turn, and the fourth has a name that would leave the folder.
TEST_F(DownloadStagesTest, EachValueListBecomesAFileOfOneValuePerLine) {
    server->SetFixture(QStringLiteral("ValueListTypes"),
                       R"([{"ClassIdentifier":"LampType","ColumnName":"StringValue","DataType":"string"},)"
                       R"({"ClassIdentifier":"Wattage","ColumnName":"FloatValue","DataType":"float"},)"
                       R"({"ClassIdentifier":"Count","ColumnName":"IntegerValue","DataType":"int"},)"
                       R"({"ClassIdentifier":"../Escape","ColumnName":"StringValue","DataType":"string"}])");
    LogCapture log;
    const JobResult r = Run({kvessConnect, kvessGetDefinitions, kvessGetValueListItems});
    EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed);
    const QString csv = documents->Path() + QStringLiteral("/TAVO/CSV/");
    EXPECT_EQ(ReadAll(csv + QStringLiteral("LampType.csv")), QStringLiteral("T8\nT5\n"));
    // An item without a value in the column still gets its line, written as 0. Of the two items
    // the first has the float 32.5 and no integer, the second the integer 4 and no float, hence
    // 32.5 and 0 here and 0 and 4 in Count.csv.
    EXPECT_EQ(ReadAll(csv + QStringLiteral("Wattage.csv")), QStringLiteral("32.5\n0\n"));
    EXPECT_EQ(ReadAll(csv + QStringLiteral("Count.csv")), QStringLiteral("0\n4\n"));
    // Joined to the CSV folder, "../Escape" would name this path one level up.
    EXPECT_FALSE(QFileInfo::exists(documents->Path() + QStringLiteral("/TAVO/Escape.csv")));
    EXPECT_EQ(log.LinesWith(QStringLiteral("Unsafe file name refused: ../Escape")).size(), 1);
    // The total of 4 includes the list whose name is refused.
    EXPECT_EQ(r.Progress().mid(0, 2), QStringList({QStringLiteral("LampType (1 of 4)"), QStringLiteral("Wattage (2 of 4)")}));
    auto lock = app->Lock();
    // One refused name does not stop the stage from counting as done.
    EXPECT_TRUE(Settings().SyncState()->IsValueListsDownloaded());
}

// A file that no archive contains is put into the catalogue folder first. It has to outlive a
// damaged archive and be gone after a good one, which would not happen if the new files were
// unpacked over the old.
TEST_F(DownloadStagesTest, TheCatalogueIsReplacedAsAWholeOrNotAtAll) {
    const QString folder = documents->Path() + QStringLiteral("/TAVO/CSV");
    QDir().mkpath(folder);
    QFile old(folder + QStringLiteral("/old.csv"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();

    // These bytes fail when the archive is opened, so the folder in use must not have been emptied
    // by then.
    server->SetFixture(QStringLiteral("AreaItems/AreaItemsForUserAsZIP"), "this is no zip archive");
    const JobResult damaged = Run({kvessConnect, kvessUpdateAreaItems}, {}, [](TKVESyncThread& job) { job.maxRetryCount = 0; });
    EXPECT_EQ(damaged.outcome, TKVEJobOutcome::Failed);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/old.csv")));

    server->SetFixture(QStringLiteral("AreaItems/AreaItemsForUserAsZIP"), FakeServer::CatalogueZip());
    const JobResult r = Run({kvessConnect, kvessUpdateAreaItems});
    EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed);
    // The old file goes although the new archive says nothing about it: the folder is exchanged,
    // not updated.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/old.csv")));
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/LED.csv")), QString::fromUtf8(FakeServer::CatalogueClassCsv()));
    // The pattern CSV* also matches a working folder such as CSV.new, so this fails when one is
    // left beside the catalogue.
    EXPECT_EQ(QDir(documents->Path() + QStringLiteral("/TAVO")).entryList({QStringLiteral("CSV*")}, QDir::Dirs),
              QStringList{QStringLiteral("CSV")});
    auto lock = app->Lock();
    EXPECT_TRUE(Settings().SyncState()->IsAreaItemsDownloaded());
}

// Every file under the folder, by its relative path, with its bytes.
QMap<QString, QByteArray> CatalogueSnapshot(const QString& folder) {
    // A QMap sorts its keys, so the tests can compare keys() with a list in plain character order,
    // where "LED.csv" stands before "searchIndex.csv" because capitals sort first.
    QMap<QString, QByteArray> files;
    // Hidden and system files are included so that a stray dot file shows up as a difference.
    // Folders are not listed, so an empty one goes unnoticed here.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files.insert(QDir(folder).relativeFilePath(path), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
    return files;
}

// One row of a search index, as the search reads it.
const char kPanelIndexLine[] = "LED Panel,LED,{C0A7A100-0000-4000-8000-0000000000F1},false,LED-P,ABCDEF0123456789,false,,false,false,false\n";

// A catalogue archive whose searchIndex.csv inflates to one byte more than its
// readers take; made once.
const QByteArray& OversizedIndexArchive() {
    // The payload is one byte longer than the limit, and a static local builds it once for the
    // rows that use it. The caller gets a reference; WithDeclaredSize takes its archive by value
    // and so changes a copy.
    static const QByteArray zip = ZipBytes({{"searchIndex.csv", QByteArray(kCatalogueFileSizeLimit + 1, 'x')}});
    return zip;
}

// The archive with the inflated size in each entry's headers replaced by `size`.
QByteArray WithDeclaredSize(QByteArray zip, quint32 size) {
    // A ZIP entry states its size twice, in a local header before its data and in the central
    // directory at the end. Each kind of header begins with its own four-byte signature, which the
    // loops below search for.
    const QByteArray local("PK\x03\x04", 4);
    const QByteArray central("PK\x01\x02", 4);
    // The inflated size stands 22 bytes into a local header, as a little-endian 32-bit number.
    // Moving on by 4 steps past the signature just found, so the next search does not hit it
    // again.
    for (qsizetype at = 0; (at = zip.indexOf(local, at)) >= 0; at += 4) qToLittleEndian(size, zip.data() + at + 22);
    // In a central directory header the same field stands at byte 24. Both places must be changed,
    // as a reader may take the size from either.
    for (qsizetype at = 0; (at = zip.indexOf(central, at)) >= 0; at += 4) qToLittleEndian(size, zip.data() + at + 24);
    return zip;
}

// Each round must leave the folder in use byte for byte as it was, remove the working folder,
// write nothing outside, and tell the user the cause.
TEST_F(DownloadStagesTest, AHostileCatalogueArchiveFailsTheStageAndKeepsTheCatalogueInUse) {
    UseFakeClock();  // a retry's pause, were there one, passes on it
    const QString route = QStringLiteral("AreaItems/AreaItemsForUserAsZIP");
    const QString tavo = documents->Path() + QStringLiteral("/TAVO");
    const QString folder = tavo + QStringLiteral("/CSV");
    // The folder beside the catalogue into which an archive is unpacked before the exchange. The
    // rounds below put a leftover there, to show that it is neither mixed with the next archive
    // nor left behind.
    const QString fresh = folder + QStringLiteral(".new");
    const QString outside = tavo + QStringLiteral("/searchIndex.csv");
    // A good download comes first, so there is a real catalogue to compare with after each bad
    // archive.
    ASSERT_EQ(Run({kvessConnect, kvessUpdateAreaItems}).outcome, TKVEJobOutcome::Completed);
    const QMap<QString, QByteArray> inUse = CatalogueSnapshot(folder);
    ASSERT_EQ(inUse.keys(), QStringList({"LED.csv", "searchIndex.csv"}));

    const QString unreadable = QStringLiteral("The reply with the catalogue archive cannot be read: ");
    // The limit is put into the expected text from the constant, so the test stays right when the
    // limit changes.
    const QString beyond = unreadable + QStringLiteral("Zip entry refused: searchIndex.csv (inflates beyond %1 bytes)").arg(kCatalogueFileSizeLimit);
    // Where several entries are bad, the first one names the error. The archive cut to 60 bytes
    // has lost the directory at its end. The entry that declares 100 bytes gets the same error as
    // the honest oversized one, so the limit has to hold for the bytes that really come out. An
    // entry with S_IFLNK is a link, and its content is the link's target.
    const struct Case {
        const char* label;
        QByteArray archive;
        QString error;  // the job's error text, or its start when `prefix`
        bool prefix;
    } cases[] = {
        {"every entry refused",
         ZipBytes({{"../searchIndex.csv", "escaped"}, {outside.toUtf8(), "absolute"}, {"searchIndex.csv", "/etc/passwd", S_IFLNK | 0777}}),
         unreadable + QStringLiteral("Zip entry refused: ../searchIndex.csv (leaves the target folder)"), false},
        {"the index beyond its limit", OversizedIndexArchive(), beyond, false},
        {"a truncated archive", FakeServer::CatalogueZip().left(60), unreadable + QStringLiteral("Cannot open the archive csv.zip: "), true},
        {"an entry whose size lies", WithDeclaredSize(OversizedIndexArchive(), 100), beyond, false},
        {"one refused entry beside the index",
         ZipBytes({{"searchIndex.csv", "ClassIdentifier,Name\nLED,LED Strip\n"}, {"lights.csv", "/etc/passwd", S_IFLNK | 0777}}),
         unreadable + QStringLiteral("Zip entry refused: lights.csv (link)"), false},
    };
    // The leftover is made anew in each round, because the round before has removed it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // What a process killed while unpacking an earlier archive left.
        QDir().mkpath(fresh);
        QFile half(fresh + QStringLiteral("/searchIndex.csv"));
        ASSERT_TRUE(half.open(QIODevice::WriteOnly));
        half.write("ClassIdentifier,Na");
        half.close();
        server->SetFixture(route, c.archive);
        // Without this, the request count below would include the rounds before.
        server->ClearLog();
        // One retry is allowed, so the single request counted below shows that the stage chose not
        // to ask again, and not that it was out of attempts.
        const JobResult r = Run({kvessConnect, kvessUpdateAreaItems, kvessDisConnect}, {},
                                [](TKVESyncThread& job) { job.maxRetryCount = 1; });
        EXPECT_EQ(r.outcome, TKVEJobOutcome::Failed);
        // One outcome for each of the three stages asked for, so index 1 is the catalogue stage.
        // ASSERT guards that index.
        ASSERT_EQ(r.stageOutcomes.size(), 3u);
        EXPECT_EQ(r.stageOutcomes[1], TKVEStageOutcome::Failed);
        if (c.prefix) {
            EXPECT_TRUE(r.errorString.startsWith(c.error)) << r.errorString.toStdString();
        } else {
            EXPECT_EQ(r.errorString, c.error);
        }
        // The user sees the stage fail, and why; the same archive is not fetched again.
        EXPECT_TRUE(r.events.contains(QStringLiteral("end UpdateAreaItems Connect false"))) << r.events.join(QLatin1Char('\n')).toStdString();
        // The whole list is compared, so a further line, such as one about a retry, would fail the
        // test.
        EXPECT_EQ(r.Progress(), QStringList({r.errorString, QStringLiteral("Finally failed. Cannot ignore this error.")}));
        EXPECT_EQ(server->RequestsTo("GET", route).size(), 1);
        EXPECT_EQ(CatalogueSnapshot(folder), inUse);
        EXPECT_EQ(QDir(tavo).entryList({QStringLiteral("CSV*")}, QDir::Dirs), QStringList{QStringLiteral("CSV")});
        // Both the entry "../searchIndex.csv" and the absolute one lead to this path, directly
        // above the catalogue folder.
        EXPECT_FALSE(QFileInfo::exists(outside));
    }

    // The next good archive replaces the catalogue; nothing is left beside it.
    QDir().mkpath(fresh);
    // The index here is one row the search can read, since an archive without such a row is
    // refused.
    const QByteArray next = ZipBytes({{"searchIndex.csv", kPanelIndexLine}});
    server->SetFixture(route, next);
    const JobResult r = Run({kvessConnect, kvessUpdateAreaItems});
    EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed);
    // LED.csv was in the catalogue and is not in this archive, so it must be gone.
    EXPECT_EQ(CatalogueSnapshot(folder).keys(), QStringList{QStringLiteral("searchIndex.csv")});
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/searchIndex.csv")), QString::fromLatin1(kPanelIndexLine));
    EXPECT_EQ(QDir(tavo).entryList({QStringLiteral("CSV*")}, QDir::Dirs), QStringList{QStringLiteral("CSV")});
}

// An archive replaces the catalogue only with exactly one search index that is not
// empty and that the search can read, and no refused name; otherwise the stage fails
// with what is wrong and the catalogue stays byte for byte.
TEST_F(DownloadStagesTest, ACatalogueArchiveWithoutOneUsableSearchIndexKeepsTheCatalogueByteForByte) {
    const QString route = QStringLiteral("AreaItems/AreaItemsForUserAsZIP");
    const QString tavo = documents->Path() + QStringLiteral("/TAVO");
    const QString folder = tavo + QStringLiteral("/CSV");
    // The good catalogue in use against which each row below is compared.
    ASSERT_EQ(Run({kvessConnect, kvessUpdateAreaItems}).outcome, TKVEJobOutcome::Completed);
    const QMap<QString, QByteArray> inUse = CatalogueSnapshot(folder);
    ASSERT_EQ(inUse.keys(), QStringList({"LED.csv", "searchIndex.csv"}));

    // The rows reuse the server's good index and class file, so that what is wrong in a row is the
    // one thing its label names.
    const QByteArray index = FakeServer::SearchIndexCsv();
    const QByteArray led = FakeServer::CatalogueClassCsv();
    const QString unreadable = QStringLiteral("The reply with the catalogue archive cannot be read: ");
    // "./searchIndex.csv" and "searchIndex.csv" lead to the same file and count as two. For an
    // equal name or a NUL, the archive is made with another name of the same length, which is then
    // overwritten: "LED.csvX.txt" and its replacement both have 12 bytes, so the lengths in the
    // headers stay right. The explicit lengths 12 and 16 keep the NUL, where a plain C string
    // would end.
    const struct Case {
        const char* label;
        QByteArray archive;
        QString error;  // after what the stage says of the reply
    } cases[] = {
        {"only a folder", ZipBytes({{"lights/", {}, 0, true}}), QStringLiteral("The catalogue archive holds no searchIndex.csv")},
        {"only readme.txt", ZipBytes({{"readme.txt", "The catalogue"}}), QStringLiteral("The catalogue archive holds no searchIndex.csv")},
        {"the index in a folder", ZipBytes({{"lights/searchIndex.csv", index}, {"LED.csv", led}}),
         QStringLiteral("The catalogue archive holds no searchIndex.csv")},
        {"a searchIndex.csv of 0 bytes", ZipBytes({{"searchIndex.csv", ""}, {"LED.csv", led}}),
         QStringLiteral("The catalogue archive's searchIndex.csv is empty")},
        {"two searchIndex.csv", ZipBytes({{"searchIndex.csv", index}, {"LED.csv", led}, {"./searchIndex.csv", kPanelIndexLine}}),
         QStringLiteral("The catalogue archive holds searchIndex.csv 2 times, not once")},
        {"two entries of one name",
         WithNameReplaced(ZipBytes({{"searchIndex.csv", index}, {"searchIndeY.csv", kPanelIndexLine}}), "searchIndeY.csv",
                          "searchIndex.csv"),
         QStringLiteral("Cannot open the archive csv.zip: File already exists")},
        {"a NUL in a name",
         WithNameReplaced(ZipBytes({{"searchIndex.csv", index}, {"LED.csvX.txt", led}}), "LED.csvX.txt",
                          QByteArray("LED.csv\0.txt", 12)),
         QStringLiteral("Zip entry refused: LED.csv\\0.txt (NUL in the name)")},
        {"a NUL in the index's name",
         WithNameReplaced(ZipBytes({{"searchIndex.csvX", index}}), "searchIndex.csvX", QByteArray("searchIndex.csv\0", 16)),
         QStringLiteral("Zip entry refused: searchIndex.csv\\0 (NUL in the name)")},
        {"an index without a line the search reads", ZipBytes({{"searchIndex.csv", "ClassIdentifier,Name\nLED,LED Panel\n"}}),
         QStringLiteral("The catalogue archive's searchIndex.csv holds no line the search can read")},
    };
    // The rows share one store and one catalogue. Since none of them may change it, their order
    // does not matter.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        server->SetFixture(route, c.archive);
        const JobResult r = Run({kvessConnect, kvessUpdateAreaItems, kvessDisConnect}, {},
                                [](TKVESyncThread& job) { job.maxRetryCount = 0; });
        EXPECT_EQ(r.outcome, TKVEJobOutcome::Failed);
        ASSERT_EQ(r.stageOutcomes.size(), 3u);
        EXPECT_EQ(r.stageOutcomes[1], TKVEStageOutcome::Failed);
        // The text is compared in full: the stage's own opening and then the cause from the table.
        EXPECT_EQ(r.errorString, unreadable + c.error);
        EXPECT_TRUE(r.events.contains(QStringLiteral("end UpdateAreaItems Connect false")));
        EXPECT_EQ(CatalogueSnapshot(folder), inUse);
        EXPECT_EQ(QDir(tavo).entryList({QStringLiteral("CSV*")}, QDir::Dirs), QStringList{QStringLiteral("CSV")});
    }

    // A good archive replaces it.
    server->SetFixture(route, ZipBytes({{"searchIndex.csv", kPanelIndexLine}, {"readme.txt", "The catalogue"}}));
    // ASSERT, because the snapshot below would otherwise describe the old catalogue.
    ASSERT_EQ(Run({kvessConnect, kvessUpdateAreaItems}).outcome, TKVEJobOutcome::Completed);
    const QMap<QString, QByteArray> replaced = CatalogueSnapshot(folder);
    // A file that is not part of the catalogue does no harm as long as one usable index is there:
    // readme.txt is taken along, and LED.csv, which this archive lacks, is gone.
    EXPECT_EQ(replaced.keys(), QStringList({"readme.txt", "searchIndex.csv"}));
    EXPECT_EQ(replaced.value(QStringLiteral("searchIndex.csv")), QByteArray(kPanelIndexLine));
}

// The first run stores two programs. The second gets a new list of two but none of the programs in
// it, and must leave the stored ones alone.
TEST_F(DownloadStagesTest, ProgramsAreReplacedOnlyByACompleteDownload) {
    const JobResult first = Run({kvessConnect, kvessGetPrograms});
    EXPECT_EQ(first.outcome, TKVEJobOutcome::Completed);
    {
        auto lock = app->Lock();
        // Looked up by id, as the order of the stored programs is not fixed here.
        auto* program = app->ObjectManager()->Find<TIBF_Program>(rtl::TGUID::FromString(Program1));
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(program->Title(), QStringLiteral("Lighting"));
        // The funding sources are kept as one text, so the name is searched for inside it. Without
        // a value the default is empty and the check fails in the ordinary way.
        EXPECT_TRUE(program->FundingSources().ValueOrDefault(QString()).contains(QStringLiteral("Utility Rebate")));
        EXPECT_EQ(program->TaxMaterial(), rtl::Nullable<double>(0.05));
        EXPECT_EQ(program->IsMultiInstallerMode(), rtl::Nullable<bool>(true));
        EXPECT_TRUE(program->Logos().ValueOrDefault(QString()).contains(QStringLiteral("eversource.png")));
        EXPECT_EQ(app->ObjectManager()->FindAll<TIBF_Program>().Count(), 2);
    }
    // The second program fails: the stored ones stay; no half-replaced set.
    server->FailFirst("GET", QStringLiteral("Programs/Program"), 1000, 500);
    // The list itself still arrives, with one known id under a new title and one new id, while
    // requests for a single program answer 500. So the stage learns what is assigned and then
    // cannot complete it.
    server->SetFixture(QStringLiteral("Programs/AssignedPrograms"),
                       QStringLiteral(R"([{"id":"%1","title":"Renamed"},{"id":"{A1B2C3D4-0000-4000-8000-000000000009}"}])")
                           .arg(Program1)
                           .toUtf8());
    const JobResult failed = Run({kvessConnect, kvessGetPrograms}, {}, [](TKVESyncThread& job) { job.maxRetryCount = 0; });
    EXPECT_EQ(failed.outcome, TKVEJobOutcome::Failed);
    EXPECT_TRUE(failed.Progress().contains(QStringLiteral("WARNING: Kelvane Cloud API Error: Internal Server Error")));
    auto lock = app->Lock();
    // Still 2: the new id was not added, and the old set was not cleared before the download was
    // complete.
    EXPECT_EQ(app->ObjectManager()->FindAll<TIBF_Program>().Count(), 2);
    // The flag is false although programs are stored, so it cannot be used to ask whether there
    // are any.
    EXPECT_FALSE(Settings().SyncState()->IsProgramsDownloaded());
}

TEST_F(DownloadStagesTest, TheFileWindowPassesOverFilesDatedTooFarAheadOrBeforeAnyRealDate) {
    // Seen as files 1 to 7: three days ahead, one day ahead, a year ago, no date, the year 1, no
    // date at all in the text, and a date in another notation.
    const QStringList dates = {IsoIn(3),  IsoIn(1),
                               IsoIn(-365), QStringLiteral("-"),
                               QStringLiteral("0001-01-01T00:00:00.000Z"), QStringLiteral("not a date at all"),
                               QStringLiteral("1/2/2020")};
    struct Case {
        double days;
        QList<int> downloaded;
    };
    // With 2 days, file 1 lies too far ahead and file 5 in the year 1, so both are passed over; no
    // date and an unreadable date count as inside. With 0.5 even the file three days ahead comes,
    // so a value below one day switches the window off and does not narrow it to half a day.
    for (const Case& c : {Case{2, {2, 3, 4, 6, 7}}, Case{0.5, {1, 2, 3, 4, 5, 6, 7}}}) {
        // The files stored in the round before would count in this one, so the store is set back
        // before the new list is served.
        Reset();
        Assign(dates);
        LogCapture log;
        const JobResult r = Run({kvessConnect, kvessGetFiles, kvessPostDownloadActivities, kvessDisConnect}, {},
                                [&c](TKVESyncThread& job) { job.SetDaysAfterToday(c.days); });
        EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed);
        QStringList expectedIDs, expectedProgress;
        for (int n : c.downloaded) {
            expectedIDs << Id(n);
            // The number is the file's place in the server's list. With 2 days the first file
            // downloaded is the second in the list, so progress starts at "(2 of 7) [Firm 2]".
            expectedProgress << QStringLiteral("(%1 of 7) [Firm %1]").arg(n);  // counting passed-over files
        }
        expectedProgress << QStringLiteral("Processing...");
        EXPECT_EQ(LocalFileIDs(), expectedIDs) << c.days;
        EXPECT_EQ(r.fileIDs, expectedIDs) << c.days;
        EXPECT_EQ(r.Progress(), expectedProgress) << c.days;
        if (c.days >= 1) {
            // The date is reported as unreadable once, yet file 6 is still downloaded. This is
            // asked only where the window applies, since otherwise the dates do not matter.
            EXPECT_EQ(log.LinesWith(QStringLiteral("siteAssessmentDate of file %1 cannot be read").arg(Id(6))).size(), 1);
        }
        // A download activity for each file stored, and each has a state.
        EXPECT_EQ(server->RequestsTo("PUT", QStringLiteral("FileActivities/Activity")).size(), c.downloaded.size());
        auto lock = app->Lock();
        for (TIBF_File* file : app->LocalFiles()) EXPECT_NE(GetFileState(file), nullptr);
        EXPECT_TRUE(Settings().SyncState()->IsFilesDownloaded());
    }
}

// Four files are assigned, and the first three fail in different ways. The fourth is left as
// served and shows that the stage carries on after each of them.
TEST_F(DownloadStagesTest, AFileThatCannotBeReadIsSkippedAndTheOthersAreStored) {
    Assign({QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")});
    // This is valid JSON, so it is refused for being an array and not for its syntax.
    server->SetFileText(Id(1), "[1,2]");
    // The entity is the right one here, and only its ID cannot be read.
    server->SetFileText(Id(2), R"({"$typename":"IBF_File","$id":1,"ID":"not a guid"})");
    // An object graph of another entity: what the read saved for it is rolled back.
    server->SetFileText(Id(3), R"({"$typename":"IBF_Area","$id":1,"ID":"{D0C00000-0000-4000-8000-000000000003}","Name":"no file"})");
    LogCapture log;
    const JobResult r = Run({kvessConnect, kvessGetFiles, kvessPostDownloadActivities});
    // Files that are refused do not make the stage fail. They are told in the log and the progress
    // instead.
    EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed);
    EXPECT_EQ(LocalFileIDs(), QStringList{Id(4)});
    EXPECT_EQ(r.fileIDs, QStringList{Id(4)});
    // Each is refused naming the file and why: the reply that is no object graph as
    // such, the others, where the reader tells it, with the object and the member.
    const QStringList refused = log.LinesWith(QStringLiteral("is not stored: "));
    // ASSERT, because the three lines are indexed below. They come in the order of the server's
    // list.
    ASSERT_EQ(refused.size(), 3);
    EXPECT_TRUE(refused[0].contains(QStringLiteral("TKVESyncThread.DoGetFiles: file %1 [Firm 1] is not stored: the reply with "
                                                   "the file cannot be read: it is not a JSON object")
                                        .arg(Id(1))))
        << refused[0].toStdString();
    EXPECT_TRUE(refused[1].contains(
        QStringLiteral("TKVESyncThread.DoGetFiles: file %1 [Firm 2] is not stored: its ID cannot be read: ").arg(Id(2))))
        << refused[1].toStdString();
    EXPECT_TRUE(refused[2].contains(
        QStringLiteral("TKVESyncThread.DoGetFiles: file %1 [Firm 3] is not stored: the text holds no project file").arg(Id(3))))
        << refused[2].toStdString();
    EXPECT_EQ(r.Progress().filter(QStringLiteral("is not stored")).size(), 3);
    // One activity, for the one file stored; the refused files are not reported to the server as
    // downloaded.
    EXPECT_EQ(server->RequestsTo("PUT", QStringLiteral("FileActivities/Activity")).size(), 1);
    auto lock = app->Lock();
    EXPECT_EQ(app->ObjectManager()->FindAll<TIBF_File>().Count(), 1);
    EXPECT_EQ(app->ObjectManager()->Find<TIBF_Area>(rtl::TGUID::FromString(Id(3))), nullptr);
    // The table is counted directly, past the object manager, so a row the manager no longer knows
    // would show. The one area left is that of file 4, and the area sent in place of file 3 left
    // no row.
    EXPECT_EQ(app->Database().SQLiteAdapter()->QueryText(QStringLiteral("SELECT COUNT(*) FROM IBF_AREA")), QStringLiteral("1"));
}

// A file whose root object holds thousands of keys no member has, and then a null:
// the null reaches its own member (the reader once read past its member list there),
// and the files beside it are stored as well.
TEST_F(DownloadStagesTest, AFileWithThousandsOfUnknownKeysIsStoredWithItsNulls) {
    Assign({QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")});
    const FileSeed seed(Id(2), QStringLiteral("Firm 2"), FileSeed::Mark::Unchanged);
    {
        // The file is on the device already and unchanged, so the download may write over it.
        // Without a stored value to replace, a null that got lost would look the same as one that
        // arrived.
        TIBF_File* local = SeedFile(*app, seed);
        auto lock = app->Lock();
        local->SetDefault_Operating_Schedule(4000.0);
        // Writes the 4000 to the database, so the null has a stored value to replace.
        app->ObjectManager()->Flush();
    }
    QByteArray text = FileGraphText(seed);
    const QByteArray ownPair = "\"Default_Operating_Schedule\":null,";
    // replace() does nothing when the text is not found. These ASSERTs stop the test if the seed's
    // wording changes, as it would otherwise pass without testing anything.
    ASSERT_TRUE(text.contains(ownPair));
    text.replace(ownPair, "");
    QByteArray unknown;
    // Gives "a0":1, up to "a4999":1, each with its comma. The null pair follows directly and ends
    // in a comma too, so the object stays valid JSON in front of the members that come after.
    for (int n = 0; n < 5000; ++n) unknown += "\"a" + QByteArray::number(n) + "\":1,";
    const QByteArray head = "\"$selfcontained\":true,";
    ASSERT_TRUE(text.contains(head));
    // The keys go in right behind the head, and the null pair, taken out of its own place above,
    // comes after all 5000 of them.
    text.replace(head, head + unknown + ownPair);
    server->SetFileText(Id(2), text);

    const JobResult r = Run({kvessConnect, kvessGetFiles, kvessPostDownloadActivities});
    EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed);
    QStringList local = LocalFileIDs();
    // File 2 was on the device before the others, so the order of the local files is not the one
    // of the list.
    local.sort();
    EXPECT_EQ(local, QStringList({Id(1), Id(2), Id(3)}));
    // Read back through a manager of its own.
    auto lock = app->Lock();
    // The application's manager may still hold the objects it has just read. A new one has to load
    // them from the database, so the checks below see what was really stored.
    orm::TObjectManager fresh(app->Database().Connection());
    const TIBF_File* file = fresh.Find<TIBF_File>(rtl::TGUID::FromString(Id(2)));
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->Default_Operating_Schedule().HasValue());
    // Members beside the null are checked too, to show that the unknown keys did not shift values
    // into the wrong ones.
    EXPECT_EQ(file->FileID(), QStringLiteral("F-Firm 2"));
    ASSERT_NE(file->ClientInfo(), nullptr);
    EXPECT_EQ(file->ClientInfo()->Company(), QStringLiteral("Firm 2"));
    for (const QString& other : {Id(1), Id(3)}) EXPECT_NE(fresh.Find<TIBF_File>(rtl::TGUID::FromString(other)), nullptr);
}

// Both rounds have the same file on the device under another company name than the server's "Firm
// 1". Only the mark differs: a modified file keeps its name, an unchanged one takes the server's.
TEST_F(DownloadStagesTest, ALocalFileWithChangesTheServerHasNotAcceptedIsNotOverwritten) {
    struct Case {
        FileSeed::Mark mark;
        QString company;
    };
    for (const Case& c : {Case{FileSeed::Mark::Modified, QStringLiteral("On the device")},
                          Case{FileSeed::Mark::Unchanged, QStringLiteral("Firm 1")}}) {
        Reset();
        Assign({QStringLiteral("-")});
        // The pointer is used again after the job. The unchanged file shows "Firm 1" through it,
        // so the download fills the object that is already there and does not put a new one in its
        // place.
        TIBF_File* local = SeedFile(*app, {Id(1), QStringLiteral("On the device"), c.mark});
        const JobResult r = Run({kvessConnect, kvessGetFiles});
        EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed);
        auto lock = app->Lock();
        EXPECT_EQ(local->ClientInfo()->Company(), c.company);
        // The job lists only files it has stored, so the one that was left alone does not appear.
        EXPECT_EQ(r.fileIDs.size(), c.mark == FileSeed::Mark::Modified ? 0 : 1);
        EXPECT_EQ(app->LocalFiles().size(), 1);
    }
}

// The id is handed over in lower case while the server's list has it in upper case. Two files are
// assigned, and only the one asked for may come.
TEST_F(DownloadStagesTest, TheSpecificFileIsMatchedIgnoringCaseAndBecomesTheCurrentFile) {
    Assign({QStringLiteral("-"), QStringLiteral("-")});
    const JobResult r = Run({kvessConnect, kvessGetSpecificFile, kvessDisConnect}, {},
                            [](TKVESyncThread& job) { job.fileIDs << Id(2).toLower(); });
    EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed);
    EXPECT_EQ(LocalFileIDs(), QStringList{Id(2)});
    ASSERT_NE(app->CurrentFile(), nullptr);
    EXPECT_EQ(app->CurrentFile()->ID.ToString(), Id(2));
    // The other assigned file is not even requested.
    EXPECT_EQ(server->RequestsTo("GET", QStringLiteral("Files/File")).size(), 1);

    // This job gets no file id at all, so the stage has nothing to look for and fails with its own
    // text.
    const JobResult missing = Run({kvessConnect, kvessGetSpecificFile}, {}, [](TKVESyncThread& job) { job.maxRetryCount = 0; });
    EXPECT_EQ(missing.outcome, TKVEJobOutcome::Failed);
    EXPECT_EQ(missing.errorString, QStringLiteral("Missing fileid during GetSpecificFile"));
}

TEST_F(DownloadStagesTest, TheServersPhotosOfOpenFilesComeOnceWhenTheDeviceLacksThem) {
    // The file is empty on purpose: being there is enough for the photo not to be asked for again,
    // whatever it holds.
    QFile have(rtl::PathCombine(GetPhotoFolder(), QStringLiteral("have.jpg")));
    ASSERT_TRUE(have.open(QIODevice::WriteOnly));
    have.close();
    // Four photo notes lead to two requests: have.jpg is on the device, get.jpg is named twice but
    // asked for once, and gone.jpg has no photo on the server.
    SeedFile(*app, {Id(1), QStringLiteral("Open"), FileSeed::Mark::Unchanged, TEnumFileType::SiteAssessmentData, 1, 1,
                    {QStringLiteral("have.jpg"), QStringLiteral("get.jpg"), QStringLiteral("get.jpg"), QStringLiteral("gone.jpg")}});
    TIBF_File* done = SeedFile(*app, {Id(2), QStringLiteral("Done"), FileSeed::Mark::Unchanged,
                                      TEnumFileType::SiteAssessmentData, 1, 1, {QStringLiteral("done.jpg")}});
    {
        auto lock = app->Lock();
        // The second file is done and so no longer open. Its photo is served below, so its absence
        // from the requests is the stage's choice.
        done->SetFileState(TEnumFileState::Done);
        app->SaveAnchor();
    }
    server->SetPhoto(QStringLiteral("portal://get.jpg"), Picture("JPEG"));
    server->SetPhoto(QStringLiteral("portal://done.jpg"), Picture("JPEG", 0xff000000));
    const JobResult r = Run({kvessConnect, kvessGetPhotos});
    EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed);
    QStringList asked;
    for (const LoggedRequest& request : server->RequestsTo("GET", QStringLiteral("Photos/Photo")))
        asked << request.QueryValue(QStringLiteral("photoURI"));
    EXPECT_EQ(asked, QStringList({QStringLiteral("portal://get.jpg"), QStringLiteral("portal://gone.jpg")}));
    EXPECT_EQ(ReadBytes(rtl::PathCombine(GetPhotoFolder(), QStringLiteral("get.jpg"))), Picture("JPEG"));
    // The total counts the photos to fetch and not the notes, hence 2 and not 4. A photo the
    // server does not have is skipped with a line of its own and the stage still completes.
    EXPECT_EQ(r.Progress(), QStringList({QStringLiteral("(1 of 2)"), QStringLiteral("Skipping (2 of 2) not found in Cloud! [gone.jpg]")}));
}

// A photo note naming a file longer than the file system takes is refused like any
// unsafe name: logged and passed over, and the photos after it are fetched.
TEST_F(DownloadStagesTest, AnOverLongPhotoNameIsSkippedAndTheLaterPhotosFetched) {
    // 304 bytes with the ending, over the 255 that common Linux file systems take for one name.
    const QString longName = QString(300, QLatin1Char('n')) + QStringLiteral(".jpg");
    // 128 two-byte letters: 256 bytes encoded, though 132 characters.
    const QString wideName = QString(128, QChar(0xe9)) + QStringLiteral(".jpg");
    // 251 letters and the four of ".jpg" make exactly 255 bytes, so this name must still be taken.
    // Together with the two before it, it pins the limit and shows that bytes are counted, not
    // characters.
    const QString fitting = QString(251, QLatin1Char('f')) + QStringLiteral(".jpg");
    SeedFile(*app, {Id(1), QStringLiteral("Open"), FileSeed::Mark::Unchanged, TEnumFileType::SiteAssessmentData, 1, 1,
                    {QStringLiteral("first.jpg"), longName, wideName, fitting, QStringLiteral("later.jpg")}});
    // The red value is the length of the name: later.jpg has 9 characters, which is the qRgb(9, 0,
    // 0) compared below.
    for (const QString& name : {QStringLiteral("first.jpg"), longName, wideName, fitting, QStringLiteral("later.jpg")})
        server->SetPhoto(QStringLiteral("portal://") + name, Picture("JPEG", qRgb(name.size(), 0, 0)));
    LogCapture log;
    const JobResult r = Run({kvessConnect, kvessGetPhotos, kvessDisConnect});
    EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed) << r.errorString.toStdString();
    QStringList asked;
    for (const LoggedRequest& request : server->RequestsTo("GET", QStringLiteral("Photos/Photo")))
        asked << request.QueryValue(QStringLiteral("photoURI"));
    // The two names that are too long are turned down before any request is sent for them.
    EXPECT_EQ(asked, QStringList({QStringLiteral("portal://first.jpg"), QStringLiteral("portal://") + fitting,
                                  QStringLiteral("portal://later.jpg")}));
    EXPECT_EQ(ReadBytes(rtl::PathCombine(GetPhotoFolder(), QStringLiteral("later.jpg"))), Picture("JPEG", qRgb(9, 0, 0)));
    EXPECT_TRUE(QFileInfo::exists(rtl::PathCombine(GetPhotoFolder(), fitting)));
    // Each refused name is logged once. The text before the name is the one used for other refused
    // names.
    EXPECT_EQ(log.InfoMessages().filter(QStringLiteral("Unsafe file name refused: ") + longName).size(), 1);
    EXPECT_EQ(log.InfoMessages().filter(QStringLiteral("Unsafe file name refused: ") + wideName).size(), 1);
    auto lock = app->Lock();
    // Names that were passed over do not keep the stage from counting as done.
    EXPECT_TRUE(Settings().SyncState()->IsPhotosDownloaded());
}

// The programs stage has to run first, as the logos to fetch are the ones the stored programs
// name.
TEST_F(DownloadStagesTest, MissingLogosOfTheStoredProgramsAreFetched) {
    server->SetPhoto(QStringLiteral("portal://eversource.png"), Picture("PNG"));
    const JobResult r = Run({kvessConnect, kvessGetPrograms, kvessGetLogos});
    EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed);
    EXPECT_EQ(ReadBytes(rtl::PathCombine(GetLogosFolder(), QStringLiteral("eversource.png"))), Picture("PNG"));
    // Beside the pictures the stage writes a file that ties logos to names.
    EXPECT_TRUE(ReadAll(rtl::PathCombine(GetLogosFolder(), QStringLiteral("associations.json"))).contains(QStringLiteral("Eversource")));
    auto lock = app->Lock();
    EXPECT_EQ(Settings().SyncState()->IsLogosDownloaded(), rtl::Nullable<bool>(true));
}

// A photo, document page or logo is written only when it has at most 64 MiB and is
// what its name says; each one refused is named with its cause in the job's log and
// in the progress the synchronisation screen shows, and the synchronisation goes on.
TEST_F(DownloadStagesTest, APhotoOrLogoThatIsNotWhatItsNameSaysIsNotWrittenAndTheCauseIsTold) {
    // The reply is put together by hand: the photo's address and its bytes as Base64. The names
    // used here need no escaping in JSON.
    const auto photoReply = [](const QString& name, const QByteArray& bytes) {
        return QByteArray(R"({"name":"portal://)") + name.toUtf8() + R"(","data":")" + bytes.toBase64() + R"("})";
    };
    // Only the opening of a document. It is enough, since a page is judged by whether its bytes
    // begin with %PDF-.
    const QByteArray pdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    // 65 MiB are 68157440 bytes, the number in the expected message and 1 MiB over the bound.
    const qint64 big = qint64(65) * 1024 * 1024;
    const QString notImage = QStringLiteral("It is not an image: the image reader does not recognise its bytes");
    // The place of a row is part of the expectation: the photos are named in this order, so
    // big.jpg, the third, is announced as "(3 of 7)".
    const struct Case {
        QString name;
        int status;
        QByteArray body;
        QByteArray written;  // the file's bytes when it is written
        QString message;     // after "Skipping (n of 7) ", when it is not
    } cases[] = {
        {QStringLiteral("good.jpg"), 200, photoReply(QStringLiteral("good.jpg"), Picture("JPEG")), Picture("JPEG"), QString()},
        {QStringLiteral("page.pdf"), 200, photoReply(QStringLiteral("page.pdf"), pdf), pdf, QString()},
        {QStringLiteral("big.jpg"), 200, photoReply(QStringLiteral("big.jpg"), QByteArray(big, '\0')), QByteArray(),
         QStringLiteral("[big.jpg]: The photo is larger than 64 MiB (68157440 bytes)")},
        {QStringLiteral("text.jpg"), 200, photoReply(QStringLiteral("text.jpg"), "Photo not available"), QByteArray(),
         QStringLiteral("[text.jpg]: ") + notImage},
        {QStringLiteral("html.pdf"), 200, photoReply(QStringLiteral("html.pdf"), "<html><body>Document</body></html>"),
         QByteArray(), QStringLiteral("[html.pdf]: It is not a PDF document: its bytes do not begin with %PDF-")},
        {QStringLiteral("page.jpg"), 200, "<html><body>Sign in</body></html>", QByteArray(),
         QStringLiteral("[page.jpg]: The reply cannot be read: JSON parse error at line 1, column 1 (offset 0): unexpected character '<'")},
        {QStringLiteral("gone.jpg"), 404, QByteArray(), QByteArray(), QStringLiteral("not found in Cloud! [gone.jpg]")},
    };
    QStringList names;
    QHash<QString, const Case*> byAddress;
    for (const Case& c : cases) {
        names << c.name;
        // The map keeps pointers into the table above, which stays in place for the whole test,
        // and the server's handler reads through them while the job runs.
        byAddress.insert(QStringLiteral("portal://") + c.name, &c);
    }
    SeedFile(*app, {Id(1), QStringLiteral("Open"), FileSeed::Mark::Unchanged, TEnumFileType::SiteAssessmentData, 1, 1, names});
    server->SetRouteHandler([&](const LoggedRequest& request, net::HttpServerReply& reply) {
        // Requests for other routes or unknown addresses, such as the logo's, give no row.
        // Returning false then leaves them to the server's usual answers.
        const Case* c = request.route == QLatin1String("Photos/Photo")
                            ? byAddress.value(request.QueryValue(QStringLiteral("photoURI")), nullptr)
                            : nullptr;
        if (!c) return false;
        reply.status = c->status;
        reply.body = c->body;
        // Only page.jpg has status 200 and a body that is not JSON. It is sent as HTML, as a
        // sign-in page would be, and has to be refused when its text is read.
        reply.contentType = c->status == 200 && !c->body.startsWith('{') ? "text/html" : "application/json";
        return true;
    });
    // The program's logo, served as a page of HTML.
    server->SetPhoto(QStringLiteral("portal://eversource.png"), "<!DOCTYPE html><html><body>Moved</body></html>");
    LogCapture log;
    JobResult r;
    // The job is made and started in separate steps here, because the time-out below has to be set
    // on its connection before it runs.
    TKVESyncThread* job = NewJob();
    // The reply of 65 MiB is sent and read whole before it is refused, which takes a
    // while under the thread sanitizer.
    job->Connection().Client().SetTimeoutMs(120000);
    Start(job, {kvessConnect, kvessGetPhotos, kvessGetPrograms, kvessGetLogos, kvessDisConnect}, r);
    // The wait is longer than the time-out for one request, so a slow reply shows as the job's own
    // error and not as a job that did not finish.
    ASSERT_TRUE(Wait(r, 300000)) << "the job did not finish";
    EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed) << r.errorString.toStdString();

    const int total = int(std::size(cases));
    for (int i = 0; i < total; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name.toStdString());
        const QString path = rtl::PathCombine(GetPhotoFolder(), c.name);
        if (c.message.isEmpty()) {
            EXPECT_EQ(ReadBytes(path), c.written);
            // Photos that are written have no message to look for.
            continue;
        }
        EXPECT_FALSE(QFileInfo::exists(path));
        // Written photos count as well, so the number is simply the row's place, starting at 1.
        const QString message = QStringLiteral("Skipping (%1 of %2) %3").arg(i + 1).arg(total).arg(c.message);
        EXPECT_TRUE(r.Progress().contains(message)) << r.Progress().join(u'\n').toStdString();
        // The log has the same text as the progress, behind the name of the method, and only once.
        EXPECT_EQ(log.InfoMessages().filter(QStringLiteral("TKVESyncThread.DoGetPhotos: ") + message).size(), 1)
            << log.InfoMessages().join(u'\n').toStdString();
    }
    const QString logo = QStringLiteral("Logo [eversource.png] is not stored: ") + notImage;
    EXPECT_FALSE(QFileInfo::exists(rtl::PathCombine(GetLogosFolder(), QStringLiteral("eversource.png"))));
    EXPECT_TRUE(r.Progress().contains(logo)) << r.Progress().join(u'\n').toStdString();
    EXPECT_EQ(log.InfoMessages().filter(QStringLiteral("TKVESyncThread.DoGetLogos: ") + logo).size(), 1);
    auto lock = app->Lock();
    // Refused pictures do not keep either stage from counting as done.
    EXPECT_TRUE(Settings().SyncState()->IsPhotosDownloaded());
    EXPECT_EQ(Settings().SyncState()->IsLogosDownloaded(), rtl::Nullable<bool>(true));
}

// A photo, document page or logo over its bound is refused and named as what it is: a
// reply longer than one of a picture of the bound can be (its Base64 in lines of 76,
// the line breaks as JSON writes them, and the envelope) while it arrives, to the
// byte; a picture over the bound in a reply within it once decoded. A picture of
// exactly the bound in a reply of exactly that length is written. The bound is
// lowered to 3000 bytes here; 64 MiB takes the same sums (TKVEPhotos::MaxReplyBytes).
TEST_F(DownloadStagesTest, APictureOverItsBoundIsRefusedAndNamedAsWhatItIs) {
    // 64 MiB are 67108864 bytes, which give 89478488 characters of Base64. In lines of 76 these
    // have 1177348 breaks, and JSON writes each break as the 4 bytes \r\n, which adds 4709392.
    // Together that is 94187880, before the envelope.
    EXPECT_EQ(TKVEPhotos::MaxReplyBytes(TKVEPhotos::kMaxPhotoBytes), 94187880 + TKVEPhotos::kReplyEnvelopeBytes);
    constexpr qint64 bound = 3000;
    // By the same sums 3000 bytes give 4000 characters with 52 breaks, so 4208 bytes and the
    // envelope.
    const qint64 longest = TKVEPhotos::MaxReplyBytes(bound);
    // The reply as the server writes it, padded with blanks before its end to `length`.
    const auto photoReply = [](const QString& name, const QByteArray& bytes, qint64 length = 0) {
        json::Object photo;
        photo.Add(QStringLiteral("name"), std::make_unique<json::String>(QStringLiteral("portal://") + name));
        photo.Add(QStringLiteral("data"), std::make_unique<json::String>(rtl::EncodeBase64(bytes)));
        QByteArray text = json::ToJsonUtf8(photo);
        // The blanks go in before the closing brace, where JSON allows them, so the reply still
        // reads the same. A length at or below the text's own leaves it as it is.
        if (length > text.size()) text.insert(text.size() - 1, QByteArray(length - text.size(), ' '));
        return text;
    };
    // A real JPEG filled up with zero bytes to the wanted size. Its beginning stays as it was, so
    // it is still recognised as an image and only its size can count against it.
    const auto jpeg = [](qint64 size) { return Picture("JPEG").leftJustified(size, '\0'); };
    const auto larger = [](const char* kind) { return QStringLiteral("The %1 is larger than 3000 bytes").arg(QLatin1String(kind)); };
    // This ending is for a reply cut off while it arrives: the picture's own size is not known
    // then, so the text gives the limit of the reply and not a count such as "(3001 bytes)".
    const QString longer = QStringLiteral(" (its reply is longer than %1 bytes)").arg(longest);
    // The rows lie on both sides of each limit. 3001 bytes need 4004 characters and 52 breaks, 4
    // bytes more than a picture of 3000, which the room for the envelope takes in, so over.jpg is
    // refused only once decoded. long.jpg holds a picture of the allowed size in a reply one byte
    // too long and is refused for that alone.
    const struct Case {
        QString name;
        bool page;
        QByteArray body;
        QString message;  // after "[name]: "; empty: written
    } cases[] = {
        {QStringLiteral("exact.jpg"), false, photoReply(QStringLiteral("exact.jpg"), jpeg(bound)), QString()},
        {QStringLiteral("whole.jpg"), false, photoReply(QStringLiteral("whole.jpg"), jpeg(bound), longest), QString()},
        {QStringLiteral("over.jpg"), false, photoReply(QStringLiteral("over.jpg"), jpeg(bound + 1)), larger("photo") + QStringLiteral(" (3001 bytes)")},
        {QStringLiteral("page.jpg"), true, photoReply(QStringLiteral("page.jpg"), jpeg(bound + 1)),
         larger("document page") + QStringLiteral(" (3001 bytes)")},
        {QStringLiteral("long.jpg"), false, photoReply(QStringLiteral("long.jpg"), jpeg(bound), longest + 1), larger("photo") + longer},
        {QStringLiteral("longpage.jpg"), true, photoReply(QStringLiteral("longpage.jpg"), jpeg(100000)),
         larger("document page") + longer},
    };
    // Photos are named by the file's photo notes, document pages by its signable documents. The
    // stage fetches both, but the message has to say which of the two a picture is.
    QStringList photos;
    QStringList pages;
    QHash<QString, const Case*> byAddress;
    for (const Case& c : cases) {
        (c.page ? pages : photos) << c.name;
        byAddress.insert(QStringLiteral("portal://") + c.name, &c);
    }
    TIBF_File* file =
        SeedFile(*app, {Id(1), QStringLiteral("Open"), FileSeed::Mark::Unchanged, TEnumFileType::SiteAssessmentData, 1, 1, photos});
    {
        auto lock = app->Lock();
        file->SetSignableDocuments(QStringLiteral(R"({"documents":[{"pages":["portal://%1"],"isStoredAsPhotos":true}]})")
                                       .arg(pages.join(QStringLiteral("\",\"portal://"))));
        app->SaveAnchor();
    }
    // Answers for photos and pages alike, as both are asked for on the same route. The logo is not
    // in the table and so falls through to the server.
    server->SetRouteHandler([&](const LoggedRequest& request, net::HttpServerReply& reply) {
        const Case* c = request.route == QLatin1String("Photos/Photo")
                            ? byAddress.value(request.QueryValue(QStringLiteral("photoURI")), nullptr)
                            : nullptr;
        if (!c) return false;
        reply.status = 200;
        reply.body = c->body;
        reply.contentType = "application/json";
        return true;
    });
    // The program's logo, over the bound.
    server->SetPhoto(QStringLiteral("portal://eversource.png"), Picture("PNG").leftJustified(100000, '\0'));
    LogCapture log;
    const JobResult r = Run({kvessConnect, kvessGetPhotos, kvessGetPrograms, kvessGetLogos, kvessDisConnect}, {},
                            [](TKVESyncThread& job) { job.maxPhotoBytes = bound; });
    EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed) << r.errorString.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = rtl::PathCombine(GetPhotoFolder(), c.name);
        if (c.message.isEmpty()) {
            EXPECT_EQ(ReadBytes(path), jpeg(bound));
            continue;
        }
        EXPECT_FALSE(QFileInfo::exists(path));
        const QString message = QStringLiteral("[%1]: %2").arg(c.name, c.message);
        // Found by name and cause, not by number, since the place of the pages among the photos is
        // not what is tested here.
        const QStringList shown = r.Progress().filter(message);
        ASSERT_EQ(shown.size(), 1) << r.Progress().join(u'\n').toStdString();
        // Whatever stands between the start and the name, such as the count, is left open, but
        // nothing may follow the cause.
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Skipping (")) && shown[0].endsWith(message)) << shown[0].toStdString();
        EXPECT_EQ(log.InfoMessages().filter(QStringLiteral("TKVESyncThread.DoGetPhotos: ") + shown[0]).size(), 1);
    }
    // The logo's 100000 bytes make a reply far over the limit, so it gets the text for a reply
    // that is too long.
    const QString logo = QStringLiteral("Logo [eversource.png] is not stored: ") + larger("logo") + longer;
    EXPECT_FALSE(QFileInfo::exists(rtl::PathCombine(GetLogosFolder(), QStringLiteral("eversource.png"))));
    EXPECT_TRUE(r.Progress().contains(logo)) << r.Progress().join(u'\n').toStdString();
    EXPECT_EQ(log.InfoMessages().filter(QStringLiteral("TKVESyncThread.DoGetLogos: ") + logo).size(), 1);
}

// What a download of a few files leaves in the store, every row of every table,
// against the result recorded before (support/DownloadGolden.txt;
// KELVANE_WRITE_DOWNLOAD_GOLDEN=1 writes it anew): three files of two areas, one of
// them on the device already (unchanged, so it is read again over its rows), and
// one the server sends that is no JSON object.
TEST_F(DownloadStagesTest, ADownloadOfAFewFilesLeavesTheRowsRecordedBefore) {
    // The recorded rows hold time stamps, so the clock has to stand at the same moment in each
    // run.
    UseFakeClock();
    fakeClock->SetNowLocal(46000.25);  // the photo notes' stamps
    QByteArray list = "[";
    for (int n = 1; n <= 4; ++n) {
        list += QStringLiteral(R"(%1{"id":"%2","fileInfo":{"fileId":"%3","fileType":"SiteAssessmentData"},"clientInfo":{"company":"Firm %3"}})")
                    .arg(n > 1 ? QStringLiteral(",") : QString(), Id(n), QString::number(n))
                    .toUtf8();
        ServeFile({Id(n), QStringLiteral("Firm %1").arg(n), FileSeed::Mark::Unchanged, TEnumFileType::SiteAssessmentData, 2,
                   3, {QStringLiteral("photo%1.jpg").arg(n)}});
    }
    server->SetFixture(QStringLiteral("Files/AssignedFiles"), list + "]");
    // This comes after the loop, because it replaces the text that ServeFile has set for file 3.
    server->SetFileText(Id(3), R"(["not", "an", "object"])");
    // Seeded with the default number of areas while the server sends more, so reading it again has
    // to add rows as well as change some.
    SeedFile(*app, {Id(2), QStringLiteral("Firm 2"), FileSeed::Mark::Unchanged});
    const JobResult r = Run({kvessConnect, kvessGetFiles, kvessDisConnect});
    ASSERT_EQ(r.outcome, TKVEJobOutcome::Completed);
    // File 3 is assigned but not stored, and file 2 counts as downloaded although it was on the
    // device before.
    EXPECT_EQ(r.fileIDs, QStringList({Id(1), Id(2), Id(4)}));

    QStringList rows = DumpStore(app->Database().SQLiteAdapter()->Handle());
    // The documents folder differs from run to run, so its path is replaced by a fixed mark. This
    // has to come before the rows are either written or compared.
    for (QString& row : rows) row.replace(documents->Path(), QStringLiteral("<documents>"));
    // The path is relative, so the test must be started in the folder that holds support.
    const QString path = QStringLiteral("support/DownloadGolden.txt");
    if (qEnvironmentVariableIsSet("KELVANE_WRITE_DOWNLOAD_GOLDEN")) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write((rows.join(u'\n') + u'\n').toUtf8());
        // A run that writes the record ends as skipped, so it cannot be taken for a run that
        // compared anything.
        GTEST_SKIP() << "written " << path.toStdString();
    }
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
    // Empty parts are dropped because the record ends in a line break, which would otherwise add
    // an empty last row.
    const QStringList expected = QString::fromUtf8(in.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // The sizes must agree before the loop, as it indexes both lists with one counter. On a
    // mismatch the whole dump is shown, so the extra or absent row can be found.
    ASSERT_EQ(rows.size(), expected.size()) << rows.join(u'\n').toStdString();
    for (qsizetype i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], expected[i]) << "row " << i;
}

}  // namespace
