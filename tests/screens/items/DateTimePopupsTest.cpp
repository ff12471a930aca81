// The installation and assessment date pop-ups over the item list of a fixture file,
// the time zone set per test: the time picked with the time field's keys as a user
// does, Now, Done, Cancel and the grey layer; what the assessment pop-up stores in the
// file's configuration (UTC), a file without configuration, a configuration that does
// not read, and a local time inside a daylight-saving gap.

#include "app/StyledButtons.h"
#include "documents/HistoryDocuments.h"
#include "model/ProjectFile.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/DateTimeEdit.h"
#include "platform/ui/TextControl.h"
#include "screens/items/DateTimePopups.h"
#include "tests/screens/items/support/PopupFixture.h"

namespace {

using rtl::EncodeDateTime;

// Opens a file's item list, lays a date pop-up over it, operates its fields by taps and keys, and
// checks what comes out. The assessment pop-up receives UTC, shows local time and writes UTC into
// the file's configuration on Done. The installation pop-up works in local time and hands its
// result back through its dto when it closes. Each test sets the zone first, then opens the file,
// then the pop-up, since the shown and stored times depend on that zone.
class DateTimePopups : public itemlisttest::PopupFixture {
protected:
    void SetUp() override {
        PopupFixture::SetUp();
        StartSignedIn();
    }
    // Without a stage the file is saved with no configuration text and assessmentUtc is ignored.
    // With one, the stage number is 3, which the stored entry is later checked against.
    TIBF_File* OpenFile(bool withStage, rtl::TDateTime assessmentUtc) {
        testsupport::FileBuilder builder = files->File(QStringLiteral("Acme"));
        builder.Kind(0).Area(QStringLiteral("Kitchen"), 1);
        if (withStage) builder.Stage(3, assessmentUtc);
        TIBF_File* file = builder.Save().file;
        Open(file);
        return file;
    }
    TSubControllerAssessmentDateTime* OpenAssessment(rtl::TDateTime utc) {
        auto popup = std::make_unique<TSubControllerAssessmentDateTime>();
        popup->dto->assessmentDateTime = utc;
        return Show<TSubControllerAssessmentDateTime>(std::move(popup));
    }
    // Steps the focused-by-tap time field: hours with Shift, then minutes.
    void StepTime(ui::TimeEdit* time, int hours, int minutes) {
        Tap(time);          // opens the picker
        Key(Qt::Key_Escape);  // closes it; the field keeps the focus
        // The sign picks Up or Down and the magnitude is the number of key presses: (3, 30) sends
        // three Shift+Up and thirty Up, taking 11:00 AM to 2:30 PM.
        for (int i = 0; i < std::abs(hours); ++i) Key(hours > 0 ? Qt::Key_Up : Qt::Key_Down, QString(), Qt::ShiftModifier);
        for (int i = 0; i < std::abs(minutes); ++i) Key(minutes > 0 ? Qt::Key_Up : Qt::Key_Down);
    }
    // Parses the file's current text anew on each call, so a result obtained before a later Done
    // does not reflect it. The caller owns the returned object.
    static std::unique_ptr<JSONModel_FileConfigItems> Configuration(const TIBF_File* file) {
        return JSONModel_FileConfigItems::FromString(file->Configuration().ValueOrDefault(QString()));
    }
};

TEST_F(DateTimePopups, AssessmentPickedInLocalTimeIsStoredInUtcAndShownAgainInLocalTime) {
    // Etc zone names carry the reversed POSIX sign, so GMT-2 lies two hours ahead of UTC, all year
    // round. The 09:00 UTC passed in below therefore shows as 11:00 AM.
    SetZone("Etc/GMT-2");  // UTC+2
    TIBF_File* file = OpenFile(true, EncodeDateTime(2024, 6, 10, 9, 0, 0, 0));
    TSubControllerAssessmentDateTime* popup = OpenAssessment(EncodeDateTime(2024, 6, 10, 9, 0, 0, 0));
    TSubViewFrmFileAssessmentDateTime& f = *popup->Frame();
    EXPECT_EQ(f.lblTitle->GetText(), QStringLiteral("Project Assessment Date"));
    EXPECT_EQ(f.DateEdit1->Text(), QStringLiteral("6/10/2024"));
    EXPECT_EQ(f.TimeEdit1->Text(), QStringLiteral("11:00 AM"));
    EXPECT_NEAR(f.Width(), HostFrame()->Width() * 0.5, 0.5);
    EXPECT_NEAR(f.Height(), HostFrame()->Height() * 0.5, 0.5);
    StepTime(f.TimeEdit1, 3, 30);
    EXPECT_EQ(f.TimeEdit1->Text(), QStringLiteral("2:30 PM"));
    Screenshot(QStringLiteral("ItemAssessmentDateTimePopup"));
    Tap(f.btnDone);
    EXPECT_EQ(closes, 1);
    std::unique_ptr<JSONModel_FileConfigItems> configuration = Configuration(file);
    ASSERT_EQ(configuration->stages.Count(), 1);
    EXPECT_EQ(configuration->stages[0]->stageID, 3);
    // The picked 2:30 PM is 14:30 local time, less two hours gives 12:30 UTC.
    EXPECT_EQ(rtl::DateTimeToIso(configuration->stages[0]->assessmentDateTime), QStringLiteral("2024-06-10T12:30:00.000Z"));
    EXPECT_TRUE(Settle());

    // Opened again with the stored value, it shows the picked local time.
    popup = OpenAssessment(configuration->stages[0]->assessmentDateTime);
    EXPECT_EQ(popup->Frame()->TimeEdit1->Text(), QStringLiteral("2:30 PM"));
    TapOverlay(*popup);
    EXPECT_TRUE(Settle());
}

TEST_F(DateTimePopups, AFileWithoutConfigurationGetsOneStageEntry) {
    SetZone("UTC");
    TIBF_File* file = OpenFile(false, 0);
    // Guards the premise: if the builder stored a configuration anyway, the single entry found
    // below would prove nothing.
    ASSERT_TRUE(file->Configuration().ValueOrDefault(QString()).isEmpty());
    TSubControllerAssessmentDateTime* popup = OpenAssessment(EncodeDateTime(2024, 1, 5, 8, 0, 0, 0));
    Tap(popup->Frame()->btnDone);
    std::unique_ptr<JSONModel_FileConfigItems> configuration = Configuration(file);
    ASSERT_EQ(configuration->stages.Count(), 1);
    // The entry is created by the pop-up here, so it must also have been given an id of its own.
    EXPECT_FALSE(configuration->stages[0]->id.isEmpty());
    EXPECT_EQ(rtl::DateTimeToIso(configuration->stages[0]->assessmentDateTime), QStringLiteral("2024-01-05T08:00:00.000Z"));
    EXPECT_TRUE(Settle());
}

TEST_F(DateTimePopups, TheGreyLayerClosesTheAssessmentWithoutSaving) {
    SetZone("Etc/GMT-2");
    TIBF_File* file = OpenFile(true, EncodeDateTime(2024, 6, 10, 9, 0, 0, 0));
    const QString before = file->Configuration().ValueOrDefault(QString());
    TSubControllerAssessmentDateTime* popup = OpenAssessment(EncodeDateTime(2024, 6, 10, 9, 0, 0, 0));
    // The edit makes the test meaningful: had the grey layer saved, 10:00 UTC would be stored in
    // place of 09:00 and the texts would differ.
    StepTime(popup->Frame()->TimeEdit1, 1, 0);
    TapOverlay(*popup);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(file->Configuration().ValueOrDefault(QString()), before);
    EXPECT_TRUE(Settle());
    EXPECT_EQ(Held(), nullptr);
}

TEST_F(DateTimePopups, ALocalTimeInsideADaylightSavingGapIsRefused) {
    SetZone("Europe/Berlin");  // 2024-03-31 02:00 CET becomes 03:00 CEST
    TIBF_File* file = OpenFile(true, EncodeDateTime(2024, 3, 30, 12, 0, 0, 0));
    const QString before = file->Configuration().ValueOrDefault(QString());
    // Berlin is still at UTC+1 at this moment, since the clocks change at 01:00 UTC, so 00:30 UTC
    // shows as 1:30 AM.
    TSubControllerAssessmentDateTime* popup = OpenAssessment(EncodeDateTime(2024, 3, 31, 0, 30, 0, 0));
    ASSERT_EQ(popup->Frame()->TimeEdit1->Text(), QStringLiteral("1:30 AM"));
    // The field steps plain clock time and accepts 2:30; the zone is checked when Done converts to
    // UTC.
    StepTime(popup->Frame()->TimeEdit1, 1, 0);  // 2:30, which that night does not have
    ASSERT_EQ(popup->Frame()->TimeEdit1->Text(), QStringLiteral("2:30 AM"));
    Tap(popup->Frame()->btnDone);
    // A refusal keeps the pop-up open, so the same pop-up can be corrected and confirmed further
    // down.
    EXPECT_EQ(closes, 0);
    ASSERT_EQ(DialogTexts().size(), 1);
    EXPECT_TRUE(DialogTexts()[0].contains(QStringLiteral("does not exist in this device's time zone")));
    EXPECT_EQ(file->Configuration().ValueOrDefault(QString()), before);
    EXPECT_TRUE(Drain());
    // An hour later exists (CEST, UTC+2).
    StepTime(popup->Frame()->TimeEdit1, 1, 0);
    Tap(popup->Frame()->btnDone);
    EXPECT_EQ(closes, 1);
    // The field now reads 3:30 AM, which at UTC+2 is 01:30 UTC. That is one hour after the 00:30
    // UTC it opened with, although the field moved by two.
    EXPECT_EQ(rtl::DateTimeToIso(Configuration(file)->stages[0]->assessmentDateTime),
              QStringLiteral("2024-03-31T01:30:00.000Z"));
    EXPECT_TRUE(Settle());
}

TEST_F(DateTimePopups, InstallationReturnsThePickedLocalTimeOrNothing) {
    SetZone("Etc/GMT-2");
    OpenFile(true, 0);
    struct Case {
        const char* name;
        int how;  // 0 Now then Done, 1 stepped then Done, 2 Cancel, 3 grey layer
        bool doChange;
        rtl::TDateTime expected;
    };
    const rtl::TDateTime input = EncodeDateTime(2024, 5, 2, 8, 15, 0, 0);
    // The clock is fixed so that Now gives a known result, well away from the input date.
    clock.SetNowLocal(EncodeDateTime(2025, 12, 9, 16, 42, 0, 0));
    for (const Case& c : {Case{"Now", 0, true, EncodeDateTime(2025, 12, 9, 16, 42, 0, 0)},
                          Case{"stepped", 1, true, EncodeDateTime(2024, 5, 2, 9, 16, 0, 0)},
                          Case{"Cancel", 2, false, input}, Case{"grey layer", 3, false, input}}) {
        SCOPED_TRACE(c.name);
        TSubControllerInstallationDateTimeDTO result;
        // Starts as the opposite of the expected answer, so a close callback that never ran would
        // fail the check instead of passing by chance.
        result.doChange = !c.doChange;
        auto made = std::make_unique<TSubControllerInstallationDateTime>();
        made->dto->installationDateTime = input;
        made->dto->caption = QStringLiteral("LED lamp kit");
        // The callback copies the dto as the pop-up closes, so the checks after closing read the
        // copy and need not touch the pop-up.
        TSubControllerInstallationDateTime* popup = Show<TSubControllerInstallationDateTime>(
            std::move(made), [&result](TSubControllerInstallationDateTime& p) { result = *p.dto; });
        TSubViewFrmInstallationDateTime& f = *popup->Frame();
        EXPECT_EQ(f.lblTitle->GetText(), QStringLiteral("Installation Date/Time for LED lamp kit"));
        EXPECT_EQ(f.DEInstallationDate->Text(), QStringLiteral("Thursday, May 2, 2024"));
        EXPECT_EQ(f.TEInstallationTime->Text(), QStringLiteral("8:15 AM"));
        // Cancel and the grey layer get the stepped time too, so their unchanged result shows that
        // an edit was dropped. In the stepped case one hour and one minute turn 8:15 into 9:16.
        if (c.how == 0) Tap(f.btnNow);
        else StepTime(f.TEInstallationTime, 1, 1);
        if (c.how == 1) Screenshot(QStringLiteral("ItemInstallationDateTimePopup"));
        if (c.how <= 1) Tap(f.btnDone);
        else if (c.how == 2) Tap(f.btnCancel);
        else TapOverlay(*popup);
        EXPECT_EQ(result.doChange, c.doChange);
        // Compared as text because a TDateTime is a floating-point day count, where stepping and
        // encoding the same minute may differ in the last bits.
        EXPECT_EQ(rtl::DateTimeToIso(result.installationDateTime), rtl::DateTimeToIso(c.expected));
        EXPECT_TRUE(Settle());
    }
}

// A stored configuration that does not read is not written over: Done says so and
// stores nothing; the grey layer still closes the pop-up.
TEST_F(DateTimePopups, AConfigurationThatDoesNotReadIsNotWrittenOver) {
    SetZone("Etc/GMT-2");
    TIBF_File* file = OpenFile(true, EncodeDateTime(2024, 6, 10, 9, 0, 0, 0));
    // Cut off in the middle of a value, so it cannot be parsed although it still names stage 3.
    const QString unreadable = QStringLiteral("{\"stages\":[{\"stageID\":3,\"assessmentDateTime\":");
    file->SetConfiguration(unreadable);
    TSubControllerAssessmentDateTime* popup = OpenAssessment(EncodeDateTime(2024, 6, 10, 9, 0, 0, 0));
    StepTime(popup->Frame()->TimeEdit1, 1, 0);
    // Messages are counted from here, so the check below sees just the one that Done adds.
    const int before = int(DialogTexts().size());
    Tap(popup->Frame()->btnDone);
    ASSERT_EQ(DialogTexts().size(), before + 1);
    EXPECT_TRUE(DialogTexts().last().startsWith(
        QStringLiteral("The file's configuration cannot be read, so the assessment date cannot be stored: ")))
        << DialogTexts().last().toStdString();
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(file->Configuration().ValueOrDefault(QString()), unreadable);
    EXPECT_TRUE(Drain());
    TapOverlay(*popup);
    EXPECT_EQ(closes, 1);
    // Checked again after closing, because the grey layer must not write the text either.
    EXPECT_EQ(file->Configuration().ValueOrDefault(QString()), unreadable);
    EXPECT_TRUE(Settle());
    file->SetConfiguration(QString());  // leaving the item list reads it
}

// No installation date yet (0): empty pickers, not 30 December 1899; Done with the date
// left empty changes nothing, and a date then picked (today, the first step) comes
// with midnight when no time was picked.
TEST_F(DateTimePopups, InstallationWithoutADateShowsEmptyPickersAndStoresNothingUntilOneIsPicked) {
    SetZone("Etc/GMT-2");
    OpenFile(true, 0);
    // Both rounds tap Done. What differs is whether a date was picked, and that alone decides
    // whether a change is reported.
    for (const bool pick : {false, true}) {
        SCOPED_TRACE(pick ? "picked" : "left empty");
        TSubControllerInstallationDateTimeDTO result;
        auto made = std::make_unique<TSubControllerInstallationDateTime>();
        made->dto->installationDateTime = 0;
        made->dto->caption = QStringLiteral("LED lamp kit");
        TSubControllerInstallationDateTime* popup = Show<TSubControllerInstallationDateTime>(
            std::move(made), [&result](TSubControllerInstallationDateTime& p) { result = *p.dto; });
        TSubViewFrmInstallationDateTime& f = *popup->Frame();
        EXPECT_EQ(f.DEInstallationDate->Text(), QString());
        EXPECT_EQ(f.TEInstallationTime->Text(), QString());
        if (pick) {
            Tap(f.DEInstallationDate);
            Key(Qt::Key_Escape);
            // The tap and Escape leave the focus in the empty date field, whose first step lands
            // on today rather than on a day next to the zero date.
            Key(Qt::Key_Up);
        } else {
            Screenshot(QStringLiteral("ItemInstallationDateTimeEmpty"));
        }
        Tap(f.btnDone);
        EXPECT_EQ(result.doChange, pick);
        // Exact comparison works here: rtl::Date() is a whole day number, so a time part other
        // than midnight would show up as a fraction. Left empty, the value remains 0.
        EXPECT_EQ(result.installationDateTime, pick ? rtl::Date() : 0.0);
        EXPECT_TRUE(Settle());
    }
}

}  // namespace
