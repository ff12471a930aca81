// The object cloner: copies of stored area items and files that save and reload as
// objects of their own (each new list entry refers back to its new owner), content
// copied into an existing item whose replaced entries are removed through the object
// manager, member paths left out, shared and owned members, the guard against
// endless recursion and failures of the store half-way.

#include "model/FileInfo.h"
#include "model/ObjectCloner.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/orm/Exceptions.h"
#include "tests/model/support/ModelStoreFixture.h"
#include "tests_model/ModelTestRegistration.h"
#include "tests_model/ObjectClonerTest.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

using Items = meta::TList<TIBF_AreaItem*>;

// The identifiers of a saved file: one area with a control item controlling two other
// items (entries with counts 2 and 3), and a second area with an item controlling one.
struct Scene {
    rtl::TGUID file, area, control, first, second, otherArea, target;
    rtl::TGUID entries[2];
    rtl::TGUID targetEntry;
};

// The store with the model's entities and the cloner's test classes.
class ObjectClonerTest : public ModelStoreFixture {
protected:
    static void SetUpTestSuite() {
        ModelStoreFixture::SetUpTestSuite();
        RegisterModelTestTypes();
    }
    const orm::TMappingExplorer& Explorer() const { return manager->Explorer(); }
    TIBF_AreaItem* Item(const rtl::TGUID& id) { return manager->Find<TIBF_AreaItem>(id); }

    static TIBF_AreaItem* AddItem(TIBF_Area* area, const QString& name) {
        auto* item = new TIBF_AreaItem();
        item->SetName(name);
        item->SetClassIdentifier(name + QStringLiteral("Class"));
        item->SetArea(area);
        area->AreaItems()->Add(item);
        return item;
    }
    static TIBF_ControlAreaItem* AddEntry(TIBF_AreaItem* control, const TIBF_AreaItem* controlled, int count) {
        auto* entry = new TIBF_ControlAreaItem();
        entry->SetControl(control);
        entry->SetAreaItemLinkID(controlled->ID);
        entry->SetControlledCount(count);
        control->ControlledItems()->Add(entry);
        return entry;
    }

    Scene SaveScene() {
        auto* file = new TIBF_File();
        file->SetFileID(QStringLiteral("1024"));
        file->SetBuilding(new TIBF_Building());
        file->SetBuildingInfo(new TIBF_BuildingInfo());
        auto* area = new TIBF_Area();
        area->SetName(QStringLiteral("Hall"));
        area->Set_File(file);
        file->Areas()->Add(area);
        TIBF_AreaItem* control = AddItem(area, QStringLiteral("Sensor"));
        control->SetF1(12.5);
        control->SetItemCount(4);
        control->SetAreaItemHashID(QStringLiteral("6A9FAC8A2015EF438CB153FBEC49767D"));
        TIBF_AreaItem* first = AddItem(area, QStringLiteral("Lamp A"));
        TIBF_AreaItem* second = AddItem(area, QStringLiteral("Lamp B"));
        auto* otherArea = new TIBF_Area();
        otherArea->SetName(QStringLiteral("Office"));
        otherArea->Set_File(file);
        file->Areas()->Add(otherArea);
        TIBF_AreaItem* target = AddItem(otherArea, QStringLiteral("Timer"));
        target->SetF1(1.0);
        manager->Save(file);
        // The entries name their items by identifier: added once the items have one.
        TIBF_ControlAreaItem* e1 = AddEntry(control, first, 2);
        TIBF_ControlAreaItem* e2 = AddEntry(control, second, 3);
        TIBF_ControlAreaItem* e3 = AddEntry(target, first, 7);
        manager->Flush();
        return Scene{file->ID, area->ID, control->ID, first->ID, second->ID, otherArea->ID, target->ID,
                     {e1->ID, e2->ID}, e3->ID};
    }

    // Frees a copy that was never saved, with its new entries.
    static void FreeUnsaved(std::unique_ptr<TIBF_AreaItem> copy) {
        for (TIBF_ControlAreaItem* entry : *copy->ControlledItems()) delete entry;
    }
};

