// The object manager: round trips of every value kind, recorded state and change
// detection, lazy and eager loading, cascades of save and remove, the identity
// map, queries, the errors of saving, updating and removing, and the lists of a
// graph load scope.

#include "tests/platform/orm/support/OrmTestFixture.h"

#include "platform/orm/Exceptions.h"
#include "platform/orm/MappingExplorer.h"
#include "platform/orm/Proxy.h"
#include "tests/support/StoreDump.h"

#include <QDateTime>
#include <functional>
#include <sqlite3.h>
#include <stdexcept>
#include <limits>

namespace {

// A fixed, parseable GUID for tests that need an identifier known in advance: a value for the Key
// properties, an identifier carried by an unsaved object, or one that no stored row has.
const rtl::TGUID kServerId = rtl::TGUID::FromString(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));

class ObjectManagerTest : public OrmFixture {
protected:
    // A file with a building, an info part and `areas` areas of `items` items each,
    // every item with one controlled-item entry. Not saved.
    static TOrmFile* MakeFile(const QString& title, int areas, int items) {
        // Everything is created with plain new, and the caller passes the graph to a manager,
        // whose save cascade takes in the parts. The graph has 3 + areas + 2 * areas * items
        // objects: with 2 areas of 3 items that is 3 + 2 + 12 = 17, the held count
        // SaveCascadesThroughReferencesAndLists checks.
        auto* file = new TOrmFile();
        file->SetTitle(title);
        auto* building = new TOrmBuilding();
        building->SetAddress(title + QStringLiteral(" street"));
        file->SetBuilding(building);
        auto* info = new TOrmInfo();
        info->SetCaption(title + QStringLiteral(" info"));
        file->SetInfo(info);
        for (int a = 0; a < areas; ++a) {
            auto* area = new TOrmArea();
            area->SetName(QStringLiteral("area %1").arg(a));
            // Both directions are set by hand, the reference to the file here and the file's list
            // on the next line, so the graph is consistent in memory before a flush has linked
            // anything.
            area->Set_File(file);
            file->Areas()->Add(area);
            for (int i = 0; i < items; ++i) {
                auto* item = new TIBF_AreaItem();
                item->SetAreaItemHashID(QStringLiteral("hash %1.%2").arg(a).arg(i));
                item->SetArea(area);
                area->AreaItems()->Add(item);
                auto* control = new TOrmControl();
                control->SetControl(item);
                // The count is the item's index, so the entries of one area carry 0, 1, 2 and so
                // on, and WalkFiles can show from its text alone that an entry came back under the
                // right item.
                control->SetControlledCount(i);
                item->ControlledItems()->Add(control);
            }
        }
        return file;
    }
    // Reaches a member's proxy through the class registry and not through the getter, because the
    // getter would load it and IsLoaded could then not be tested. The field must exist and must be
    // a proxy: neither the lookup nor the cast is checked. The pointer is into obj and is valid as
    // long as obj is.
    static orm::ProxyBase* Holder(rtl::TObject* obj, const char16_t* field) {
        return static_cast<orm::ProxyBase*>(meta::ClassOf(obj)->FindField(QString::fromUtf16(field))->Address(obj));
    }
};

// ---- value kinds ------------------------------------------------------------------------

struct ValueCase {
    // The registered name, looked up with FindProperty, so the tests can run over the table
    // without calling a setter by name.
    const char* property;
    // Stored by the first save and expected after the first reopening.
    meta::TValue first;
    // Written over the loaded first value, flushed, and expected after the second reopening.
    meta::TValue second;
};

// The pairs go both ways between null and a value, since a column that can be filled might still
// fail to be emptied. Zero, false, an empty GUID and a zero currency stand next to null in the
// nullable kinds, where a conversion could easily confuse the two.
std::vector<ValueCase> ValueCases() {
    // 5 * 1024 * 1024 = 5,242,880 plain characters, then one that takes two bytes in UTF-8 and one
    // outside the basic plane that takes two QChars. A cut at some length or a broken encoding
    // would both show at the end of the text.
    const QString big = QString(5 * 1024 * 1024, QLatin1Char('x')) + QStringLiteral("\u00e4\U0001F600end");
    return {
        {"Title", QStringLiteral("Gr\u00fc\u00dfe \"quoted\" 'single' \\ ; DROP TABLE X"), QString()},
        {"Notes", meta::TValue::Null(), big},  // 5 MB in a column declared 100 wide
        {"Count", std::numeric_limits<int32_t>::min(), int32_t(7)},
        {"OptCount", meta::TValue::Null(), int32_t(0)},
        {"Big", std::numeric_limits<int64_t>::max(), int64_t(-1)},
        {"Ratio", 1.0 / 3.0, -2.5e-300},
        {"OptRatio", -0.5, meta::TValue::Null()},
        {"Flag", true, false},
        {"OptFlag", false, meta::TValue::Null()},
        {"Stamp", meta::TValue::FromDateTime(45000.123456789), meta::TValue::FromDateTime(-1.75)},
        {"OptStamp", meta::TValue::Null(), meta::TValue::FromDateTime(0.0)},
        {"Key", kServerId, rtl::TGUID()},
        {"OptKey", rtl::TGUID(), kServerId},  // the empty GUID is a value, not null
        {"Price", rtl::Currency::FromScaled(-123456789), rtl::Currency::FromScaled(1)},
        {"OptPrice", meta::TValue::Null(), rtl::Currency::FromScaled(0)},
        {"Letter", QChar(u'\u00df'), QChar()},
        {"Blob", QByteArray("a\0b\xff", 4), QByteArray()},
        {"State", int32_t(TOrmState::osDone), int32_t(TOrmState::osNew)},
        {"Shape", int32_t(TOrmShape::shSquare), int32_t(TOrmShape::shCircle)},
        {"Wide", big, QStringLiteral("short")},
    };
}

// Runs two rounds on one row. Round 0 reads back the first values, writes the second ones and
// flushes; round 1 reads those back and writes nothing. The second values are therefore checked
// through a load from the store as well, not just through the object that was flushed.
TEST_F(ObjectManagerTest, EveryValueKindRoundTripsThroughSaveChangeAndFlush) {
    const auto cases = ValueCases();
    const meta::ClassInfo* cls = meta::Registry::Instance().FindClass(typeid(TOrmFile));
    auto* file = new TOrmFile();
    for (const ValueCase& c : cases) cls->FindProperty(QString::fromLatin1(c.property))->SetValue(file, c.first);
    manager->Save(file);
    const rtl::TGUID id = file->ID;

    for (int round = 0; round < 2; ++round) {
        // Without reopening, Find would return the instance already held and the comparison would
        // test memory instead of the store. Pointers from before this call are not used after it,
        // which is why the identifier was copied.
        Reopen();
        auto* loaded = manager->Find<TOrmFile>(id);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->reports, 0);  // loading writes fields, never through setters
        // A value that did not survive the trip exactly could also show up here, as a difference
        // between the loaded object and the state recorded for it.
        EXPECT_FALSE(manager->HasChanges(loaded));
        for (const ValueCase& c : cases) {
            SCOPED_TRACE(std::string(c.property) + (round ? " second" : " first"));
            const meta::TValue expected = round ? c.second : c.first;
            const meta::TValue actual = cls->FindProperty(QString::fromLatin1(c.property))->GetValue(loaded);
            // Some values are 5 MB long, so the failure message is cut to 80 characters.
            EXPECT_TRUE(actual == expected) << actual.AsVariant().AsString().left(80).toStdString();
        }
        if (round == 0) {
            for (const ValueCase& c : cases) cls->FindProperty(QString::fromLatin1(c.property))->SetValue(loaded, c.second);
            EXPECT_TRUE(manager->HasChanges(loaded));
            manager->Flush();
            // The flush records the written values as the new state, so the same object compares
            // equal without being loaded again.
            EXPECT_FALSE(manager->HasChanges(loaded));
        }
    }
}

