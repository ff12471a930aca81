// The operating schedule screens on the main form, driven through the window: the
// list's counts and notices, the filter by name and hours, the default marks, Make
// Default answered through the dialog (items moved by their hours), the new schedule's
// name checks, removing checked rows of a filtered list, and the view and edit
// screen's hours (the items asked about, the file's default kept, a text that is no
// number keeping the screen, and at the program's end the name stored, the hours kept);
// a screenshot of the list with its default marks.

#include "app/NavigationHeader.h"
#include "app/StyledButtons.h"
#include "controls/listview/ListView.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "platform/orm/ObjectManager.h"
#include "platform/orm/SQLite.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Host.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/CaseSidebars.h"
#include "screens/frames/SearchHeader.h"
#include "screens/frames/TitleBlocks.h"
#include "screens/records/OperatingScheduleScreens.h"
#include "tests/screens/records/support/RecordsFixture.h"

#include <QWidget>

namespace {

// Names of the parts of a list row, used both for tapping them and for reading their text and
// visibility.
const QString kCheckbox = QStringLiteral("Checkbox");
const QString kMakeDefault = QStringLiteral("ButtonMiddleRight");
const QString kEdit = QStringLiteral("ButtonRight");

// Helpers for the list, the new schedule and the edit screen. The frames are looked up on each
// call, so they follow the screen changes within a test, and items are read and written in the
// order in which the area holds them.
class OperatingSchedules : public recordstest::RecordsFixture {
protected:
    TOperatingSchedules* List() const { return Frame<TOperatingSchedules>(TViewEnum::OperatingSchedules); }
    TNewOperatingSchedule* New() const { return Frame<TNewOperatingSchedule>(TViewEnum::NewOperatingSchedule); }
    TViewEditOperatingSchedule* Edit() const {
        return Frame<TViewEditOperatingSchedule>(TViewEnum::ViewEditOperatingSchedule);
    }
    QStringList Rows() const { return RowTexts(*List()->KOListView1); }
    QString Count() const { return List()->TSearchHeader1->lblCount->GetText(); }
    void Filter(const QString& text) {
        TypeInto(List()->TSearchHeader1->edtSearch, text);
        // The list is read right after this, so work still pending from the typing is run first.
        Drain();
    }
    void TapRow(int row, const QString& button) {
        ASSERT_TRUE(clickRowButton(List()->KOListView1, row, button));
        SettleList(List()->KOListView1);
    }
    // A file with areas whose items carry the hours given, one item per entry.
    TIBF_File* StartWithItems(const std::vector<rtl::Nullable<double>>& hours, const rtl::Nullable<double>& fileDefault) {
        // The item count comes from the same vector that is indexed below, so the two cannot
        // differ; an empty vector gives an area without items.
        StartWith([n = int(hours.size())](testsupport::FileBuilder& b) { b.Area(QStringLiteral("Hall"), n); });
        int i = 0;
        for (TIBF_AreaItem* item : *(*file->Areas())[0]->AreaItems()) item->SetOperating_Schedule(hours[size_t(i++)]);
        file->SetDefault_Operating_Schedule(fileDefault);
        // The hours and the default were set after the file was made, so they are saved here. The
        // test of the program's end needs them in the database.
        app->SaveAnchor();
        return file;
    }
    std::vector<rtl::Nullable<double>> ItemHours() const {
        std::vector<rtl::Nullable<double>> hours;
        // Nulls are kept as nulls, so a comparison tells an item without hours from an item with 0
        // hours.
        for (TIBF_AreaItem* item : *(*file->Areas())[0]->AreaItems()) hours.push_back(item->Operating_Schedule());
        return hours;
    }
};

TEST_F(OperatingSchedules, CountsNoticesAndTheFilterByNameAndHours) {
    StartWith();
    Open(TViewEnum::OperatingSchedules);
    EXPECT_EQ(Count(), QStringLiteral("0 Items"));
    EXPECT_TRUE(List()->lblNoSchedules->Visible());
    EXPECT_EQ(List()->lblNoSchedules->GetText(),
              QStringLiteral("There are no operating schedules in this file yet. By default it will use Manual Entry "
                             "(2400 hours per year)."));
    EXPECT_EQ(List()->KOListView1->Items().Count(), 0);
    EXPECT_FALSE(List()->SideBarAddRemove1->btnRemove->Enabled());
    LeaveBy(*List()->NavigationHeader1);

    // The schedules go straight into the file while the list is closed; opening it again fills it
    // with them.
    AddSchedule(QStringLiteral("Office"), 2400.0);
    AddSchedule(QStringLiteral("Warehouse"), 8760.0);
    AddSchedule(QStringLiteral("Night shift"), rtl::Nullable<double>());
    Open(TViewEnum::OperatingSchedules);
    EXPECT_EQ(Count(), QStringLiteral("3 operating schedules"));
    EXPECT_FALSE(List()->lblNoSchedules->Visible());
    // A schedule without hours is shown with 0, which is also what the filter finds in the cases
    // below.
    EXPECT_EQ(screentest::ProbeRow(*List()->KOListView1, 2).Det1, QStringLiteral("Hours Per Year: 0"));
    // The filter looks at name and hours together: "house 87" finds Warehouse with 8760. "0"
    // occurs in 2400, in 8760 and in the 0 shown for Night shift, so all rows stay and the count
    // drops its "Showing" form, as it does for an empty filter.
    const struct {
        const char* filter;
        QStringList rows;
        const char* count;
    } cases[] = {
        {"2400", {"Office"}, "Showing 1 of 3 operating schedules"},
        {"house 87", {"Warehouse"}, "Showing 1 of 3 operating schedules"},
        {"0", {"Office", "Warehouse", "Night shift"}, "3 operating schedules"},
        {"pool", {}, "Showing 0 of 3 operating schedules"},
        {"", {"Office", "Warehouse", "Night shift"}, "3 operating schedules"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        Filter(QString::fromLatin1(c.filter));
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(Count(), QString::fromLatin1(c.count));
        // One label serves both notices: its text tells a file without schedules from a filter
        // that matches nothing.
        EXPECT_EQ(List()->lblNoSchedules->Visible(), c.rows.isEmpty());
        if (c.rows.isEmpty()) {
            EXPECT_EQ(List()->lblNoSchedules->GetText(), QStringLiteral("No items match your criteria."));
        }
    }
    LeaveBy(*List()->NavigationHeader1);
}

TEST_F(OperatingSchedules, SchedulesWithTheDefaultHoursAreMarkedAndOfferNoMakeDefault) {
    // The area gets no items here; only the file's default of 4368 hours matters.
    StartWithItems({}, 4368.0);
    AddSchedule(QStringLiteral("Standard"), 4368.0);
    AddSchedule(QStringLiteral("Office"), 2400.0);
    AddSchedule(QStringLiteral("Standard copy"), 4368.0);
    Open(TViewEnum::OperatingSchedules);
    // The mark goes by hours and not by one chosen schedule, so both schedules of 4368 hours carry
    // it.
    EXPECT_EQ(Rows(), QStringList({"Standard [Default]", "Office", "Standard copy [Default]"}));
    const auto rows = screentest::ProbeRows(*List()->KOListView1);
    for (int i : {0, 2}) {
        // Tag 1 goes with the rows of the default hours, 0 with the other one.
        EXPECT_EQ(rows[size_t(i)].Tag, 1);
        EXPECT_FALSE(rows[size_t(i)].Button(kMakeDefault).Visible);
    }
    EXPECT_EQ(rows[1].Tag, 0);
    EXPECT_TRUE(rows[1].Button(kMakeDefault).Visible);
    EXPECT_EQ(rows[1].Button(kMakeDefault).Text, QStringLiteral("Make Default"));
    EXPECT_EQ(rows[1].Button(kEdit).Text, QStringLiteral("Edit"));
    // A tap on a default's hidden Make Default does nothing.
    TapRow(0, kMakeDefault);
    EXPECT_TRUE(dialogs.Texts().isEmpty());
    // The header shows the client as every case screen does; the list's own header
    // below it names the screen.
    EXPECT_EQ(List()->NavigationHeader1->lblTitle->GetText(), QStringLiteral("Client"));
    EXPECT_EQ(List()->NavigationHeader1->lblSubTitle->GetText(), file->ClientInfo()->Company());
    EXPECT_EQ(List()->PlainDetail1->lblTitle->GetText(), QStringLiteral("Operating Schedules"));
    Screenshot(QStringLiteral("RecordsOperatingSchedules"));
    // The form is drawn at three times its size to give the small captions enough pixels;
    // ReadCaptionInk must be given the same factor to find them.
    const QImage sharp = ui::RenderForm(*form, 3);
    // The tap selected the first row (green): its "Edit" reads there as on the others.
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        screentest::CaptionInk edit;
        ASSERT_TRUE(screentest::ReadCaptionInk(sharp, 3, *List()->KOListView1, row, kEdit, edit));
        if (row == 0) {
            EXPECT_EQ(ui::ColorText(edit.background), ui::ColorText(0xFF009900));
        }
        // The caption is measured against the background it really has, so the green of the
        // selected row is held to the same contrast as the plain rows.
        EXPECT_GE(edit.Contrast(), ui::kReadableContrast)
            << ui::ColorText(edit.ink).toStdString() << " on " << ui::ColorText(edit.background).toStdString();
    }
    TapRow(1, kCheckbox);
    EXPECT_TRUE(List()->SideBarAddRemove1->btnRemove->Enabled());
    LeaveBy(*List()->NavigationHeader1);
}

TEST_F(OperatingSchedules, MakeDefaultMovesTheItemsOfTheOldDefaultsHoursAfterAYes) {
    // An item moves when its hours equal the old default's. From 4368 to 2400 with Yes, only the
    // item of 4368 moves. Without an old default the old hours count as 0, and so do an item's
    // null hours: the items with 0 and null both move to 2400, while 4368 and 100 stay.
    const struct {
        const char* name;
        rtl::Nullable<double> oldDefault;
        ui::TModalResult answer;
        std::vector<rtl::Nullable<double>> after;  // of items with 4368, 0, null and 100 hours
    } cases[] = {
        {"Yes", 4368.0, ui::mrYes, {2400.0, 0.0, rtl::Nullable<double>(), 100.0}},
        {"No", 4368.0, ui::mrNo, {4368.0, 0.0, rtl::Nullable<double>(), 100.0}},
        {"Yes, no old default", rtl::Nullable<double>(), ui::mrYes, {4368.0, 2400.0, 2400.0, 100.0}},
    };
    // Each case makes a file of its own, so only the sign-in is done here. The program is started
    // once, after the first file has been saved.
    SignInOnly();
    bool started = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        file = files->File(QString::fromLatin1(c.name)).Area(QStringLiteral("Hall"), 4).Save().file;
        if (!started) Start();
        started = true;
        // One value for each of the area's four items, in the order the expected hours are listed.
        const rtl::Nullable<double> before[] = {4368.0, 0.0, rtl::Nullable<double>(), 100.0};
        int i = 0;
        for (TIBF_AreaItem* item : *(*file->Areas())[0]->AreaItems()) item->SetOperating_Schedule(before[i++]);
        file->SetDefault_Operating_Schedule(c.oldDefault);
        TIBF_OperatingSchedule* office = AddSchedule(QStringLiteral("Office"), 2400.0);
        // The peak hours are given so that the test can see them become the file's default along
        // with the yearly hours.
        office->SetHoursPerYearInPeak(300.0);
        Open(TViewEnum::OperatingSchedules);
        // The answer is laid ready before the tap, because the question comes up while the tap is
        // being handled.
        dialogs.Script({c.answer});
        TapRow(0, kMakeDefault);
        Drain();
        Settle();
        EXPECT_EQ(dialogs.Texts().back(),
                  QStringLiteral("The default operating schedule has changed from \r\n%1 hours per year\r\nto\r\n2400 "
                                 "hours per year\r\n\r\nDo you want to apply this change to all items that used the "
                                 "old operating schedules hours per year?")
                      .arg(c.oldDefault.HasValue() ? QStringLiteral("4368") : QStringLiteral("0")));
        // The default changes whatever the answer; No only keeps the items as they were.
        EXPECT_EQ(file->Default_Operating_Schedule(), rtl::Nullable<double>(2400.0));
        EXPECT_EQ(file->Default_Operating_ScheduleInPeak(), rtl::Nullable<double>(300.0));
        EXPECT_EQ(ItemHours(), c.after);
        EXPECT_EQ(Rows(), QStringList{QStringLiteral("Office [Default]")});
        // Tapping a row's button also makes its schedule the current one.
        EXPECT_EQ(app->currentOperatingSchedule, office);
        LeaveBy(*List()->NavigationHeader1);
    }
}

