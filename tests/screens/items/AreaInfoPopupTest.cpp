// The area info pop-up, opened from the add-items tab's area menu: a new area made
// and saved, the name check (letter case ignored), the schedule question and the
// items it moves, the measure group and sizes as stored, and a Done without a change
// that leaves the store as it was.

#include "app/ApplicationObject.h"
#include "app/StyledButtons.h"
#include "casefile/StageHelpers.h"
#include "model/ClassMappings.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/programlibrary/ValueLists.h"
#include "platform/orm/ObjectManager.h"
#include "platform/orm/SQLite.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "screens/items/AreaInfoPopup.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "tests/screens/items/support/AddItemsFixture.h"
#include "tests/screens/items/support/ItemListFiles.h"
#include "tests/support/StoreDump.h"

#include <optional>

namespace il = itemlisttest;

namespace {

// Drives the area info pop-up through the add-items tab. A test stores a file, opens the tab,
// types an area name and opens the pop-up with OpenFor, changes fields and ends with a tap on Done
// or Cancel. It then checks the area and item objects, the texts of the dialogs shown and, where
// storage matters, the database read through a second connection. The controller holds the open
// pop-up in tempSubControllerUsesARC and gives it up when Done is accepted, so the pointer from
// OpenFor must not be used after that.
class AreaInfoPopup : public il::AddItemsFixture {
protected:
    // Kitchen (a default schedule of 4368 when asked; items at 4368, 2400 and none),
    // Office.
    testsupport::StoredFile ScheduleFile(bool withDefault) {
        // All three items lie in Kitchen. Office has none and serves as the second area, whose
        // name a renamed Kitchen can clash with.
        testsupport::StoredFile file = files->File(QStringLiteral("Hours"))
                                           .Kind(0)
                                           .Stage(1)
                                           .Area(QStringLiteral("Kitchen"), 3)
                                           .Area(QStringLiteral("Office"), 0)
                                           .Save();
        // Without this call Kitchen has no earlier default schedule, and a new one then raises no
        // question about its items.
        if (withDefault) file.areas[0]->SetDefault_Operating_Schedule(4368.0);
        il::SetItem(file.items[0], QStringLiteral("Lamp A"), QStringLiteral("H-A"));
        il::SetItem(file.items[1], QStringLiteral("Lamp B"), QStringLiteral("H-B"));
        il::SetItem(file.items[2], QStringLiteral("Lamp C"), QStringLiteral("H-C"));
        // Only Lamp A matches the default of 4368. Lamp B differs from it, and Lamp C is left
        // without a schedule, which the tests read as -1.
        file.items[0]->SetOperating_Schedule(4368.0);
        file.items[1]->SetOperating_Schedule(2400.0);
        // Comes after the setters, because they change objects that Save has already returned.
        il::Store(*app);
        return file;
    }

    // Types the area's name and opens the pop-up from the area menu.
    TSubControllerLVAreaInfo* OpenFor(const QString& name) {
        // The typed name decides what the pop-up works on: the area of that name, or a new one
        // with a null dto.area when no area has it.
        TypeArea(name);
        Tap(Screen().btnAddAreaMore);
        // The cast gives null when no sub-controller is open or it is of another type, so callers
        // assert the result before they touch the frame.
        return dynamic_cast<TSubControllerLVAreaInfo*>(Controller().tempSubControllerUsesARC.get());
    }
    void TapDone(TSubControllerLVAreaInfo* popup) {
        Tap(popup->Frame()->btnDone);
        EXPECT_TRUE(Settle());
        EXPECT_TRUE(Drain());  // the answers of the messages and the question
        // The answers drained above can change the screen again, hence a second Settle after the
        // one that followed the tap.
        EXPECT_TRUE(Settle());
    }
};

// Follows a name no area has yet through the pop-up, from the null dto.area to a stored third
// area. Only the width gets a usable number, so the other two sizes must come out without a value
// instead of as 0.
TEST_F(AreaInfoPopup, ANewAreaIsMadeWithAFreshCompareIDAndSaved) {
    testsupport::StoredFile file = ScheduleFile(true);
    OpenAddTab(file.file);
    TSubControllerLVAreaInfo* popup = OpenFor(QStringLiteral("Garage"));
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->dto.area, nullptr);
    // The file already holds two areas at this point, so the label does not show how many areas
    // the file has.
    EXPECT_EQ(popup->Frame()->lblAreaCount->GetText(), QStringLiteral("1"));
    EXPECT_EQ(popup->Frame()->cbMeasureGroup->SelectedText(), QStringLiteral("---"));
    TypeInto(popup->Frame()->edtWidth, QStringLiteral("12.5"));
    TypeInto(popup->Frame()->edtDepth, QStringLiteral("1.2.3"));  // no number
    Screenshot(QStringLiteral("AreaInfoPopup_NewArea"));
    TapDone(popup);