// An item's entries as (link, count, refers back to the item) texts, in list order.
QStringList EntryTexts(const TIBF_AreaItem* item) {
    QStringList texts;
    for (const TIBF_ControlAreaItem* e : *item->ControlledItems())
        texts << QStringLiteral("%1 x%2%3")
                     .arg(e->AreaItemLinkID().ToString(),
                          e->ControlledCount().IsNull() ? QStringLiteral("null") : QString::number(e->ControlledCount().Value()),
                          e->Control() == item ? QString() : QStringLiteral(" (other owner)"));
    return texts;
}

QStringList Texts(std::initializer_list<std::pair<rtl::TGUID, int>> entries) {
    QStringList texts;
    for (const auto& [link, count] : entries) texts << QStringLiteral("%1 x%2").arg(link.ToString()).arg(count);
    return texts;
}

// ---- Clone ------------------------------------------------------------------------------

TEST_F(ObjectClonerTest, ACloneOfAControlItemSavesAndReloadsOwningItsOwnControlledItems) {
    const Scene scene = SaveScene();
    Reopen();
    TIBF_AreaItem* source = Item(scene.control);
    ASSERT_NE(source, nullptr);

    std::unique_ptr<TIBF_AreaItem> copy = TObjectCloner::Clone(Explorer(), source);
    EXPECT_TRUE(copy->ID.IsEmpty());
    EXPECT_EQ(copy->Name(), QStringLiteral("Sensor"));
    EXPECT_EQ(copy->F1(), rtl::Nullable<double>(12.5));
    EXPECT_EQ(copy->AreaItemHashID(), source->AreaItemHashID());
    EXPECT_EQ(copy->Area(), source->Area());  // references are shared
    ASSERT_EQ(copy->ControlledItems()->Count(), 2);
    for (int i = 0; i < 2; ++i) {
        TIBF_ControlAreaItem* entry = (*copy->ControlledItems())[i];
        EXPECT_NE(entry, (*source->ControlledItems())[i]);
        EXPECT_TRUE(entry->ID.IsEmpty());
        EXPECT_EQ(entry->Control(), copy.get());  // the new entry is the copy's
    }
    const QStringList expected = Texts({{scene.first, 2}, {scene.second, 3}});
    EXPECT_EQ(EntryTexts(copy.get()), expected);
    EXPECT_EQ(EntryTexts(source), expected);

    // As the item screens do: the copy goes into the area, and the area is saved.
    TIBF_AreaItem* placed = copy.release();
    placed->Area()->AreaItems()->Add(placed);
    manager->Flush();
    const rtl::TGUID copyId = placed->ID;
    ASSERT_FALSE(copyId.IsEmpty());
    EXPECT_EQ(Count("IBF_CONTROL_AREA_ITEM"), 5);

    Reopen();
    TIBF_AreaItem* reloadedSource = Item(scene.control);
    TIBF_AreaItem* reloadedCopy = Item(copyId);
    ASSERT_NE(reloadedCopy, nullptr);
    EXPECT_EQ(EntryTexts(reloadedSource), expected);
    EXPECT_EQ(EntryTexts(reloadedCopy), expected);
    EXPECT_EQ((*reloadedSource->ControlledItems())[0]->ID, scene.entries[0]);
    EXPECT_EQ((*reloadedSource->ControlledItems())[1]->ID, scene.entries[1]);
    for (TIBF_ControlAreaItem* entry : *reloadedCopy->ControlledItems()) {
        EXPECT_NE(entry->ID, scene.entries[0]);
        EXPECT_NE(entry->ID, scene.entries[1]);
    }
    EXPECT_EQ(reloadedCopy->Name(), QStringLiteral("Sensor"));
    EXPECT_EQ(reloadedCopy->Area()->ID, scene.area);
    EXPECT_EQ(manager->Find<TIBF_Area>(scene.area)->AreaItems()->Count(), 4);
}

