// Settings entities: the settings row, its synchronisation state, the user data and
// the per-file states. Registration, mapping, attributes, silent setters, defaults,
// option texts, and the two passwords kept in the secure store, never in the row.

#include "model/ModelRegistration.h"
#include "model/Settings.h"
#include "platform/device/SecureStore.h"
#include "tests/model/support/StandAloneEntityChecks.h"
#include "tests/support/FakeApplication.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace standalonechecks;

// Checks the four settings entities twice: as objects in memory, and as rows of a database built
// from the mapping. The tables listed in SettingsTables are the reference for both the mapping and
// the built columns. FieldValue and SetFieldValue reach the fields behind the accessors, which is
// how the tests tell a password held in the secure store from one held in the row. Both fixtures
// install an empty in-memory store before the test body runs, so no password passes from one test
// to the next. SettingsClass registers the model types on every call, so registration must bear
// repeating, and it gives null for an unknown name.
const meta::ClassInfo* SettingsClass(const char* name) {
    RegisterModelTypes();
    const meta::TypeInfo* t = meta::Registry::Instance().FindType(QStringLiteral("TAVOSettings.") + QLatin1String(name));
    return t ? t->AsClass() : nullptr;
}

// The keys must match the ones the entities use. A key changed in the model would leave a password
// stored under the old key unfound, and these tests would fail.
const QString kPasswordKey = QStringLiteral("TKOSettings.Password");
const QString kExternalPasswordKey = QStringLiteral("TKOUserData.externalSystemUserPWD");

// The value a field holds as the store would read it for its column.
meta::TValue FieldValue(const rtl::TObject* obj, const char* field) {
    const meta::FieldInfo* f = meta::ClassOf(obj)->FindField(QString::fromLatin1(field));
    // A fatal ASSERT returns without a value and so cannot stand in a function that returns one.
    // The failure is recorded here instead, and an empty value keeps the caller from dereferencing
    // null.
    EXPECT_NE(f, nullptr) << field;
    return f ? f->GetValue(obj) : meta::TValue();
}

// Writes past the setter, which would send a password to the secure store. This is how a test
// imitates a row loaded with a password still in its column. The field must exist, since the
// lookup is not checked.
void SetFieldValue(rtl::TObject* obj, const char* field, const meta::TValue& value) {
    meta::ClassOf(obj)->FindField(QString::fromLatin1(field))->SetValue(obj, value);
}

// Copies every value field of a row into a new object, as saving and loading it does.
template <class T>
std::unique_ptr<T> CopyRow(const T& row) {
    auto copy = std::make_unique<T>();
    for (const meta::FieldInfo* f : meta::ClassOf(&row)->Fields()) {
        const meta::TypeInfo* t = f->FieldType();
        // Proxies, lists and object references are left out, because copying them would make two
        // rows share the same objects. The copy keeps what its own constructor made for them.
        if (t->IsProxy() || t->IsList() || t->IsClass()) continue;
        // The value goes from field to field without getter or setter. A password left in the
        // field would therefore show up in the copy, while one in the secure store does not travel
        // this way.
        f->SetValue(copy.get(), f->GetValue(&row));
    }
    return copy;
}

// The settings tables as stored databases hold them: the identifier column first,
// the columns in declared order with the reference columns in place, and the file
// states' link to the settings row.
const std::vector<TableSpec>& SettingsTables() {
    // An entry gives the class, its table, the identifier column and then the remaining columns in
    // order. IBF_SyncState_ID stands between APP_ID and CAMERA_INDEX because a reference column
    // keeps its declared place. LIST_KO_FileState_States_ID closes the last table although no
    // property of TKOFileState stands for it: it comes from the list in TKOSettings.
    static const std::vector<TableSpec> tables = {
        {"TKOSettings", "KOSETTINGS", "TAVOSettings_ID",
         {"IBLITE_PASSWORD", "PORTAL_URL", "TAVODIR", "TAVOVERSION", "TAVOPLATFORM", "IS_MULTI_INSPECTOR_MODE",
          "IS_MULTI_INSTALLER_MODE", "DOWNLOAD_PHOTOS", "DOWNLOAD_LOGOS", "USERNAME", "IS_PICKLIST_LIBRARY_DOWNLOADED",
          "CURRENT_PICKLIST_LIBRARY_CLASS", "IS_LODOWNLOAD_COMPLETED", "IS_ANCHOR_DOWNLOAD_COMPLETED",
          "UPDATE_LIBRARY_REQUESTED", "LIBRARY_VERSION", "IS_PORTAL_VERSION_KNOWN", "COMPANY",
          "IS_USER_AND_PASSWORD_CORRECT", "LAST_SYNC", "PORTAL_OID", "USAGE_COUNTER", "DEFAULT_URL", "APP_ID",
          "IBF_SyncState_ID", "CAMERA_INDEX", "USER_ID", "FULL_NAME", "APPLY_PRICE_METHOD", "IBF_UserData_ID",
          "LAST_SYNC_LOG", "IS_VKAUTO_SHOW_MODE_ENABLED_ON_WINDOWS", "SITE_ASSESSMENT_DAYS_FROM_NOW", "LOCAL_NOTES",
          "LOCAL_PROJECT_INFO_NOTES", "LOCAL_BUILDING_INFO_NOTES", "LOCAL_CLIENT_INFO_NOTES"}},
        {"TKOSyncState", "KOSYNC_STATE", "KOSyncState_ID",
         {"IS_PROGRAMS_DOWNLOADED", "IS_CLASS_MAPPINGS_LOADED", "LAST_AREA_ITEM_CLASS_IDENTIFIER",
          "IS_AREA_ITEMS_DOWNLOADED", "IS_FIRST_SYNC_DONE", "IS_UPDATE_IN_PROGRESS", "IS_VALUE_LISTS_DOWNLOADED",
          "IS_PHOTOS_DOWNLOADED", "IS_FILES_DOWNLOADED", "IS_USER_LOADED", "IS_LOGOS_DOWNLOADED"}},
        {"TKOUserData", "KOUSER_DATA", "KOUserData_ID",
         {"FULL_NAME", "ORGANIZATION_ID", "EMAIL", "FAX", "PHONE_2", "PHONE_1", "STATE", "ZIP", "ROLE", "ORGANIZATION",
          "CITY", "ADDRESS", "APP_CONTAINER", "EXTERNAL_SYSTEM_USER_PWD", "EXTERNAL_SYSTEM_USER_ID",
          "IS_EXTERNAL_SYSTEM_USER_IDUPDATED"}},
        {"TKOFileState", "KOFILE_STATE", "KOFileState_ID",
         {"FILE_OID", "MARKED_AS_DONE", "IS_NEW_AND_LOCAL", "INSTALLATION_CHECK_LIST_STATE", "IS_MODIFIED",
          "DYNAMIC_UICONFIGURATION", "LIST_KO_FileState_States_ID"}},
    };
    return tables;
}

class SettingsEntitiesTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterModelTypes(); }
    // The scope holds the address of the store, so the store has to be declared first. Members are
    // destroyed in reverse order, which ends the scope while the store still exists.
    device::MemorySecureStore store;
    device::SecureStoreScope storeScope{&store};
};

TEST_F(SettingsEntitiesTest, ClassesUnitsAndClassAttributes) {
    // A null text means that the attribute must be absent, an empty text that it must be present
    // without content. TKOFileState needs the difference: it carries a group order whose text is
    // empty.
    struct Case {
        const char* name;
        const char* displayName;        // null: none
        const char* displayGroupOrder;  // null: none
    };
    const Case cases[] = {
        {"TKOSettings", "Account", "Account~~##~~Connection"},
        {"TKOSyncState", nullptr, nullptr},
        {"TKOUserData", nullptr, nullptr},
        {"TKOFileState", "File State", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const meta::ClassInfo* cls = SettingsClass(c.name);
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(cls->UnitName(), QLatin1String("TAVOSettings"));
        ASSERT_NE(cls->ParentClass(), nullptr);
        EXPECT_EQ(cls->ParentClass()->Name(), QLatin1String("TBOBaseObject"));
        EXPECT_TRUE(cls->HasAttribute<orm::EntityAttribute>());
        EXPECT_TRUE(cls->HasAttribute<orm::AutomappingAttribute>());
        EXPECT_TRUE(cls->HasAttribute<StandAlonePersistenceAttribute>());
        const auto* id = cls->GetAttribute<orm::IdAttribute>();
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(id->memberName, QLatin1String("ID"));
        EXPECT_EQ(id->generator, orm::IdGenerator::Guid);
        const auto* inheritance = cls->GetAttribute<orm::InheritanceAttribute>();
        ASSERT_NE(inheritance, nullptr);
        EXPECT_EQ(inheritance->strategy, orm::InheritanceStrategy::JoinedTables);
        const auto* name = cls->GetAttribute<DisplayNameAttribute>();
        // Compares presence first, so an attribute that turns up where none is expected fails as
        // well. The text is read only if both sides exist, which keeps a missing attribute from
        // ending in a null dereference.
        EXPECT_EQ(name != nullptr, c.displayName != nullptr);
        if (name && c.displayName) {
            EXPECT_EQ(name->name, QLatin1String(c.displayName));
        }
        const auto* order = cls->GetAttribute<DisplayGroupOrderAttribute>();
        EXPECT_EQ(order != nullptr, c.displayGroupOrder != nullptr);
        if (order && c.displayGroupOrder) {
            EXPECT_EQ(order->order, QLatin1String(c.displayGroupOrder));
        }
    }
}

TEST_F(SettingsEntitiesTest, SchemaTranscribedFromTheDefinitions) {
    // The expected names follow the field names: the leading F goes, an underscore separates a
    // small letter from the capital after it, and a run of capitals stays joined.
    // FIsLODownloadCompleted thus gives IS_LODOWNLOAD_COMPLETED, and FDynamicUIConfiguration gives
    // DYNAMIC_UICONFIGURATION. Renaming a field can therefore rename a column that stored
    // databases already have.
    const std::vector<TableSpec>& expected = SettingsTables();
    std::vector<const meta::ClassInfo*> classes;
    for (const TableSpec& t : expected) {
        // The classes are collected in the order of the tables, so both lists agree by position. A
        // missing class stops the test here, before a null pointer reaches the schema check.
        classes.push_back(SettingsClass(t.className));
        ASSERT_NE(classes.back(), nullptr) << t.className;
    }
    ExpectMappedSchema(expected, classes);
}

TEST_F(SettingsEntitiesTest, AssociationsAndCascades) {
    // The sets are compared whole, so an additional cascade fails just like a missing one. The
    // database tests below rely on them: they save the settings row alone and expect its sync
    // state, user data and file states to be stored too.
    const orm::CascadeSet saveMergeRemove{orm::CascadeType::SaveUpdate, orm::CascadeType::Merge,
                                          orm::CascadeType::Remove};
    const meta::ClassInfo* settings = SettingsClass("TKOSettings");

    // The file states are loaded with the row (not lazy) and linked by a column of their own table.
    const meta::FieldInfo* states = settings->FindField(u"FFileStates");
    ASSERT_NE(states, nullptr);
    EXPECT_FALSE(states->FieldType()->IsProxy());
    ASSERT_TRUE(states->FieldType()->IsList());
    EXPECT_EQ(states->FieldType()->ElementType(), SettingsClass("TKOFileState"));
    const auto* many = states->GetAttribute<orm::ManyValuedAssociationAttribute>();
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(many->fetch, orm::FetchMode::Eager);
    EXPECT_EQ(many->cascade, saveMergeRemove);
    // An empty mappedBy says that no member of the file state points back to the settings row. The
    // list itself owns the link, which is why the column carries the list's name.
    EXPECT_TRUE(many->mappedBy.isEmpty());
    // The list can be changed through its contents but not replaced, as the property has no
    // setter.
    EXPECT_FALSE(settings->FindProperty(u"FileStates")->IsWritable());

    struct Case {
        const char* field;
        const char* target;
        const char* join;
    };
    const Case refs[] = {{"FSyncState", "TKOSyncState", "IBF_SyncState_ID"},
                         {"FUserData", "TKOUserData", "IBF_UserData_ID"}};
    for (const Case& c : refs) {
        SCOPED_TRACE(c.field);
        const meta::FieldInfo* f = settings->FindField(QString::fromLatin1(c.field));
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->FieldType()->IsProxy());
        EXPECT_EQ(f->FieldType()->ElementType(), SettingsClass(c.target));
        const auto* a = f->GetAttribute<orm::AssociationAttribute>();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->fetch, orm::FetchMode::Lazy);
        EXPECT_EQ(a->cascade, saveMergeRemove);
        const auto* join = f->GetAttribute<orm::JoinColumnAttribute>();
        ASSERT_NE(join, nullptr);
        // The join columns begin with IBF_, while the key columns of the target tables are
        // KOSyncState_ID and KOUserData_ID. The name cannot be inferred from the target, so the
        // explicit one is compared.
        EXPECT_EQ(join->name, QLatin1String(c.join));
    }
}

