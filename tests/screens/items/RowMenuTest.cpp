// The row menu of the item list: its strips (names, places, looks, actions), a second
// menu replacing the first, the grey layer closing it on the next tick, and the
// operating schedule pop-up that the rows' entries open.

#include "app/ApplicationObject.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Timer.h"
#include "screens/frames/MoreMenuEntry.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "screens/items/OperatingSchedulePopup.h"
#include "tests/screens/items/support/ItemListFixture.h"

using itemlisttest::ItemListFixture;

namespace {

// Starts each test signed in with a stored file open in the item list. The tests hand their own
// entries to the controller instead of opening the menu from a row, so the stored area only gives
// the screen something to show.
class RowMenu : public ItemListFixture {
protected:
    // The base set-up and the sign-in come first, and the file is saved before Open, which needs
    // the stored object.
    void SetUp() override {
        ItemListFixture::SetUp();
        StartSignedIn();
        testsupport::StoredFile file =
            files->File(QStringLiteral("Acme")).Kind(0).Stage(1).Area(QStringLiteral("Kitchen"), 1).Save();
        Open(file.file);
    }

    // Looks a strip up by its component name, "me0" for the first, so the index counts strips and
    // not children: the ground is a child too and would shift a child index by one. Gives null
    // when there is no such component or it is of another type.
    TfrmMoreMenuEntry* Entry(int index) const {
        return dynamic_cast<TfrmMoreMenuEntry*>(
            Screen().layMoreMenuItems->FindComponent(QStringLiteral("me%1").arg(index)));
    }
};

TEST_F(RowMenu, EntriesAreStripsFromTheTopWithTitlesGreenAndActionsWithTheirIcons) {
    TControllerListViewDisplay& c = Controller();
    TListViewDisplay& v = Screen();
    QStringList clicked;
    // Builds a handler that notes which entry fired and whether the sender was the strip itself.
    // The name is captured by value because the outer parameter is gone once the handler is
    // returned, while the list is shared by reference.
    const auto recorder = [&clicked](const QString& name) {
        return [&clicked, name](rtl::TObject* sender) {
            clicked << name + (dynamic_cast<TfrmMoreMenuEntry*>(sender) ? QStringLiteral(" by its strip") : QString());
        };
    };
    TMoreMenuEntries entries;
    // The title is given an icon like the other entries, yet the checks below expect its icon to
    // be hidden. It has no handler, so a tap on it must cope with a null event.
    c.AddMoreMenuEntry(entries, true, QStringLiteral("c"), QStringLiteral("Old Lamp"), nullptr);
    c.AddMoreMenuEntry(entries, false, QStringLiteral("q"), QStringLiteral("Item Info"), recorder("info"));
    c.AddMoreMenuEntry(entries, false, QStringLiteral("$"), QStringLiteral("Remove"), recorder("remove"));
    c.ShowMoreMenu(entries);

    EXPECT_TRUE(v.rectMoreMenu->Visible());
    // The three strips over the menu's opaque ground.
    ASSERT_EQ(v.layMoreMenuItems->ChildrenCount(), 4);
    // The ground counts as a child but adds nothing to the height: four children, three strips
    // high.
    EXPECT_EQ(v.layMoreMenuItems->Children(0)->Name(), QStringLiteral("rectMoreMenuGround"));
    EXPECT_EQ(v.layMoreMenuItems->Height(), 3 * TfrmMoreMenuEntry::kHeight);
    // Rows stand in the order the entries were added, since one index reads both this table and
    // the strips. The title's icon is left empty because the loop compares icons for actions only.
    const struct {
        bool title;
        const char* icon;
        const char* text;
        ui::TAlphaColor fill;
        float size;
    } expected[] = {
        {true, "", "Old Lamp", 0xFF009900, 18},
        {false, "q", "Item Info", 0xFFD6EFD5, 14},
        {false, "$", "Remove", 0xFFD6EFD5, 14},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        TfrmMoreMenuEntry* entry = Entry(i);
        // Stops the test here, as the lines below dereference the strip.
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Parent(), v.layMoreMenuItems);
        // Strips are stacked one unit below the layout's top: the first at 1, the second at
        // kHeight + 1, the third at 2 * kHeight + 1.
        EXPECT_EQ(entry->Position().y, i * TfrmMoreMenuEntry::kHeight + 1);
        EXPECT_TRUE(entry->Visible());
        EXPECT_EQ(entry->lblTitle->GetText(), QString::fromUtf8(expected[i].text));
        EXPECT_EQ(entry->lblTitle->Font().size, expected[i].size);
        EXPECT_EQ(entry->lblTitle->Font().IsBold(), expected[i].title);
        EXPECT_EQ(entry->rectBackground->Fill().color, expected[i].fill);
        // Every title reads on its strip: the bold title (large text) on the green one,
        // light on it as the titles of the screens' green headers are (a dark grey
        // there all but disappears into the green).
        EXPECT_GE(ui::ContrastRatio(entry->lblTitle->Color(), expected[i].fill),
                  expected[i].title ? ui::kReadableLargeContrast : ui::kReadableContrast)
            << ui::ColorText(entry->lblTitle->Color()).toStdString();
        if (expected[i].title) {
            // Enough contrast could also come from a title darker than its strip, so the
            // luminances are compared as well.
            EXPECT_GT(ui::RelativeLuminance(entry->lblTitle->Color()), ui::RelativeLuminance(expected[i].fill))
                << ui::ColorText(entry->lblTitle->Color()).toStdString();
        }
        EXPECT_EQ(entry->lblIcon->Visible(), !expected[i].title);
        if (expected[i].title) {
            EXPECT_EQ(entry->lblTitle->Margins().left, 20);
        } else {
            EXPECT_EQ(entry->lblIcon->GetText(), QString::fromUtf8(expected[i].icon));
            EXPECT_EQ(entry->lblIcon->Font().family, ui::IconFontFamily());
            EXPECT_EQ(entry->lblIcon->Font().size, 24);
        }
    }
    Screenshot(QStringLiteral("RowMenu"));