    // Kitchen and Office plus the new one make 3, and the new one is the last in the list.
    ASSERT_EQ(file.file->Areas()->Count(), 3);
    TIBF_Area* garage = file.file->Areas()->Last();
    EXPECT_EQ(garage->Name(), QStringLiteral("Garage"));
    // Asserted before Value() is read in the next checks.
    ASSERT_TRUE(garage->CompareID().HasValue());
    EXPECT_FALSE(garage->CompareID().Value().IsEmpty());
    EXPECT_NE(CompareIDText(garage), CompareIDText(file.areas[0]));
    EXPECT_EQ(garage->_File(), file.file);
    EXPECT_TRUE(IsAreaNotDeleted(garage));
    EXPECT_FALSE(garage->ID.IsEmpty());  // saved
    EXPECT_EQ(garage->Width().ValueOrDefault(-1), 12.5);
    EXPECT_FALSE(garage->Depth().HasValue());
    EXPECT_FALSE(garage->Height().HasValue());
    // "---" on a new area is stored as an empty text, a value that is present. An existing area
    // without a group keeps having no value when Done changes nothing.
    ASSERT_TRUE(garage->AllowedClassMappingModule().HasValue());
    EXPECT_EQ(garage->AllowedClassMappingModule().Value(), QString());
    // The tab follows the area's name.
    EXPECT_EQ(Screen().edtAddAdrea->GetText(), QStringLiteral("Garage"));
    EXPECT_EQ(Controller().tempSubControllerUsesARC, nullptr);
    Leave();
}

