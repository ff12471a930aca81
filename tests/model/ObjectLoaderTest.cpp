// The object-graph loader: the anchor's whole stored graph in memory after one walk,
// each object visited once and depth first in property order, lists without a list
// object skipped, long chains without deep recursion, and errors of the store or of
// a property passing to the caller.

#include "model/FileInfo.h"
#include "model/Framework.h"
#include "model/ObjectLoader.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "platform/meta/Collections.h"
#include "platform/orm/Exceptions.h"
#include "platform/orm/MappingExplorer.h"
#include "tests/model/support/FileParts.h"
#include "tests/model/support/ModelStoreFixture.h"

#include <QSet>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// ---- a reflected class of plain objects -------------------------------------------------

// Properties in this order: Children (a generic list, possibly none), Next (an
// object), Label (text). Reading Next raises while `failOnRead` is set.
class TLoaderNode : public rtl::TObject {
public:
    explicit TLoaderNode(QString label = QString()) : label(std::move(label)) {}
    QString label;
    TLoaderNode* next = nullptr;
    std::unique_ptr<meta::TList<TLoaderNode*>> children;  // none until given
    bool failOnRead = false;
    mutable int labelReads = 0;

    TLoaderNode* AddChild(TLoaderNode* child) {
        if (!children) children = std::make_unique<meta::TList<TLoaderNode*>>();
        children->Add(child);
        return child;
    }
};

void RegisterLoaderNode() {
    static std::once_flag once;
    std::call_once(once, [] {
        meta::Registry& reg = meta::Registry::Instance();
        std::lock_guard lock(reg.RegistrationMutex());
        meta::ClassInfo* c = reg.DeclareClass(
            QStringLiteral("TLoaderNode"), QStringLiteral("ObjectLoaderTest"), reg.RootClass(), typeid(TLoaderNode),
            []() -> rtl::TObject* { return new TLoaderNode(); }, meta::ClassKind::Plain);
        const meta::ClassInfo* list = meta::RegisterListClass<meta::TList<TLoaderNode*>>(
            reg, QStringLiteral("TList<ObjectLoaderTest.TLoaderNode>"), c);
        reg.AddProperty(
            c, QStringLiteral("Children"), list,
            [](const rtl::TObject* self) {
                return meta::TValue(static_cast<rtl::TObject*>(static_cast<const TLoaderNode*>(self)->children.get()));
            },
            nullptr, nullptr);
        reg.AddProperty(
            c, QStringLiteral("Next"), c,
            [](const rtl::TObject* self) {
                const auto* n = static_cast<const TLoaderNode*>(self);
                if (n->failOnRead) throw rtl::Exception(QStringLiteral("Next of ") + n->label + QStringLiteral(" failed"));
                return meta::TValue(static_cast<rtl::TObject*>(n->next));
            },
            nullptr, nullptr);
        reg.AddProperty(
            c, QStringLiteral("Label"), reg.Builtin(meta::TypeKind::String),
            [](const rtl::TObject* self) {
                const auto* n = static_cast<const TLoaderNode*>(self);
                ++n->labelReads;
                return meta::TValue(n->label);
            },
            nullptr, nullptr);
        reg.EndRegistration();
    });
}

QStringList Labels(const TObjectLoader& loader) {
    QStringList labels;
    for (rtl::TObject* obj : loader.LoadedObjects()) labels << static_cast<TLoaderNode*>(obj)->label;
    return labels;
}

class ObjectLoaderNodeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterLoaderNode(); }
};

TEST_F(ObjectLoaderNodeTest, WalksDepthFirstInPropertyOrderVisitingEachObjectOnce) {
    // root -> Children [a, b], Next c; a -> Children [a1], Next b; b -> Next root;
    // a1 -> Next a; c -> Children (none).
    TLoaderNode root(QStringLiteral("root")), a(QStringLiteral("a")), b(QStringLiteral("b")), c(QStringLiteral("c")),
        a1(QStringLiteral("a1"));
    root.AddChild(&a);
    root.AddChild(&b);
    root.next = &c;
    a.AddChild(&a1);
    a.next = &b;
    b.next = &root;
    a1.next = &a;
    const TObjectLoader loader(&root);
    EXPECT_EQ(Labels(loader), (QStringList{"root", "a", "a1", "b", "c"}));
    // Properties of other types are not read.
    EXPECT_EQ(root.labelReads + a.labelReads + b.labelReads + c.labelReads + a1.labelReads, 0);
}

