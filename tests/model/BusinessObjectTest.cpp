// The business-object root: change reports, the editor adapter link, the hooks.

#include "model/ModelRegistration.h"
#include "model/ProjectFile.h"
#include "model/ReflectionHelpers.h"
#include "model/Settings.h"
#include "platform/device/SecureStore.h"
#include "tests/support/FakeApplication.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The tests cover two independent signals of a business object. PropertyChanged reports to the
// application, which may mark the file modified, and to the matching item of the editor adapter;
// the change mark tells a store that the object needs comparing, and TakeChangeMark clears it. A
// silent setter raises the mark without any report. Fakes play the application and the editor, and
// the application is installed only while its scope object lives, which the test without services
// depends on.
enum class Adapter { None, WithItem, WithOtherItem };

// Each row sets up the application and the adapter, reports "Name" once and compares the flags
// that result.
TEST(BOBaseObjectTest, PropertyChangedMarksTheFileAndTheEditorItem) {
    // The fields up to itemBefore are the starting state; the last two are the flags expected
    // after the report.
    struct Case {
        const char* label;
        bool changed;
        bool synchronizing;
        bool deserializing;
        bool hasCurrentFile;
        Adapter adapter;
        bool itemBefore;
        bool expectModified;
        bool expectItem;
    };
    // The file is marked only for a changed value with a current file and neither synchronising
    // nor deserialising. The item flag depends on the changed argument and a matching name alone,
    // and an unchanged report never clears it.
    const Case cases[] = {
        {"changed", true, false, false, true, Adapter::WithItem, false, true, true},
        {"unchanged", false, false, false, true, Adapter::WithItem, false, false, false},
        {"unchanged keeps a set item flag", false, false, false, true, Adapter::WithItem, true, false, true},
        {"synchronising", true, true, false, true, Adapter::WithItem, false, false, true},
        {"deserialising", true, false, true, true, Adapter::WithItem, false, false, true},
        {"no current file", true, false, false, false, Adapter::WithItem, false, false, true},
        {"no adapter", true, false, false, true, Adapter::None, false, true, false},
        {"name differs in case", true, false, false, true, Adapter::WithOtherItem, false, true, false},
        {"unchanged while synchronising", false, true, false, true, Adapter::WithItem, false, false, false},
    };
    for (const Case& c : cases) {
        FakeApplication app;
        ApplicationScope scope(&app);
        app.synchronizing = c.synchronizing;
        app.deserializing = c.deserializing;
        app.hasCurrentFile = c.hasCurrentFile;
        FakeEditorAdapter adapter;
        // Indexing creates the entry. With WithOtherItem the sole entry is "name", which a report
        // for "Name" must leave alone.
        adapter.items[c.adapter == Adapter::WithOtherItem ? QStringLiteral("name") : QStringLiteral("Name")].isChanged =
            c.itemBefore;
        // Declared after the adapter so that it is destroyed first and never holds a pointer to a
        // dead adapter.
        TIBF_Area area;
        if (c.adapter != Adapter::None) area.SetAdapter(&adapter);

        area.PropertyChanged(QStringLiteral("Name"), c.changed);

        // When deserialising or without a current file the application is still asked (markCalls
        // is 1), but isModified stays false: those two conditions are decided on its side.
        EXPECT_EQ(app.isModified, c.expectModified) << c.label;
        // Reads the entry made above under either spelling; with no adapter attached it must keep
        // its starting value.
        const bool item = adapter.items.begin()->second.isChanged;
        EXPECT_EQ(item, c.expectItem) << c.label;
        // Only a reported change while not synchronising asks the application at all.
        EXPECT_EQ(app.markCalls, (c.changed && !c.synchronizing) ? 1 : 0) << c.label;
        EXPECT_FALSE(adapter.isBOChanged) << c.label;
    }
}

// A reporting setter compares old and new value before it reports, and null counts as a value
// different from 0.
TEST(BOBaseObjectTest, ReportingSettersCompareWithTheStoredValue) {
    RegisterModelTypes();
    FakeApplication app;
    ApplicationScope scope(&app);
    FakeEditorAdapter adapter;
    TIBF_Area area;
    area.SetAdapter(&adapter);
    // Both entries must exist before the setters run, so that a report has an item to flag.
    adapter.items[QStringLiteral("Width")];
    adapter.items[QStringLiteral("History")];

    area.SetWidth(rtl::Nullable<double>());  // null to null: not a change
    EXPECT_FALSE(app.isModified);
    EXPECT_FALSE(adapter.items[QStringLiteral("Width")].isChanged);
    area.SetWidth(0.0);  // null to 0: a change
    EXPECT_TRUE(app.isModified);
    EXPECT_TRUE(adapter.items[QStringLiteral("Width")].isChanged);

    // The flag stays set once raised, so it is cleared here to let the silent setter show that it
    // does not raise it.
    app.isModified = false;
    area.SetHistory(QStringLiteral("[]"));  // silent setter
    EXPECT_FALSE(app.isModified);
    EXPECT_FALSE(adapter.items[QStringLiteral("History")].isChanged);

    // Through the registry the reporting setter reports just the same.
    meta::ClassOf(&area)->FindProperty(u"Width")->SetValue(&area, meta::TValue(2.0));
    // The stored width was 0.0, so writing 2.0 is a real change and the comparison lets it
    // through.
    EXPECT_TRUE(app.isModified);
}