// The two enumerations are mapped differently: State goes in as its ordinal, Shape as the name of
// its constant. Code that reads these columns with its own SQL depends on that difference.
TEST_F(ObjectManagerTest, EnumerationsAreStoredAsOrdinalsOrNamesAndTextsWhole) {
    auto* file = new TOrmFile();
    file->SetState(TOrmState::osDone);
    file->SetShape(TOrmShape::shSquare);
    // Longer than the declared width of 100. SQLite does not enforce declared text lengths, so the
    // length query below must give the full 300.
    file->SetNotes(QString(300, QLatin1Char('n')));
    manager->Save(file);
    EXPECT_EQ(Sql(QStringLiteral("SELECT STATE FROM ORM_FILE")), QStringLiteral("2"));
    // Sql returns text, so an integer 2 and the string '2' would look the same in the check above.
    // typeof tells them apart.
    EXPECT_EQ(Sql(QStringLiteral("SELECT typeof(STATE) FROM ORM_FILE")), QStringLiteral("integer"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT SHAPE FROM ORM_FILE")), QStringLiteral("shSquare"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT length(NOTES) FROM ORM_FILE")), QStringLiteral("300"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT OrmFile_ID FROM ORM_FILE")), file->ID.ToString());  // braced upper case
    EXPECT_EQ(Sql(QStringLiteral("SELECT TITLE IS NULL FROM ORM_FILE")), QStringLiteral("0"));  // '' when unset
}

// SQLite turns a bound NaN into NULL. In a nullable column that is an acceptable reading of the
// value, but in a plain column a number would be lost, so the manager has to refuse it before the
// row is touched.
TEST_F(ObjectManagerTest, NaNIsNullInANullableColumnAndRefusedInAPlainOne) {
    auto* file = new TOrmFile();
    file->SetOptRatio(std::numeric_limits<double>::quiet_NaN());
    manager->Save(file);
    EXPECT_EQ(Sql(QStringLiteral("SELECT OPT_RATIO IS NULL FROM ORM_FILE")), QStringLiteral("1"));
    file->SetRatio(std::numeric_limits<double>::quiet_NaN());
    EXPECT_THROW(manager->Flush(), orm::EOrmException);
    // The 0.0 is from the first save: the refused flush has left the stored value as it was.
    EXPECT_EQ(Sql(QStringLiteral("SELECT RATIO FROM ORM_FILE")), QStringLiteral("0.0"));
}

// ---- recorded state ---------------------------------------------------------------------

TEST_F(ObjectManagerTest, ChangesAreMeasuredAgainstTheStateRecordedAtLoadOrFlush) {
    // An object the manager does not hold has no recorded state. HasChanges answers true, as there
    // is everything to write, while GetItemChanges is empty, as there is nothing to compare with.
    // An empty list of changes therefore does not mean an object is unchanged.
    TOrmFile unsaved;
    EXPECT_TRUE(manager->HasChanges(&unsaved));
    EXPECT_TRUE(manager->GetItemChanges(&unsaved).empty());

    TOrmFile* file = MakeFile(QStringLiteral("f"), 1, 1);
    manager->Save(file);
    EXPECT_FALSE(manager->HasChanges(file));
    file->SetTitle(QStringLiteral("g"));
    file->SetOptCount(3);
    const std::vector<orm::TItemChange> changes = manager->GetItemChanges(file);
    // Changes are named twice, by column and by mapped field: TITLE and FTitle. The checks below
    // go by index, so the order of the entries matters to them too.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].name, QStringLiteral("TITLE"));
    EXPECT_EQ(changes[0].propertyName, QStringLiteral("FTitle"));
    EXPECT_EQ(changes[0].oldValue.AsString(), QStringLiteral("f"));
    EXPECT_EQ(changes[0].newValue.AsString(), QStringLiteral("g"));
    EXPECT_EQ(changes[1].name, QStringLiteral("OPT_COUNT"));
    EXPECT_TRUE(changes[1].oldValue.IsNull());
    EXPECT_EQ(changes[1].newValue.AsInteger(), 3);
    // Setting back the recorded value is no change.
    file->SetTitle(QStringLiteral("f"));
    // A default Nullable is null, the value recorded at the save, so the detour over 3 leaves no
    // trace.
    file->SetOptCount(rtl::Nullable<int32_t>());
    EXPECT_FALSE(manager->HasChanges(file));
    // A reference counts as a column: another building is a change, loading the same one is not.
    const rtl::TGUID id = file->ID;
    Reopen();
    auto* loaded = manager->Find<TOrmFile>(id);
    // Reading the member loads the proxy and changes its inner state. The reference is still the
    // recorded one, so the next check must find no change.
    EXPECT_NE(loaded->Building(), nullptr);
    EXPECT_FALSE(manager->HasChanges(loaded));
    // Emptying the reference gives exactly one change, listed under the foreign key column and not
    // under the member's name.
    loaded->SetBuilding(nullptr);
    ASSERT_EQ(manager->GetItemChanges(loaded).size(), 1u);
    EXPECT_EQ(manager->GetItemChanges(loaded)[0].name, QStringLiteral("OrmFile_Building_ID"));
}

TEST_F(ObjectManagerTest, AnUpdatedObjectHasNoRecordedStateAndIsWrittenWhole) {
    auto* file = new TOrmFile();
    file->SetTitle(QStringLiteral("stored"));
    manager->Save(file);
    const rtl::TGUID id = file->ID;
    // The identity must not be held when Update is called below. With the saved object still held,
    // Update would throw EObjectAlreadyPersistent, as the test of carried identifiers shows.
    Reopen();
    // A copy made elsewhere, carrying the identifier.
    auto* copy = new TOrmFile();
    copy->ID = id;
    copy->SetTitle(QStringLiteral("copy"));
    manager->Update(copy);
    EXPECT_TRUE(manager->IsAttached(copy));
    // Update attaches the object without reading its row, so the manager does not know which
    // columns differ. Treating the object as changed makes the next flush write it, and that flush
    // then records the state.
    EXPECT_FALSE(manager->HasRecordedState(copy));
    EXPECT_TRUE(manager->HasChanges(copy));
    // The copy is itself the held instance now: Find gives this pointer and creates no second
    // object for the row.
    EXPECT_EQ(manager->Find<TOrmFile>(id), copy);
    manager->Flush();
    EXPECT_FALSE(manager->HasChanges(copy));
    EXPECT_EQ(Sql(QStringLiteral("SELECT TITLE FROM ORM_FILE")), QStringLiteral("copy"));
    // With no row of its identifier, the flush inserts it.
    auto* other = new TOrmFile();
    // The identifier is set but no row has it. The flush cannot update anything and inserts a row
    // instead, so the count goes from 1 to 2.
    other->ID = kServerId;
    manager->SaveOrUpdate(other);
    manager->Flush();
    EXPECT_EQ(Count(QStringLiteral("ORM_FILE")), 2);
}

// ---- loading ----------------------------------------------------------------------------

TEST_F(ObjectManagerTest, LazyMembersLoadOnFirstReadThroughTheManagerThatLoadedTheOwner) {
    TOrmFile* file = MakeFile(QStringLiteral("f"), 2, 1);
    manager->Save(file);
    // The identifiers are copied now, because the objects are not to be used once the manager is
    // reopened.
    const rtl::TGUID id = file->ID, buildingId = file->Building()->ID;
    Reopen();

    auto* loaded = manager->Find<TOrmFile>(id);
    ASSERT_NE(loaded, nullptr);
    // Just the file is held: neither the building nor the areas came with it. Were one of these
    // members fetched with its owner, the count would be higher.
    EXPECT_EQ(manager->HeldCount(), 1);
    // Both proxies are taken before a getter runs, so the same pointers can show the state before
    // and after the load.
    orm::ProxyBase* building = Holder(loaded, u"FBuilding");
    orm::ProxyBase* areas = Holder(loaded, u"FAreas");
    EXPECT_FALSE(building->IsLoaded());
    EXPECT_FALSE(areas->IsLoaded());
    // RawObject looks into the proxy without loading it. Calling Building() here would spoil the
    // checks that follow.
    EXPECT_EQ(building->RawObject(), nullptr);

    TOrmBuilding* b = loaded->Building();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(building->IsLoaded());
    EXPECT_EQ(b, manager->Find<TOrmBuilding>(buildingId));  // the held instance
    // The file and the building. Reading one lazy member has not loaded the others.
    EXPECT_EQ(manager->HeldCount(), 2);

    ASSERT_EQ(loaded->Areas()->Count(), 2);
    EXPECT_EQ(loaded->Areas()->GetItem(0)->Name(), QStringLiteral("area 0"));  // stored order
    EXPECT_EQ(loaded->Areas()->GetItem(1)->Name(), QStringLiteral("area 1"));
    EXPECT_EQ(loaded->Areas()->GetItem(0)->_File(), loaded);  // back to the held owner
    // The building's list holds the same file object.
    ASSERT_EQ(b->Files()->Count(), 1);
    EXPECT_EQ(b->Files()->GetItem(0), loaded);
    // Loading through the proxies writes to the owner as well, and that must not run the reporting
    // setters, or reading a graph would look like editing it.
    EXPECT_EQ(loaded->reports, 0);
}

TEST_F(ObjectManagerTest, EagerMembersLoadWithTheirOwner) {
    auto* user = new TOrmUser();
    auto* organization = new TOrmOrganization();
    organization->SetName(QStringLiteral("org"));
    user->SetOrganization(organization);
    manager->Save(user);
    auto* settings = new TOrmSettings();
    for (int i = 0; i < 3; ++i) {
        auto* state = new TOrmFileState();
        // State 1 alone is marked as done, which makes the order of the list visible after
        // loading.
        state->SetMarkedAsDone(i == 1);
        settings->States()->Add(state);
    }
    manager->Save(settings);
    EXPECT_EQ(Count(QStringLiteral("ORM_FILE_STATE")), 3);
    const rtl::TGUID userId = user->ID, settingsId = settings->ID;
    Reopen();

    auto* loadedUser = manager->Find<TOrmUser>(userId);
    // The count is taken before Organization() is called, so the second held object can only have
    // come in with the user. Checking after the getter would not tell eager from lazy loading.
    EXPECT_EQ(manager->HeldCount(), 2);
    ASSERT_NE(loadedUser->Organization(), nullptr);
    EXPECT_EQ(loadedUser->Organization()->Name(), QStringLiteral("org"));
    auto* loadedSettings = manager->Find<TOrmSettings>(settingsId);
    ASSERT_EQ(loadedSettings->States()->Count(), 3);
    EXPECT_TRUE(loadedSettings->States()->GetItem(1)->MarkedAsDone());
    // Filling the eager list is part of the load and has to be in the recorded state; otherwise a
    // freshly loaded owner would count as changed.
    EXPECT_FALSE(manager->HasChanges(loadedSettings));
}

TEST_F(ObjectManagerTest, TheIdentityMapGivesOneObjectPerRowUntilCleared) {
    TOrmFile* file = MakeFile(QStringLiteral("f"), 1, 0);
    manager->Save(file);
    // The save has entered the object in the identity map, so both a lookup by identifier and a
    // query that reads the row return this same instance.
    EXPECT_EQ(manager->Find<TOrmFile>(file->ID), file);
    EXPECT_EQ(manager->FindAll<TOrmFile>().First(), file);
    file->SetTitle(QStringLiteral("unsaved"));
    // Copied before Clear, which frees the file. The pointer must not be used after that.
    const rtl::TGUID id = file->ID;
    manager->Clear();  // frees the file, its area, building and info
    EXPECT_EQ(manager->HeldCount(), 0);
    auto* again = manager->Find<TOrmFile>(id);
    ASSERT_NE(again, nullptr);
    // Clear does not flush: the title "unsaved" is gone and the stored one comes back.
    EXPECT_EQ(again->Title(), QStringLiteral("f"));
    // An identifier without a row and an empty identifier both give null and not an exception, so
    // callers of Find must test the result.
    EXPECT_EQ(manager->Find<TOrmFile>(rtl::TGUID::NewGuid()), nullptr);
    EXPECT_EQ(manager->Find<TOrmFile>(rtl::TGUID()), nullptr);
}

TEST_F(ObjectManagerTest, RefreshDropsUnsavedChangesAndUnloadsLists) {
    TOrmFile* file = MakeFile(QStringLiteral("f"), 2, 0);
    manager->Save(file);
    file->SetTitle(QStringLiteral("changed"));
    file->SetBuilding(nullptr);
    ASSERT_EQ(file->Areas()->Count(), 2);
    // Refresh reads the row into the existing object, so pointers to it stay good. Lists go back
    // to unloaded and are read again on their next use, which is why the count of 2 below comes
    // from the store.
    manager->Refresh(file);
    EXPECT_EQ(file->Title(), QStringLiteral("f"));
    EXPECT_FALSE(Holder(file, u"FAreas")->IsLoaded());
    EXPECT_NE(file->Building(), nullptr);
    EXPECT_EQ(file->Areas()->Count(), 2);
    EXPECT_FALSE(manager->HasChanges(file));
    {
        // The two areas still refer to the file's row, so the constraints are off while it is
        // deleted. The delete goes around the manager, which goes on holding the file and finds
        // the row missing at the next Refresh.
        orm::ForeignKeysOffGuard off(*connection);
        connection->Execute(QStringLiteral("DELETE FROM ORM_FILE"));
    }
    EXPECT_THROW(manager->Refresh(file), orm::EObjectNotFound);
}

// ---- queries ----------------------------------------------------------------------------

TEST_F(ObjectManagerTest, QueriesReturnStoredOrderConditionsLimitsAndCounts) {
    // Identifiers in descending order: stored order is insertion order, not key order.
    const char* ids[] = {"{FFFFFFFF-0000-0000-0000-000000000000}", "{80000000-0000-0000-0000-000000000000}",
                         "{00000000-0000-0000-0000-000000000001}"};
    auto* building = new TOrmBuilding();
    manager->Save(building);
    const rtl::TGUID buildingId = building->ID;
    for (int i = 0; i < 3; ++i) {
        auto* file = new TOrmFile();
        file->ID = rtl::TGUID::FromString(QString::fromLatin1(ids[i]));
        file->SetTitle(QStringLiteral("t%1").arg(i));
        // Gives the counts 0, 1, 0, so the condition Count = 0 has two matches and t0 is the first
        // of them in stored order.
        file->SetCount(i % 2);
        if (i != 1) file->SetNotes(QStringLiteral("n"));
        if (i == 2) file->SetBuilding(building);
        // Save would refuse these objects because they already carry an identifier.
        manager->SaveWithId(file);
    }
    Reopen();
    const auto all = manager->FindAll<TOrmFile>();
    ASSERT_EQ(all.Count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(all[i]->Title(), QStringLiteral("t%1").arg(i));

    struct Case {
        // Either the property name or the name of its field is accepted, as the rows with Title
        // and FTitle show.
        const char* member;
        meta::TValue value;
        int64_t count;
        // The title of the first match in stored order, or null where nothing matches.
        const char* first;
    };
    const Case cases[] = {
        {"Title", QStringLiteral("t1"), 1, "t1"},
        {"FTitle", QStringLiteral("t1"), 1, "t1"},
        {"Count", int32_t(0), 2, "t0"},
        {"Notes", meta::TValue::Null(), 1, "t1"},
        {"Building", meta::TValue(static_cast<rtl::TObject*>(manager->Find<TOrmBuilding>(buildingId))), 1, "t2"},
        {"Title", QStringLiteral("none"), 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        orm::TCriteria criteria = manager->CreateCriteria<TOrmFile>();
        criteria.Where(QString::fromLatin1(c.member), c.value);
        // RowCount leaves the criteria usable: the same object goes on to fetch its results on the
        // next line.
        EXPECT_EQ(criteria.RowCount(), c.count);
        // UniqueResult throws when several rows match, so Take(1) is needed for a case like Count
        // = 0 with its two rows. With no match it returns null.
        auto* first = criteria.Take(1).UniqueResult<TOrmFile>();
        if (c.first) {
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(first->Title(), QString::fromLatin1(c.first));
        } else {
            EXPECT_EQ(first, nullptr);
        }
    }
    // Three rows and no limit: asking for a unique result is an error here, not a request for the
    // first row.
    EXPECT_THROW(manager->CreateCriteria<TOrmFile>().UniqueResult<TOrmFile>(), orm::EResultsNotUnique);
    EXPECT_EQ(manager->CreateCriteria<TOrmFile>().Take(2).List<TOrmFile>().Count(), 2);
    // Zero is a real limit that gives an empty list. It does not mean unlimited.
    EXPECT_EQ(manager->CreateCriteria<TOrmFile>().Take(0).List<TOrmFile>().Count(), 0);
    // An unknown member is refused while the query is being built, before a result is asked for,
    // and so is the class without an identifier on the next line.
    EXPECT_THROW(manager->CreateCriteria<TOrmFile>().Where(QStringLiteral("Nope"), int32_t(1)), orm::EUnmappedError);
    EXPECT_THROW(manager->CreateCriteria<TOrmNoIdentifier>(), orm::EUnmappedError);
}

// ---- saving -----------------------------------------------------------------------------

TEST_F(ObjectManagerTest, SaveCascadesThroughReferencesAndLists) {
    // One call on the root has to reach parts through single references, through lists, and
    // through lists of list elements.
    TOrmFile* file = MakeFile(QStringLiteral("f"), 2, 3);
    manager->Save(file);
    EXPECT_FALSE(file->ID.IsEmpty());
    EXPECT_EQ(Count(QStringLiteral("ORM_FILE")), 1);
    EXPECT_EQ(Count(QStringLiteral("ORM_BUILDING")), 1);
    EXPECT_EQ(Count(QStringLiteral("ORM_INFO")), 1);
    EXPECT_EQ(Count(QStringLiteral("ORM_AREA")), 2);
    EXPECT_EQ(Count(QStringLiteral("IBF_AREA_ITEM")), 6);
    EXPECT_EQ(Count(QStringLiteral("ORM_CONTROL")), 6);
    EXPECT_EQ(manager->HeldCount(), 1 + 1 + 1 + 2 + 6 + 6);

    // New objects added to a loaded list are saved by the next flush, linked to the
    // owner even when their reference was not set.
    const rtl::TGUID id = file->ID;
    Reopen();
    auto* loaded = manager->Find<TOrmFile>(id);
    // Its file reference is left unset on purpose. The link must come from the list the area is
    // added to.
    auto* area = new TOrmArea();
    area->SetName(QStringLiteral("late"));
    loaded->Areas()->Add(area);
    manager->Flush();
    // The flush fills in the reference in memory as well as in the row, so the held object and the
    // store agree.
    EXPECT_EQ(area->_File(), loaded);
    Reopen();
    loaded = manager->Find<TOrmFile>(id);
    ASSERT_EQ(loaded->Areas()->Count(), 3);
    EXPECT_EQ(loaded->Areas()->Last()->Name(), QStringLiteral("late"));
}

TEST_F(ObjectManagerTest, AReferenceToANewObjectThatNoCascadeSavesIsRefused) {
    auto* info = new TOrmInfo();
    // Kept in a unique_ptr because the failed save below does not reach the organization. The
    // manager takes it over with its own successful Save, and then release() gives up this
    // ownership.
    auto organization = std::make_unique<TOrmOrganization>();
    info->SetOwner(organization.get());
    // The owner has no identifier to write into the foreign key column and no cascade would give
    // it one. The save fails as a whole instead of storing a null reference.
    EXPECT_THROW(manager->Save(info), orm::ETransientObject);
    EXPECT_TRUE(info->ID.IsEmpty());  // as before the failed save
    EXPECT_FALSE(manager->IsAttached(info));
    // The owner must go first. Once it has an identifier, the same info that was refused can be
    // saved without further preparation.
    manager->Save(organization.get());
    organization.release();
    manager->Save(info);
    EXPECT_EQ(Sql(QStringLiteral("SELECT OrmInfo_Owner_ID FROM ORM_INFO")), info->Owner()->ID.ToString());
}

TEST_F(ObjectManagerTest, ListsWithAColumnInTheChildLinkAndUnlinkTheirElements) {
    auto* user = new TOrmUser();
    auto* a = new TOrmFile();
    a->SetTitle(QStringLiteral("a"));
    auto* b = new TOrmFile();
    b->SetTitle(QStringLiteral("b"));
    user->TransferFiles()->Add(a);
    user->TransferFiles()->Add(b);
    auto* request = new TOrmRequest();
    user->Requests()->Add(request);
    manager->Save(user);
    const rtl::TGUID userId = user->ID;
    const QString userKey = userId.ToString();
    // The link is a column in the row of the listed file, filled with the identifier of the user.
    // The test reads it by SQL because it belongs to the list and not to a member set on the file.
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM ORM_FILE WHERE LIST_OrmUser_TransferFiles_ID = '%1'").arg(userKey)),
              QStringLiteral("2"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT LIST_OrmUser_Requests_ID FROM ORM_REQUEST")), userKey);

    Reopen();
    auto* loaded = manager->Find<TOrmUser>(userId);
    ASSERT_EQ(loaded->TransferFiles()->Count(), 2);
    EXPECT_EQ(loaded->TransferFiles()->GetItem(1)->Title(), QStringLiteral("b"));
    // Taken out of the list: unlinked, the row stays.
    TOrmFile* first = loaded->TransferFiles()->GetItem(0);
    // Removing from this list cuts the link but does not delete the element, unlike a manager
    // Remove. The object stays held, so it can be put back below.
    loaded->TransferFiles()->Remove(first);
    auto* c = new TOrmFile();
    c->SetTitle(QStringLiteral("c"));
    loaded->TransferFiles()->Add(c);
    manager->Flush();
    EXPECT_EQ(Count(QStringLiteral("ORM_FILE")), 3);
    EXPECT_EQ(Sql(QStringLiteral("SELECT LIST_OrmUser_TransferFiles_ID IS NULL FROM ORM_FILE WHERE TITLE = 'a'")),
              QStringLiteral("1"));
    // A held file put into the list is linked by the flush.
    loaded->TransferFiles()->Add(first);
    manager->Flush();
    Reopen();
    loaded = manager->Find<TOrmUser>(userId);
    // In memory the list went from a,b to b, then b,c, then b,c,a. After the reload it is a,b,c,
    // since the position of an element in the list is not stored and the rows come back in the
    // order they were inserted.
    QStringList titles;
    for (TOrmFile* f : *loaded->TransferFiles()) titles << f->Title();
    EXPECT_EQ(titles.join(u','), QStringLiteral("a,b,c"));  // stored order of the rows
    EXPECT_EQ(loaded->Requests()->Count(), 1);
}

TEST_F(ObjectManagerTest, AFlushOfGivenObjectsWritesThemAndWhatTheyReachOnly) {
    auto* user = new TOrmUser();
    // Two equal graphs, of which one hangs in the user's list and the other is reached by nothing
    // passed to the partial flush. Differences between them afterwards are due to that alone.
    TOrmFile* given = MakeFile(QStringLiteral("given"), 1, 1);
    TOrmFile* other = MakeFile(QStringLiteral("other"), 1, 1);
    user->TransferFiles()->Add(given);
    manager->Save(user);
    manager->Save(other);

    // Changed columns of both files, a new area under each, a new file in the user's list.
    given->SetTitle(QStringLiteral("given 2"));
    other->SetTitle(QStringLiteral("other 2"));
    for (TOrmFile* f : {given, other}) {
        auto* area = new TOrmArea();
        area->SetName(f->Title());
        f->Areas()->Add(area);
    }
    auto* listed = new TOrmFile();
    listed->SetTitle(QStringLiteral("listed"));
    user->TransferFiles()->Add(listed);
    TOrmFile stranger;  // not held: passed over
    // The set may hold duplicates and objects the manager does not hold, and its order need not
    // follow the links between the objects. The user is in it so that the new file in its list is
    // reached.
    manager->Flush({given, user, &stranger, given});

    const QString userKey = user->ID.ToString();
    // The subquery puts the titles in order before they are joined, so the text can be compared as
    // a whole. The title "other" still stands without its new ending.
    EXPECT_EQ(Sql(QStringLiteral("SELECT group_concat(TITLE, ',') FROM (SELECT TITLE FROM ORM_FILE ORDER BY TITLE)")),
              QStringLiteral("given 2,listed,other"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM ORM_FILE WHERE LIST_OrmUser_TransferFiles_ID = '%1'").arg(userKey)),
              QStringLiteral("2"));
    // The two first entries are the areas of the original graphs. Of the two new areas just "given
    // 2" is there, because the other belongs to the file that was left out.
    EXPECT_EQ(Sql(QStringLiteral("SELECT group_concat(NAME, ',') FROM (SELECT NAME FROM ORM_AREA ORDER BY NAME)")),
              QStringLiteral("area 0,area 0,given 2"));
    EXPECT_TRUE(manager->IsAttached(listed));
    EXPECT_FALSE(manager->IsAttached(&stranger));
    // What was left out stays pending: the next full flush writes it.
    EXPECT_TRUE(manager->HasChanges(other));
    EXPECT_FALSE(manager->HasChanges(given));
    manager->Flush();
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM ORM_FILE WHERE TITLE = 'other 2'")), QStringLiteral("1"));
    // Two areas from the start plus one new area under each file.
    EXPECT_EQ(Count(QStringLiteral("ORM_AREA")), 4);
}

TEST_F(ObjectManagerTest, SavingKeepsOrRefusesACarriedIdentifier) {
    // Save gives a new identifier and refuses a set one.
    auto program = std::make_unique<TOrmOrganization>();
    program->ID = kServerId;
    // The refused object is not taken over, so the unique_ptr still owns it and the same object
    // can be given to SaveWithId.
    EXPECT_THROW(manager->Save(program.get()), orm::ECannotSaveWithId);
    EXPECT_EQ(Count(QStringLiteral("ORM_ORGANIZATION")), 0);
    // SaveWithId stores it under the identifier it carries.
    manager->SaveWithId(program.get());
    TOrmOrganization* saved = program.release();
    EXPECT_EQ(Sql(QStringLiteral("SELECT OrmOrganization_ID FROM ORM_ORGANIZATION")), kServerId.ToString());
    EXPECT_EQ(saved->ID, kServerId);
    EXPECT_EQ(manager->Find<TOrmOrganization>(kServerId), saved);

    struct Case {
        const char* what;
        std::function<void()> call;
    };
    // Both objects live on the stack and must not become held, or the manager would keep pointers
    // to locals. Each call made with them below has to throw.
    TOrmOrganization sameIdentity;
    sameIdentity.ID = kServerId;
    TOrmOrganization noIdentifier;
    // Two things count as already persistent: the very object the manager holds, and another
    // object that carries an identifier it holds. Accepting the second would give one row two
    // instances.
    const Case raising[] = {
        {"Save of a held object", [&] { manager->Save(saved); }},
        {"SaveWithId of a held object", [&] { manager->SaveWithId(saved); }},
        {"SaveWithId of a held identity", [&] { manager->SaveWithId(&sameIdentity); }},
        {"Update of a held identity", [&] { manager->Update(&sameIdentity); }},
    };
    for (const Case& c : raising) EXPECT_THROW(c.call(), orm::EObjectAlreadyPersistent) << c.what;
    // With an empty identifier no row can be named, so updating, removing and refreshing are
    // refused alike.
    EXPECT_THROW(manager->Update(&noIdentifier), orm::EObjectNotPersistent);
    EXPECT_THROW(manager->Remove(&noIdentifier), orm::EObjectNotPersistent);
    EXPECT_THROW(manager->Refresh(&noIdentifier), orm::EObjectNotPersistent);
    // The object is not held itself, so the identifier it carries decides the error. Save(saved)
    // above gives EObjectAlreadyPersistent instead although that object has an identifier too:
    // being held takes precedence.
    EXPECT_THROW(manager->Save(&sameIdentity), orm::ECannotSaveWithId);
    EXPECT_EQ(Count(QStringLiteral("ORM_ORGANIZATION")), 1);

    // Without an identifier SaveWithId makes one.
    auto* fresh = new TOrmOrganization();
    manager->SaveWithId(fresh);
    EXPECT_FALSE(fresh->ID.IsEmpty());
    EXPECT_EQ(Count(QStringLiteral("ORM_ORGANIZATION")), 2);
}

// ---- removing ---------------------------------------------------------------------------

TEST_F(ObjectManagerTest, RemoveFollowsRemoveCascadesOnly) {
    TOrmFile* file = MakeFile(QStringLiteral("f"), 2, 2);
    auto* organization = new TOrmOrganization();
    file->Info()->SetOwner(organization);
    // No cascade leads from the info part to its owner, so the organization must have its
    // identifier before the file is saved.
    manager->Save(organization);
    manager->Save(file);
    const rtl::TGUID id = file->ID;
    Reopen();
    auto* loaded = manager->Find<TOrmFile>(id);
    // Nothing but the file has been loaded, so Remove has to find the areas, items and entries by
    // itself. It writes at once: the counts below are read without a flush.
    manager->Remove(loaded);
    // Areas, their items and controlled-item entries, and the info part go; the
    // building and the info's owner stay.
    EXPECT_EQ(Count(QStringLiteral("ORM_FILE")), 0);
    EXPECT_EQ(Count(QStringLiteral("ORM_AREA")), 0);
    EXPECT_EQ(Count(QStringLiteral("IBF_AREA_ITEM")), 0);
    EXPECT_EQ(Count(QStringLiteral("ORM_CONTROL")), 0);
    EXPECT_EQ(Count(QStringLiteral("ORM_INFO")), 0);
    EXPECT_EQ(Count(QStringLiteral("ORM_BUILDING")), 1);
    EXPECT_EQ(Count(QStringLiteral("ORM_ORGANIZATION")), 1);
    EXPECT_FALSE(manager->IsAttached(loaded));
    EXPECT_EQ(loaded->Title(), QStringLiteral("f"));  // still in memory until Clear
    EXPECT_EQ(manager->HeldCount(), 0);              // the building and the owner were never loaded
}

TEST_F(ObjectManagerTest, RemovingAnOwnerLeavesTheElementsOfListsWithoutRemoveCascade) {
    manager->Save(MakeFile(QStringLiteral("f"), 0, 0));
    Reopen();
    // Loads the file before the building is removed, so that the test covers an object in memory
    // that refers to the removed one, and not just its row.
    TOrmFile* file = manager->FindAll<TOrmFile>().First();
    TOrmBuilding* building = file->Building();
    ASSERT_EQ(building->Files()->Count(), 1);
    manager->Remove(building);
    EXPECT_EQ(Count(QStringLiteral("ORM_BUILDING")), 0);
    EXPECT_EQ(Count(QStringLiteral("ORM_FILE")), 1);
    EXPECT_EQ(Sql(QStringLiteral("SELECT OrmFile_Building_ID IS NULL FROM ORM_FILE")), QStringLiteral("1"));
    // The held file no longer names the removed building and has nothing to write.
    EXPECT_EQ(file->Building(), nullptr);
    // The emptied reference must go into the recorded state as well. If just the member were
    // cleared, the file would look changed although its row already holds the null.
    EXPECT_FALSE(manager->HasChanges(file));
    // A later change to the same file must still be written normally after the manager has
    // adjusted it.
    file->SetTitle(QStringLiteral("after"));
    manager->Flush();
    EXPECT_EQ(Sql(QStringLiteral("SELECT TITLE FROM ORM_FILE")), QStringLiteral("after"));
}

TEST_F(ObjectManagerTest, ForeignKeysGuardRemovalsAndTheGuardAlwaysSwitchesThemBackOn) {
    TOrmFile* file = MakeFile(QStringLiteral("f"), 1, 2);
    manager->Save(file);
    TOrmArea* area = file->Areas()->First();
    TIBF_AreaItem* first = area->AreaItems()->GetItem(0);
    TIBF_AreaItem* second = area->AreaItems()->GetItem(1);
    // The second item's entry names the first item as its control.
    second->ControlledItems()->First()->SetControl(first);
    // The redirected reference has to be in the store, since the constraint that stops the removal
    // looks at rows and not at objects.
    manager->Flush();
    // Removing the first item would leave that entry pointing at nothing.
    EXPECT_THROW(manager->Remove(first), orm::ESQLiteError);
    // The failed removal is undone as a whole: both rows remain and the item is still held, so it
    // can be tried again.
    EXPECT_EQ(Count(QStringLiteral("IBF_AREA_ITEM")), 2);
    EXPECT_TRUE(manager->IsAttached(first));

    try {
        orm::ForeignKeysOffGuard off(*connection);
        EXPECT_FALSE(connection->ForeignKeysEnabled());
        manager->Remove(first);
        // Leaves the block by an exception, so the constraints can be switched on again only by
        // the guard's destructor. The check after the handler depends on this.
        throw std::runtime_error("escapes");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(connection->ForeignKeysEnabled());
    EXPECT_EQ(Count(QStringLiteral("IBF_AREA_ITEM")), 1);
    // Switching off inside a transaction would be ignored by SQLite: refused.
    connection->BeginTransaction();
    EXPECT_THROW(connection->DisableForeignKeys(), orm::EOrmException);
    connection->RollbackTransaction();
}

// ---- merging ----------------------------------------------------------------------------

TEST_F(ObjectManagerTest, MergeAppliesADetachedCopyToTheHeldInstance) {
    TOrmFile* file = MakeFile(QStringLiteral("f"), 0, 0);
    manager->Save(file);
    EXPECT_EQ(manager->Merge(nullptr), nullptr);
    EXPECT_EQ(manager->Merge(file), file);
    // A local object is fine here, because Merge carries its values over to the held instance and
    // returns that one. The copy itself does not become held.
    TOrmFile copy;
    copy.ID = file->ID;
    copy.SetTitle(QStringLiteral("merged"));
    EXPECT_EQ(manager->Merge(&copy), file);
    EXPECT_EQ(file->Title(), QStringLiteral("merged"));
    EXPECT_EQ(file->Building(), nullptr);  // the copy's reference, applied
    TOrmFile unknown;
    // No row has this identifier. Merge does not insert the object but reports that there is
    // nothing to merge into, unlike SaveOrUpdate followed by a flush.
    unknown.ID = kServerId;
    EXPECT_THROW(manager->Merge(&unknown), orm::EObjectNotFound);
}

// ---- a graph load scope -------------------------------------------------------------------

// Counts the SELECT statements run on a connection while it lives.
class SelectCounter {
public:
    // Registers this object's address with SQLite, so the counter must stay where it is and must
    // be destroyed before the connection is closed. A connection has one trace callback at a time:
    // a second counter on it would replace the first, and its destructor would end the tracing.
    explicit SelectCounter(orm::TSQLiteConnection& connection) : m_db(connection.Handle()) {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &SelectCounter::OnStatement, this);
    }
    ~SelectCounter() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    SelectCounter(const SelectCounter&) = delete;
    SelectCounter& operator=(const SelectCounter&) = delete;
    int count = 0;

private:
    // SQLite calls this as a statement starts to run, with the pointer given at registration and
    // the prepared statement.
    static int OnStatement(unsigned, void* self, void* statement, void*) {
        // Goes by the first six characters, case-sensitively, so transaction commands and writes
        // are not counted. A query that began with WITH would not be counted either.
        if (qstrncmp(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)), "SELECT", 6) == 0)
            ++static_cast<SelectCounter*>(self)->count;
        return 0;
    }
    sqlite3* m_db;
};

// Every list of the user's files, as "file/area/item/control" lines in list order,
// each with the object's identifier, read through the lists' getters.
QStringList WalkFiles(TOrmUser* user) {
    // The nested loops load each list when they first touch it, one level at a time, which is the
    // access pattern a load scope is meant to speed up. The resulting lines record contents, order
    // and identity together, so two walks can be compared as plain lists.
    QStringList lines;
    for (TOrmFile* file : *user->TransferFiles()) {
        lines << QStringLiteral("file %1 %2").arg(file->Title(), file->ID.ToString());
        for (TOrmArea* area : *file->Areas()) {
            // Includes the title reached back through the area's own reference, so an area placed
            // in the wrong file's list shows up even if its name fits.
            lines << QStringLiteral(" area %1 %2 of %3").arg(area->Name(), area->ID.ToString(), area->_File()->Title());
            for (TIBF_AreaItem* item : *area->AreaItems()) {
                lines << QStringLiteral("  item %1 %2").arg(item->AreaItemHashID(), item->ID.ToString());
                // The entry's count must be set, as Value() is read without a test. MakeFile sets
                // it, and the area added later in the scope test has no items.
                for (TOrmControl* control : *item->ControlledItems())
                    lines << QStringLiteral("   control %1 %2").arg(control->ControlledCount().Value()).arg(control->ID.ToString());
            }
        }
    }
    return lines;
}

TEST_F(ObjectManagerTest, AGraphLoadScopeFillsTheListsAsOneByOneWithAQueryPerAssociation) {
    // Three files with 3 areas of 4 items give 36 items. Together with the late area, a walk reads
    // 1 transfer list, 3 area lists, 10 item lists and 36 entry lists. Those 50 lists are why more
    // than 40 queries are expected one by one, against 4 associations in a scope.
    auto* user = new TOrmUser();
    for (const char* title : {"f1", "f2", "f3"}) user->TransferFiles()->Add(MakeFile(QString::fromLatin1(title), 3, 4));
    manager->Save(user);
    const rtl::TGUID userId = user->ID;
    // Rows in another order than their owners': the second file gets an area stored last.
    auto* late = new TOrmArea();
    late->SetName(QStringLiteral("late"));
    late->Set_File(user->TransferFiles()->GetItem(1));
    user->TransferFiles()->GetItem(1)->Areas()->Add(late);
    manager->Flush();
    const rtl::TGUID lateId = late->ID;

    Reopen();
    // The walk without a scope is the reference: the scope may change the number of queries but
    // not what the caller sees.
    QStringList oneByOne;
    int queriesOneByOne = 0;
    {
        SelectCounter selects(*connection);
        oneByOne = WalkFiles(manager->Find<TOrmUser>(userId));
        queriesOneByOne = selects.count;
    }
    Reopen();
    auto* loaded = manager->Find<TOrmUser>(userId);
    // An area held with a change before the scope keeps it: held objects are reused.
    auto* held = manager->Find<TOrmArea>(lateId);
    held->SetName(QStringLiteral("renamed"));
    QStringList expected = oneByOne;
    // The spaces around the name limit the replacement to the line of that area. Everything else
    // has to match the walk without a scope.
    expected.replaceInStrings(QStringLiteral(" area late "), QStringLiteral(" area renamed "));
    {
        SelectCounter selects(*connection);
        orm::TGraphLoadScope scope(*manager);
        EXPECT_EQ(WalkFiles(loaded), expected);
        // Closed while the counter still lives, so a query run by closing would be counted too.
        scope.Close();
        EXPECT_LE(selects.count, 4) << "one query per list association";
        EXPECT_GT(queriesOneByOne, 40);
    }
    // Index 3 is the fourth area, after the three from MakeFile: the held object itself is in the
    // list at its stored position.
    EXPECT_EQ(loaded->TransferFiles()->GetItem(1)->Areas()->GetItem(3), held);
    EXPECT_TRUE(manager->HasChanges(held));
    // The recorded states are those of the rows: nothing to write, and a list change
    // is written as after a load one by one.
    for (TOrmFile* file : *loaded->TransferFiles())
        for (TOrmArea* area : *file->Areas()) EXPECT_EQ(manager->HasChanges(area), area == held);
    // Fetched before its file is taken out of the list, as it could not be reached by this path
    // afterwards.
    TOrmArea* moved = loaded->TransferFiles()->GetItem(2)->Areas()->GetItem(0);
    // For the flush to unlink this file, the list as read ahead must have been recorded as its
    // loaded content. Without that the removal would not show as a difference.
    loaded->TransferFiles()->Remove(loaded->TransferFiles()->GetItem(2));
    manager->Flush();
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM ORM_FILE WHERE LIST_OrmUser_TransferFiles_ID IS NULL")),
              QStringLiteral("1"));
    EXPECT_FALSE(manager->HasChanges(moved));
}

TEST_F(ObjectManagerTest, AWriteInsideAGraphLoadScopeIsSeenByTheListsLoadedAfterIt) {
    auto* user = new TOrmUser();
    for (const char* title : {"f1", "f2"}) user->TransferFiles()->Add(MakeFile(QString::fromLatin1(title), 2, 1));
    manager->Save(user);
    const rtl::TGUID userId = user->ID;
    // Kept as text for the SQL check, because the object is not to be used after reopening.
    const QString secondId = user->TransferFiles()->GetItem(1)->ID.ToString();
    Reopen();
    auto* loaded = manager->Find<TOrmUser>(userId);
    {
        orm::TGraphLoadScope scope(*manager);
        TOrmFile* first = loaded->TransferFiles()->GetItem(0);
        ASSERT_EQ(first->Areas()->Count(), 2);  // the areas of both files are read ahead
        // An area of the first file moves to the second one.
        TOrmArea* area = first->Areas()->GetItem(1);
        // Changes the reference alone and touches neither list by hand. The second file's list
        // must get the area from the store.
        area->Set_File(loaded->TransferFiles()->GetItem(1));
        manager->Flush();
        // Its own two areas plus the moved one. Rows read ahead before the flush would give 2, so
        // a write has to make them invalid.
        EXPECT_EQ(loaded->TransferFiles()->GetItem(1)->Areas()->Count(), 3);
        {
            orm::TGraphLoadScope inner(*manager);  // scopes nest
            // Closing the inner scope must leave the outer one working, which still has to be
            // closed itself.
            inner.Close();
        }
        scope.Close();
    }
    EXPECT_FALSE(connection->InTransaction());
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM ORM_AREA WHERE OrmArea_File_ID = '%1'").arg(secondId)), QStringLiteral("3"));

    // A scope left by an error rolls its transaction back and reads ahead no more.
    Reopen();
    loaded = manager->Find<TOrmUser>(userId);
    try {
        orm::TGraphLoadScope scope(*manager);
        // Called for its effect: it makes the scope read ahead the areas of both files before the
        // error.
        loaded->TransferFiles()->GetItem(0)->Areas()->Count();
        throw std::runtime_error("stop");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(connection->InTransaction());
    SelectCounter selects(*connection);
    // The list was part of that read-ahead but had not been asked for. The single query counted
    // below shows it is loaded from the store now and not taken from rows kept by the abandoned
    // scope.
    EXPECT_EQ(loaded->TransferFiles()->GetItem(1)->Areas()->Count(), 3);
    EXPECT_EQ(selects.count, 1);
}

}  // namespace

// ---- change marks -------------------------------------------------------------------------

namespace {

// A stored graph as a flush test changes it: a file with two areas of two items, each
// item with a controlled-item entry; a user whose transfer list holds a second file;
// settings with one file state (an eagerly fetched list).
struct MarkGraph {
    // The identifiers outlast a reopening, while the pointers below belong to the manager that
    // loaded them and are not owned here. StoreMarkGraph fills in just the identifiers, and
    // LoadMarkGraph adds the pointers.
    rtl::TGUID fileId, otherId, userId, settingsId;
    TOrmFile* file = nullptr;
    TOrmFile* other = nullptr;
    TOrmUser* user = nullptr;
    TOrmSettings* settings = nullptr;
    // Goes by the present position in the list, so an index can mean another object after a
    // change: once area 0 has been deleted from the list, Area(0) gives the former area 1.
    TOrmArea* Area(int i) const { return file->Areas()->GetItem(i); }
    TIBF_AreaItem* Item(int area, int i) const { return Area(area)->AreaItems()->GetItem(i); }
};

MarkGraph StoreMarkGraph(orm::TObjectManager& manager) {
    MarkGraph g;
    auto* file = new TOrmFile();
    file->SetTitle(QStringLiteral("f"));
    auto* building = new TOrmBuilding();
    building->SetAddress(QStringLiteral("street"));
    file->SetBuilding(building);
    for (int a = 0; a < 2; ++a) {
        auto* area = new TOrmArea();
        area->SetName(QStringLiteral("area %1").arg(a));
        area->Set_File(file);
        file->Areas()->Add(area);
        for (int i = 0; i < 2; ++i) {
            auto* item = new TIBF_AreaItem();
            item->SetAreaItemHashID(QStringLiteral("hash %1.%2").arg(a).arg(i));
            item->SetArea(area);
            area->AreaItems()->Add(item);
            auto* control = new TOrmControl();
            control->SetControl(item);
            item->ControlledItems()->Add(control);
        }
    }
    // Has to come before the settings are built, because the file state takes the file's
    // identifier as a plain value and that is empty until the save.
    manager.Save(file);
    auto* user = new TOrmUser();
    user->SetLogin(QStringLiteral("u"));
    auto* other = new TOrmFile();
    other->SetTitle(QStringLiteral("other"));
    user->TransferFiles()->Add(other);
    manager.Save(user);
    auto* settings = new TOrmSettings();
    auto* state = new TOrmFileState();
    state->SetFileOid(file->ID);
    settings->States()->Add(state);
    manager.Save(settings);
    g.fileId = file->ID;
    g.otherId = other->ID;
    g.userId = user->ID;
    g.settingsId = settings->ID;
    return g;
}

// The graph loaded by a manager that held nothing, every list read.
MarkGraph LoadMarkGraph(orm::TObjectManager& manager, const MarkGraph& stored) {
    // Takes over the identifiers, then replaces each pointer with an instance held by this
    // manager.
    MarkGraph g = stored;
    g.file = manager.Find<TOrmFile>(stored.fileId);
    g.other = manager.Find<TOrmFile>(stored.otherId);
    g.user = manager.Find<TOrmUser>(stored.userId);
    g.settings = manager.Find<TOrmSettings>(stored.settingsId);
    for (TOrmArea* area : *g.file->Areas())
        for (TIBF_AreaItem* item : *area->AreaItems()) item->ControlledItems()->Count();
    // The result is not used. Reading the count loads the list, as does the call in the loop
    // above, and the next line does the same for the building, so the changes start from a loaded
    // graph.
    g.user->TransferFiles()->Count();
    g.file->Building();
    return g;
}

// Every stored object read through a manager of its own, class by class in stored
// order: its members, references and lists as identifiers. Identifiers become their
// order of first appearance, so that stores whose objects got other identifiers
// compare equal when they hold the same graph.
QStringList ReadBack(const std::shared_ptr<orm::TSQLiteConnection>& connection) {
    // A manager of its own holds nothing yet, so the text comes from the rows and cannot be
    // coloured by objects another manager has in memory.
    orm::TObjectManager reader(connection);
    QStringList lines;
    for (const orm::TClassMapping* map : reader.Mapping().Classes()) {
        for (rtl::TObject* obj : reader.CreateCriteria(map->Class()).ListObjects()) {
            // A query for a class can also return objects of classes derived from it. Skipping
            // them here keeps an object from appearing twice.
            if (meta::ClassOf(obj) != map->Class()) continue;  // listed under its own class
            QString line = map->Class()->Name();
            for (const orm::TRttiOptimization* m : map->Members()) {
                // Loads a lazy member on the spot. Without it, unread lists and references could
                // not be told from empty ones.
                const meta::TValue v = reader.Explorer().ForceLoad(obj, m);
                QString text;
                if (m->IsList()) {
                    QStringList ids;
                    orm::TListView view = orm::TMappingExplorer::AsList(v.AsObject());
                    // Elements are listed by identifier and not followed. The graph has cycles,
                    // such as file to area and back, and the elements get a line of their own
                    // under their class.
                    for (int i = 0; i < view.Count(); ++i) ids << reader.GetIdValue(view.Item(i)).AsString();
                    text = QLatin1Char('[') + ids.join(u',') + QLatin1Char(']');
                } else if (m->Kind() == orm::MemberKind::Reference) {
                    text = v.AsObject() ? reader.GetIdValue(v.AsObject()).AsString() : QStringLiteral("null");
                } else if (v.IsEmptyOrNull()) {
                    text = QStringLiteral("null");
                } else if (v.GetTag() == meta::TValue::Tag::Guid) {
                    text = v.AsGuid().ToString();
                } else if (v.GetTag() == meta::TValue::Tag::Bytes) {
                    text = QString::fromLatin1(v.AsBytes().toHex());
                } else if (v.GetTag() == meta::TValue::Tag::Double || v.GetTag() == meta::TValue::Tag::DateTime) {
                    // 17 significant digits are enough to tell any two doubles apart, so a small
                    // loss in a stored value is not hidden by rounding.
                    text = QString::number(v.AsDouble(), 'g', 17);
                } else if (v.GetTag() == meta::TValue::Tag::Char) {
                    // Written as a code number, so that a null or unprintable character stays
                    // visible in the text.
                    text = QString::number(v.AsChar().unicode());
                } else {
                    text = v.AsString();
                }
                line += QLatin1Char(' ') + m->MemberName() + QLatin1Char('=') + text;
            }
            lines << line;
        }
    }
    // Must run over the complete list and not line by line, since an identifier has to get the
    // same number wherever it appears.
    testsupport::NumberGuids(lines);
    return lines;
}

// Marks every held object: the flush then compares them all, as a flush without
// change marks does.
void MarkEverything(orm::TObjectManager& manager) {
    // The query returns the held instance for a row that is already held, so the marks land on the
    // objects under test. New objects have no row and are not returned; the flush finds them
    // through the lists and references that hold them.
    for (const orm::TClassMapping* map : manager.Mapping().Classes())
        for (rtl::TObject* obj : manager.CreateCriteria(map->Class()).ListObjects())
            if (meta::TChangeTracked* tracked = map->Class()->ChangeTracked(obj)) tracked->MarkChanged();
}

// Loads a reference to a fixed object, as a document reader's controller loads what
// its stub names.
class FixedLoad : public orm::IProxyController {
public:
    // Does not own the target, which must live until the proxy has loaded.
    explicit FixedLoad(rtl::TObject* target) : m_target(target) {}
    void Load(orm::ProxyBase& proxy) override {
        // The object goes in before the proxy is marked as loaded, so a loaded proxy has its
        // reference in place.
        proxy.AssignObject(m_target);
        proxy.MarkLoaded();
    }

private:
    rtl::TObject* m_target;
};

struct MarkCase {
    const char* name;
    // When true, the test also demands that the result differs from an untouched graph.
    bool changesStore;  // false: what the flush writes is what was stored before
    // `flush`: a flush in the middle of the change, made as the test's flush is made.
    std::function<void(orm::TObjectManager&, MarkGraph&, const std::function<void()>& flush)> change;
};

const std::vector<MarkCase>& MarkCases() {
    static const std::vector<MarkCase> cases = {
        {"reporting setters", true, [](orm::TObjectManager&, MarkGraph& g, auto&) {
             g.file->SetTitle(QStringLiteral("f2"));
             g.Item(1, 0)->SetSExpressions1(QStringLiteral("x"));
             // The item stays in the list of area 0 while its reference names area 1.
             g.Item(0, 1)->SetArea(g.Area(1));  // a reference
         }},
        {"silent setters", true, [](orm::TObjectManager&, MarkGraph& g, auto&) {
             g.file->SetLastModifiedDate(45000.5);
             g.Item(0, 0)->ControlledItems()->GetItem(0)->SetAreaItemLinkID(kServerId);
         }},
        {"registry writes: field, address, property", true, [](orm::TObjectManager&, MarkGraph& g, auto&) {
             const meta::ClassInfo* cls = meta::ClassOf(g.file);
             cls->FindField(QStringLiteral("FTitle"))->SetValue(g.file, meta::TValue(QStringLiteral("by field")));
             *static_cast<int32_t*>(cls->FindField(QStringLiteral("FCount"))->Address(g.other)) = 9;
             meta::ClassOf(g.user)->FindProperty(QStringLiteral("Login"))->SetValue(g.user, meta::TValue(QStringLiteral("p")));
             auto* building = static_cast<orm::ProxyBase*>(cls->FindField(QStringLiteral("FBuilding"))->Address(g.other));
             building->AssignObject(g.file->Building());
             // With the controller gone, nothing is left that could load the stored reference over
             // the one just assigned.
             building->SetController(nullptr);
         }},
        {"explorer writes and a merged copy", true, [](orm::TObjectManager& m, MarkGraph& g, auto&) {
             const orm::TRttiOptimization* fileOfArea =
                 m.Mapping().Get(meta::ClassOf(g.Area(0))).FindMember(QStringLiteral("FFile"));
             // Sets the reference through the mapping layer, around the setter of the area, so the
             // mark has to come from that layer.
             m.Explorer().SetProxyValue(g.Area(0), fileOfArea, g.other);
             TOrmFile copy;
             copy.ID = g.otherId;
             copy.SetTitle(QStringLiteral("merged"));
             m.Merge(&copy);
         }},
        {"new objects in lists and references", true, [](orm::TObjectManager&, MarkGraph& g, auto&) {
             auto* area = new TOrmArea();  // no reference back: the flush links it
             area->SetName(QStringLiteral("new area"));
             g.file->Areas()->Add(area);
             auto* item = new TIBF_AreaItem();
             item->SetArea(g.Area(1));
             g.Area(1)->AreaItems()->Add(item);
             // Reached by the flush only through the user's list, as it has no reference to the
             // user.
             auto* transferred = new TOrmFile();
             transferred->SetTitle(QStringLiteral("transferred"));
             g.user->TransferFiles()->Add(transferred);
             auto* state = new TOrmFileState();
             g.settings->States()->Add(state);
             auto* building = new TOrmBuilding();
             g.other->SetBuilding(building);
         }},
        {"held objects moved between lists", true, [](orm::TObjectManager&, MarkGraph& g, auto&) {
             g.user->TransferFiles()->Add(g.file);          // linked
             g.user->TransferFiles()->Remove(g.other);      // unlinked
             // The item is now in the lists of both areas. This must run before the Delete below,
             // which shifts the indexes that Area and Item go by.
             g.Area(1)->AreaItems()->Add(g.Item(0, 0));     // its reference still names area 0
             g.file->Areas()->Delete(0);
             g.settings->States()->Clear();
         }},
        {"a reference back to the owner emptied", false, [](orm::TObjectManager&, MarkGraph& g, auto&) {
             // Still in its area's list: the flush links it to that area again.
             g.Item(0, 1)->SetArea(nullptr);
         }},
        {"references back emptied of two kinds, one in no list", true, [](orm::TObjectManager&, MarkGraph& g, auto&) {
             g.Item(1, 0)->SetArea(nullptr);  // still in its area's list
             g.other->SetTitle(QStringLiteral("without a building"));  // no building's list holds it
         }},
        {"removals", true, [](orm::TObjectManager& m, MarkGraph& g, auto&) {
             m.Remove(g.other);  // an element of the user's transfer list
             m.Remove(g.Item(1, 1));
             // Ordinary changes after a removal must still be found, even though the manager has
             // just let go of other objects.
             g.Item(0, 0)->SetAreaItemHashID(QStringLiteral("after removal"));
         }},
        {"a lazy member loading through a controller of someone else", true,
         [](orm::TObjectManager&, MarkGraph& g, auto& flush) {
             auto* building = new TOrmBuilding();
             building->SetAddress(QStringLiteral("loaded later"));
             g.other->SetBuilding(building);
             // Stores the building first, so it is a held object with an identifier by the time a
             // controller hands it to another file.
             flush();
             auto* holder = static_cast<orm::ProxyBase*>(meta::ClassOf(g.file)->FindField(u"FBuilding")->Address(g.file));
             holder->SetController(std::make_shared<FixedLoad>(building));
             // Uses up the marks made by taking the address and setting the controller. What
             // follows is then the load alone, and the final flush has to notice its effect by
             // other means.
             flush();
             EXPECT_EQ(g.file->Building(), building);  // loads: the reference changes unmarked
         }},
        {"a removed element taken back", true, [](orm::TObjectManager& m, MarkGraph& g, auto& flush) {
             m.Remove(g.other);
             flush();
             // The removed object is still in memory with its identifier but has no row, so the
             // final flush has to insert it again and link it to the user, whose list it comes
             // from.
             m.Update(g.other);
         }},
        {"marks after flushes and a refresh", true, [](orm::TObjectManager& m, MarkGraph& g, auto& flush) {
             g.Item(0, 0)->SetAreaItemHashID(QStringLiteral("first"));
             flush();
             // A mark without a change behind it. The refresh takes it away, and the change
             // further down must be able to set it again.
             g.Item(0, 1)->MarkChanged();
             m.Refresh(g.Item(0, 1));  // takes the mark as a load does
             flush();
             g.Item(0, 1)->SetAreaItemHashID(QStringLiteral("after a refresh"));
             // The same object as at the start of the case: a mark taken by a flush must not stop
             // a later change from being marked.
             g.Item(0, 0)->SetAreaItemHashID(QStringLiteral("second"));
         }},
        {"lists changed after a flush walked them whole", true,
         [](orm::TObjectManager& m, MarkGraph& g, auto& flush) {
             // Makes the first flush compare everything on both sides, so the later steps build on
             // what a complete walk recorded and not on what the load did.
             MarkEverything(m);
             flush();
             g.Area(1)->SetName(QStringLiteral("renamed"));  // its list as the flush left it
             auto* item = new TIBF_AreaItem();
             item->SetAreaItemHashID(QStringLiteral("added after"));
             item->SetArea(g.Area(0));
             g.Area(0)->AreaItems()->Add(item);
             flush();
             g.file->SetTitle(QStringLiteral("again"));
             auto* area = new TOrmArea();  // no reference back: the flush links it
             area->SetName(QStringLiteral("added after"));
             g.file->Areas()->Add(area);
             flush();
             m.Remove(g.Item(1, 0));  // let go of while its area's list holds it
             flush();
             // Changes the owner of a list that still contains the removed item. The item is taken
             // back on the next line, before the final flush looks at the list.
             g.Area(1)->SetName(QStringLiteral("renamed again"));
             m.Update(g.Item(1, 0));
             g.Item(0, 1)->SetArea(nullptr);  // back reference emptied, still in the list
         }},
    };
    return cases;
}

}  // namespace

// What a flush by change marks stores, read back through another manager, is what a
// flush that compares every held object stores, whatever way the objects changed.
TEST_F(ObjectManagerTest, AFlushByChangeMarksStoresWhatComparingEveryObjectStores) {
    for (const MarkCase& c : MarkCases()) {
        SCOPED_TRACE(c.name);
        // Fresh stores for each case, so one case cannot influence the next. Both get the same
        // graph and the same change and differ just in how they are flushed.
        testsupport::TempStore marked, compared;
        const MarkGraph markedIds = StoreMarkGraph(*marked.manager);
        const MarkGraph comparedIds = StoreMarkGraph(*compared.manager);
        marked.Reopen();
        compared.Reopen();
        MarkGraph a = LoadMarkGraph(*marked.manager, markedIds);
        MarkGraph b = LoadMarkGraph(*compared.manager, comparedIds);
        auto flushMarked = [&] { marked.manager->Flush(); };
        // Marking the objects is not enough for a full comparison: this makes the second manager
        // go through its lists as well, including those nobody reported.
        compared.manager->SetWalkEveryList(true);
        auto flushAll = [&] {
            MarkEverything(*compared.manager);
            compared.manager->Flush();
        };
        c.change(*marked.manager, a, flushMarked);
        c.change(*compared.manager, b, flushAll);
        ASSERT_NO_THROW(flushMarked());
        ASSERT_NO_THROW(flushAll());
        // The stores gave out different identifiers, so the comparison relies on ReadBack having
        // numbered them by appearance.
        EXPECT_EQ(ReadBack(marked.connection), ReadBack(compared.connection));
        if (c.changesStore) {
            // Guards against a change that does nothing. Both stores would then agree trivially,
            // so the result is also compared with a third store that was never changed.
            EXPECT_NE(ReadBack(marked.connection), [&] {
            testsupport::TempStore unchanged;
            StoreMarkGraph(*unchanged.manager);
            return ReadBack(unchanged.connection);
        }());
        }
    }
}

// Sets the change-mark check for a test and puts back what the environment asks for.
struct VerifyChangeMarks {
    // The setting is static and applies to every manager in the process, so it has to be put back
    // when the test ends.
    explicit VerifyChangeMarks(bool on) { orm::TObjectManager::SetVerifyChangeMarks(on); }
    // Restores what the environment asks for and not the value found before, so nested uses would
    // not return to the outer setting. The variable counts as set even when it is empty.
    ~VerifyChangeMarks() { orm::TObjectManager::SetVerifyChangeMarks(qEnvironmentVariableIsSet("KELVANE_VERIFY_FLUSH")); }
    VerifyChangeMarks(const VerifyChangeMarks&) = delete;
    VerifyChangeMarks& operator=(const VerifyChangeMarks&) = delete;
};

TEST_F(ObjectManagerTest, LoadingMarksNothingAndAFlushPassesOverWhatNoMarkNamed) {
    // Turned off because the test makes a change behind the marks, which the check would answer
    // with an exception.
    VerifyChangeMarks check(false);
    const MarkGraph stored = StoreMarkGraph(*manager);
    Reopen();
    MarkGraph g = LoadMarkGraph(*manager, stored);
    // A refresh writes into the object like a load, and must leave it unmarked in the same way.
    manager->Refresh(g.other);
    for (const orm::TClassMapping* map : manager->Mapping().Classes())
        for (rtl::TObject* obj : manager->CreateCriteria(map->Class()).ListObjects())
            EXPECT_FALSE(map->Class()->ChangeTracked(obj)->IsMarkedChanged()) << map->Class()->Name().toStdString();

    // Written in place behind the marks, as no code may: the flush does not look at it.
    *static_cast<QString*>(meta::ClassOf(g.file)->FindField(u"FTitle")->UnreportedAddress(g.file)) =
        QStringLiteral("behind");
    g.other->SetTitle(QStringLiteral("marked"));
    manager->Flush();
    // The first title is still the stored "f" although the object in memory says "behind", while
    // the marked file was written in the same flush.
    EXPECT_EQ(Sql(QStringLiteral("SELECT group_concat(TITLE, ',') FROM (SELECT TITLE FROM ORM_FILE ORDER BY rowid)")),
              QStringLiteral("f,marked"));
    EXPECT_FALSE(g.other->IsMarkedChanged());
    // The mark alone is enough: the flush then compares the object with its recorded state and
    // finds the earlier write.
    g.file->MarkChanged();
    manager->Flush();
    EXPECT_EQ(Sql(QStringLiteral("SELECT TITLE FROM ORM_FILE ORDER BY rowid LIMIT 1")), QStringLiteral("behind"));
}

#ifndef NDEBUG
// The test aid compares what the marks left out and refuses the flush that would miss a change.
TEST_F(ObjectManagerTest, TheChangeMarkCheckRefusesAFlushThatWouldMissAChange) {
    VerifyChangeMarks check(true);
    const MarkGraph stored = StoreMarkGraph(*manager);
    Reopen();
    MarkGraph g = LoadMarkGraph(*manager, stored);
    g.other->SetTitle(QStringLiteral("marked"));
    manager->Flush();  // nothing missed
    // Lives on the stack and is put into a list below. That works because the refused flush does
    // not take it over, so no manager tries to free it.
    TIBF_AreaItem stray;  // refused with the flush: nobody takes it
    // The changes are lambdas that use g by reference, so they act on whatever graph was loaded
    // last. Clearing a list's change owner cuts its reports, so that the following Add or Delete
    // goes unmarked.
    const struct {
        const char* label;
        std::function<void()> behind;
    } cases[] = {
        {"a column", [&] { *static_cast<int32_t*>(meta::ClassOf(g.file)->FindField(u"FCount")->UnreportedAddress(g.file)) = 4; }},
        {"a list", [&] { g.Area(0)->AreaItems()->SetChangeOwner(nullptr); g.Area(0)->AreaItems()->Add(&stray); }},
        {"a unidirectional list", [&] { g.user->TransferFiles()->SetChangeOwner(nullptr); g.user->TransferFiles()->Delete(0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::TempStore store;
        const MarkGraph ids = StoreMarkGraph(*store.manager);
        store.Reopen();
        // Must be assigned before c.behind() runs, so that the lambda reaches the objects of this
        // case's store.
        g = LoadMarkGraph(*store.manager, ids);
        const QStringList before = ReadBack(store.connection);
        // A properly marked change goes along, to show that the check stops the whole flush and
        // does not write the known part.
        g.other->SetTitle(QStringLiteral("marked"));
        c.behind();
        EXPECT_THROW(store.manager->Flush(), orm::EOrmException);
        EXPECT_EQ(ReadBack(store.connection), before);  // nothing written
        EXPECT_TRUE(g.other->IsMarkedChanged());         // still to be written
    }
}
#endif

// A manager holding more objects than one block of its mark cells finds a change in
// any of them, and frees them all.
TEST_F(ObjectManagerTest, ManyHeldObjectsAreFlushedAndFreedWithTheirLists) {
    auto* file = new TOrmFile();
    file->SetTitle(QStringLiteral("many"));
    std::vector<TOrmArea*> areas;
    // One area and one item per round make 3,001 objects with the file.
    for (int a = 0; a < 1500; ++a) {
        auto* area = new TOrmArea();
        area->SetName(QStringLiteral("area %1").arg(a));
        area->Set_File(file);
        file->Areas()->Add(area);
        auto* item = new TIBF_AreaItem();
        item->SetArea(area);
        area->AreaItems()->Add(item);
        areas.push_back(area);
    }
    manager->Save(file);
    // The areas at both ends of the creation order are changed, so a search that stopped after one
    // block of marks would miss one of them.
    areas.back()->SetName(QStringLiteral("last"));
    areas.front()->SetName(QStringLiteral("first"));
    manager->Flush();
    EXPECT_EQ(Sql(QStringLiteral("SELECT group_concat(NAME, ',') FROM (SELECT NAME FROM ORM_AREA "
                                 "WHERE NAME IN ('first', 'last') ORDER BY NAME)")),
              QStringLiteral("first,last"));
    // Frees the file, areas and items, so the pointers in the vector must not be used from here
    // on.
    manager->Clear();
    Reopen();
}

// A flush that fails leaves every mark it took: the next one writes what the first
// would have written.
TEST_F(ObjectManagerTest, AFailedFlushKeepsItsMarks) {
    const MarkGraph stored = StoreMarkGraph(*manager);
    Reopen();
    MarkGraph g = LoadMarkGraph(*manager, stored);
    g.file->SetTitle(QStringLiteral("kept"));
    auto* info = new TOrmInfo();
    auto* owner = new TOrmOrganization();  // no cascade saves it
    // The owner has no identifier and is not reached by a cascade, so the flush that should write
    // the new title also meets a reference it cannot store.
    info->SetOwner(owner);
    g.file->SetInfo(info);
    EXPECT_THROW(manager->Flush(), orm::ETransientObject);
    // The title was a valid change on its own, but nothing of the failed flush may stay in the
    // store.
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM ORM_FILE WHERE TITLE = 'kept'")), QStringLiteral("0"));
    EXPECT_TRUE(g.file->IsMarkedChanged());
    // Gives the owner an identifier, which removes the cause of the failure. The title and the
    // info reference are not set again: the marks that were kept must be enough.
    manager->Save(owner);
    manager->Flush();
    // A second manager reads the rows, because the first one would just hand back the objects it
    // holds.
    auto reader = NewManager();
    auto* read = reader->Find<TOrmFile>(g.fileId);
    EXPECT_EQ(read->Title(), QStringLiteral("kept"));
    ASSERT_NE(read->Info(), nullptr);
    EXPECT_EQ(read->Info()->Owner()->ID, owner->ID);
}
