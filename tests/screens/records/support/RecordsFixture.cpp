/*
 * Sets the scene for tests of the record screens: class mappings in the store, a signed-in user, a
 * stored file made current, and utilities or schedules attached to it. StartWith signs in when
 * that has not happened yet and keeps the saved file in `file`; the Add helpers, Open and LeaveBy
 * work on that pointer, so it has to run before them. MapRecordClass leaves a mark in `mapped`,
 * from which TearDown knows that the mapping tables need emptying.
 */
#include "tests/screens/records/support/RecordsFixture.h"

#include "app/NavigationHeader.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "controls/listview/ListView.h"
#include "model/ClassMappings.h"
#include "model/FileInfo.h"
#include "model/LocalDatabase.h"
#include "model/ProgramLibrary.h"
#include "platform/orm/ObjectManager.h"
#include "model/ProjectFile.h"
#include "screens/case/CaseScreens.h"
#include "screens/records/RecordScreens.h"

namespace recordstest {

void RecordsFixture::RegisterScreens(TScreenRegistry& registry, TKOApplication& application) {
    RegisterCaseScreens(registry, application);
    RegisterRecordScreens(registry, application);
}

void RecordsFixture::TearDown() {
    // The mapping tables are the process's: empty for the next test.
    if (mapped && app && app->Database()) {
        // The store is cleared before the two tables are rebuilt from it; in the other order they
        // would still hold this test's mappings.
        app->Database()->ClearLibrary();
        ValueListClassMappings().Initialize(*app->ObjectManager());
        AreaItemClassMappings().Initialize(*app->ObjectManager());
    }
    // Goes last because the cleanup above still works through `app` and its database.
    screentest::ScreenFixture::TearDown();
}

void RecordsFixture::MapRecordClass(const QString& classIdentifier, const QString& target,
                                    const std::vector<MappedProperty>& rows) {
    auto* module = new TIBF_AreaItemClassMappingModule();
    module->SetMappingModule(QStringLiteral("Records"));
    auto* mapping = new TIBF_AreaItemClassMapping();
    mapping->SetClassIdentifier(classIdentifier);
    mapping->SetTargetType(target);
    for (const MappedProperty& row : rows) {
        auto* property = new TIBF_MappingProperty();
        property->SetName(row.name);
        property->SetColumnName(row.column);
        property->SetDataType(row.dataType);
        property->SetValueListClassType(row.valueList);
        property->SetAllowManualVLEntries(row.allowManual);
        mapping->Properties()->Add(property);
        if (!row.valueList.isEmpty()) {
            auto* list = new TIBF_ValueListMapping();
            list->SetClassIdentifier(row.valueList);
            list->SetColumnName(QStringLiteral("StringValue"));
            list->SetDataType(QStringLiteral("string"));
            app->ObjectManager()->Save(list);
        }
    }
    module->ClassMappings()->Add(mapping);
    // Only the module is handed to Save, so the mapping with its properties must already hang from
    // it. The tables are rebuilt after that, since they take in what is stored.
    app->ObjectManager()->Save(module);
    ValueListClassMappings().Initialize(*app->ObjectManager());
    AreaItemClassMappings().Initialize(*app->ObjectManager());
    mapped = true;
}

void RecordsFixture::SignInOnly() {
    SignIn();
    files = std::make_unique<testsupport::StoredFileBuilder>(*app);
}

TIBF_File* RecordsFixture::StartWith(const std::function<void(testsupport::FileBuilder&)>& build,
                                     const QString& company) {
    // `files` doubles as the sign-in mark: a test that called SignInOnly itself is not signed in
    // twice.
    if (!files) SignInOnly();
    testsupport::FileBuilder builder =
        files->File(company).Address(QStringLiteral("12 Main St"), QStringLiteral("Springfield"),
                                     QStringLiteral("62701"), QStringLiteral("IL"));
    // Runs after the address is set, so a test can replace it; the check covers the default, an
    // empty function, which would throw when called.
    if (build) build(builder);
    file = builder.Save().file;
    Start();
    app->SetCurrentFile(file);
    return file;
}

TIBF_Utility* RecordsFixture::AddUtility(const UtilitySpec& spec) {
    auto* utility = new TIBF_Utility();
    utility->SetFuelType(spec.fuelType);
    utility->SetName(spec.vendor);
    utility->SetAccountNumber(spec.account);
    utility->SetUnitCost(spec.unitCost);
    // Tests for null, not empty: an empty but non-null string is still written.
    if (!spec.jsonData.isNull()) utility->SetJSONData(spec.jsonData);
    file->Utilities()->Add(utility);
    utility->Set_File(file);
    app->SaveAnchor();
    return utility;
}

TIBF_OperatingSchedule* RecordsFixture::AddSchedule(const QString& name, const rtl::Nullable<double>& hours) {
    auto* schedule = new TIBF_OperatingSchedule();
    schedule->SetName(name);
    schedule->SetHoursPerYear(hours);
    file->Operating_Schedules()->Add(schedule);
    schedule->Set_File(file);
    app->SaveAnchor();
    return schedule;
}

void RecordsFixture::Open(TViewEnum view) {
    app->SetCurrentFile(file);
    // A failed ASSERT returns from Open alone; the calling test carries on.
    ASSERT_TRUE(app->PresentationController().PresentView(view));
    ASSERT_EQ(Current(), view);
    Drain();
}

void RecordsFixture::LeaveBy(TNavigationHeader& header) {
    Tap(header.btnLeft);
    Settle();
    Drain();
    app->SetCurrentFile(file);
}

ui::Control* RecordsFixture::FindShown(ui::Control* root, const QString& name) {
    if (!root) return nullptr;
    for (ui::Control* child : root->Controls()) {
        // A hidden control of the right name does not end the search: its own children are tried
        // next, then its siblings. `root` itself is not compared.
        if (child->Name() == name && child->ParentedVisible()) return child;
        if (ui::Control* found = FindShown(child, name)) return found;
    }
    return nullptr;
}

QStringList RecordsFixture::RowTexts(listview::TKOCustomListView& list) {
    QStringList texts;
    for (const screentest::RowProbe& row : screentest::ProbeRows(list)) texts << row.Text;
    return texts;
}

}  // namespace recordstest
