// The business-object root: change reports, the editor adapter link, the hooks.

#include "model/ModelRegistration.h"
#include "model/ProjectFile.h"
#include "model/ReflectionHelpers.h"
#include "tests/support/FakeApplication.h"

#include <gtest/gtest.h>

namespace {

enum class Adapter { None, WithItem, WithOtherItem };

TEST(BOBaseObjectTest, PropertyChangedMarksTheFileAndTheEditorItem) {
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
        adapter.items[c.adapter == Adapter::WithOtherItem ? QStringLiteral("name") : QStringLiteral("Name")].isChanged =
            c.itemBefore;
        TIBF_Area area;
        if (c.adapter != Adapter::None) area.SetAdapter(&adapter);

        area.PropertyChanged(QStringLiteral("Name"), c.changed);

        EXPECT_EQ(app.isModified, c.expectModified) << c.label;
        const bool item = adapter.items.begin()->second.isChanged;
        EXPECT_EQ(item, c.expectItem) << c.label;
        // Only a reported change while not synchronising asks the application at all.
        EXPECT_EQ(app.markCalls, (c.changed && !c.synchronizing) ? 1 : 0) << c.label;
        EXPECT_FALSE(adapter.isBOChanged) << c.label;
    }
}

TEST(BOBaseObjectTest, ReportingSettersCompareWithTheStoredValue) {
    RegisterModelTypes();
    FakeApplication app;
    ApplicationScope scope(&app);
    FakeEditorAdapter adapter;
    TIBF_Area area;
    area.SetAdapter(&adapter);
    adapter.items[QStringLiteral("Width")];
    adapter.items[QStringLiteral("History")];

    area.SetWidth(rtl::Nullable<double>());  // null to null: not a change
    EXPECT_FALSE(app.isModified);
    EXPECT_FALSE(adapter.items[QStringLiteral("Width")].isChanged);
    area.SetWidth(0.0);  // null to 0: a change
    EXPECT_TRUE(app.isModified);
    EXPECT_TRUE(adapter.items[QStringLiteral("Width")].isChanged);

    app.isModified = false;
    area.SetHistory(QStringLiteral("[]"));  // silent setter
    EXPECT_FALSE(app.isModified);
    EXPECT_FALSE(adapter.items[QStringLiteral("History")].isChanged);

    // Through the registry the reporting setter reports just the same.
    meta::ClassOf(&area)->FindProperty(u"Width")->SetValue(&area, meta::TValue(2.0));
    EXPECT_TRUE(app.isModified);
}

TEST(BOBaseObjectTest, WorksWithoutApplicationOrAdapter) {
    ASSERT_EQ(Application(), nullptr);
    TIBF_File file;
    file.SetFileID(QStringLiteral("1024"));  // no services installed: nothing to mark, no crash
    EXPECT_FALSE(file.IsChanged());
    file.ResetIsChanged();
    EXPECT_FALSE(file.IsChanged());

    FakeEditorAdapter adapter;
    adapter.isBOChanged = true;
    file.SetAdapter(&adapter);
    EXPECT_TRUE(file.IsChanged());
    file.ResetIsChanged();
    EXPECT_FALSE(adapter.isBOChanged);
    file.SetAdapter(nullptr);
    adapter.isBOChanged = true;
    EXPECT_FALSE(file.IsChanged());
}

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
