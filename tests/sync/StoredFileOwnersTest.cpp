// Which stored files own an object, and the file download that uses it: a downloaded
// file that names an object of another stored file is not stored while that file
// stays on the device, and is stored once the file whose copy the download replaces
// has its new copy, in either order.

#include "model/FileInfo.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/ObjectGraphWriter.h"
#include "platform/orm/ObjectManager.h"
#include "sync/StoredFileOwners.h"
#include "tests/support/LogCapture.h"
#include "tests/sync/support/SyncFixture.h"

#include <functional>

// Named, not anonymous: the unity build compiles this file with the other tests.
namespace storedfileowners {

using namespace testsupport;

const QString FileL = QStringLiteral("{D0000000-0000-4000-8000-00000000000D}");
const QString FileC = QStringLiteral("{C0000000-0000-4000-8000-00000000000C}");
const QString FileS = QStringLiteral("{5E000000-0000-4000-8000-000000000005}");
const QString FileG = QStringLiteral("{6E000000-0000-4000-8000-000000000006}");
const QString Program = QStringLiteral("{A1B2C3D4-0000-4000-8000-0000000000AA}");

QString Braced(const rtl::TGUID& id) { return id.ToString(); }

// What a stored file holds, one line per object, each naming where it is: the
// client information, then the areas in list order, each followed by its items.
QStringList Content(orm::TObjectManager& om, const QString& fileID) {
    QStringList lines;
    TIBF_File* file = om.Find<TIBF_File>(rtl::TGUID::FromString(fileID));
    if (!file) return {QStringLiteral("no file")};
    if (const TIBF_ClientInfo* client = file->ClientInfo())
        lines << QStringLiteral("client %1 %2").arg(Braced(client->ID), client->Company());
    for (TIBF_Area* area : *file->Areas()) {
        lines << QStringLiteral("area %1 %2 in %3")
                     .arg(Braced(area->ID), area->Name(), area->_File() ? Braced(area->_File()->ID) : QStringLiteral("-"));
        for (TIBF_AreaItem* item : *area->AreaItems())
            lines << QStringLiteral("item %1 %2 in %3")
                         .arg(Braced(item->ID), item->Name(), item->Area() ? Braced(item->Area()->ID) : QStringLiteral("-"));
    }
    return lines;
}

// The server's text of a file built from the seed, changed before it is written (a
// program the change gives it is freed with it).
QByteArray ServerText(const FileSeed& seed, const std::function<void(TIBF_File*)>& change) {
    TIBF_File* file = BuildFileGraph(seed);
    change(file);
    const QByteArray text = TKelvaneJsonSerializer().ToJson(file).toUtf8();
    delete file->_Program();
    FreeGraph(file);
    return text;
}

class StoredFileOwnersTest : public SyncFixture {
protected:
    TIBF_Area* AreaOf(TIBF_File* file, int index) { return (*file->Areas())[index]; }
    // A program stored on the device, which files refer to by its id.
    TIBF_Program* StoreProgram() {
        auto lock = app->Lock();
        auto* program = new TIBF_Program();
        program->ID = rtl::TGUID::FromString(Program);
        program->SetTitle(QStringLiteral("Lighting 2026"));
        app->ObjectManager()->SaveWithId(program);
        app->ObjectManager()->Flush();
        return program;
    }
};

TEST_F(StoredFileOwnersTest, AnObjectBelongsToTheFileWhoseRemovalTakesIt) {
    TIBF_File* file = SeedFile(*app, {FileL, QStringLiteral("Lima"), FileSeed::Mark::Unchanged});
    TIBF_Program* program = StoreProgram();
    QString utility, tieredCost, building;
    {
        auto lock = app->Lock();
        orm::TObjectManager& om = *app->ObjectManager();
        auto* u = new TIBF_Utility();
        u->ID = rtl::TGUID::NewGuid();
        u->Set_File(file);
        file->Utilities()->Add(u);
        auto* cost = new TIBF_TieredCost();
        cost->ID = rtl::TGUID::NewGuid();
        cost->SetUtility(u);
        u->TieredCosts()->Add(cost);
        auto* b = new TIBF_Building();
        b->ID = rtl::TGUID::NewGuid();
        file->SetBuilding(b);
        file->Set_Program(program);
        om.SaveOrUpdate(file);
        om.Flush();
        utility = Braced(u->ID);
        tieredCost = Braced(cost->ID);
        building = Braced(b->ID);
    }
    QString area, item, client;
    {
        auto lock = app->Lock();
        area = Braced(AreaOf(file, 0)->ID);
        item = Braced((*AreaOf(file, 0)->AreaItems())[0]->ID);
        client = Braced(file->ClientInfo()->ID);
    }
    struct Case {
        const char* label;
        std::function<rtl::TObject*(orm::TObjectManager&)> find;
        bool owned;
    };
    const auto by = [](auto type, const QString& id) {
        return [id](orm::TObjectManager& om) -> rtl::TObject* {
            return om.Find<typename decltype(type)::type>(rtl::TGUID::FromString(id));
        };
    };
    const Case cases[] = {
        {"the file itself", by(std::type_identity<TIBF_File>{}, FileL), true},
        {"an area", by(std::type_identity<TIBF_Area>{}, area), true},
        {"an item of an area", by(std::type_identity<TIBF_AreaItem>{}, item), true},
        {"the client information", by(std::type_identity<TIBF_ClientInfo>{}, client), true},
        {"a utility", by(std::type_identity<TIBF_Utility>{}, utility), true},
        {"a tiered cost of a utility", by(std::type_identity<TIBF_TieredCost>{}, tieredCost), true},
        {"the program", by(std::type_identity<TIBF_Program>{}, Program), false},
        {"the building", by(std::type_identity<TIBF_Building>{}, building), false},
    };
    for (const Case& c : cases) {
        // A manager that has loaded nothing: what it follows is read from the rows.
        const std::unique_ptr<orm::TObjectManager> store = StoreReader();
        rtl::TObject* object = c.find(*store);
        ASSERT_NE(object, nullptr) << c.label;
        QStringList owners;
        for (TIBF_File* owner : TStoredFileOwners(*store).FilesOwning(object)) owners << Braced(owner->ID);
        EXPECT_EQ(owners, c.owned ? QStringList{FileL} : QStringList{}) << c.label;
    }
}

TEST_F(StoredFileOwnersTest, AFileThatReusesAnIdOfAFileWithUnsentWorkIsNotStoredAndTheOtherStaysAsItWas) {
    struct Case {
        const char* reused;
        const char* className;
        // Gives the server's file the id of the local file's object.
        std::function<void(TIBF_File* server, TIBF_File* local)> reuse;
    };
    const Case cases[] = {
        {"an area's", "TIBF_Area", [](TIBF_File* server, TIBF_File* local) { (*server->Areas())[0]->ID = (*local->Areas())[1]->ID; }},
        {"an item's", "TIBF_AreaItem",
         [](TIBF_File* server, TIBF_File* local) {
             (*(*server->Areas())[0]->AreaItems())[0]->ID = (*(*local->Areas())[1]->AreaItems())[0]->ID;
         }},
        {"the client information's", "TIBF_ClientInfo",
         [](TIBF_File* server, TIBF_File* local) { server->ClientInfo()->ID = local->ClientInfo()->ID; }},
        // A text served as the server's file whose file is the local one.
        {"the file's", "TIBF_File", [](TIBF_File* server, TIBF_File* local) { server->ID = local->ID; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reused);
        Reset();
        // Unsent work: modified, its upload refused as locked.
        TIBF_File* local = SeedFile(*app, {FileL, QStringLiteral("Lima"), FileSeed::Mark::Modified,
                                           TEnumFileType::SiteAssessmentData, 3, 1});
        server->RefuseUpload(FileL, 409);
        const FileSeed serverSeed{FileS, QStringLiteral("Server file"), FileSeed::Mark::Unchanged,
                                  TEnumFileType::SiteAssessmentData, 1, 1};
        const FileSeed other{FileG, QStringLiteral("Globex"), FileSeed::Mark::Unchanged};
        AssignFiles({serverSeed, other});
        QStringList before;
        QString reusedID;
        {
            auto lock = app->Lock();
            before = Content(*app->ObjectManager(), FileL);
            server->SetFileText(FileS, ServerText(serverSeed, [&](TIBF_File* file) {
                (*file->Areas())[0]->SetName(QStringLiteral("Server area"));
                (*(*file->Areas())[0]->AreaItems())[0]->SetName(QStringLiteral("Server item"));
                c.reuse(file, local);
                // The reused id, as the file names it.
                const QString name = QString::fromLatin1(c.className);
                reusedID = name == QLatin1String("TIBF_Area")         ? (*file->Areas())[0]->ID.ToStringNoBraces()
                           : name == QLatin1String("TIBF_AreaItem")   ? (*(*file->Areas())[0]->AreaItems())[0]->ID.ToStringNoBraces()
                           : name == QLatin1String("TIBF_ClientInfo") ? file->ClientInfo()->ID.ToStringNoBraces()
                                                                      : file->ID.ToStringNoBraces();
            }));
        }
        LogCapture log;
        const JobResult r = Run(SyncAll);
        EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed);
        EXPECT_TRUE(r.success);
        EXPECT_EQ(r.keptFileIDs, QStringList{NoBraces(FileL)});

        // Read back through a second manager: as typed, where it was, still modified.
        EXPECT_EQ(Content(*StoreReader(), FileL), before);
        EXPECT_EQ(before.size(), 7);  // the client information, three areas with an item each
        const StoredFile stored = Stored(FileL);
        EXPECT_TRUE(stored.modified);
        EXPECT_FALSE(stored.done);
        // The refused file is not stored; the rest of the download is.
        EXPECT_FALSE(StoredFileOf(FileS).has_value());
        EXPECT_TRUE(StoredFileOf(FileG).has_value());
        EXPECT_EQ(r.fileIDs, QStringList{FileG});
        // The job's log and the screen's (its progress) name the refused file and why.
        const QString refusal = QStringLiteral("file %1 [Server file] is not stored: its %2 %3 belongs to file %4 [Lima], which "
                                               "stays on this device with changes the server has not accepted")
                                    .arg(FileS, QString::fromLatin1(c.className), reusedID, NoBraces(FileL));
        EXPECT_EQ(log.LinesWith(QStringLiteral("is not stored")),
                  log.LinesWith(QStringLiteral("TKVESyncThread.DoGetFiles: ") + refusal));
        EXPECT_EQ(log.LinesWith(QStringLiteral("is not stored")).size(), 1);
        // The screen's line ends with what the user can do.
        EXPECT_EQ(r.Progress().filter(QStringLiteral("is not stored")),
                  QStringList{refusal + QStringLiteral(". This device has no copy of it; the program's operator must "
                                                       "correct the file on the server.")});
    }
}

TEST_F(StoredFileOwnersTest, AnAreaMovesOutOfAReplacedFileInEitherOrderAndStaysWhenTheNewCopyKeepsIt) {
    struct Case {
        bool serverFileFirst;
        bool newCopyKeepsTheArea;
    };
    const Case cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "the server's file " << (c.serverFileFirst ? "first" : "last") << ", the new copy "
                                          << (c.newCopyKeepsTheArea ? "keeps" : "drops") << " the area");
        Reset();
        // Uploaded unchanged: the upload keeps it until the download's new copy comes.
        TIBF_File* local = SeedFile(*app, {FileC, QStringLiteral("Charlie"), FileSeed::Mark::Unchanged,
                                           TEnumFileType::SiteAssessmentData, 2, 1});
        StoreProgram();
        QString first, moved;
        {
            auto lock = app->Lock();
            first = Braced(AreaOf(local, 0)->ID);
            moved = Braced(AreaOf(local, 1)->ID);
        }
        const FileSeed serverSeed{FileS, QStringLiteral("Server file"), FileSeed::Mark::Unchanged,
                                  TEnumFileType::SiteAssessmentData, 1, 1};
        const FileSeed copySeed{FileC, QStringLiteral("Charlie"), FileSeed::Mark::Unchanged, TEnumFileType::SiteAssessmentData,
                                c.newCopyKeepsTheArea ? 2 : 1, 1};
        AssignFiles(c.serverFileFirst ? QList<FileSeed>{serverSeed, copySeed} : QList<FileSeed>{copySeed, serverSeed});
        // Both refer to the stored program, which no file owns.
        const auto withProgram = [](TIBF_File* file) {
            auto* program = new TIBF_Program();
            program->ID = rtl::TGUID::FromString(Program);
            file->Set_Program(program);
        };
        server->SetFileText(FileS, ServerText(serverSeed, [&](TIBF_File* file) {
            (*file->Areas())[0]->ID = rtl::TGUID::FromString(moved);
            (*file->Areas())[0]->SetName(QStringLiteral("Moved area"));
            withProgram(file);
        }));
        server->SetFileText(FileC, ServerText(copySeed, [&](TIBF_File* file) {
            (*file->Areas())[0]->ID = rtl::TGUID::FromString(first);
            if (c.newCopyKeepsTheArea) (*file->Areas())[1]->ID = rtl::TGUID::FromString(moved);
            withProgram(file);
        }));

