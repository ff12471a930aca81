// A whole project file graph written, read into fresh objects and written again;
// and the same through a store, where the writer loads lazy associations first.

#include "tests/model/support/ObjectGraphFixture.h"

#include "model/ModelRegistration.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/ObjectGraphReader.h"
#include "model/objectgraph/ObjectGraphWriter.h"
#include "platform/json/JsonParser.h"
#include "platform/meta/Registry.h"
#include "tests/support/FakeApplication.h"
#include "tests/support/StoreFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace objectgraph;

class ObjectGraphRoundTripTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterModelTypes(); }

    // Reads `text` into fresh objects of `into`; returns the root.
    TIBF_File* Read(const QString& text, Graph& into, FindObjectRecorder& recorder) {
        recorder.graph = &into;
        TKelvaneJsonDeserializer reader;
        reader.OnFindObject = recorder.Handler();
        std::unique_ptr<json::Node> document = json::Parse(text);
        return dynamic_cast<TIBF_File*>(reader.FromJson(document.get(), FileClass()));
    }
    static const meta::ClassInfo* FileClass() { return meta::Registry::Instance().FindClass(typeid(TIBF_File)); }

    FakeApplication app;
    ApplicationScope scope{&app};
};

TEST_F(ObjectGraphRoundTripTest, AProjectFileReadIntoFreshObjectsWritesTheSameDocumentAndKeepsEveryValue) {
    Graph graph;
    const ProjectFile pf = BuildProjectFile(graph, 2, 3);
    TKelvaneJsonSerializer writer;
    const QString first = writer.ToJson(pf.file);

    Graph fresh;
    FindObjectRecorder recorder;
    TIBF_File* file = Read(first, fresh, recorder);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(app.isDeserializing());
    // One object per entity written in full or as an id-only object; back references need no lookup.
    EXPECT_EQ(recorder.calls.size(), 1 + 1 + 3 + 2 * (1 + 3 + 1) + 2 * (1 + 2) + 2 + 2);
    EXPECT_TRUE(recorder.calls.contains(QStringLiteral("TIBF_Program:") + pf.program->ID.ToString()));

    const QString second = TKelvaneJsonSerializer().ToJson(file);
    EXPECT_EQ(Canonical(second), Canonical(first));
    // Every value the writer writes came back exactly (GUIDs, date-times, doubles,
    // texts); the members marked MobileNoSync are not transported and the program
    // travels by identity only.
    const QStringList differences = CompareGraphs(pf.file, file);
    EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(file->_Program()->ID, pf.program->ID);
    EXPECT_EQ(file->_Program()->Title(), QString());
    EXPECT_EQ(file->Building(), nullptr);
    EXPECT_EQ(file->VisibleToUsers()->Count(), 0);
    EXPECT_EQ((*(*file->Areas())[0]->AreaItems())[0]->Organization(), nullptr);
}

TEST_F(ObjectGraphRoundTripTest, FieldsWithoutAPropertyOfTheirNameAreReadBack) {
    // FJSONDatd (property JSONData), FTags, FOtherCosts and FUseDeemedSavings have no
    // property named like their key; the reader still reads them back.
    Graph graph;
    const ProjectFile pf = BuildProjectFile(graph, 1, 1);
    TIBF_Utility* utility = (*pf.file->Utilities())[0];
    utility->SetJSONData(QStringLiteral("{\"tiers\":[1,2]}"));
    const orm::TMappingExplorer& explorer = orm::TMappingExplorer::Default();
    auto set = [&explorer](rtl::TObject* obj, const char* field, const meta::TValue& value) {
        explorer.SetMemberValue(obj, explorer.FindMember(meta::ClassOf(obj), QString::fromLatin1(field)), value);
    };
    set(pf.areas[0], "FTags", meta::TValue(QStringLiteral("north;wing")));
    set(pf.items[0], "FOtherCosts", meta::TValue(12.5));
    set(pf.items[0], "FUseDeemedSavings", meta::TValue(true));
    const QString text = TKelvaneJsonSerializer().ToJson(pf.file);
    ASSERT_TRUE(text.contains(QStringLiteral("\"JSONDatd\":\"{\\\"tiers\\\":[1,2]}\"")));

    Graph fresh;
    FindObjectRecorder recorder;
    TIBF_File* file = Read(text, fresh, recorder);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ((*file->Utilities())[0]->JSONData(), rtl::Nullable<QString>(QStringLiteral("{\"tiers\":[1,2]}")));
    struct Case {
        rtl::TObject* original;
        rtl::TObject* read;
        const char* field;
    };
    const Case cases[] = {
        {pf.areas[0], (*file->Areas())[0], "FTags"},
        {pf.items[0], (*(*file->Areas())[0]->AreaItems())[0], "FOtherCosts"},
        {pf.items[0], (*(*file->Areas())[0]->AreaItems())[0], "FUseDeemedSavings"},
    };
    for (const Case& c : cases) {
        const orm::TRttiOptimization* member = explorer.FindMember(meta::ClassOf(c.original), QString::fromLatin1(c.field));
        ASSERT_NE(member, nullptr) << c.field;
        EXPECT_FALSE(explorer.GetValue(c.read, member).IsEmptyOrNull()) << c.field;
        EXPECT_TRUE(explorer.GetValue(c.original, member) == explorer.GetValue(c.read, member)) << c.field;
    }
}

// The same graph saved in a store and written from a manager that has loaded only
// the file: every lazy association is loaded on the way, the program included.
class ObjectGraphStoreTest : public ObjectGraphRoundTripTest, protected testsupport::TempStore {
protected:
    // The manager's objects go while the application double is still in place.
    void TearDown() override { manager.reset(); }
};

