// The process-wide registry of row layouts: entries in registration order with the
// empty appearance first, default options held by one class at a time (the last
// registered), filters by option, lists of factories and names, removal, and the
// default a list view created afterwards starts with.

#include "controls/listview/AppearanceRegistry.h"

#include "controls/listview/ListView.h"
#include "controls/listview/Presets.h"
#include "tests/controls/listview/support/ListViewTestSupport.h"

#include <gtest/gtest.h>

using namespace listview;
using O = TRegisterAppearanceOption;

namespace {

// Two layouts of their own, so the test sees only what it registered.
class TFirstObjects : public TKOPresetItemObjects {
public:
    static TItemAppearanceObjectsClass StaticClass() {
        static const TAppearanceClass cls("TFirstObjects", TKOPresetItemObjects::StaticClass(), &MakeAppearanceObjects<TFirstObjects>);
        return &cls;
    }
    TItemAppearanceObjectsClass ClassType() const override { return StaticClass(); }
};
class TSecondObjects : public TKOPresetItemObjects {
public:
    static TItemAppearanceObjectsClass StaticClass() {
        static const TAppearanceClass cls("TSecondObjects", TKOPresetItemObjects::StaticClass(), &MakeAppearanceObjects<TSecondObjects>);
        return &cls;
    }
    TItemAppearanceObjectsClass ClassType() const override { return StaticClass(); }
};

class Registry : public lvtest::ListViewTest {
protected:
    ~Registry() override {
        registry::UnregisterAppearances({TFirstObjects::StaticClass(), TSecondObjects::StaticClass()});
        // The presets get back the defaults the tests took from them (in place).
        registry::RegisterAppearance(TListItemAppearance::StaticClass(), "ListItem", {O::Item, O::DefaultItem});
        registry::RegisterAppearance(TListHeaderObjects::StaticClass(), "ListHeader",
                                     {O::Footer, O::Header, O::DefaultFooter, O::DefaultHeader});
    }
    // The names of the entries of `filter`, in order.
    static QStringList Names(TRegisterAppearanceOptions filter = {}) {
        QStringList names;
        for (const TRegisteredAppearance& a : TKOCustomListView::GetRegisteredAppearances(filter)) names << a.Name;
        return names;
    }
};

TEST_F(Registry, KeepsRegistrationOrderWithTheEmptyAppearanceFirst) {
    TKOCustomListView::RegisterAppearance(TSecondObjects::StaticClass(), "Second", {O::Item, O::ItemEdit}, "Unit");
    TKOCustomListView::RegisterAppearance(TFirstObjects::StaticClass(), "First", {O::Header});
    const auto all = TKOCustomListView::GetRegisteredAppearances();
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all.front().Value, TKOEmptyItemObjects::StaticClass());
    EXPECT_EQ(all.front().Name, "");
    EXPECT_EQ(all.front().Options, TRegisterAppearanceOptions{O::Item});
    const QStringList names = Names();
    EXPECT_EQ(names.mid(names.size() - 2), (QStringList{"Second", "First"})) << "no sorting";
    EXPECT_EQ(all[all.size() - 2].UnitName, "Unit");
    EXPECT_EQ(all[all.size() - 2].Options.Bits(), 4u + 8u) << "bit n for option n";

    // Registering a class again replaces its entry in place.
    TKOCustomListView::RegisterAppearance(TSecondObjects::StaticClass(), "Second again", {O::Footer});
    EXPECT_EQ(Names().mid(Names().size() - 2), (QStringList{"Second again", "First"}));

    EXPECT_EQ(Names({O::Header}), (QStringList{"Custom", "ListHeader", "First"}));
    EXPECT_FALSE(Names({O::ItemEdit}).contains("Second again"));
    EXPECT_TRUE(Names({O::ItemEdit}).contains("TestEdit"));
    EXPECT_TRUE(Names({O::Footer, O::Header}).contains("First"));
}

TEST_F(Registry, ADefaultOptionIsHeldByTheLastClassRegisteredWithIt) {
    TKOListView before;
    TKOCustomListView::RegisterAppearance(TFirstObjects::StaticClass(), "First", {O::Item, O::DefaultItem});
    EXPECT_EQ(registry::FindDefaultAppearance(O::DefaultItem), TFirstObjects::StaticClass());
    TKOListView withFirst;
    EXPECT_EQ(withFirst.ItemAppearanceName(), "First");

    TKOCustomListView::RegisterAppearance(TSecondObjects::StaticClass(), "Second", {O::Item, O::DefaultItem, O::DefaultHeader});
    EXPECT_EQ(registry::FindDefaultAppearance(O::DefaultItem), TSecondObjects::StaticClass());
    const auto first = TKOCustomListView::GetRegisteredAppearances({O::Item});
    for (const TRegisteredAppearance& a : first) {
        if (a.Value == TFirstObjects::StaticClass()) {
            EXPECT_EQ(a.Options, TRegisterAppearanceOptions{O::Item}) << "lost its default";
        }
    }
    TKOListView withSecond;
    EXPECT_EQ(withSecond.ItemAppearanceName(), "Second");
    EXPECT_EQ(withSecond.HeaderAppearanceName(), "Second");
    EXPECT_EQ(withFirst.ItemAppearanceName(), "First") << "lists made earlier keep theirs";
    EXPECT_EQ(before.ItemAppearanceName(), "ListItem") << "the preset held the default then";

    // A plain custom list view starts with the null appearance whatever is registered.
    TKOCustomListView custom;
    EXPECT_EQ(custom.AppearanceProperties(TAppearanceType::Item).AppearanceClass(), TKONullItemObjects::StaticClass());
}

TEST_F(Registry, RegistersListsByIndexAndRemovesEntries) {
    TKOCustomListView::RegisterAppearances({TFirstObjects::StaticClass(), TSecondObjects::StaticClass()}, {"First"}, {O::Item});
    EXPECT_TRUE(Names().contains("First"));
    EXPECT_EQ(registry::Find(TSecondObjects::StaticClass()), nullptr) << "a factory without a name is skipped";
    TKOCustomListView::UnregisterAppearance(TFirstObjects::StaticClass());
    EXPECT_FALSE(Names().contains("First"));
    TKOCustomListView::UnregisterAppearance(TFirstObjects::StaticClass());  // absent: nothing
    EXPECT_EQ(registry::FindByName("first"), nullptr);
}

}  // namespace