        LogCapture log;
        const JobResult r = Run({kvessConnect, kvessPostFiles, kvessGetFiles, kvessDisConnect});
        EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed);

        const std::unique_ptr<orm::TObjectManager> store = StoreReader();
        ASSERT_TRUE(StoredFileOf(FileC).has_value());
        EXPECT_EQ(Stored(FileC).areaIDs, c.newCopyKeepsTheArea ? QStringList({first, moved}) : QStringList{first});
        const auto* program = store->Find<TIBF_Program>(rtl::TGUID::FromString(Program));
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(program->Title(), QStringLiteral("Lighting 2026"));
        EXPECT_EQ(store->Find<TIBF_File>(rtl::TGUID::FromString(FileC))->_Program(), program);
        const QStringList refused = log.LinesWith(QStringLiteral("is not stored"));
        if (c.newCopyKeepsTheArea) {
            // The new copy holds the area and stays: the server's file does not take it.
            EXPECT_FALSE(StoredFileOf(FileS).has_value());
            EXPECT_EQ(Content(*store, FileC).filter(QStringLiteral("area ") + moved),
                      QStringList{QStringLiteral("area %1 Area 2 in %2").arg(moved, FileC)});
            ASSERT_EQ(refused.size(), 1);
            EXPECT_TRUE(refused[0].contains(QStringLiteral("file %1 [Server file] is not stored: its TIBF_Area %2 belongs to "
                                                           "file %3 [Charlie], which stays on this device")
                                                .arg(FileS, NoBraces(moved), NoBraces(FileC))))
                << refused[0].toStdString();
            EXPECT_FALSE(refused[0].contains(QStringLiteral("changes the server has not accepted")));
            EXPECT_EQ(r.fileIDs, QStringList{FileC});
        } else {
            ASSERT_TRUE(StoredFileOf(FileS).has_value());
            EXPECT_EQ(Content(*store, FileS).filter(QStringLiteral("area ") + moved), QStringList{QStringLiteral("area %1 Moved area in %2").arg(moved, FileS)});
            EXPECT_EQ(store->Find<TIBF_File>(rtl::TGUID::FromString(FileS))->_Program(), program);
            EXPECT_TRUE(refused.isEmpty());
            EXPECT_EQ(QSet<QString>(r.fileIDs.begin(), r.fileIDs.end()), QSet<QString>({FileC, FileS}));
        }
        EXPECT_EQ(log.LinesWith(QStringLiteral("waits for its new copy")).size(), c.serverFileFirst ? 1 : 0);
    }
}

}  // namespace storedfileowners