TEST_F(ObjectGraphStoreTest, AStoredFileIsWrittenWithItsLazyAssociationsLoaded) {
    // Built on the heap without a graph: the manager owns what it saves.
    Graph graph;
    const ProjectFile pf = BuildProjectFile(graph, 2, 2);
    const QString inMemory = TKelvaneJsonSerializer().ToJson(pf.file);

    // Save copies read from the document (the manager takes ownership of them).
    TKelvaneJsonDeserializer reader;
    std::vector<rtl::TObject*> made;
    reader.OnFindObject = [&made](TCustomJsonDeserializer*, const meta::ClassInfo* cls, const QString& id,
                                  rtl::TObject*& resolved) {
        resolved = orm::TMappingExplorer::CreateInstance(cls);
        orm::TMappingExplorer::Default().SetIdValue(resolved, meta::TValue(rtl::TGUID::FromString(id)));
        made.push_back(resolved);
    };
    std::unique_ptr<json::Node> document = json::Parse(inMemory);
    auto* copy = dynamic_cast<TIBF_File*>(reader.FromJson(document.get(), FileClass()));
    ASSERT_NE(copy, nullptr);
    manager->SaveWithId(copy);
    const rtl::TGUID fileId = copy->ID;
    const rtl::TGUID programId = copy->_Program()->ID;
    manager = NewManager();

    auto* loaded = manager->Find<TIBF_File>(fileId);
    ASSERT_NE(loaded, nullptr);
    const QString fromStore = TKelvaneJsonSerializer().ToJson(loaded);
    std::unique_ptr<json::Node> written = json::Parse(fromStore);
    const json::Node* program = written->AsObject()->Find(u"Program");
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->IsObject());
    const json::Object* id = program->AsObject();
    ASSERT_EQ(id->Count(), 3);
    EXPECT_EQ(id->Name(0), QStringLiteral("$typename"));
    EXPECT_EQ(id->ValueAt(0)->ValueText(), QStringLiteral("IBF_Program"));
    EXPECT_EQ(id->Name(1), QStringLiteral("$id"));
    EXPECT_EQ(id->Name(2), QStringLiteral("ID"));
    EXPECT_EQ(id->ValueAt(2)->ValueText(), programId.ToString());
    EXPECT_EQ(Canonical(fromStore), Canonical(inMemory));
}

TEST_F(ObjectGraphStoreTest, ADownloadThatFailsLeavesTheStoreAsItWas) {
    auto* file = new TIBF_File();
    file->ID = rtl::TGUID::FromString(QStringLiteral("{33333333-0000-4000-8000-000000000001}"));
    file->SetFileID(QStringLiteral("before"));
    auto* area = new TIBF_Area();
    area->ID = rtl::TGUID::FromString(QStringLiteral("{33333333-0000-4000-8000-000000000002}"));
    area->SetName(QStringLiteral("North"));
    area->Set_File(file);
    file->Areas()->Add(area);
    manager->SaveWithId(file);
    const rtl::TGUID fileId = file->ID;
    manager = NewManager();

    // The download's lookup: the stored object, else a new one saved with its identity.
    TKelvaneJsonDeserializer reader;
    reader.OnFindObject = [this](TCustomJsonDeserializer*, const meta::ClassInfo* cls, const QString& id,
                                 rtl::TObject*& resolved) {
        const rtl::TGUID guid = rtl::TGUID::FromString(id);
        if ((resolved = manager->Find(cls, guid))) return;
        resolved = orm::TMappingExplorer::CreateInstance(cls);
        orm::TMappingExplorer::Default().SetIdValue(resolved, meta::TValue(guid));
        manager->SaveWithId(resolved);
    };
    // Valid up to the second area's last member.
    const QString text = QStringLiteral(
        "{\"$typename\":\"IBF_File\",\"$id\":1,\"ID\":\"{33333333-0000-4000-8000-000000000001}\",\"FileID\":\"after\","
        "\"Areas\":[{\"$typename\":\"IBF_Area\",\"$id\":2,\"ID\":\"{33333333-0000-4000-8000-000000000003}\",\"Name\":\"new\","
        "\"File\":{\"$ref\":1}},{\"$typename\":\"IBF_Area\",\"$id\":3,\"ID\":\"{33333333-0000-4000-8000-000000000002}\","
        "\"Name\":\"changed\",\"File\":{\"$ref\":1},\"Width\":1,\"B1\":\"yes\"}]}");
    std::unique_ptr<json::Node> document = json::Parse(text);
    EXPECT_THROW(reader.FromJson(document.get(), FileClass()), EIncompatibleJsonValueType);

    EXPECT_EQ(Count("IBF_AREA"), 1);  // the new area was never asked for, so never saved
    auto* stored = manager->Find<TIBF_File>(fileId);
    ASSERT_NE(stored, nullptr);
    EXPECT_FALSE(manager->HasChanges(stored));
    manager->Flush();
    manager = NewManager();
    stored = manager->Find<TIBF_File>(fileId);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->FileID(), QStringLiteral("before"));
    ASSERT_EQ(stored->Areas()->Count(), 1);
    EXPECT_EQ((*stored->Areas())[0]->Name(), QStringLiteral("North"));
    EXPECT_FALSE(app.isDeserializing());

    // The same document without the error reads into the stored objects.
    const QString good = QString(text).replace(QStringLiteral(",\"B1\":\"yes\""), QString());
    document = json::Parse(good);
    EXPECT_EQ(reader.FromJson(document.get(), FileClass()), stored);
    EXPECT_EQ(stored->FileID(), QStringLiteral("after"));
    ASSERT_EQ(stored->Areas()->Count(), 2);
    EXPECT_EQ((*stored->Areas())[1]->Name(), QStringLiteral("changed"));
}

}  // namespace