TEST_F(ObjectClonerTest, MemberPathsAreLeftOutInFieldFormWithoutRegardToCase) {
    const Scene scene = SaveScene();
    Reopen();
    const TIBF_AreaItem* source = Item(scene.control);
    struct Case {
        const char* name;
        std::optional<QStringList> exceptions;  // none: no list given
        QStringList rewritten;
        QString itemName;
        rtl::Nullable<double> f1;
        QStringList entries;
    };
    const QString sensor = QStringLiteral("Sensor");
    const QStringList both = Texts({{scene.first, 2}, {scene.second, 3}});
    const QStringList uncounted = {scene.first.ToString() + QStringLiteral(" xnull"),
                                   scene.second.ToString() + QStringLiteral(" xnull")};
    const Case cases[] = {
        {"no list", std::nullopt, {}, sensor, 12.5, both},
        {"empty list", QStringList{}, {}, sensor, 12.5, both},
        {"a property", QStringList{"Name"}, {"FName"}, QString(), 12.5, both},
        {"other case", QStringList{"nAME"}, {"FnAME"}, QString(), 12.5, both},
        {"slot", QStringList{"F1"}, {"FF1"}, sensor, {}, both},
        {"owned list", QStringList{"ControlledItems"}, {"FControlledItems"}, sensor, 12.5, {}},
        {"entry member", QStringList{"controlledItems.ControlledCount"}, {"FcontrolledItems.FControlledCount"}, sensor,
         12.5, uncounted},
        {"no such member", QStringList{"Notes"}, {"FNotes"}, sensor, 12.5, both},
        {"identifier", QStringList{"ID"}, {"FID"}, sensor, 12.5, both},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<QStringList> exceptions = c.exceptions;
        std::unique_ptr<TIBF_AreaItem> copy =
            TObjectCloner::Clone(Explorer(), source, exceptions ? &*exceptions : nullptr);
        if (exceptions) {
            EXPECT_EQ(*exceptions, c.rewritten);
        }
        EXPECT_EQ(copy->Name(), c.itemName);
        EXPECT_EQ(copy->F1(), c.f1);
        EXPECT_EQ(copy->ClassIdentifier(), QStringLiteral("SensorClass"));
        EXPECT_EQ(EntryTexts(copy.get()), c.entries);
        EXPECT_TRUE(copy->ID.IsEmpty());
        FreeUnsaved(std::move(copy));
    }
}

// A copied file has its own areas, items and entries, each referring to its new
// owner, and its own building information; it shares its building. Removing the copy
// leaves the source whole.
TEST_F(ObjectClonerTest, ACloneOfAFileOwnsCopiesOfEverythingTheFileOwns) {
    const Scene scene = SaveScene();
    Reopen();
    auto* source = manager->Find<TIBF_File>(scene.file);
    std::unique_ptr<TIBF_File> copy = TObjectCloner::Clone(Explorer(), source);
    EXPECT_EQ(copy->Building(), source->Building());
    ASSERT_NE(copy->BuildingInfo(), nullptr);
    EXPECT_NE(copy->BuildingInfo(), source->BuildingInfo());
    EXPECT_TRUE(copy->BuildingInfo()->ID.IsEmpty());
    ASSERT_EQ(copy->Areas()->Count(), 2);
    for (int a = 0; a < 2; ++a) {
        TIBF_Area* area = (*copy->Areas())[a];
        EXPECT_NE(area, (*source->Areas())[a]);
        EXPECT_EQ(area->_File(), copy.get());
        EXPECT_EQ(area->Name(), (*source->Areas())[a]->Name());
        for (TIBF_AreaItem* item : *area->AreaItems()) {
            EXPECT_EQ(item->Area(), area);
            for (TIBF_ControlAreaItem* entry : *item->ControlledItems()) EXPECT_EQ(entry->Control(), item);
        }
    }
    manager->Save(copy.get());
    const rtl::TGUID copyId = copy.release()->ID;
    struct Expect {
        const char* table;
        int64_t rows;
    };
    const Expect withCopy[] = {{"IBF_FILE", 2},      {"IBF_AREA", 4},          {"IBF_AREA_ITEM", 8},
                               {"IBF_CONTROL_AREA_ITEM", 6}, {"IBF_BUILDING", 1}, {"IBF_BUILDING_INFO", 2}};
    for (const Expect& e : withCopy) EXPECT_EQ(Count(e.table), e.rows) << e.table;

    Reopen();
    auto* reloaded = manager->Find<TIBF_File>(copyId);
    ASSERT_EQ(reloaded->Areas()->Count(), 2);
    TIBF_Area* hall = (*reloaded->Areas())[0];
    ASSERT_EQ(hall->AreaItems()->Count(), 3);
    EXPECT_EQ(EntryTexts((*hall->AreaItems())[0]), Texts({{scene.first, 2}, {scene.second, 3}}));
    EXPECT_EQ(reloaded->Building()->ID, manager->Find<TIBF_File>(scene.file)->Building()->ID);

    manager->Remove(reloaded);
    const Expect withoutCopy[] = {{"IBF_FILE", 1},      {"IBF_AREA", 2},          {"IBF_AREA_ITEM", 4},
                                  {"IBF_CONTROL_AREA_ITEM", 3}, {"IBF_BUILDING", 1}, {"IBF_BUILDING_INFO", 1}};
    for (const Expect& e : withoutCopy) EXPECT_EQ(Count(e.table), e.rows) << e.table;
    Reopen();
    EXPECT_EQ(EntryTexts(Item(scene.control)), Texts({{scene.first, 2}, {scene.second, 3}}));
}

