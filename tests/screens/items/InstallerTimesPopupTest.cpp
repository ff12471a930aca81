// The installer times pop-up over the item list of an installation file with two
// installers, driven as a user does: rows tapped to edit, the editor's name chosen,
// hours typed, the date stepped, Add Record, Done. What is stored in the item's
// history (item mode) or the transformation's target (target mode), the titles, the
// records ensured on opening, the messages, and a file where neither is given.

#include "app/ApplicationObject.h"
#include "app/StyledButtons.h"
#include "documents/HistoryDocuments.h"
#include "documents/InstallationDocuments.h"
#include "documents/MeasuresAndProposals.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DateTimeEdit.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TextControl.h"
#include "screens/items/InstallerTimesPopup.h"
#include "tests/screens/items/support/PopupFixture.h"

#include <cmath>
#include <limits>

namespace {

const QString kInstallerA = QStringLiteral("{00000000-0000-0000-0000-0000000000A1}");
const QString kInstallerB = QStringLiteral("{00000000-0000-0000-0000-0000000000B2}");

class InstallerTimesPopup : public itemlisttest::PopupFixture {
protected:
    void SetUp() override {
        PopupFixture::SetUp();
        StartSignedIn();
    }
    // An installation file (or another kind) of one area with one item and two
    // installers (one without full name) in its stage's configuration.
    void MakeFile(int kind = 5) {
        made = files->File(QStringLiteral("Acme")).Kind(kind).Stage(1).Area(QStringLiteral("Kitchen"), 1).Save();
        std::unique_ptr<JSONModel_FileConfigItems> configuration =
            JSONModel_FileConfigItems::FromString(made.file->Configuration().ValueOrDefault(QString()));
        JSONModel_FileConfigItem* stage = configuration->GetEnsuredStage(configuration->GetLastStageID());
        stage->installerIDs = std::make_unique<JSONModel_InstallerIDs>();
        for (const auto& [id, fullName, name] : {std::tuple{kInstallerA, "Ian Installer", "ian"}, std::tuple{kInstallerB, "", "bo"}}) {
            auto* installer = new JSONModel_InstallerID();
            installer->id = id;
            installer->fullName = QString::fromUtf8(fullName);
            installer->name = QString::fromUtf8(name);
            stage->installerIDs->items.Add(installer);
        }
        made.file->SetConfiguration(JSONModel_FileConfigItems::ToString(configuration.get()));
        app->SaveAnchor();
        Open(made.file);
    }
    // The item's records at the file's stage as stored.
    std::unique_ptr<JSONModel_AreaItemHistoryItems> History() const {
        return JSONModel_AreaItemHistoryItems::FromString(made.items[0]->History().ValueOrDefault(QString()));
    }
    const meta::TObjectList<JSONModel_TimeRecord>& StoredRecords(const JSONModel_AreaItemHistoryItems& history) const {
        for (const JSONModel_AreaItemHistoryStage* stage : history.stages)
            if (stage->stageID == 1) return stage->timeRecords;
        throw std::runtime_error("no stage 1");
    }
    void GiveItemRecord(const QString& userID, double hours, double minutes, rtl::TDateTime date) {
        std::unique_ptr<JSONModel_AreaItemHistoryItems> history = History();
        if (!history) history = std::make_unique<JSONModel_AreaItemHistoryItems>();
        auto* record = new JSONModel_TimeRecord();
        record->id = QStringLiteral("R-1");
        record->userID = userID;
        record->duration = hours;
        record->durationMinutes = minutes;
        record->date = date;
        history->GetEnsuredStage(1)->timeRecords.Add(record);
        made.items[0]->SetHistory(JSONModel_AreaItemHistoryItems::ToString(history.get()));
        app->SaveAnchor();
    }
    TSubControllerInstallerTimes* OpenForItem() {
        auto popup = std::make_unique<TSubControllerInstallerTimes>();
        popup->dto->currentFile = made.file;
        popup->dto->currentAreaItem = made.items[0];
        return Show<TSubControllerInstallerTimes>(std::move(popup));
    }
    QStringList Row(TSubControllerInstallerTimes* popup, int row) const {
        QStringList cells;
        for (int col = 0; col < 4; ++col) cells << popup->Frame()->sgItems->Cells(col, row);
        return cells;
    }
    void TapRow(TSubControllerInstallerTimes* popup, int row) { TapCell(popup->Frame()->sgItems, 1, row); }
    void Choose(ui::ComboBox* combo, int index) {
        Tap(combo);
        ASSERT_TRUE(combo->DroppedDown());
        Tap(combo->ListBox()->ItemByIndex(index));
    }
    QString Today() const { return rtl::FormatDateTime(QStringLiteral("ddddd"), rtl::Now()); }
    QString UserName() const { return QStringLiteral("%1 (%2)").arg(app->GetUserFullname(), app->SettingsObject()->Username()); }

