#pragma once
// What the list view tests share: row layouts registered for a test (a family of a
// normal and an edit variant with the six standard objects, a layout of another
// family, and a layout of the application's objects: background, tags, texts and an
// action button), the fake clock with the platform services of a tablet or a
// desktop, and a row that counts its repaints.

#include "controls/listview/ListView.h"
#include "controls/listview/MultiDetailObjects.h"
#include "platform/rtl/TimerService.h"

#include <gtest/gtest.h>

namespace lvtest {

using namespace listview;

// T, D, A visible; objects in the order G, T, D, I, A, B.
class TTestItemObjects : public TKOPresetItemObjects {
public:
    TTestItemObjects();
    static TItemAppearanceObjectsClass StaticClass();
    TItemAppearanceObjectsClass ClassType() const override { return StaticClass(); }
    TItemAppearanceObjectsClass GetGroupClass() const override { return TTestItemObjects::StaticClass(); }
};

// The edit variant of the family: a visible check box.
class TTestEditItemObjects : public TTestItemObjects {
public:
    TTestEditItemObjects();
    static TItemAppearanceObjectsClass StaticClass();
    TItemAppearanceObjectsClass ClassType() const override { return StaticClass(); }
};

// Another family: the text alone.
class TOtherItemObjects : public TKOPresetItemObjects {
public:
    TOtherItemObjects();
    static TItemAppearanceObjectsClass StaticClass();
    TItemAppearanceObjectsClass ClassType() const override { return StaticClass(); }
    TItemAppearanceObjectsClass GetGroupClass() const override { return StaticClass(); }
};

// A row of the application's objects, 70 high: "Background", "Tags" (along the
// bottom), the title T and detail D on the left and an action button "Action" on the
// right.
class TDecoratedItemObjects : public TKOPresetItemObjects {
public:
    TDecoratedItemObjects();
    static TItemAppearanceObjectsClass StaticClass();
    TItemAppearanceObjectsClass ClassType() const override { return StaticClass(); }
    TItemAppearanceObjectsClass GetGroupClass() const override { return StaticClass(); }
    int GetDefaultHeight() const override { return 70; }

    TKOBackgroundObjectAppearance Background;
    TKOTagObjectAppearance Tags;
    TKOActionButtonObjectAppearance Action;
};

// Registers the test layouts as "TestItem" (item rows), "TestEdit" (item-edit rows),
// "Other" and "Decorated" for the scope, and removes them again.
class TRegisteredTestAppearances {
public:
    TRegisteredTestAppearances();
    ~TRegisteredTestAppearances();
};

// Fake clock, the timer service on it and the services of a tablet or a desktop.
class ListViewTest : public ::testing::Test {
protected:
    explicit ListViewTest(bool tablet = false)
        : services(tablet ? TListViewServices::Tablet() : TListViewServices::Desktop()) {}
    // Moves the clock and fires the timers that fall due.
    void Advance(int ms) { clock.Advance(ms); }

    rtl::FakeClock clock;
    rtl::ClockScope clockScope{clock};
    TListViewServicesScope services;
    TRegisteredTestAppearances appearances;
};

// A free row that counts the repaints it asks for.
class TCountingRow : public TKOListItem {
public:
    void Repaint() override { ++repaints; }
    int repaints = 0;
};

// Adds `count` rows named "Row 0" .. with detail "Detail n".
void AddRows(TKOCustomListView& list, int count);

}  // namespace lvtest