// Lists that are not owned (a lazy list without the remove cascade, a list held by
// value) take the same entries; an owned single reference is copied.
TEST_F(ObjectClonerTest, ListsNotOwnedShareTheirEntries) {
    const Scene scene = SaveScene();
    Reopen();
    TIBF_Building* building = manager->Find<TIBF_File>(scene.file)->Building();
    ASSERT_EQ(building->Files()->Count(), 1);
    std::unique_ptr<TIBF_Building> buildingCopy = TObjectCloner::Clone(Explorer(), building);
    ASSERT_EQ(buildingCopy->Files()->Count(), 1);
    EXPECT_EQ((*buildingCopy->Files())[0], (*building->Files())[0]);

    TKOSettings settings;
    auto* state = new TKOFileState();
    settings.FileStates()->Add(state);
    auto* syncState = new TKOSyncState();
    settings.SetSyncState(syncState);
    std::unique_ptr<TKOSettings> settingsCopy = TObjectCloner::Clone(Explorer(), &settings);
    ASSERT_EQ(settingsCopy->FileStates()->Count(), 1);
    EXPECT_EQ((*settingsCopy->FileStates())[0], state);
    ASSERT_NE(settingsCopy->SyncState(), nullptr);
    EXPECT_NE(settingsCopy->SyncState(), syncState);
    delete settingsCopy->SyncState();
    delete syncState;
    delete state;
}

// A node that is in its own list is copied once: the entry standing for it stays
// as constructed.
TEST_F(ObjectClonerTest, AnObjectInsideItsOwnListIsCopiedOnce) {
    TClnNode node;
    node.SetLabel(QStringLiteral("root"));
    TClnNode child;
    child.SetLabel(QStringLiteral("child"));
    node.Children()->Add(&node);
    node.Children()->Add(&child);
    std::unique_ptr<TClnNode> copy = TObjectCloner::Clone(Explorer(), &node);
    EXPECT_EQ(copy->Label(), QStringLiteral("root"));
    ASSERT_EQ(copy->Children()->Count(), 2);
    TClnNode* self = (*copy->Children())[0];
    TClnNode* other = (*copy->Children())[1];
    EXPECT_EQ(self->Label(), QString());
    EXPECT_EQ(self->Children()->Count(), 0);
    EXPECT_EQ(other->Label(), QStringLiteral("child"));
    delete self;
    delete other;
}

// ---- CopyContent ------------------------------------------------------------------------