    // The title takes the tap and does nothing; an action's strip raises its event.
    Tap(Entry(0));
    Tap(Entry(2));
    // Comparing the whole list also proves that the tap on the title before it recorded nothing.
    EXPECT_EQ(clicked, QStringList{QStringLiteral("remove by its strip")});
    Settle();

    // A second menu replaces the entries of the first.
    TMoreMenuEntries second;
    c.AddMoreMenuEntry(second, false, QStringLiteral("D"), QStringLiteral("Change Operating Schedule"),
                       recorder("schedule"));
    c.ShowMoreMenu(second);
    // Had the first menu's strips stayed, there would be at least five children here.
    ASSERT_EQ(v.layMoreMenuItems->ChildrenCount(), 2);  // the strip over the ground
    EXPECT_EQ(Entry(0)->lblTitle->GetText(), QStringLiteral("Change Operating Schedule"));
    EXPECT_EQ(v.layMoreMenuItems->Height(), TfrmMoreMenuEntry::kHeight);
    Tap(Entry(0));
    EXPECT_EQ(clicked.last(), QStringLiteral("schedule by its strip"));
    Settle();
}

TEST_F(RowMenu, ATapOnTheGreyLayerClosesTheMenuOnTheNextTick) {
    TControllerListViewDisplay& c = Controller();
    TListViewDisplay& v = Screen();
    bool clicked = false;
    TMoreMenuEntries entries;
    c.AddMoreMenuEntry(entries, true, QStringLiteral("c"), QStringLiteral("Old Lamp"), nullptr);
    c.AddMoreMenuEntry(entries, false, QStringLiteral("$"), QStringLiteral("Remove"),
                       [&clicked](rtl::TObject*) { clicked = true; });
    c.ShowMoreMenu(entries);

    TapAt(QPointF(v.Width() / 2, 10));  // the layer, far above the strips
    EXPECT_FALSE(clicked);
    // The tap only arranges the closing, so the menu is still up until the clock is moved on by
    // the deferral time.
    EXPECT_TRUE(v.rectMoreMenu->Visible());
    clock.Advance(TControllerListViewDisplay::kDeferMs);
    EXPECT_FALSE(v.rectMoreMenu->Visible());
    // Closing removes the ground along with the strips, so the next menu starts from an empty
    // layout.
    EXPECT_EQ(v.layMoreMenuItems->ChildrenCount(), 0);
    // The timer has to switch itself off after firing, or it could close a menu opened later.
    EXPECT_FALSE(c.deferredMenuCloseTimer->Enabled());
}

TEST_F(RowMenu, TheOperatingSchedulePopupShowsTheHoursAndReportsTheAnswer) {
    TControllerListViewDisplay& c = Controller();
    // Stays empty until the handler runs, which tells a missing answer from one with default
    // values.
    std::optional<TSubControllerOperatingScheduleDTO> answer;
    c.ShowOperatingSchedulePopup(QStringLiteral("Old Lamp"), QStringLiteral("For all areas."), 4380, 120,
                                 [&](rtl::TObject* sender) {
                                     // The answer is copied out because the popup that owns the
                                     // dto is released right after. The cast relies on the sender
                                     // being the popup itself.
                                     answer = *static_cast<TSubControllerOperatingSchedule*>(sender)->dto;
                                     // The popup is still raising this event, so its release is
                                     // deferred until the handler has returned.
                                     c.ReleasePopupDeferred();
                                 });
    auto* popup = dynamic_cast<TSubControllerOperatingSchedule*>(c.tempSubControllerUsesARC.get());
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->IsPresented());
    EXPECT_EQ(popup->dto->caption, QStringLiteral("Old Lamp"));
    EXPECT_EQ(popup->dto->comment, QStringLiteral("For all areas."));
    EXPECT_EQ(popup->Frame()->edtHoursPerYear->GetText(), QStringLiteral("4380"));
    TypeInto(popup->Frame()->edtHoursPerYear, QStringLiteral("8736"));
    Tap(popup->Frame()->btnDone);
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->doChange);
    EXPECT_EQ(answer->operatingHoursPerYear, 8736);
    // Only the yearly hours were typed over, so the peak hours must come back as the 120 passed
    // in.
    EXPECT_EQ(answer->operatingHoursPerYearInPeak, 120);
    EXPECT_TRUE(Settle());
    // Once the deferred release has run, the raw popup pointer above is no longer valid.
    EXPECT_EQ(c.tempSubControllerUsesARC, nullptr);
}

}  // namespace