TEST_F(OperatingSchedules, EditingTheDefaultsHoursMovesItsItemsButNotTheFileDefault) {
    // One item has the hours of the schedule to be edited and one has others, so the test can tell
    // moving the right item from moving both.
    StartWithItems({4368.0, 2400.0}, 4368.0);
    AddSchedule(QStringLiteral("Standard"), 4368.0);
    Open(TViewEnum::OperatingSchedules);
    TapRow(0, kEdit);
    ASSERT_EQ(Current(), TViewEnum::ViewEditOperatingSchedule);
    EXPECT_EQ(Edit()->edtScheduleName->GetText(), QStringLiteral("Standard"));
    EXPECT_EQ(Edit()->edtHoursPerYear->GetText(), QStringLiteral("4368"));
    EXPECT_EQ(Edit()->ContentHeader1->lblTitle->GetText(), QStringLiteral("View/Edit an Operating Schedule"));
    // Hours that are no number keep the screen.
    TypeInto(Edit()->edtHoursPerYear, QStringLiteral("12.5.1"));
    Tap(Edit()->NavigationHeader1->btnLeft);
    Settle();
    Drain();
    EXPECT_EQ(Current(), TViewEnum::ViewEditOperatingSchedule);
    // Two points make no number. Nothing is taken over and the same screen can be corrected, which
    // the next lines do.
    EXPECT_EQ(dialogs.Texts().back(), QStringLiteral("Hours per Year is not a valid floating point number"));
    TypeInto(Edit()->edtScheduleName, QStringLiteral("Long day"));
    TypeInto(Edit()->edtHoursPerYear, QStringLiteral("5000"));
    // The Yes answers the question about the items, which is asked as the screen is left.
    dialogs.Script({ui::mrYes});
    Tap(Edit()->NavigationHeader1->btnLeft);
    Settle();
    Drain();
    EXPECT_EQ(Current(), TViewEnum::OperatingSchedules);
    EXPECT_TRUE(dialogs.Texts().back().startsWith(
        QStringLiteral("The default operating schedule has changed from \r\n4368 hours per year\r\nto\r\n5000")));
    // Only the item that had 4368 hours follows to 5000.
    EXPECT_EQ(ItemHours(), std::vector<rtl::Nullable<double>>({5000.0, 2400.0}));
    // The file's default stays at 4368. The edited schedule now has 5000 hours, so it no longer
    // equals the default and the row below has lost its mark.
    EXPECT_EQ(file->Default_Operating_Schedule(), rtl::Nullable<double>(4368.0));
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("Long day")});
    LeaveBy(*List()->NavigationHeader1);
}

