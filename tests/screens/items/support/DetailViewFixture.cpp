/*
 * Sets up the objects behind a generated detail screen and plays the rules it asks. SetUp installs
 * the fake clock, dialogs and application services, saves a project file in its own store and
 * overrides the value lists. A test then calls MapFixture or MapFullFixture, which replace the
 * class-mapping library and build the accessor for the item. FakeRules answers from the members a
 * test fills in and records the validations and changes it was asked for. TearDown undoes this so
 * that nothing outlives the objects it points to.
 */
#include "model/programlibrary/ValueLists.h"
#include "tests/screens/items/support/DetailViewFixture.h"

namespace detailtest {

// Uses the same set as IsValidProperty, so a property listed in `invalid` is both required and
// failing. This call is not counted in `validations`.
bool FakeRules::IsPropertyRequired(const TBOBaseObject*, const TAreaItemPropertyMappingAccessor* property, bool) {
    return invalid.contains(property->Name());
}

bool FakeRules::IsValidProperty(const TBOBaseObject*, const TAreaItemPropertyMappingAccessor* property,
                                std::vector<TValidationResultObject>& broken, bool) {
    // Counted before the raise, so a validator that throws still counts as a run.
    ++validations;
    // Tested before `invalid`: a property named in both raises and adds no result.
    if (property->Name() == throwing) throw rtl::Exception(QStringLiteral("validator of ") + throwing + QStringLiteral(" broke"));
    if (!invalid.contains(property->Name())) return true;
    TValidationResultObject result;
    result.MessageHeadline = property->Name() + QStringLiteral(" is required");
    result.MessageBody = QStringLiteral("Failed: ") + property->Name() + QStringLiteral(" <> ''");
    // Appended to what the caller passed in; earlier results stay. A valid property adds nothing.
    broken.push_back(result);
    return false;
}

TModifiedProperties FakeRules::PropertyChange(TIBF_File*, TIBF_Area*, TBOBaseObject* item, TBOBaseObject*,
                                              const TransformationV1*, const QString&, const QString& changedProperty,
                                              const rtl::Variant& changedValue) {
    // Name and value are recorded together and before the script runs, so entry n of `changes`
    // belongs to entry n of `values`, even if the script throws.
    changes << changedProperty;
    values << changedValue;
    // Without a script the item stays untouched and an empty-constructed result is returned.
    return script ? script(item) : TModifiedProperties();
}

void DetailViewTest::SetUp() {
    ClassMappingLibraryTest::SetUp();
    clockScope = std::make_unique<rtl::ClockScope>(clock);
    dialogScope = std::make_unique<ui::DialogServiceScope>(dialogs);
    // Permissions are attached before the scope below makes these services the current ones.
    app.permissions = &permissions;
    appScope = std::make_unique<ApplicationScope>(&app);

    file = new TIBF_File();
    for (const auto& [name, hours] : {std::pair{QStringLiteral("A"), 2000.0}, std::pair{QStringLiteral("B"), 3000.0}}) {
        auto* schedule = new TIBF_OperatingSchedule();
        schedule->SetName(name);
        schedule->SetHoursPerYear(hours);
        // Both directions are set by hand, the schedule's file and the file's list; the area and
        // the item below are linked the same way.
        schedule->Set_File(file);
        file->Operating_Schedules()->Add(schedule);
    }
    auto* area = new TIBF_Area();
    area->Set_File(file);
    file->Areas()->Add(area);
    item = new TIBF_AreaItem();
    item->SetClassIdentifier(ClassId);
    item->SetName(QStringLiteral("Troffer"));
    item->SetArea(area);
    area->AreaItems()->Add(item);
    fileStore = std::make_unique<testsupport::TempStore>();
    // Saved once the whole graph hangs together. From here the store owns the objects, so the
    // fixture must not delete them.
    fileStore->manager->Save(file);
    app.file = file;
    // Cleared after the setup, so a test that finds it set knows the change came later.
    app.isModified = false;

    TemporaryValueListOverrides().Clear();
    TemporaryValueListOverrides().AddOverride(QStringLiteral("LampTypes"),
                                              {QStringLiteral("T8"), QStringLiteral("LED"), QStringLiteral("CFL")});
    // Deliberately mixed: as text the numbers sort 10, 100, 9, as numbers 9, 10, 100, and "abc" is
    // no number at all although the full fixture maps this list to an int32 line.
    TemporaryValueListOverrides().AddOverride(
        QStringLiteral("LampCounts"), {QStringLiteral("10"), QStringLiteral("9"), QStringLiteral("100"), QStringLiteral("abc")});
    TemporaryValueListOverrides().AddOverride(QStringLiteral("BallastFactors"),
                                              {QStringLiteral("1.15"), QStringLiteral("0.88")});
    TemporaryValueListOverrides().AddOverride(QStringLiteral("EmptyList"), {});
}

void DetailViewTest::TearDown() {
    TemporaryValueListOverrides().Clear();
    // The accessor was built on the item, so it goes before the store that owns the item. The
    // application's file pointer is cleared before that store for the same reason.
    mapping.reset();
    app.file = nullptr;
    appScope.reset();
    fileStore.reset();
    dialogScope.reset();
    clockScope.reset();
    ClassMappingLibraryTest::TearDown();
}

// May be called repeatedly, since each call clears the library first. The item survives because it
// lives in the other store.
void DetailViewTest::MapFixture(const std::vector<MappingRow>& rows, const QString& displayGroups) {
    db->ClearLibrary();
    for (const char* list : {"LampTypes", "LampCounts", "BallastFactors", "EmptyList"})
        SaveValueListMapping(QString::fromLatin1(list), QStringLiteral("StringValue"), QStringLiteral("string"));
    SaveModule(QStringLiteral("Lighting"), {{ClassId, {}, rows, false, displayGroups}});
    // Must follow the saves and precede the accessor, which is created for the item's class from
    // the rebuilt tables.
    Rebuild();
    mapping = std::make_unique<TAreaItemClassMappingAccessor>(item);
}

// Eleven lines: the first three have no display group, five are in "Details" and three in "Lists".
// Each has its own column, so editing one does not change the value of another.
void DetailViewTest::MapFullFixture() {
    const QString details = QStringLiteral("Details");
    const QString lists = QStringLiteral("Lists");
    MappingRow name{QStringLiteral("Name"), QStringLiteral("Name"), QStringLiteral("string")};
    MappingRow note{QStringLiteral("Fixture Note"), QStringLiteral("S100_2"), QStringLiteral("string")};
    MappingRow remarks{QStringLiteral("Remarks"), QStringLiteral("S100_3"), QStringLiteral("string")};
    remarks.readOnly = true;
    MappingRow wattage{QStringLiteral("Wattage"), QStringLiteral("F1"), QStringLiteral("double")};
    wattage.displayGroup = details;
    MappingRow count{QStringLiteral("Lamp Count"), QStringLiteral("I1"), QStringLiteral("int32")};
    count.displayGroup = details;
    MappingRow led{QStringLiteral("Is LED"), QStringLiteral("B1"), QStringLiteral("boolean")};
    led.displayGroup = details;
    MappingRow installed{QStringLiteral("Installed"), QStringLiteral("LastModifiedDate"), QStringLiteral("date")};
    installed.displayGroup = details;
    MappingRow schedule{QStringLiteral("Operating_Schedule"), QStringLiteral("Operating_Schedule"),
                        QStringLiteral("OperatingSchedule")};
    schedule.displayGroup = details;
    MappingRow type{QStringLiteral("Lamp Type"), QStringLiteral("S100_1"), QStringLiteral("string"),
                    QStringLiteral("LampTypes")};
    type.displayGroup = lists;
    // An integer column fed by the list that contains "abc", which gives tests an entry that does
    // not convert.
    MappingRow lamps{QStringLiteral("Lamps per Fixture"), QStringLiteral("I2"), QStringLiteral("int32"),
                     QStringLiteral("LampCounts")};
    lamps.displayGroup = lists;
    MappingRow ballast{QStringLiteral("Ballast Factor"), QStringLiteral("F2"), QStringLiteral("double"),
                       QStringLiteral("BallastFactors"), true};
    ballast.displayGroup = lists;
    MapFixture({name, note, remarks, wattage, count, led, installed, schedule, type, lamps, ballast});
}

// Null before the first MapFixture. Ask again after another MapFixture, which replaces the
// mapping.
const TAreaItemPropertyMappingAccessor* DetailViewTest::Accessor(const QString& name) const {
    return mapping ? mapping->GetPropertyAccessorByString(name) : nullptr;
}

}  // namespace detailtest