TEST(BOBaseObjectTest, WorksWithoutApplicationOrAdapter) {
    // Precondition: a scope left over from another test would make the calls below reach an
    // application.
    ASSERT_EQ(Application(), nullptr);
    TIBF_File file;
    file.SetFileID(QStringLiteral("1024"));  // no services installed: nothing to mark, no crash
    // IsChanged answers from the adapter's flag, so without an adapter it is false even just after
    // a value was set.
    EXPECT_FALSE(file.IsChanged());
    file.ResetIsChanged();
    EXPECT_FALSE(file.IsChanged());

    FakeEditorAdapter adapter;
    adapter.isBOChanged = true;
    file.SetAdapter(&adapter);
    EXPECT_TRUE(file.IsChanged());
    file.ResetIsChanged();
    EXPECT_FALSE(adapter.isBOChanged);
    // Detaching is also needed for lifetime: the adapter is declared after the file and is
    // destroyed before it.
    file.SetAdapter(nullptr);
    adapter.isBOChanged = true;
    EXPECT_FALSE(file.IsChanged());
}

// A flush compares only objects marked changed: every way a value of a business
// object changes marks it, setters of every kind included.
TEST(BOBaseObjectTest, EveryWayAValueChangesMarksTheObjectForItsStore) {
    // The registry cases look up properties and fields by name, which needs the types registered.
    RegisterModelTypes();
    // Gives the two password cases a store in memory for the length of the test.
    device::MemorySecureStore secrets;
    device::SecureStoreScope secretsScope(&secrets);
    struct Case {
        const char* label;
        std::function<TBOBaseObject*()> make;
        std::function<void(TBOBaseObject*)> change;
    };
    auto item = [] { return new TIBF_AreaItem(); };
    auto area = [] { return new TIBF_Area(); };
    // Setting the same value marks too, as SetName with an empty string on a new area shows: the
    // mark means "compare this", not "this differs". In the address case the write goes through a
    // plain pointer that the object cannot observe, so asking for Address must itself raise the
    // mark.
    const Case cases[] = {
        {"reporting setter", area, [](TBOBaseObject* o) { static_cast<TIBF_Area*>(o)->SetName(QStringLiteral("n")); }},
        {"reporting setter, same value", area, [](TBOBaseObject* o) { static_cast<TIBF_Area*>(o)->SetName(QString()); }},
        {"silent setter", area, [](TBOBaseObject* o) { static_cast<TIBF_Area*>(o)->SetLastModifiedDate(2.5); }},
        {"reporting sparse slot", item, [](TBOBaseObject* o) { static_cast<TIBF_AreaItem*>(o)->SetF1(1.5); }},
        {"direct sparse slot", item, [](TBOBaseObject* o) { static_cast<TIBF_AreaItem*>(o)->SetB1(true); }},
        {"silent slot bank", item,
         [](TBOBaseObject* o) { static_cast<TIBF_AreaItem*>(o)->SetSExpressions1(QStringLiteral("1")); }},
        {"document in a column", item,
         [](TBOBaseObject* o) { static_cast<TIBF_AreaItem*>(o)->SetDynamicVisibilities(nullptr); }},
        {"registry: property", item,
         [](TBOBaseObject* o) { meta::ClassOf(o)->FindProperty(u"S100_7")->SetValue(o, meta::TValue(QStringLiteral("s"))); }},
        {"registry: field", item,
         [](TBOBaseObject* o) { meta::ClassOf(o)->FindField(u"FS100_7")->SetValue(o, meta::TValue(QStringLiteral("s"))); }},
        {"registry: address", item,
         [](TBOBaseObject* o) {
             *static_cast<rtl::Nullable<double>*>(meta::ClassOf(o)->FindField(u"FF3")->Address(o)) = 3.0;
         }},
        {"password kept aside", [] { return new TKOSettings(); },
         [](TBOBaseObject* o) { static_cast<TKOSettings*>(o)->SetPassword(QStringLiteral("secret")); }},
        {"external password kept aside", [] { return new TKOUserData(); },
         [](TBOBaseObject* o) {
             static_cast<TKOUserData*>(o)->SetexternalSystemUserPWD(rtl::Nullable<QString>(QStringLiteral("p")));
         }},
    };
    for (const Case& c : cases) {
        // Takes ownership of the raw object that make returns, so it is freed at the end of each
        // round.
        std::unique_ptr<TBOBaseObject> obj(c.make());
        EXPECT_TRUE(obj->IsMarkedChanged()) << c.label;  // new: nothing recorded yet
        // A new object starts out marked; without clearing that, the check after the change would
        // pass for a setter that marks nothing.
        obj->TakeChangeMark();
        c.change(obj.get());
        EXPECT_TRUE(obj->IsMarkedChanged()) << c.label;
    }
    // Reading marks nothing.
    TIBF_AreaItem read;
    read.TakeChangeMark();
    (void)read.F1();
    (void)meta::ClassOf(&read)->FindProperty(u"S100_7")->GetValue(&read);
    (void)meta::ClassOf(&read)->FindField(u"FF3")->StoredAddress(&read);
    // StoredAddress is the counterpart of Address for reading: it reaches the same field without
    // raising the mark.
    EXPECT_FALSE(read.IsMarkedChanged());
}

// The base class can be used by itself, with no application, adapter or registered types; its
// hooks return empty results and accept a null document.
TEST(BOBaseObjectTest, BaseHooksDoNothing) {
    TBOBaseObject obj;
    obj.OnSaving();
    obj.OnSaved();
    obj.OnLoaded();
    EXPECT_EQ(obj.GetClassIdentifier(), QString());
    EXPECT_TRUE(obj.GetSExpressions().isEmpty());
    EXPECT_EQ(obj.GetDynamicVisibilities(), nullptr);
    obj.SetDynamicVisibilities(nullptr);
}

}  // namespace
