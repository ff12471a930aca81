#pragma once
// The application object over a real local database in a fresh documents folder,
// with a secure store in memory, recorded dialogs and a fake clock; the welcome and
// home screens are registered (as plain controllers) so the start-up can present
// them. Helpers sign a user in and store a project file of areas and items under the
// anchor, as a synchronisation would have left it.

#include "app/ApplicationObject.h"
#include "app/PresentationController.h"
#include "app/RttiWarmUp.h"
#include "app/StartupObject.h"
#include "app/ViewControllerBase.h"
#include "model/ClassMappings.h"
#include "model/LocalDatabase.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/device/SecureStore.h"
#include "platform/orm/SQLite.h"
#include "platform/rtl/TimerService.h"
#include "platform/ui/Dialogs.h"
#include "casefile/FileStates.h"
#include "tests/support/StoredFileBuilder.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>

namespace apptest {

class AppFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { WarmUpRtti(); }

    AppFixture() : storeScope(&secrets), dialogScope(dialogs), clockScope(clock) {}

    void SetUp() override {
        app = std::make_unique<TKOApplication>();
        app->PresentationController().RegisterViewController(TViewEnum::Welcome, &welcome);
        app->PresentationController().RegisterViewController(TViewEnum::Home, &home);
        app->OpenDatabase();
    }
    void TearDown() override { app.reset(); }

    TKelvaneObjectManager& Manager() const { return *app->Database()->ObjectManager(); }
    orm::TSQLiteConnection& Connection() const { return *app->Database()->SQLiteAdapter(); }
    QString Sql(const QString& sql) const { return Connection().QueryText(sql); }

    // A settings row of a signed-in user whose first synchronisation is done, and the
    // anchor row; both held by the start-up object.
    void SignIn(const QString& userID = QStringLiteral("{0000000A-0000-0000-0000-000000000001}"),
                const QString& fullName = QStringLiteral("Ann Auditor")) {
        TStartupObject& startup = app->StartupObject();
        if (!startup.Settings()) startup.CreateInitialSettings();
        TKOSettings* settings = startup.Settings();
        settings->SetIsUserAndPasswordCorrect(true);
        settings->SyncState()->SetIsFirstSyncDone(true);
        settings->SetUserID(userID);
        settings->SetFullName(fullName);
        startup.CheckAnchorObject();
        app->SaveAnchor();
    }

    // A class mapping for the items' class "Lighting" (Wattage in F1), so their content
    // hash can be computed; the process-wide mapping tables are rebuilt from the store.
    // A control class "Sensor" as well, when asked.
    void SaveLightingMapping(bool withSensor = false) {
        auto* module = new TIBF_AreaItemClassMappingModule();
        module->SetMappingModule(QStringLiteral("Lighting"));
        for (const QString& name : withSensor ? QStringList{"Lighting", "Sensor"} : QStringList{"Lighting"}) {
            auto* mapping = new TIBF_AreaItemClassMapping();
            mapping->SetClassIdentifier(name);
            mapping->SetIsControl(name == u"Sensor");
            auto* property = new TIBF_MappingProperty();
            property->SetName(QStringLiteral("Wattage"));
            property->SetColumnName(QStringLiteral("F1"));
            property->SetDataType(QStringLiteral("double"));
            mapping->Properties()->Add(property);
            module->ClassMappings()->Add(mapping);
        }
        Manager().Save(module);
        Manager().Flush();
        ValueListClassMappings().Initialize(Manager());
        AreaItemClassMappings().Initialize(Manager());
    }

    // What AddFile made (the shape of the stored fixture files of tests/support).
    using StoredFile = testsupport::StoredFile;

    // A new file under the anchor with `areas` areas of `itemsPerArea` items ("Item a.i"),
    // its per-file state, saved; the objects belong to the object manager.
    StoredFile AddFile(int areas, int itemsPerArea, TEnumFileState state = TEnumFileState::New,
                       const QString& configuration = QString()) {
        StoredFile stored;
        auto* file = new TIBF_File();
        file->SetFileType(TEnumFileType::SiteAssessmentData);
        file->SetFileState(state);
        if (!configuration.isEmpty()) file->SetConfiguration(configuration);
        for (int a = 1; a <= areas; ++a) {
            auto* area = new TIBF_Area();
            area->SetName(QStringLiteral("Area %1").arg(a));
            area->Set_File(file);
            file->Areas()->Add(area);
            stored.areas.push_back(area);
            for (int i = 1; i <= itemsPerArea; ++i) {
                auto* item = new TIBF_AreaItem();
                item->SetName(QStringLiteral("Item %1.%2").arg(a).arg(i));
                item->SetClassIdentifier(QStringLiteral("Lighting"));
                item->SetArea(area);
                area->AreaItems()->Add(item);
                stored.items.push_back(item);
            }
        }
        app->StartupObject().AnchorObject()->TransferFiles()->Add(file);
        app->SaveAnchor();  // gives the file its identifier, which its state names
        stored.state = AddFileState(file);
        app->SaveAnchor();
        stored.file = file;
        return stored;
    }

    device::MemorySecureStore secrets;
    device::SecureStoreScope storeScope;
    ui::RecordingDialogs dialogs;
    ui::DialogServiceScope dialogScope;
    rtl::FakeClock clock{46000.25};
    rtl::ClockScope clockScope;
    testsupport::TempDocuments documents;
    TViewControllerBaseImpl welcome;
    TViewControllerBaseImpl home;
    std::unique_ptr<TKOApplication> app;
};

}  // namespace apptest