TEST_F(ObjectClonerTest, CopyContentKeepsTheTargetsIdentityAndReplacesItsEntries) {
    const Scene scene = SaveScene();
    Reopen();
    TIBF_AreaItem* source = Item(scene.control);
    TIBF_AreaItem* target = Item(scene.target);
    ASSERT_EQ(EntryTexts(target), Texts({{scene.first, 7}}));
    QStringList exceptions{QStringLiteral("Notes")};

    TObjectCloner::CopyContent(*manager, source, target, &exceptions);
    EXPECT_EQ(exceptions, QStringList{QStringLiteral("FNotes")});
    EXPECT_EQ(target->ID, scene.target);
    EXPECT_EQ(target->Name(), QStringLiteral("Sensor"));
    EXPECT_EQ(target->ClassIdentifier(), QStringLiteral("SensorClass"));
    EXPECT_EQ(target->F1(), rtl::Nullable<double>(12.5));
    EXPECT_EQ(target->ItemCount(), rtl::Nullable<int32_t>(4));
    EXPECT_EQ(target->Area(), source->Area());  // the reference names the source's area now
    const QStringList expected = Texts({{scene.first, 2}, {scene.second, 3}});
    EXPECT_EQ(EntryTexts(target), expected);
    for (TIBF_ControlAreaItem* entry : *target->ControlledItems()) EXPECT_TRUE(entry->ID.IsEmpty());
    // The replaced entry is gone from the store at once; the new ones come with the flush.
    EXPECT_EQ(Count("IBF_CONTROL_AREA_ITEM"), 2);
    manager->Flush();
    EXPECT_EQ(Count("IBF_CONTROL_AREA_ITEM"), 4);

    Reopen();
    TIBF_AreaItem* reloaded = Item(scene.target);
    EXPECT_EQ(EntryTexts(reloaded), expected);
    EXPECT_EQ(reloaded->Name(), QStringLiteral("Sensor"));
    EXPECT_EQ(reloaded->Area()->ID, scene.area);
    EXPECT_EQ(EntryTexts(Item(scene.control)), expected);
    EXPECT_EQ(manager->Find<TIBF_ControlAreaItem>(scene.targetEntry), nullptr);
}