TEST_F(ObjectLoaderNodeTest, EmptyReferencesListsAndMissingListObjectsVisitOnlyTheRoot) {
    struct Case {
        const char* name;
        bool emptyList;  // a list object without items, else no list object at all
    };
    for (const Case& c : {Case{"no list object", false}, Case{"empty list", true}}) {
        SCOPED_TRACE(c.name);
        TLoaderNode root(QStringLiteral("root"));
        if (c.emptyList) root.children = std::make_unique<meta::TList<TLoaderNode*>>();
        const TObjectLoader loader(&root);
        EXPECT_EQ(Labels(loader), QStringList{QStringLiteral("root")});
    }
    const TObjectLoader none(nullptr);
    EXPECT_TRUE(none.LoadedObjects().empty());
}

// A chain far longer than a recursive walk could follow on the thread's stack.
TEST_F(ObjectLoaderNodeTest, ALongChainIsWalkedWithoutDeepRecursion) {
    constexpr int kLength = 200000;
    std::vector<std::unique_ptr<TLoaderNode>> nodes;
    nodes.reserve(kLength);
    for (int i = 0; i < kLength; ++i) {
        nodes.push_back(std::make_unique<TLoaderNode>());
        if (i > 0) nodes[size_t(i - 1)]->next = nodes.back().get();
    }
    nodes.back()->next = nodes.front().get();
    const TObjectLoader loader(nodes.front().get());
    ASSERT_EQ(loader.LoadedObjects().size(), size_t(kLength));
    EXPECT_EQ(loader.LoadedObjects().back(), nodes.back().get());
}

TEST_F(ObjectLoaderNodeTest, AnErrorReadingAPropertyPassesToTheCaller) {
    TLoaderNode root(QStringLiteral("root")), a(QStringLiteral("a"));
    root.AddChild(&a);
    a.failOnRead = true;
    try {
        const TObjectLoader loader(&root);
        ADD_FAILURE() << "no exception";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Next of a failed"));
    }
}

// ---- the stored graph -------------------------------------------------------------------

class ObjectLoaderTest : public ModelStoreFixture {
protected:
    // The rows of every mapped table.
    int64_t StoredRows() const {
        int64_t rows = 0;
        for (const orm::TClassMapping* map : manager->Mapping().Classes()) rows += Count(map->Table());
        return rows;
    }

    // The anchor with a file of two areas of two items each (every first item
    // controlling the second), the file's building, program, information, utility,
    // schedule, to-do and user links, an organisation (with its information item and
    // parent) named by the program and every item, the user's sync state, a request
    // and a usage record. Everything stored is reachable from the anchor.
    rtl::TGUID SaveAnchor() {
        auto* parent = new TIKF_Organization();
        auto* organization = new TIKF_Organization();
        organization->SetIsSubOrganizationOf(parent);
        auto* info = new TIKF_OrganizationInformationItem();
        info->SetOrganization(organization);
        organization->OrganizationInformationItems()->Add(info);

        auto* program = new TIBF_Program();
        program->SetOwner(organization);
        auto* file = new TIBF_File();
        file->SetBuilding(new TIBF_Building());
        file->Set_Program(program);
        file->SetBuildingInfo(new TIBF_BuildingInfo());
        file->SetClientInfo(new TIBF_ClientInfo());
        file->SetProjectInfo(new TIBF_ProjectInfo());
        for (int n = 0; n < 2; ++n) {
            auto* area = new TIBF_Area();
            area->Set_File(file);
            file->Areas()->Add(area);
            for (int i = 0; i < 2; ++i) {
                auto* item = new TIBF_AreaItem();
                item->SetArea(area);
                item->SetOrganization(organization);
                area->AreaItems()->Add(item);
            }
            auto* entry = new TIBF_ControlAreaItem();
            entry->SetControl((*area->AreaItems())[0]);
            (*area->AreaItems())[0]->ControlledItems()->Add(entry);
        }
        AddFileParts(file);

        auto* anchor = new TIBF_UserExtension();
        anchor->TransferFiles()->Add(file);
        auto* syncState = new TIBF_LibrarySyncUserState();
        syncState->ClassStates()->Add(new TIBF_LibrarySyncClassState());
        syncState->ClassStates()->Add(new TIBF_LibrarySyncClassState());
        anchor->SetSyncUserState(syncState);
        anchor->UserRequests()->Add(new TIBF_UserRequest());
        auto* record = new TIBF_TimeRecord();
        record->SetBacklink(anchor);
        anchor->UsageRecords()->Add(record);
        manager->Save(anchor);
        return anchor->ID;
    }
};