    testsupport::StoredFile made;
};

TEST_F(InstallerTimesPopup, EveryInstallerGetsARecordAndDoneStoresThemAll) {
    MakeFile();
    TSubControllerInstallerTimes* popup = OpenForItem();
    EXPECT_EQ(popup->Mode(), TSubControllerInstallerTimes::TMode::Item);
    EXPECT_EQ(popup->Frame()->lblTitle->GetText(),
              QStringLiteral("Installer Times for %1 @ Acme").arg(made.items[0]->Name()));
    ASSERT_EQ(popup->Frame()->sgItems->RowCount(), 3);
    EXPECT_EQ(Row(popup, 0), QStringList({UserName(), "0.00", "0", Today()}));
    EXPECT_EQ(Row(popup, 1), QStringList({"Ian Installer (ian)", "0.00", "0", Today()}));
    EXPECT_EQ(Row(popup, 2), QStringList({"bo", "0.00", "0", Today()}));
    EXPECT_FALSE(popup->Frame()->rectEditor->Visible());
    Screenshot(QStringLiteral("ItemInstallerTimesPopup"));
    // The grey layer takes no taps.
    TapOverlay(*popup);
    EXPECT_EQ(closes, 0);
    Tap(popup->Frame()->btnDone);
    EXPECT_EQ(closes, 1);
    std::unique_ptr<JSONModel_AreaItemHistoryItems> history = History();
    const meta::TObjectList<JSONModel_TimeRecord>& records = StoredRecords(*history);
    ASSERT_EQ(records.Count(), 3);
    EXPECT_EQ(records[0]->userID, app->GetUserID());
    EXPECT_EQ(records[1]->userID, kInstallerA);
    EXPECT_EQ(records[2]->userID, kInstallerB);
    for (const JSONModel_TimeRecord* record : records) {
        EXPECT_EQ(record->duration, 0);
        EXPECT_EQ(record->durationMinutes, 0);
        EXPECT_EQ(record->id.size(), 36);
        EXPECT_FALSE(record->id.contains(u'{'));
    }
    EXPECT_TRUE(Settle());
}

TEST_F(InstallerTimesPopup, AFractionOfAMinuteShowsRoundedAndIsStoredSoWithANewDate) {
    MakeFile();
    const rtl::TDateTime old = rtl::EncodeDateTime(2024, 1, 2, 10, 0, 0, 0);
    GiveItemRecord(kInstallerA, 1.25, 12.5, old);
    TSubControllerInstallerTimes* popup = OpenForItem();
    ASSERT_EQ(popup->Frame()->sgItems->RowCount(), 3);
    // The installer's record comes first; the user and the other installer follow.
    EXPECT_EQ(Row(popup, 0), QStringList({"Ian Installer (ian)", "1.25", "13", "1/2/2024"}));
    Tap(popup->Frame()->btnDone);
    std::unique_ptr<JSONModel_AreaItemHistoryItems> history = History();
    const JSONModel_TimeRecord* record = StoredRecords(*history)[0];
    EXPECT_EQ(record->id, QStringLiteral("R-1"));
    EXPECT_EQ(record->duration, 1.25);
    EXPECT_EQ(record->durationMinutes, 13);
    EXPECT_EQ(record->date, rtl::Now());
    EXPECT_TRUE(Settle());
}

TEST_F(InstallerTimesPopup, EditingKeepsTheInstallerAndTakesThePickedDayAtMidnight) {
    MakeFile();
    TSubControllerInstallerTimes* popup = OpenForItem();
    TapRow(popup, 1);
    TSubViewInstallerTimes& f = *popup->Frame();
    ASSERT_TRUE(f.rectEditor->Visible());
    EXPECT_EQ(f.cbEditName->ItemIndex(), 1);
    EXPECT_EQ(f.cbEditName->Items().Count(), 3);
    EXPECT_EQ(f.edtEditHours->GetText(), QStringLiteral("0.00"));
    Choose(f.cbEditName, 2);  // another installer: the record keeps its own
    TypeInto(f.edtEditHours, QStringLiteral("2.5"));
    TypeInto(f.edtEditMinutes, QStringLiteral("20"));
    Tap(f.deEditDate);
    Key(Qt::Key_Escape);
    Key(Qt::Key_Up);  // the next day
    Screenshot(QStringLiteral("ItemInstallerTimesEditor"));
    Tap(f.btnEditOk);
    EXPECT_FALSE(f.rectEditor->Visible());
    const QString tomorrow = rtl::FormatDateTime(QStringLiteral("ddddd"), rtl::Now() + 1);
    EXPECT_EQ(Row(popup, 1), QStringList({"Ian Installer (ian)", "2.50", "20", tomorrow}));
    Tap(f.btnDone);
    std::unique_ptr<JSONModel_AreaItemHistoryItems> history = History();
    const JSONModel_TimeRecord* record = StoredRecords(*history)[1];
    EXPECT_EQ(record->userID, kInstallerA);
    EXPECT_EQ(record->duration, 2.5);
    EXPECT_EQ(record->durationMinutes, 20);
    EXPECT_EQ(record->date, rtl::DateOf(rtl::Now()) + 1);
    EXPECT_TRUE(Settle());
}

TEST_F(InstallerTimesPopup, AddingAsksForAnInstaller) {
    MakeFile();
    TSubControllerInstallerTimes* popup = OpenForItem();
    TSubViewInstallerTimes& f = *popup->Frame();
    Tap(f.btnAddTime);
    ASSERT_TRUE(f.rectEditor->Visible());
    EXPECT_EQ(f.cbEditName->ItemIndex(), -1);
    TypeInto(f.edtEditHours, QStringLiteral("1.5"));
    Tap(f.btnEditOk);
    EXPECT_EQ(DialogTexts(), QStringList({"Please select an installer."}));
    EXPECT_TRUE(f.rectEditor->Visible());
    EXPECT_TRUE(Drain());
    Choose(f.cbEditName, 0);
    Tap(f.btnEditOk);
    EXPECT_FALSE(f.rectEditor->Visible());
    ASSERT_EQ(f.sgItems->RowCount(), 4);
    EXPECT_EQ(Row(popup, 3), QStringList({UserName(), "1.50", "0", Today()}));
    // Cancel leaves the records as they are.
    Tap(f.btnAddTime);
    Tap(f.btnEditCancel);
    EXPECT_EQ(f.sgItems->RowCount(), 4);
    Tap(f.btnDone);
    std::unique_ptr<JSONModel_AreaItemHistoryItems> history = History();
    EXPECT_EQ(StoredRecords(*history).Count(), 4);
    EXPECT_TRUE(Settle());
}

TEST_F(InstallerTimesPopup, TheModeFollowsWhatTheOpenerGives) {
    MakeFile(11);
    // A target of a transformation: target mode, also without forced installer mode.
    AreaTarget target;
    auto popup = std::make_unique<TSubControllerInstallerTimes>();
    popup->dto->currentFile = made.file;
    popup->dto->isTransformation = true;
    popup->dto->target = &target;
    popup->dto->name = QStringLiteral("LED lamp kit");
    TSubControllerInstallerTimes* shown = Show<TSubControllerInstallerTimes>(std::move(popup));
    EXPECT_EQ(shown->Mode(), TSubControllerInstallerTimes::TMode::Target);
    EXPECT_EQ(shown->Frame()->lblTitle->GetText(), QStringLiteral("Callback Installer Times for LED lamp kit @ Acme"));
    Tap(shown->Frame()->btnDone);
    EXPECT_EQ(target.timeRecords.Count(), 3);
    EXPECT_TRUE(made.items[0]->History().ValueOrDefault(QString()).isEmpty() ||
                !made.items[0]->History().ValueOrDefault(QString()).contains(QStringLiteral("timeRecords\":[{")));
    EXPECT_TRUE(Settle());

    // Neither a target nor an item: a message, and Done writes nothing.
    popup = std::make_unique<TSubControllerInstallerTimes>();
    popup->dto->currentFile = made.file;
    popup->dto->isTransformation = true;
    popup->dto->name = QStringLiteral("Lost item");
    shown = Show<TSubControllerInstallerTimes>(std::move(popup));
    EXPECT_EQ(shown->Mode(), TSubControllerInstallerTimes::TMode::None);
    EXPECT_TRUE(shown->Frame()->lblMessage->Visible());
    EXPECT_EQ(shown->Frame()->sgItems->RowCount(), 0);
    EXPECT_FALSE(shown->Frame()->btnAddTime->Enabled());
    Screenshot(QStringLiteral("ItemInstallerTimesNothingToRecord"));
    const QString history = made.items[0]->History().ValueOrDefault(QString());
    Tap(shown->Frame()->btnDone);
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(made.items[0]->History().ValueOrDefault(QString()), history);
    EXPECT_TRUE(Settle());
}

TEST_F(InstallerTimesPopup, ARowThatDoesNotReadIsReportedAndNothingIsStored) {
    MakeFile();
    struct Case {
        const char* name;
        double hours;
        double minutes;
        const char* message;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : {Case{"hours", nan, 5, "does not contain a valid time.\r\nValid times look like 1.5"},
                          Case{"minutes", 1, nan, "does not contain valid minutes.\r\nValid minutes look like 30"}}) {
        SCOPED_TRACE(c.name);
        AreaTarget target;
        auto* record = new JSONModel_TimeRecord();
        record->userID = kInstallerA;
        record->duration = c.hours;
        record->durationMinutes = c.minutes;
        target.timeRecords.Add(record);
        auto popup = std::make_unique<TSubControllerInstallerTimes>();
        popup->dto->currentFile = made.file;
        popup->dto->isTransformation = true;
        popup->dto->target = &target;
        TSubControllerInstallerTimes* shown = Show<TSubControllerInstallerTimes>(std::move(popup));
        const int before = int(DialogTexts().size());
        Tap(shown->Frame()->btnDone);
        EXPECT_EQ(closes, 0);
        ASSERT_EQ(DialogTexts().size(), before + 1);
        EXPECT_TRUE(DialogTexts().last().contains(QString::fromUtf8(c.message))) << DialogTexts().last().toStdString();
        EXPECT_TRUE(shown->Frame()->btnDone->Enabled());
        // Nothing reached the target: still its one record, untouched.
        ASSERT_EQ(target.timeRecords.Count(), 1);
        EXPECT_EQ(target.timeRecords[0], record);
        EXPECT_TRUE(Drain());
        Controller().ReleasePopupDeferred();
        EXPECT_TRUE(Settle());
    }
}

}  // namespace