TEST_F(ObjectClonerTest, AnEmptyOwnedListLeavesTheTargetsListEmpty) {
    const Scene scene = SaveScene();
    struct Case {
        const char* name;
        bool copyContent;
        const rtl::TGUID Scene::*target;
        int64_t entryRowsAfter;
    };
    const Case cases[] = {
        {"Clone", false, nullptr, 3},
        {"CopyContent into an item without entries", true, &Scene::second, 3},
        {"CopyContent into an item with an entry", true, &Scene::target, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reopen();
        TIBF_AreaItem* source = Item(scene.first);  // controls nothing
        if (c.copyContent) {
            TIBF_AreaItem* target = Item(scene.*c.target);
            TObjectCloner::CopyContent(*manager, source, target);
            EXPECT_EQ(target->ControlledItems()->Count(), 0);
            manager->Flush();
        } else {
            std::unique_ptr<TIBF_AreaItem> copy = TObjectCloner::Clone(Explorer(), source);
            EXPECT_EQ(copy->ControlledItems()->Count(), 0);
        }
        EXPECT_EQ(Count("IBF_CONTROL_AREA_ITEM"), c.entryRowsAfter);
    }
}

// What becomes of the entries a target's owned list held: removed through the manager
// when it holds them, freed when never saved, left to the manager when it removed
// them before. (Under the address sanitizer a leak or a second free fails the test.)
TEST_F(ObjectClonerTest, ReplacedEntriesAreRemovedThroughTheManagerOrFreed) {
    const Scene scene = SaveScene();
    Reopen();
    TIBF_AreaItem* source = Item(scene.target);  // one entry

    // Held entries.
    TIBF_AreaItem* held = Item(scene.control);
    TObjectCloner::CopyContent(*manager, source, held);
    EXPECT_EQ(Count("IBF_CONTROL_AREA_ITEM"), 1);
    EXPECT_EQ(manager->Find<TIBF_ControlAreaItem>(scene.entries[0]), nullptr);

    // Entries never saved: those of a fresh copy.
    std::unique_ptr<TIBF_AreaItem> fresh = TObjectCloner::Clone(Explorer(), held);
    TObjectCloner::CopyContent(*manager, Item(scene.first), fresh.get());
    EXPECT_EQ(fresh->ControlledItems()->Count(), 0);

    // An entry the manager removed while it was still in its owner's list.
    TIBF_ControlAreaItem* removed = (*source->ControlledItems())[0];
    manager->Remove(removed);
    ASSERT_EQ(source->ControlledItems()->Count(), 1);
    TObjectCloner::CopyContent(*manager, Item(scene.first), source);
    EXPECT_EQ(source->ControlledItems()->Count(), 0);
    EXPECT_EQ(Count("IBF_CONTROL_AREA_ITEM"), 0);

    // The entry that replaced the held ones is stored with the flush.
    manager->Flush();
    EXPECT_EQ(Count("IBF_CONTROL_AREA_ITEM"), 1);
    Reopen();
    EXPECT_EQ(EntryTexts(Item(scene.control)), Texts({{scene.first, 7}}));
}

TEST_F(ObjectClonerTest, CopyingAnItemOntoItselfChangesNothing) {
    const Scene scene = SaveScene();
    Reopen();
    TIBF_AreaItem* item = Item(scene.control);
    const std::vector<TIBF_ControlAreaItem*> before = item->ControlledItems()->Items();
    QStringList exceptions{QStringLiteral("Name")};
    TObjectCloner::CopyContent(*manager, item, item, &exceptions);
    EXPECT_EQ(exceptions, QStringList{QStringLiteral("FName")});
    EXPECT_EQ(item->ControlledItems()->Items(), before);
    EXPECT_FALSE(manager->HasChanges(item));
    EXPECT_EQ(Count("IBF_CONTROL_AREA_ITEM"), 3);
}

// ---- failures ---------------------------------------------------------------------------

TEST_F(ObjectClonerTest, MissingObjectsRaiseTheCloneMessages) {
    TIBF_AreaItem item;
    const QString cloneMessage = QStringLiteral("TObjectCloner.Clone: source is not assigned");
    const QString copyMessage = QStringLiteral("TObjectCloner.Clone: source or destinationis not assigned");
    struct Case {
        const char* name;
        std::function<void(QStringList*)> call;
        QString message;
    };
    const Case cases[] = {
        {"Clone without source", [&](QStringList* l) { TObjectCloner::Clone(Explorer(), nullptr, l); }, cloneMessage},
        {"CopyContent without source",
         [&](QStringList* l) { TObjectCloner::CopyContent(*manager, nullptr, &item, l); }, copyMessage},
        {"CopyContent without target",
         [&](QStringList* l) { TObjectCloner::CopyContent(*manager, &item, nullptr, l); }, copyMessage},
        {"CopyContent without either",
         [&](QStringList* l) { TObjectCloner::CopyContent(*manager, nullptr, nullptr, l); }, copyMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList exceptions{QStringLiteral("Notes")};
        try {
            c.call(&exceptions);
            ADD_FAILURE() << "no exception";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
            EXPECT_EQ(e.ClassName(), QStringLiteral("Exception"));
        }
        // The check comes before the list is rewritten.
        EXPECT_EQ(exceptions, QStringList{QStringLiteral("Notes")});
    }
}

// The store fails while the copy loads a list of the second area: the error reaches
// the caller, the caller's list is rewritten, and what was copied so far is freed.
TEST_F(ObjectClonerTest, AFailureOfTheStoreHalfWayPassesThroughAndFreesThePartialCopy) {
    const Scene scene = SaveScene();
    Reopen();
    auto* source = manager->Find<TIBF_File>(scene.file);
    TIBF_Area* hall = (*source->Areas())[0];
    for (TIBF_AreaItem* item : *hall->AreaItems()) item->ControlledItems()->Count();
    connection->Execute(QStringLiteral("DROP TABLE IBF_CONTROL_AREA_ITEM"));

    QStringList exceptions{QStringLiteral("Notes")};
    EXPECT_THROW(TObjectCloner::Clone(Explorer(), source, &exceptions), orm::ESQLiteError);
    EXPECT_EQ(exceptions, QStringList{QStringLiteral("FNotes")});
    EXPECT_EQ(EntryTexts((*hall->AreaItems())[0]), Texts({{scene.first, 2}, {scene.second, 3}}));
}

}  // namespace