// The area types are the program's "IBF_AreaType" list: without one the box stays
// empty and disabled, and Done keeps the type the area has.
TEST_F(AreaInfoPopup, TheAreaTypeBoxOffersTheAreaTypeListAndKeepsATypeWithoutOne) {
    // The overrides are shared beyond this test. The destructor clears them on every way out,
    // including a failed ASSERT, which returns from the test early.
    struct ClearOverrides {
        ~ClearOverrides() { TemporaryValueListOverrides().Clear(); }
    } clear;
    testsupport::StoredFile file =
        files->File(QStringLiteral("Dental")).Kind(5).Stage(1).Area(QStringLiteral("Hallway"), 1).Save();
    // The type is stored before the box is opened, so the case without a list can show whether
    // Done wipes it.
    file.areas[0]->SetAreaType(QStringLiteral("Corridor"));
    il::Store(*app);
    // An absent list means that no override is set at all, which is not the same as an override
    // with an empty list.
    const struct {
        const char* name;
        std::optional<QStringList> list;
        bool enabled;
        QString shown;
    } cases[] = {
        {"without a list", std::nullopt, false, QString()},
        {"with the list", QStringList{QStringLiteral("Lobby"), QStringLiteral("Corridor")},
         true, QStringLiteral("Corridor")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the list of the case before. The new one must be in place before the pop-up
        // opens and fills its box.
        TemporaryValueListOverrides().Clear();
        if (c.list) TemporaryValueListOverrides().AddOverride(QStringLiteral("IBF_AreaType"), *c.list);
        OpenAddTab(file.file);
        TSubControllerLVAreaInfo* popup = OpenFor(QStringLiteral("Hallway"));
        ASSERT_NE(popup, nullptr);
        ui::ComboBox& type = *popup->Frame()->cbAreaType;
        EXPECT_EQ(type.Enabled(), c.enabled);
        EXPECT_EQ(type.SelectedText(), c.shown);
        Screenshot(c.list ? QStringLiteral("AreaInfoPopup_HallwayWithAreaTypes")
                          : QStringLiteral("AreaInfoPopup_HallwayWithoutAreaTypes"));
        TapDone(popup);
        // Without a list the box shows an empty text, so a Done that simply wrote back the shown
        // text would lose "Corridor".
        EXPECT_EQ(file.areas[0]->AreaType(), QStringLiteral("Corridor"));
        Leave();
    }
}

// The name check compares with the other areas only, ignores letter case and does not trim:
// "office" clashes with Office, while "OFFICE " with its trailing space is accepted and stored as
// typed.
TEST_F(AreaInfoPopup, NamesMustDifferFromTheOtherAreasIgnoringCase) {
    testsupport::StoredFile file = ScheduleFile(false);
    OpenAddTab(file.file);
    struct Case {
        const char* name;
        bool accepted;
    };
    const Case cases[] = {
        {"Office", false},
        {"office", false},   // another case of another area's name
        {"OFFICE ", true},   // not the same name
        {"KITCHEN", true},   // its own name in another case
        {"Kitchen", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSubControllerLVAreaInfo* popup = OpenFor(QStringLiteral("Kitchen"));
        ASSERT_NE(popup, nullptr);
        // The pop-up edits the existing Kitchen, which is why "KITCHEN" does not clash with
        // itself.
        ASSERT_EQ(popup->dto.area, file.areas[0]);
        // The dialog texts pile up over the cases, so each case looks only at those past this
        // count.
        const int shown = int(dialogs.Texts().size());
        TypeInto(popup->Frame()->edtAreaName, QString::fromLatin1(c.name));
        TapDone(popup);
        if (c.accepted) {
            EXPECT_EQ(dialogs.Texts().size(), shown);
            EXPECT_EQ(file.areas[0]->Name(), QString::fromLatin1(c.name));
            EXPECT_EQ(Controller().tempSubControllerUsesARC, nullptr);
            // Puts the name back for the next pass. With "OFFICE " left in place, typing "Kitchen"
            // would find no area and the pop-up would open for a new one.
            file.areas[0]->SetName(QStringLiteral("Kitchen"));
        } else {
            EXPECT_EQ(dialogs.Texts().mid(shown),
                      QStringList{QStringLiteral("The Area name is not unique. Please enter a different name.")});
            EXPECT_EQ(file.areas[0]->Name(), QStringLiteral("Kitchen"));
            // A refused name leaves the same pop-up open with Done enabled again, so the user can
            // correct the name. Cancel then closes it before the next case opens its own.
            EXPECT_EQ(Controller().tempSubControllerUsesARC.get(), popup);
            EXPECT_TRUE(popup->Frame()->btnDone->Enabled());
            Tap(popup->Frame()->btnCancel);
            EXPECT_TRUE(Settle());
        }
    }
    Leave();
}

// An item moves to the new default only if its schedule equals the old one and the user agrees.
// With "yes", Lamp A goes from 4368 to 8736, Lamp B stays at 2400 and Lamp C stays without a
// schedule.
TEST_F(AreaInfoPopup, ANewDefaultScheduleCanMoveTheItemsOfTheOldOne) {
    struct Case {
        const char* name;
        bool withDefault;
        ui::TModalResult answer;  // mrNone: no question
        std::vector<double> schedules;  // the three items afterwards (-1: none)
    };
    const Case cases[] = {
        {"yes", true, ui::mrYes, {8736, 2400, -1}},
        {"no", true, ui::mrNo, {4368, 2400, -1}},
        {"no default schedule before", false, ui::mrNone, {4368, 2400, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case stores its own file, because a "yes" changes the schedules that the next case
        // starts from.
        testsupport::StoredFile file = ScheduleFile(c.withDefault);
        OpenAddTab(file.file);
        TSubControllerLVAreaInfo* popup = OpenFor(QStringLiteral("Kitchen"));
        ASSERT_NE(popup, nullptr);
        const int shown = int(dialogs.Texts().size());
        // The answer has to be queued before Done is tapped, since the question comes up while
        // TapDone runs.
        if (c.answer != ui::mrNone) dialogs.Script({c.answer});
        TypeInto(popup->Frame()->edtHoursPerYear, QStringLiteral("8736"));
        TapDone(popup);
        if (c.answer != ui::mrNone) {
            ASSERT_EQ(dialogs.Texts().size(), shown + 1);
            EXPECT_TRUE(dialogs.Texts().last().startsWith(QStringLiteral(
                "The default operating schedule has changed from \r\nManual Entry (4368)\r\nto\r\nManual Entry (8736)")))
                << dialogs.Texts().last().toStdString();
        } else {
            EXPECT_EQ(dialogs.Texts().size(), shown);
        }
        // The area takes the new default after either answer. The question is only about the
        // items.
        EXPECT_EQ(file.areas[0]->Default_Operating_Schedule().ValueOrDefault(-1), 8736.0);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(file.items[i]->Operating_Schedule().ValueOrDefault(-1), c.schedules[i]) << i;
        EXPECT_EQ(Controller().tempSubControllerUsesARC, nullptr);
        Leave();
    }
}

// Done without a change writes nothing, whatever group the area has ("---" over none
// or over an empty one included): the store reads the same before and after, an hour
// later. "---" chosen over a real group stores the empty text.
TEST_F(AreaInfoPopup, DoneWithoutAChangeWritesNothingAndDashesClearARealGroup) {
    // Opens a connection of its own on the database file, so the dump shows what was written and
    // not what the objects in memory hold.
    const auto dump = [this] {
        orm::TSQLiteConnection second(app->ObjectManager()->Connection().FileName());
        return testsupport::DumpStore(second.Handle());
    };
    struct Case {
        const char* name;
        std::optional<QString> group;  // the area's group before; a real one is the first offered
        bool pickDashes;
        std::optional<QString> stored;  // the group afterwards; a real one is the first offered
        bool unchanged;
    };
    // Marks the cases that mean an offered group. groupOf turns it into "Lighting" and passes an
    // absent or empty group through unchanged.
    const QString real = QStringLiteral("<real>");
    const Case cases[] = {
        {"no group", std::nullopt, false, std::nullopt, true},
        {"an empty group", QString(), false, QString(), true},
        {"a group kept", real, false, real, true},
        {"--- over a group", real, true, QString(), false},
    };
    // The measure group offered after "---".
    auto* module = new TIBF_AreaItemClassMappingModule();
    module->SetMappingModule(QStringLiteral("Lighting"));
    auto* mapping = new TIBF_AreaItemClassMapping();
    mapping->SetClassIdentifier(QStringLiteral("Lamp"));
    module->ClassMappings()->Add(mapping);
    // The module is saved first because Initialize is handed the object manager to get the class
    // mappings from.
    app->ObjectManager()->Save(module);
    AreaItemClassMappings().Initialize(*app->ObjectManager());
    const auto groupOf = [&](const std::optional<QString>& g) {
        return g && *g == real ? std::optional<QString>(QStringLiteral("Lighting")) : g;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::StoredFile file =
            files->File(QStringLiteral("Northside")).Kind(0).Stage(1).Area(QStringLiteral("Hallway"), 1).Save();
        TIBF_Area* hallway = file.areas[0];
        hallway->SetWidth(12.5);
        hallway->SetDefault_Operating_Schedule(4368.0);
        // Skipped for the case without a group, so the area keeps no value at all. The empty group
        // does go through the setter and is stored as a present, empty text.
        if (const std::optional<QString> group = groupOf(c.group)) hallway->SetAllowedClassMappingModule(*group);
        il::Store(*app);
        OpenAddTab(file.file);
        TSubControllerLVAreaInfo* popup = OpenFor(QStringLiteral("Hallway"));
        ASSERT_NE(popup, nullptr);
        if (c.pickDashes) {
            // Index 0 is "---" and index 1 is "Lighting", so one Key_Up reaches the dashes.
            ASSERT_EQ(popup->Frame()->cbMeasureGroup->ItemIndex(), 1);
            Tap(popup->Frame()->cbMeasureGroup);
            Key(Qt::Key_Up);
            Key(Qt::Key_Return);
            ASSERT_EQ(popup->Frame()->cbMeasureGroup->SelectedText(), QStringLiteral("---"));
        }
        // Taken after the pop-up has opened, so that only writes made by Done can show up as a
        // difference.
        const QStringList before = dump();
        // The clock counts in days, so 1.0 / 24 is one hour. If Done rewrote an unchanged row with
        // a new time, the row's text would differ from the first dump.
        clock.SetNowLocal(clock.NowLocal() + 1.0 / 24);
        TapDone(popup);
        EXPECT_EQ(Controller().tempSubControllerUsesARC, nullptr);
        // The rows written by the Done.
        QStringList written;
        // A row counts as written when its text is not in the first dump, which covers new rows
        // and changed ones.
        for (const QString& row : dump())
            if (!before.contains(row)) written << row;
        EXPECT_EQ(written.isEmpty(), c.unchanged) << written.join(u'\n').toStdString();

        // A fresh manager has to load the area from the database file and cannot hand back the
        // object this test changed.
        orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
        const TIBF_Area* stored = store.Find<TIBF_Area>(hallway->ID);
        ASSERT_NE(stored, nullptr);
        const std::optional<QString> expected = groupOf(c.stored);
        // Presence is checked apart from the text, because ValueOrDefault gives an empty text both
        // for no group and for an empty one.
        EXPECT_EQ(stored->AllowedClassMappingModule().HasValue(), expected.has_value());
        EXPECT_EQ(stored->AllowedClassMappingModule().ValueOrDefault(), expected.value_or(QString()));
        Leave();
    }
}

// Emptying the hours removes the default instead of storing 0. The items are left alone: Lamp A
// keeps the 4368 it shared with the old default.
TEST_F(AreaInfoPopup, AnHoursFieldWithoutANumberClearsTheDefaultSchedule) {
    testsupport::StoredFile file = ScheduleFile(true);
    OpenAddTab(file.file);
    TSubControllerLVAreaInfo* popup = OpenFor(QStringLiteral("Kitchen"));
    ASSERT_NE(popup, nullptr);
    TypeInto(popup->Frame()->edtHoursPerYear, QString());
    TapDone(popup);
    EXPECT_FALSE(file.areas[0]->Default_Operating_Schedule().HasValue());
    EXPECT_EQ(file.items[0]->Operating_Schedule().ValueOrDefault(-1), 4368.0);
    Leave();
}

// A size written with a comma stays in its field and Done refuses it, naming the
// field and the way to write it: the pop-up stays and the area keeps its size. Written
// with a point it is stored (read back through a second manager).
TEST_F(AreaInfoPopup, ASizeWrittenWithACommaIsRefusedByName) {
    testsupport::StoredFile file = ScheduleFile(false);
    file.areas[0]->SetWidth(4.0);
    // Saves the width of 4.0 before the pop-up opens, since the refused cases read it back from
    // the database.
    app->SaveAnchor();
    OpenAddTab(file.file);
    // The accepted case comes last, because it replaces the stored 4.0 that both refused cases
    // expect to find.
    const struct {
        const char* typed;
        const char* refusal;  // null: stored
    } cases[] = {
        {"17,5", "Width: \"17,5\" is not a number; decimals are written with a point (17.5)"},
        {"1,612.50", "Width: \"1,612.50\" is not a number; decimals are written with a point (1612.50)"},
        {"17.5", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        TSubControllerLVAreaInfo* popup = OpenFor(QStringLiteral("Kitchen"));
        ASSERT_NE(popup, nullptr);
        const qsizetype shown = dialogs.Texts().size();
        TypeInto(popup->Frame()->edtWidth, QString::fromLatin1(c.typed));
        // The field itself keeps the comma text as typed. The refusal comes only with Done.
        EXPECT_EQ(popup->Frame()->edtWidth->GetText(), QString::fromLatin1(c.typed));
        Tap(popup->Frame()->btnDone);
        EXPECT_TRUE(Drain());
        // Made anew in each pass, so Find reads the current row and not an object loaded for an
        // earlier case.
        orm::TObjectManager second(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
        const TIBF_Area* stored = second.Find<TIBF_Area>(file.areas[0]->ID);
        ASSERT_NE(stored, nullptr);
        if (c.refusal) {
            EXPECT_EQ(dialogs.Texts().mid(shown), QStringList{QString::fromLatin1(c.refusal)});
            EXPECT_EQ(Controller().tempSubControllerUsesARC.get(), popup) << "the pop-up stays";
            EXPECT_EQ(stored->Width().ValueOrDefault(-1), 4.0);
            // The refused pop-up is still open and has to be closed before OpenFor can open the
            // next one.
            Tap(popup->Frame()->btnCancel);
            EXPECT_TRUE(Settle());
        } else {
            EXPECT_TRUE(Settle());
            EXPECT_EQ(stored->Width().ValueOrDefault(-1), 17.5);
        }
    }
}

}  // namespace