TEST_F(ObjectLoaderTest, TheAnchorsWholeStoredGraphIsInMemoryAfterTheWalk) {
    const rtl::TGUID anchorId = SaveAnchor();
    const int64_t rows = StoredRows();
    ASSERT_EQ(rows, 29);
    Reopen();
    auto* anchor = manager->Find<TIBF_UserExtension>(anchorId);
    ASSERT_EQ(manager->HeldCount(), 1);

    const TObjectLoader loader(anchor);
    const auto& visited = loader.LoadedObjects();
    EXPECT_EQ(visited.front(), anchor);
    EXPECT_EQ(int64_t(visited.size()), rows);
    EXPECT_EQ(int64_t(manager->HeldCount()), rows);
    QSet<const rtl::TObject*> distinct(visited.begin(), visited.end());
    EXPECT_EQ(distinct.size(), qsizetype(visited.size()));
    // Nothing of the visited objects is left to load.
    const orm::TMappingExplorer& explorer = manager->Explorer();
    for (rtl::TObject* obj : visited) {
        EXPECT_TRUE(manager->IsAttached(obj));
        for (const orm::TRttiOptimization* m : explorer.GetClassStateMembers(meta::ClassOf(obj)))
            EXPECT_TRUE(explorer.IsProxyLoaded(obj, m)) << meta::ClassOf(obj)->Name().toStdString() << "."
                                                        << m->MemberName().toStdString();
    }
}

// From an area: its control item is reached in the area's list and again as the
// Control of its own controlled-item entry; it is walked once, depth first.
TEST_F(ObjectLoaderTest, AnObjectReachedAlongTwoPathsIsWalkedOnce) {
    auto* area = new TIBF_Area();
    auto* control = new TIBF_AreaItem();
    auto* other = new TIBF_AreaItem();
    for (TIBF_AreaItem* item : {control, other}) {
        item->SetArea(area);
        area->AreaItems()->Add(item);
    }
    auto* entry = new TIBF_ControlAreaItem();
    entry->SetControl(control);
    control->ControlledItems()->Add(entry);
    manager->Save(area);
    const rtl::TGUID areaId = area->ID;
    const std::vector<rtl::TGUID> expected = {area->ID, control->ID, entry->ID, other->ID};
    Reopen();

    const TObjectLoader loader(manager->Find<TIBF_Area>(areaId));
    std::vector<rtl::TGUID> ids;
    for (rtl::TObject* obj : loader.LoadedObjects()) ids.push_back(manager->GetIdValue(obj).AsGuid());
    EXPECT_EQ(ids, expected);
}

TEST_F(ObjectLoaderTest, ARootWithoutReferencesOrEntriesVisitsOnlyItself) {
    TIBF_AreaItem fresh;
    EXPECT_EQ(TObjectLoader(&fresh).LoadedObjects(), std::vector<rtl::TObject*>{&fresh});

    manager->Save(new TIBF_AreaItem());
    const rtl::TGUID id = manager->FindAll<TIBF_AreaItem>()[0]->ID;
    Reopen();
    auto* stored = manager->Find<TIBF_AreaItem>(id);
    EXPECT_EQ(TObjectLoader(stored).LoadedObjects(), std::vector<rtl::TObject*>{stored});
}

TEST_F(ObjectLoaderTest, AnErrorOfTheStorePassesToTheCaller) {
    const rtl::TGUID anchorId = SaveAnchor();
    Reopen();
    auto* anchor = manager->Find<TIBF_UserExtension>(anchorId);
    connection->Execute(QStringLiteral("DROP TABLE IBF_CONTROL_AREA_ITEM"));
    EXPECT_THROW(TObjectLoader{anchor}, orm::ESQLiteError);
}

}  // namespace