TEST_F(SettingsEntitiesTest, PropertiesAndTheirAttributes) {
    const char* account = "detail group=Account/64_0042_icon";
    const char* status = "!detail group=Status/64_0015_icon";
    // Builds the expected description of an account property. For "Username" it gives the quoted
    // name, then "detail group=Account/64_0042_icon", then " required".
    auto a = [account](const char* name, bool required = true) {
        return QStringLiteral("\"%1\" %2%3").arg(QLatin1String(name), QLatin1String(account),
                                                  required ? QStringLiteral(" required") : QString());
    };
    struct Case {
        const char* cls;
        std::vector<std::pair<const char*, QString>> properties;
    };
    // The order matters, because the loop below compares by index: a new property has to be
    // entered at its declared place. An empty text stands for a property with nothing to describe.
    const Case cases[] = {
        {"TKOSettings",
         {{"Password", QStringLiteral("\"Password\" password ") + account + " required"},
          {"PortalURL", a("Portal URL")},
          {"TAVODir", a("TAVO Dir")},
          {"TAVOVersion", a("TAVO Version")},
          {"TAVOPlatform", a("TAVO Platform")},
          {"IsMultiInspectorMode", a("Mult-User Inspection Mode")},
          {"IsMultiInstallerMode", a("Mult-User Inspection Mode")},
          {"DownloadPhotos", a("Sync Photo Download")},
          {"DownloadLogos", a("Sync Logo Download")},
          {"Username", a("Username")},
          {"IsPicklistLibraryDownloadCompleted", ""},
          {"CurrentPicklistLibraryClass", ""},
          {"IsLODownloadCompleted", ""},
          {"IsAnchorDownloadCompleted", ""},
          {"UpdateLibraryRequested", ""},
          {"PortalLibraryVersion", QStringLiteral("\"Portal Library Version\" ") + status},
          {"IsPortalVersionKnown", ""},
          {"Company", a("Company")},
          {"IsUserAndPasswordCorrect", ""},
          {"LastSync", ""},
          {"PortalOid", QStringLiteral("\"Portal Oid\" password ") + account},
          {"FileStates", "\"Suggested Measures\" detail list"},
          {"UsageCounter", ""},
          {"DefaultURL", a("Default URL")},
          {"AppID", QStringLiteral("\"App ID\" ") + status},
          {"SyncState", ""},
          {"CameraIndex", ""},
          {"UserID", ""},
          {"FullName", ""},
          {"ApplyPriceMethod", ""},
          {"UserData", ""},
          {"LastSyncLog", ""},
          {"IsVKAutoShowModeEnabledOnWindows", ""},
          {"SiteAssessmentDaysFromNow", ""},
          {"LocalNotes", ""},
          {"LocalProjectInfoNotes", ""},
          {"LocalBuildingInfoNotes", ""},
          {"LocalClientInfoNotes", ""}}},
        {"TKOSyncState",
         {{"IsProgramsDownloaded", ""},
          {"IsClassMappingsLoaded", ""},
          {"LastAreaItemClassIdentifier", ""},
          {"IsAreaItemsDownloaded", ""},
          {"IsFirstSyncDone", ""},
          {"IsUpdateInProgress", ""},
          {"IsValueListsDownloaded", ""},
          {"IsPhotosDownloaded", ""},
          {"IsFilesDownloaded", ""},
          {"IsUserLoaded", ""},
          {"IsLogosDownloaded", ""}}},
        {"TKOUserData",
         {{"FullName", ""},
          {"organizationID", ""},
          {"email", ""},
          {"fax", ""},
          {"phone2", ""},
          {"phone1", ""},
          {"state", ""},
          {"zip", ""},
          {"role", ""},
          {"organization", ""},
          {"city", ""},
          {"address", ""},
          {"appContainer", ""},
          {"externalSystemUserPWD", ""},
          {"externalSystemUserID", ""},
          {"isExternalSystemUserIDUpdated", ""}}},
        {"TKOFileState",
         {{"FileOid", "\"File Oid\""},
          {"MarkedAsDone", "\"Marked as Done\""},
          {"IsNewAndLocal", ""},
          {"InstallationCheckListState", ""},
          {"IsModified", ""},
          {"DynamicUIConfiguration", ""}}},
    };
    // Property -> field where the field is named otherwise.
    const std::map<QString, QString> renamed = {{"Password", "FIBLITE_Password"},
                                                {"IsPicklistLibraryDownloadCompleted", "FIsPicklistLibraryDownloaded"},
                                                {"PortalLibraryVersion", "FLibraryVersion"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        const meta::ClassInfo* cls = SettingsClass(c.cls);
        // Equal lengths are required before the loop, since it indexes the registered properties
        // with positions taken from the expected list.
        ASSERT_EQ(cls->Properties().size(), c.properties.size());
        for (size_t i = 0; i < c.properties.size(); ++i) {
            const meta::PropertyInfo* p = cls->Properties()[i];
            EXPECT_EQ(p->Name(), QLatin1String(c.properties[i].first));
            EXPECT_EQ(DescribeAttributes(p->Attributes()), c.properties[i].second) << p->Name().toStdString();
            ASSERT_NE(p->Field(), nullptr);
            auto r = renamed.find(p->Name());
            // The usual field name is "F" plus the property name with its case kept, so
            // organizationID belongs to ForganizationID. The map is asked first, for the three
            // fields that break this rule.
            EXPECT_EQ(p->Field()->Name(), r != renamed.end() ? r->second : QStringLiteral("F") + p->Name());
        }
    }
}

// No setter of the settings classes reports a change: editing a setting never
// marks the current file modified, whatever is written.
TEST_F(SettingsEntitiesTest, NoSetterMarksTheCurrentFile) {
    for (const char* name : {"TKOSettings", "TKOSyncState", "TKOUserData", "TKOFileState"}) {
        SCOPED_TRACE(name);
        // A new application for each class keeps the mark counter from carrying over. The scope
        // makes it the current one while the setters run, so a report would reach it.
        FakeApplication app;
        ApplicationScope scope(&app);
        // The adapter is declared before the object that keeps its address, so it is destroyed
        // after that object.
        FakeEditorAdapter adapter;
        std::unique_ptr<rtl::TObject> obj(SettingsClass(name)->CreateInstance());
        static_cast<TBOBaseObject*>(obj.get())->SetAdapter(&adapter);
        // Indexing creates an entry for each property. Without these entries the loop over
        // adapter.items below would have nothing to look at and would pass without checking a
        // single property.
        for (const meta::PropertyInfo* p : meta::ClassOf(obj.get())->Properties()) adapter.items[p->Name()];
        std::vector<std::unique_ptr<rtl::TObject>> keep;
        QStringList unchangedMarks;
        // Reports are watched in three places: the list of properties that reported, the mark
        // counter of the application, and the changed flag of each editor item. A setter that used
        // just one of these ways would still be caught.
        EXPECT_EQ(ReportingProperties(obj.get(), app, keep, unchangedMarks), QStringList());
        EXPECT_TRUE(unchangedMarks.isEmpty());
        EXPECT_EQ(app.markCalls, 0);
        for (const auto& [property, item] : adapter.items) EXPECT_FALSE(item.isChanged) << property.toStdString();
        // Every property but the file-state list is writable (directly written ones too).
        for (const meta::PropertyInfo* p : meta::ClassOf(obj.get())->Properties())
            EXPECT_EQ(p->IsWritable(), p->Name() != QLatin1String("FileStates")) << p->Name().toStdString();
    }
}

// A new object: the settings row has CameraIndex 0, SiteAssessmentDaysFromNow 2, an
// empty file-state list and no references; everything else of the four classes is
// empty, false, zero or null.
TEST_F(SettingsEntitiesTest, DefaultsOnCreation) {
    TKOSettings settings;
    // The expected value is a nullable holding 0, which is not the same as null. The generic loop
    // below expects null from nullable fields, so this field and the day count are checked here
    // and skipped there.
    EXPECT_EQ(settings.CameraIndex(), rtl::Nullable<int32_t>(0));
    EXPECT_EQ(settings.SiteAssessmentDaysFromNow(), rtl::Nullable<int32_t>(2));
    // The constructor must create the list, because callers add to it straight away and the
    // property offers no setter.
    ASSERT_NE(settings.FileStates(), nullptr);
    EXPECT_EQ(settings.FileStates()->Count(), 0);
    EXPECT_EQ(settings.SyncState(), nullptr);
    EXPECT_EQ(settings.UserData(), nullptr);

    for (const char* name : {"TKOSettings", "TKOSyncState", "TKOUserData", "TKOFileState"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<rtl::TObject> obj(SettingsClass(name)->CreateInstance());
        for (const meta::FieldInfo* f : meta::ClassOf(obj.get())->Fields()) {
            const QString field = f->Name();
            if (field == QLatin1String("FCameraIndex") || field == QLatin1String("FSiteAssessmentDaysFromNow")) continue;
            const meta::TypeInfo* t = f->FieldType();
            if (t->IsProxy() || t->IsList()) continue;
            const meta::TValue v = f->GetValue(obj.get());
            // Nullable fields are settled before the switch: a new object must hold null in them,
            // and a 0 or false of the underlying type would be wrong.
            if (t->IsNullable()) {
                EXPECT_TRUE(v.IsNull()) << field.toStdString();
                continue;
            }
            switch (t->Kind()) {
            case meta::TypeKind::String: EXPECT_TRUE(v.AsString().isEmpty()) << field.toStdString(); break;
            case meta::TypeKind::Boolean: EXPECT_FALSE(v.AsBoolean()) << field.toStdString(); break;
            case meta::TypeKind::Int32: EXPECT_EQ(v.AsInteger(), 0) << field.toStdString(); break;
            case meta::TypeKind::DateTime: EXPECT_EQ(v.AsDateTime(), 0.0) << field.toStdString(); break;
            case meta::TypeKind::Guid: EXPECT_EQ(v.AsGuid(), rtl::TGUID()) << field.toStdString(); break;
            // A field of a type without a case fails the test, so a new kind of field cannot slip
            // through unchecked. Its empty value has to be added to the switch.
            default: ADD_FAILURE() << "unexpected field type of " << field.toStdString();
            }
        }
    }
}

TEST_F(SettingsEntitiesTest, ReferencesAndFileStates) {
    // Declared first and so destroyed last, when sync and user are already gone. The destructor of
    // the settings must therefore neither delete nor use the objects it refers to.
    TKOSettings settings;
    TKOSyncState sync;
    TKOUserData user;
    settings.SetSyncState(&sync);
    settings.SetUserData(&user);
    EXPECT_EQ(settings.SyncState(), &sync);
    EXPECT_EQ(settings.UserData(), &user);

    // The list holds the file states without owning them.
    TKOFileState state;
    state.SetFileOid(rtl::TGUID::NewGuid());
    state.SetIsModified(true);
    {
        // The row dies at the end of this block while the file state, a stack object, lives on. A
        // list that deleted its elements would destroy it wrongly, and the read after the block
        // would touch a dead object.
        TKOSettings row;
        row.FileStates()->Add(&state);
        EXPECT_EQ(row.FileStates()->Count(), 1);
    }
    EXPECT_EQ(state.IsModified(), rtl::Nullable<bool>(true));

    settings.SetSyncState(nullptr);
    EXPECT_EQ(settings.SyncState(), nullptr);

    settings.ID = rtl::TGUID::NewGuid();
    settings.ClearID();
    EXPECT_EQ(settings.ID, rtl::TGUID());
}

// Each option text round-trips through its column on its own, whatever the other
// three hold.
TEST_F(SettingsEntitiesTest, OptionTextsRoundTripIndependently) {
    using Setter = void (TKOSettings::*)(const QString&);
    using Getter = QString (TKOSettings::*)() const;
    // Pairs each setter with its getter through member pointers, so that one loop covers the four
    // options. They are texts and not booleans: "True" and "true" are different values and must
    // come back in the case they were written.
    struct Option {
        const char* property;
        Setter set;
        Getter get;
    };
    const Option options[] = {
        {"IsMultiInspectorMode", &TKOSettings::SetIsMultiInspectorMode, &TKOSettings::IsMultiInspectorMode},
        {"IsMultiInstallerMode", &TKOSettings::SetIsMultiInstallerMode, &TKOSettings::IsMultiInstallerMode},
        {"DownloadPhotos", &TKOSettings::SetDownloadPhotos, &TKOSettings::DownloadPhotos},
        {"DownloadLogos", &TKOSettings::SetDownloadLogos, &TKOSettings::DownloadLogos},
    };
    // What the configuration file gives ("True", "False"), what a first run without it
    // gives ("true"), and an empty text.
    const QString values[] = {QStringLiteral("True"), QStringLiteral("False"), QStringLiteral("true"), QString()};
    for (const Option& option : options) {
        for (const QString& value : values) {
            SCOPED_TRACE(std::string(option.property) + " = " + value.toStdString());
            TKOSettings row;
            // The others hold each a different text, none equal to `value`.
            int k = 0;
            // The counter advances only for the other options. While DownloadPhotos is under test,
            // the inspector mode holds "other0", the installer mode "other1" and DownloadLogos
            // "other2". Distinct texts reveal two options that share a field.
            for (const Option& other : options)
                if (other.set != option.set) (row.*other.set)(QStringLiteral("other%1").arg(k++));
            (row.*option.set)(value);
            std::unique_ptr<TKOSettings> loaded = CopyRow(row);
            EXPECT_EQ((loaded.get()->*option.get)(), value);
            // Starting again from 0 and walking the options in the same order gives each of the
            // others the number it was written with.
            k = 0;
            for (const Option& other : options)
                if (other.set != option.set) {
                    EXPECT_EQ((loaded.get()->*other.get)(), QStringLiteral("other%1").arg(k++));
                }
        }
    }
}

// The account password lives in the secure store: its column value stays empty,
// another settings object (a later start) reads it back, and clearing it removes it.
TEST_F(SettingsEntitiesTest, PasswordLivesInTheSecureStore) {
    // The letter outside ASCII, the spaces and the punctuation would show a store or a conversion
    // that alters the text.
    const QString secret = QStringLiteral("p\u00E4ss word 1!");
    TKOSettings settings;
    settings.SetPassword(secret);
    EXPECT_EQ(store.Get(kPasswordKey), secret);
    EXPECT_EQ(FieldValue(&settings, "FIBLITE_Password").AsString(), QString());
    // The field was just seen to be empty, so this value can come from nowhere but the store.
    EXPECT_EQ(settings.Password(), secret);
    EXPECT_FALSE(settings.IsPasswordKept()) << "a store in memory keeps it for the run only";

    std::unique_ptr<TKOSettings> loaded = CopyRow(settings);
    EXPECT_EQ(FieldValue(loaded.get(), "FIBLITE_Password").AsString(), QString());
    // The key names the class and the property, not the object. Two TKOSettings objects therefore
    // share one password, and a change through one is seen through the other.
    EXPECT_EQ(loaded->Password(), secret);

    // The account screen writes it through the registry: same path.
    const meta::PropertyInfo* p = meta::ClassOf(&settings)->FindProperty(u"Password");
    // Writing through the property must end in the setter. If it went directly to the field, the
    // store would still hold the first password and the column would hold the second.
    p->SetValue(&settings, meta::TValue(QStringLiteral("second")));
    EXPECT_EQ(store.Get(kPasswordKey), QStringLiteral("second"));
    EXPECT_EQ(p->GetValue(loaded.get()).AsString(), QStringLiteral("second"));
    EXPECT_EQ(FieldValue(&settings, "FIBLITE_Password").AsString(), QString());

    // An empty password removes the entry and does not store an empty text, hence the check with
    // has_value. The count of 0 also shows that nothing was left behind under another key.
    settings.SetPassword(QString());
    EXPECT_FALSE(store.Get(kPasswordKey).has_value());
    EXPECT_EQ(loaded->Password(), QString());
    EXPECT_EQ(store.Count(), 0);
}

TEST_F(SettingsEntitiesTest, ExternalSystemPasswordLivesInTheSecureStore) {
    TKOUserData user;
    // This password is nullable, unlike the account password: without an entry in the store the
    // getter has no value, and the column is expected to be null instead of an empty text.
    EXPECT_FALSE(user.externalSystemUserPWD().HasValue());
    user.SetexternalSystemUserPWD(QStringLiteral("ext-secret"));
    EXPECT_EQ(store.Get(kExternalPasswordKey), QStringLiteral("ext-secret"));
    EXPECT_TRUE(FieldValue(&user, "FexternalSystemUserPWD").IsNull());
    EXPECT_EQ(user.externalSystemUserPWD(), rtl::Nullable<QString>(QStringLiteral("ext-secret")));

    std::unique_ptr<TKOUserData> loaded = CopyRow(user);
    EXPECT_TRUE(FieldValue(loaded.get(), "FexternalSystemUserPWD").IsNull());
    EXPECT_EQ(loaded->externalSystemUserPWD(), rtl::Nullable<QString>(QStringLiteral("ext-secret")));

    // Null is the clearing value here. The copy loses its password at the same moment, because it
    // held nothing of its own and asks the store on each read.
    user.SetexternalSystemUserPWD(rtl::Nullable<QString>());
    EXPECT_FALSE(store.Get(kExternalPasswordKey).has_value());
    EXPECT_FALSE(loaded->externalSystemUserPWD().HasValue());
    // The two passwords are kept apart.
    TKOSettings settings;
    settings.SetPassword(QStringLiteral("account"));
    user.SetexternalSystemUserPWD(QStringLiteral("external"));
    EXPECT_EQ(settings.Password(), QStringLiteral("account"));
    EXPECT_EQ(user.externalSystemUserPWD(), rtl::Nullable<QString>(QStringLiteral("external")));
}

// A row that still carries a password in its column (written before the secure
// store was used) gives that password, and loading or saving it moves the value into
// the store and empties the column.
TEST_F(SettingsEntitiesTest, PasswordFoundInTheRowMovesToTheSecureStore) {
    using Hook = void (TBOBaseObject::*)();
    // The pointers name members of the base class, yet the settings classes must do the moving, so
    // both hooks have to be virtual. Either one alone must be enough to move a password.
    const std::pair<const char*, Hook> hooks[] = {{"OnLoaded", &TBOBaseObject::OnLoaded},
                                                  {"OnSaving", &TBOBaseObject::OnSaving}};
    for (const auto& [hookName, hook] : hooks) {
        SCOPED_TRACE(hookName);
        // Sets up a conflict between store and row. The value in the row wins: the getter answers
        // "from-row" while the store still says "older", and the hook then overwrites the older
        // entry.
        store.Set(kPasswordKey, QStringLiteral("older"));
        TKOSettings settings;
        SetFieldValue(&settings, "FIBLITE_Password", meta::TValue(QStringLiteral("from-row")));
        EXPECT_EQ(settings.Password(), QStringLiteral("from-row"));
        (settings.*hook)();
        EXPECT_EQ(FieldValue(&settings, "FIBLITE_Password").AsString(), QString());
        EXPECT_EQ(store.Get(kPasswordKey), QStringLiteral("from-row"));
        EXPECT_EQ(settings.Password(), QStringLiteral("from-row"));
        (settings.*hook)();  // nothing left to move: the store keeps the value
        EXPECT_EQ(store.Get(kPasswordKey), QStringLiteral("from-row"));

        TKOUserData user;
        SetFieldValue(&user, "FexternalSystemUserPWD", meta::TValue(QStringLiteral("ext-from-row")));
        EXPECT_EQ(user.externalSystemUserPWD(), rtl::Nullable<QString>(QStringLiteral("ext-from-row")));
        (user.*hook)();
        EXPECT_TRUE(FieldValue(&user, "FexternalSystemUserPWD").IsNull());
        EXPECT_EQ(store.Get(kExternalPasswordKey), QStringLiteral("ext-from-row"));

        // An empty column value holds no password: it becomes null and the store keeps its value.
        SetFieldValue(&user, "FexternalSystemUserPWD", meta::TValue(QString()));
        // The getter has to pass over the empty text and ask the store. Taking it as a password
        // would hide the stored one, and moving it would overwrite that entry.
        EXPECT_EQ(user.externalSystemUserPWD(), rtl::Nullable<QString>(QStringLiteral("ext-from-row")));
        (user.*hook)();
        EXPECT_TRUE(FieldValue(&user, "FexternalSystemUserPWD").IsNull());
        EXPECT_EQ(store.Get(kExternalPasswordKey), QStringLiteral("ext-from-row"));

        // The store lasts for the whole test while the loop runs once per hook. Without this, the
        // external password moved by OnLoaded would still be there for OnSaving and could hide a
        // hook that moves nothing.
        store.Remove(kPasswordKey);
        store.Remove(kExternalPasswordKey);
    }
}

// ---- in a database built from the whole mapping ----------------------------------

class SettingsStoreTest : public ModelStoreFixture {
protected:
    // Members are built before the test body and destroyed before the base fixture, so the scope
    // covers the work of the test itself. The order of the two matters here too: the scope points
    // to the store.
    device::MemorySecureStore store;
    device::SecureStoreScope storeScope{&store};
};

TEST_F(SettingsStoreTest, BuiltTablesHoldTheTranscribedColumns) {
    // Reads the columns from the built database, where the schema test above looks at the mapping
    // alone. A difference between mapping and table creation shows up here.
    for (const TableSpec& t : SettingsTables())
        EXPECT_EQ(StoredColumns(QString::fromLatin1(t.table)), ExpectedColumns(t)) << t.table;
}

// The row is saved on its own and cascades to its sync state, user data and file
// states; the two password columns stay empty while the passwords come back from
// the secure store.
TEST_F(SettingsStoreTest, SettingsRowRoundTripsWithoutItsPasswords) {
    // The two passwords differ from each other and from the other values written, so finding
    // either one in a column can only mean that it leaked there.
    const QString password = QStringLiteral("account-p\u00E4ss");
    const QString external = QStringLiteral("external-pass");
    const rtl::TGUID fileA = rtl::TGUID::NewGuid();
    const rtl::TGUID fileB = rtl::TGUID::NewGuid();
    // Declared outside the block because the settings object is not used after it. The first
    // manager ends with the block, so the later reads must come from the database and not from
    // objects it still holds.
    rtl::TGUID settingsId;
    {
        auto manager = NewManager();
        auto* settings = new TKOSettings;
        settings->SetPassword(password);
        settings->SetUsername(QStringLiteral("inspector"));
        settings->SetPortalURL(QStringLiteral("https://portal.example"));
        settings->SetTAVOVersion(1550);
        settings->SetSyncState(new TKOSyncState);
        settings->SyncState()->SetIsFirstSyncDone(true);
        settings->SetUserData(new TKOUserData);
        settings->UserData()->SetexternalSystemUserPWD(external);
        settings->UserData()->Setphone2(QStringLiteral("555-0100"));
        for (const rtl::TGUID& file : {fileA, fileB}) {
            auto* state = new TKOFileState;
            state->SetFileOid(file);
            // Marks the state of fileA alone, which lets the check after loading tell whether flag
            // and file stayed together.
            state->SetIsModified(file == fileA);
            settings->FileStates()->Add(state);
        }
        manager->Save(settings);
        manager->Flush();
        settingsId = settings->ID;
    }
    EXPECT_EQ(Sql(QStringLiteral("SELECT IBLITE_PASSWORD FROM KOSETTINGS")), QString());
    // The query before this one cannot tell null from empty, since a null QString equals an empty
    // one. In SQL a comparison with NULL is not true, so a count of 1 proves that the column holds
    // an empty text.
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM KOSETTINGS WHERE IBLITE_PASSWORD = ''")), QStringLiteral("1"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM KOUSER_DATA WHERE EXTERNAL_SYSTEM_USER_PWD IS NULL")),
              QStringLiteral("1"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM KOFILE_STATE WHERE LIST_KO_FileState_States_ID = '%1'")
                      .arg(settingsId.ToString())),
              QStringLiteral("2"));
    // The two defaults come from the constructor, as the test sets neither. Joining with || gives
    // NULL as soon as one part is NULL, so "0,2" also shows that both columns were written.
    EXPECT_EQ(Sql(QStringLiteral("SELECT CAMERA_INDEX || ',' || SITE_ASSESSMENT_DAYS_FROM_NOW FROM KOSETTINGS")),
              QStringLiteral("0,2"));
    // No column of the database holds either password.
    for (const TableSpec& t : SettingsTables()) {
        for (const QString& column : ExpectedColumns(t)) {
            // The cast lets columns of different types be compared with a text. Both passwords are
            // pasted into the statement as literals, so a test value with an apostrophe would
            // break it.
            const QString sql = QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE CAST(\"%2\" AS TEXT) IN ('%3', '%4')")
                                     .arg(QLatin1String(t.table), column, password, external);
            EXPECT_EQ(Sql(sql), QStringLiteral("0")) << t.table << "." << column.toStdString();
        }
    }

    auto reader = NewManager();
    meta::TList<TKOSettings*> rows = reader->FindAll<TKOSettings>();
    // The single row is asserted before it is indexed, and it also shows that saving did not store
    // the settings twice.
    ASSERT_EQ(rows.Count(), 1);
    TKOSettings* loaded = rows[0];
    EXPECT_EQ(loaded->Password(), password);
    EXPECT_EQ(loaded->Username(), QStringLiteral("inspector"));
    EXPECT_EQ(loaded->TAVOVersion(), rtl::Nullable<int32_t>(1550));
    EXPECT_EQ(loaded->CameraIndex(), rtl::Nullable<int32_t>(0));
    EXPECT_EQ(loaded->SiteAssessmentDaysFromNow(), rtl::Nullable<int32_t>(2));
    ASSERT_EQ(loaded->FileStates()->Count(), 2);  // loaded with the row
    // The file states must come back in the order they were added: fileA first, with its modified
    // flag set.
    EXPECT_EQ(loaded->FileStates()->First()->FileOid(), rtl::Nullable<rtl::TGUID>(fileA));
    EXPECT_EQ(loaded->FileStates()->First()->IsModified(), rtl::Nullable<bool>(true));
    ASSERT_NE(loaded->SyncState(), nullptr);
    EXPECT_TRUE(loaded->SyncState()->IsFirstSyncDone());
    ASSERT_NE(loaded->UserData(), nullptr);
    EXPECT_EQ(loaded->UserData()->externalSystemUserPWD(), rtl::Nullable<QString>(external));
    EXPECT_EQ(loaded->UserData()->phone2(), QStringLiteral("555-0100"));

    // A changed password is still not written to the row.
    loaded->SetPassword(QStringLiteral("changed"));
    // Changes an ordinary column together with the password, so that the flush has something to
    // write to this row. The expected "|log" shows the new log text with nothing before the bar; a
    // NULL password would have made the whole result NULL.
    loaded->SetLastSyncLog(QStringLiteral("log"));
    reader->Flush();
    EXPECT_EQ(Sql(QStringLiteral("SELECT IBLITE_PASSWORD || '|' || LAST_SYNC_LOG FROM KOSETTINGS")),
              QStringLiteral("|log"));
    EXPECT_EQ(store.Get(QStringLiteral("TKOSettings.Password")), QStringLiteral("changed"));
}