// The program ends (its window closed) with the view and edit screen in front and hours
// that do not read: the name typed is stored, the stored hours and the items' stay, and
// nothing is asked. Read back through a second store manager after the next start.
TEST_F(OperatingSchedules, AtTheProgramsEndHoursThatDoNotReadKeepTheStoredOnesAndTheNameIsStored) {
    StartWithItems({4368.0, 2400.0}, 4368.0);
    // IDs are kept instead of pointers, since the records are looked up again after the restart in
    // another manager.
    const rtl::TGUID scheduleID = AddSchedule(QStringLiteral("Standard"), 4368.0)->ID;
    const rtl::TGUID fileID = file->ID;
    Open(TViewEnum::OperatingSchedules);
    TapRow(0, kEdit);
    ASSERT_EQ(Current(), TViewEnum::ViewEditOperatingSchedule);
    TypeInto(Edit()->edtScheduleName, QStringLiteral("Long day"));
    TypeInto(Edit()->edtHoursPerYear, QStringLiteral("12.5.1"));
    const size_t asked = dialogs.Records().size();
    // Closing the window ends the program without the screen being left by its own button, so the
    // values typed have to be taken on the way out.
    host->Widget()->close();
    EXPECT_TRUE(Settle());
    EXPECT_EQ(Current(), TViewEnum::ViewEditOperatingSchedule);
    // The count taken before closing shows that neither a refusal nor the question about the items
    // came up.
    EXPECT_EQ(dialogs.Records().size(), asked) << dialogs.Texts().join(u'|').toStdString();
    Restart();
    Start();
    // The file is read through a manager of its own, so the checks see what reached the database
    // and not what the restarted program holds.
    orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
    const TIBF_OperatingSchedule* stored = store.Find<TIBF_OperatingSchedule>(scheduleID);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Name(), QStringLiteral("Long day"));
    // The two fields are taken separately: the unreadable hours do not hold back the name, and the
    // stored 4368 is left alone.
    EXPECT_EQ(stored->HoursPerYear(), rtl::Nullable<double>(4368.0));
    const TIBF_File* storedFile = store.Find<TIBF_File>(fileID);
    ASSERT_NE(storedFile, nullptr);
    std::vector<rtl::Nullable<double>> hours;
    for (const TIBF_AreaItem* item : *(*storedFile->Areas())[0]->AreaItems()) hours.push_back(item->Operating_Schedule());
    // With the hours unchanged there is nothing for the items to follow.
    EXPECT_EQ(hours, std::vector<rtl::Nullable<double>>({4368.0, 2400.0}));
}

TEST_F(OperatingSchedules, NewSchedulesNeedANameOfTheirOwnAndHours) {
    StartWith();
    AddSchedule(QStringLiteral("office"), 2000.0);
    Open(TViewEnum::OperatingSchedules);
    // The order matters, as each case meets the schedules created before it. "Office" is accepted
    // beside "office", so names are compared with their case; the second "Office" is then an exact
    // double and refused. Hours of 0 are allowed.
    const struct {
        const char* name;
        const char* hours;
        const char* error;  // empty: created
    } cases[] = {
        {"Office", "2400", ""},
        {"Office", "2500", "An operating schedule with the same name already exists. Please choose another name."},
        {"", "2500", "The operating schedule name must not be empty. Please enter a name."},
        {"Idle", "0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tap(List()->SideBarAddRemove1->btnAdd);
        ASSERT_EQ(Current(), TViewEnum::NewOperatingSchedule);
        // Checked on every opening, so an error shown in a refused attempt must be gone the next
        // time.
        EXPECT_FALSE(New()->layoutError->Visible());
        TypeInto(New()->edtScheduleName, QString::fromLatin1(c.name));
        TypeInto(New()->edtHoursPerYear, QString::fromLatin1(c.hours));
        Tap(New()->btnContinue);
        Settle();
        // A created schedule leads back to the list by itself; a refused one keeps the screen, and
        // Cancel brings the list back for the next case.
        if (*c.error) {
            EXPECT_EQ(Current(), TViewEnum::NewOperatingSchedule);
            EXPECT_TRUE(New()->layoutError->Visible());
            EXPECT_EQ(New()->lblError->GetText(), QString::fromLatin1(c.error));
            if (!*c.name) Screenshot(QStringLiteral("RecordsNewOperatingSchedule"));
            Tap(New()->btnCancel);
            Settle();
        }
        EXPECT_EQ(Current(), TViewEnum::OperatingSchedules);
    }
    // The file has no default hours, which count as 0: the schedule of 0 hours is the default.
    EXPECT_EQ(Rows(), QStringList({"office", "Office", "Idle [Default]"}));
    // The name errors appear on the screen itself, so no dialog may have been shown.
    EXPECT_TRUE(dialogs.Texts().isEmpty());
    // Index 0 is the "office" added at the start, so the first one created here is at 1.
    TIBF_OperatingSchedule* created = (*file->Operating_Schedules())[1];
    EXPECT_EQ(created->HoursPerYear(), rtl::Nullable<double>(2400.0));
    EXPECT_EQ(created->_File(), file);
    // The new schedule must both belong to the file and be known to the object manager.
    EXPECT_TRUE(app->ObjectManager()->IsAttached(created));
    LeaveBy(*List()->NavigationHeader1);
}

TEST_F(OperatingSchedules, RemovingCheckedRowsOfAFilteredListRemovesExactlyThose) {
    StartWith();
    TIBF_OperatingSchedule* office = AddSchedule(QStringLiteral("Office"), 2400.0);
    TIBF_OperatingSchedule* dayA = AddSchedule(QStringLiteral("Day A"), 3000.0);
    TIBF_OperatingSchedule* dayB = AddSchedule(QStringLiteral("Day B"), 3100.0);
    TIBF_OperatingSchedule* dayC = AddSchedule(QStringLiteral("Day C"), 3200.0);
    Open(TViewEnum::OperatingSchedules);
    // The filter hides Office, so row 0 is Day A and row 2 is Day C. In the full list the same
    // positions are Office and Day B, and a removal that went by them would take the wrong
    // schedules.
    Filter(QStringLiteral("day"));
    ASSERT_EQ(Rows(), QStringList({"Day A", "Day B", "Day C"}));
    TapRow(0, kCheckbox);
    // Three taps turn the check on, off and on again, so the row ends up checked; the removal must
    // go by the final state and not by the number of taps.
    TapRow(2, kCheckbox);
    TapRow(2, kCheckbox);
    TapRow(2, kCheckbox);
    EXPECT_EQ(screentest::ProbeRow(*List()->KOListView1, 0).CheckGlyph, QStringLiteral("U"));
    Tap(List()->SideBarAddRemove1->btnRemove);
    Drain();
    EXPECT_TRUE(dialogs.Texts().isEmpty());
    std::vector<TIBF_OperatingSchedule*> left(file->Operating_Schedules()->begin(), file->Operating_Schedules()->end());
    // The two left are compared as pointers and in order, so the remaining records are the same
    // objects as before.
    EXPECT_EQ(left, std::vector<TIBF_OperatingSchedule*>({office, dayB}));
    // The removed schedules are gone from the object manager too, not just from the file's list.
    EXPECT_FALSE(app->ObjectManager()->IsAttached(dayA));
    EXPECT_FALSE(app->ObjectManager()->IsAttached(dayC));
    // Office shows again, so the filter no longer narrows the list after the removal.
    EXPECT_EQ(Rows(), QStringList({"Office", "Day B"}));
    // The checks went with the removed rows, so there is nothing left to remove.
    EXPECT_FALSE(List()->SideBarAddRemove1->btnRemove->Enabled());
    LeaveBy(*List()->NavigationHeader1);
}

}  // namespace