// Each option text, written, saved and reloaded, reads back as written, whatever the
// other three hold.
TEST_F(SettingsStoreTest, OptionTextsRoundTripIndependently) {
    using Setter = void (TKOSettings::*)(const QString&);
    using Getter = QString (TKOSettings::*)() const;
    const std::pair<Setter, Getter> options[] = {
        {&TKOSettings::SetIsMultiInspectorMode, &TKOSettings::IsMultiInspectorMode},
        {&TKOSettings::SetIsMultiInstallerMode, &TKOSettings::IsMultiInstallerMode},
        {&TKOSettings::SetDownloadPhotos, &TKOSettings::DownloadPhotos},
        {&TKOSettings::SetDownloadLogos, &TKOSettings::DownloadLogos},
    };
    const QString values[] = {QStringLiteral("True"), QStringLiteral("False"), QStringLiteral("true"), QString()};
    // Four options with four values each give 16 rounds, and each round uses its own row and its
    // own pair of managers.
    for (size_t i = 0; i < std::size(options); ++i) {
        for (const QString& value : values) {
            SCOPED_TRACE(testing::Message() << "option " << i << " = " << value.toStdString());
            rtl::TGUID id;
            {
                auto manager = NewManager();
                auto* row = new TKOSettings;
                for (size_t k = 0; k < std::size(options); ++k) {
                    // The number is the option's own index here. With i = 2 and the value "True",
                    // the four columns receive "other0", "other1", "True" and "other3".
                    const QString text = k == i ? value : QStringLiteral("other%1").arg(k);
                    std::invoke(options[k].first, row, text);
                }
                manager->Save(row);
                manager->Flush();
                id = row->ID;
            }
            auto reader = NewManager();
            // A new manager has not seen the object, so it has to read the row and cannot hand
            // back the one just written.
            TKOSettings* loaded = reader->Find<TKOSettings>(id);
            ASSERT_NE(loaded, nullptr);
            for (size_t k = 0; k < std::size(options); ++k) {
                const QString expected = k == i ? value : QStringLiteral("other%1").arg(k);
                EXPECT_EQ(std::invoke(options[k].second, loaded), expected);
            }
            // Removes the row before the next round. The count of 0 at the end confirms that the
            // 16 removals reached the database.
            reader->Remove(loaded);
            reader->Flush();
        }
    }
    EXPECT_EQ(Count(QStringLiteral("KOSETTINGS")), 0);
}

// A row that still holds a password in its column gives that password; moving it
// into the secure store (on load by the settings' owner, or before a save) empties
// the column at the next save.
TEST_F(SettingsStoreTest, PasswordFoundInTheRowMovesOutAtTheNextSave) {
    {
        auto manager = NewManager();
        auto* settings = new TKOSettings;
        // The external password has its column in the table of the user data, so the second UPDATE
        // below needs a row there.
        settings->SetUserData(new TKOUserData);
        manager->Save(settings);
        manager->Flush();
    }
    // Plain SQL is the way to get a password into the column, since the setters would put it into
    // the store. No WHERE is needed, as each of the two tables holds a single row.
    connection->Execute(QStringLiteral("UPDATE KOSETTINGS SET IBLITE_PASSWORD = 'from-row'"));
    connection->Execute(QStringLiteral("UPDATE KOUSER_DATA SET EXTERNAL_SYSTEM_USER_PWD = 'ext-from-row'"));

    // Created after the updates, so that it loads the changed rows. The store is still empty at
    // this point, which means the passwords read next can only come from the columns.
    auto manager = NewManager();
    TKOSettings* settings = manager->FindAll<TKOSettings>()[0];
    EXPECT_EQ(settings->Password(), QStringLiteral("from-row"));
    EXPECT_EQ(settings->UserData()->externalSystemUserPWD(), rtl::Nullable<QString>(QStringLiteral("ext-from-row")));
    // Each object moves its own password, so the user data needs a call as well. The move empties
    // the fields in memory; the columns keep their old text until the flush writes the change.
    settings->MoveSecretsToSecureStore();
    settings->UserData()->MoveSecretsToSecureStore();
    manager->Flush();
    EXPECT_EQ(Sql(QStringLiteral("SELECT IBLITE_PASSWORD FROM KOSETTINGS")), QString());
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM KOUSER_DATA WHERE EXTERNAL_SYSTEM_USER_PWD IS NULL")),
              QStringLiteral("1"));
    EXPECT_EQ(store.Get(QStringLiteral("TKOSettings.Password")), QStringLiteral("from-row"));
    EXPECT_EQ(store.Get(QStringLiteral("TKOUserData.externalSystemUserPWD")), QStringLiteral("ext-from-row"));
    auto reader = NewManager();
    // The column is empty by now, so a freshly loaded row has to take the password from the store.
    EXPECT_EQ(reader->FindAll<TKOSettings>()[0]->Password(), QStringLiteral("from-row"));
}

}  // namespace
