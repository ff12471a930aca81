// The installer times pop-up over the item list of an installation file with two
// installers, driven as a user does: rows tapped to edit, the editor's name chosen,
// hours typed, the date stepped, Add Record, Done. What is stored in the item's
// history (item mode) or the transformation's target (target mode), the titles, the
// records ensured on opening, the messages, and a file where neither is given; stored
// lists with null entries and stored texts that do not read; and, opened by a row's
// tick, the records and the tick in the store at once, read by a second store manager.

#include "app/ApplicationObject.h"
#include "app/StyledButtons.h"
#include "documents/HistoryDocuments.h"
#include "documents/InstallationDocuments.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/orm/ObjectManager.h"
#include "platform/orm/SQLite.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DateTimeEdit.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TextControl.h"
#include "platform/ui/TextLayout.h"
#include "app/NavigationHeader.h"
#include "controls/listview/ListView.h"
#include "screens/items/InstallerTimesPopup.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "tests/screens/items/support/AddItemsFixture.h"
#include "tests/screens/items/support/ItemListFiles.h"
#include "tests/screens/items/support/PopupFixture.h"
#include "tests/support/LogCapture.h"

#include <QRegularExpression>
#include <cmath>
#include <functional>
#include <limits>

namespace il = itemlisttest;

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

// A stored value that shows rounded (a third of an hour, 12.5 minutes) is no edit:
// Done leaves it and its date as stored. A record edited in the editor takes the
// values and the day the editor shows.
// A long item name: the title stays left of the bar's buttons and is drawn whole in
// its place (on two lines when one does not hold it).
TEST_F(InstallerTimesPopup, ALongTitleStaysLeftOfTheButtons) {
    MakeFile();
    made.items[0]->SetName(QStringLiteral("T8 Fluorescent 4ft 32W Recessed Troffer, Sales Floor"));
    TSubControllerInstallerTimes* popup = OpenForItem();
    const ui::Label& title = *popup->Frame()->lblTitle;
    ASSERT_EQ(title.GetText(), QStringLiteral("Installer Times for %1 @ Acme").arg(made.items[0]->Name()));
    Screenshot(QStringLiteral("ItemInstallerTimesLongTitle"));
    const ui::RectF box = title.AbsoluteRect();
    for (const ui::Control* button : {static_cast<ui::Control*>(popup->Frame()->btnAddTime),
                                      static_cast<ui::Control*>(popup->Frame()->btnDone)}) {
        if (!button->ParentedVisible()) continue;
        EXPECT_LE(box.right, button->AbsoluteRect().left) << button->Name().toStdString();
    }
    const ui::TextSettings settings = title.ResultingTextSettings();
    ui::TextLayout layout;
    layout.BeginUpdate();
    layout.SetFont(settings.font);
    layout.SetWordWrap(settings.wordWrap);
    layout.SetMaxSize(ui::SizeF(box.Width(), 10000));
    layout.SetText(title.GetText());
    layout.EndUpdate();
    EXPECT_LE(layout.TextWidth(), box.Width() + 0.5f);
    EXPECT_LE(layout.TextHeight(), box.Height() + 0.5f);
    Tap(popup->Frame()->btnDone);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(Settle());
}

TEST_F(InstallerTimesPopup, ARoundedValueNobodyEditedStaysAsStoredWithItsDate) {
    MakeFile();
    const rtl::TDateTime old = rtl::EncodeDateTime(2024, 1, 2, 10, 0, 0, 0);
    GiveItemRecord(kInstallerA, 0.3333, 12.5, old);
    const rtl::TGUID itemID = made.items[0]->ID;
    TSubControllerInstallerTimes* popup = OpenForItem();
    ASSERT_EQ(popup->Frame()->sgItems->RowCount(), 3);
    // The installer's record comes first; the user and the other installer follow.
    EXPECT_EQ(Row(popup, 0), QStringList({"Ian Installer (ian)", "0.33", "13", "1/2/2024"}));
    clock.Advance(60000);
    Tap(popup->Frame()->btnDone);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(Settle());
    {
        // What the store holds, read by a manager that has loaded nothing.
        orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
        const TIBF_AreaItem* stored = store.Find<TIBF_AreaItem>(itemID);
        ASSERT_NE(stored, nullptr);
        std::unique_ptr<JSONModel_AreaItemHistoryItems> history =
            JSONModel_AreaItemHistoryItems::FromString(stored->History().ValueOrDefault(QString()));
        const meta::TObjectList<JSONModel_TimeRecord>& records = StoredRecords(*history);
        ASSERT_EQ(records.Count(), 3);
        EXPECT_EQ(records[0]->id, QStringLiteral("R-1"));
        EXPECT_EQ(records[0]->duration, 0.3333);
        EXPECT_EQ(records[0]->durationMinutes, 12.5);
        EXPECT_EQ(records[0]->date, old);
    }

    // Edited, the record takes what the editor shows, on the day it shows.
    popup = OpenForItem();
    TapRow(popup, 0);
    ASSERT_TRUE(popup->Frame()->rectEditor->Visible());
    TypeInto(popup->Frame()->edtEditMinutes, QStringLiteral("20"));
    Tap(popup->Frame()->btnEditOk);
    Tap(popup->Frame()->btnDone);
    std::unique_ptr<JSONModel_AreaItemHistoryItems> history = History();
    const JSONModel_TimeRecord* record = StoredRecords(*history)[0];
    EXPECT_EQ(record->id, QStringLiteral("R-1"));
    EXPECT_EQ(record->duration, 0.33);
    EXPECT_EQ(record->durationMinutes, 20);
    EXPECT_EQ(record->date, rtl::EncodeDateTime(2024, 1, 2, 0, 0, 0, 0));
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

// Stored lists with null entries are read without them (each logged); stored texts
// that do not read stop the pop-up before anything shows: the error is shown, nothing
// stays over the item list, nothing is written, and the header's back button leaves.
TEST_F(InstallerTimesPopup, NullEntriesAreSkippedAndTextsThatDoNotReadAreReported) {
    struct Case {
        const char* name;
        std::function<void(TIBF_File*, TIBF_AreaItem*)> damage;
        int rows;              // -1: the pop-up does not open
        const char* logLine;   // the log line of a skipped entry
    };
    const Case cases[] = {
        {"a null installer",
         [](TIBF_File* file, TIBF_AreaItem*) {
             file->SetConfiguration(file->Configuration().ValueOrDefault(QString()).replace(
                 QStringLiteral("\"installerIDs\":{\"items\":["), QStringLiteral("\"installerIDs\":{\"items\":[null,")));
         },
         3, "Installer times: installers of the file: a null entry is skipped"},
        {"a null time record",
         [](TIBF_File*, TIBF_AreaItem* item) {
             item->SetHistory(item->History().ValueOrDefault(QString()).replace(QStringLiteral("\"timeRecords\":["),
                                                                               QStringLiteral("\"timeRecords\":[null,")));
         },
         3, "Installer times: time records: a null entry is skipped"},
        {"a history with an unknown state",
         [](TIBF_File*, TIBF_AreaItem* item) {
             static const QRegularExpression state(QStringLiteral("\"state\":\"\\w+\""));
             item->SetHistory(item->History().ValueOrDefault(QString()).replace(state, QStringLiteral("\"state\":\"hisLost\"")));
         },
         -1, ""},
        {"a configuration that does not read",
         [](TIBF_File* file, TIBF_AreaItem*) { file->SetConfiguration(QStringLiteral("{\"stages\":[{\"stageID\":1,")); },
         -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log;
        closes = 0;
        MakeFile();
        GiveItemRecord(kInstallerA, 1.5, 0, rtl::EncodeDateTime(2024, 1, 2, 10, 0, 0, 0));
        const QString storedConfiguration = made.file->Configuration().ValueOrDefault(QString());
        c.damage(made.file, made.items[0]);
        app->SaveAnchor();
        const QString storedHistory = made.items[0]->History().ValueOrDefault(QString());
        const int children = int(Screen().Controls().size());
        const size_t shown = dialogs.Records().size();
        TSubControllerInstallerTimes* popup = OpenForItem();
        if (c.rows < 0) {
            // Nothing over the item list; the error said; closed, so the screen lets it go.
            EXPECT_FALSE(popup->IsPresented());
            EXPECT_EQ(int(Screen().Controls().size()), children);
            ASSERT_EQ(dialogs.Records().size(), shown + 1);
            EXPECT_EQ(dialogs.Records().back().type, ui::MsgDlgType::Error);
            EXPECT_FALSE(dialogs.Records().back().text.isEmpty());
            EXPECT_EQ(closes, 1);
            EXPECT_EQ(made.items[0]->History().ValueOrDefault(QString()), storedHistory);
            Screenshot(QStringLiteral("ItemInstallerTimesDoesNotRead"));
        } else {
            ASSERT_TRUE(popup->IsPresented());
            EXPECT_FALSE(log.LinesWith(QString::fromLatin1(c.logLine)).isEmpty());
            ASSERT_EQ(popup->Frame()->sgItems->RowCount(), c.rows);
            EXPECT_EQ(Row(popup, 0), QStringList({"Ian Installer (ian)", "1.50", "0", "1/2/2024"}));
            // The editor names only the installers there are; the one chosen is the one stored.
            TSubViewInstallerTimes& f = *popup->Frame();
            Tap(f.btnAddTime);
            EXPECT_EQ(f.cbEditName->Items().Count(), 3);
            Choose(f.cbEditName, 2);
            TypeInto(f.edtEditHours, QStringLiteral("2"));
            Tap(f.btnEditOk);
            EXPECT_FALSE(f.rectEditor->Visible());
            Tap(f.btnDone);
            EXPECT_EQ(closes, 1);
            std::unique_ptr<JSONModel_AreaItemHistoryItems> history = History();
            const meta::TObjectList<JSONModel_TimeRecord>& records = StoredRecords(*history);
            ASSERT_EQ(records.Count(), 4);
            for (const JSONModel_TimeRecord* record : records) EXPECT_NE(record, nullptr);
            EXPECT_EQ(records[3]->userID, kInstallerB);
            EXPECT_EQ(records[3]->duration, 2);
        }
        EXPECT_TRUE(Drain());  // the message answered
        EXPECT_TRUE(Settle());
        EXPECT_EQ(Held(), nullptr);
        // Leaving the item list stamps the file, which reads its configuration: that
        // is the item list's, not the pop-up's, so the configuration is whole again.
        made.file->SetConfiguration(storedConfiguration);
        // The screen answers: its back button leaves it.
        Tap(Screen().NavigationHeader1->btnLeft);
        EXPECT_TRUE(Settle());
        EXPECT_EQ(Current(), TViewEnum::Home) << log.Lines().join(QLatin1Char('\n')).toStdString();
    }
}

// ---- opened by a row's tick --------------------------------------------------------------------

class InstallerTimesOfATick : public il::AddItemsFixture {
protected:
    // A tap in the middle of a grid row's hours cell, through the window.
    void TapHoursOf(ui::Grid* grid, int row) {
        const ui::RectF cell = grid->CellRect(1, row);
        const ui::PointF at = grid->LocalToAbsolute(ui::PointF((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
        TapAt(QPointF(at.x, at.y));
    }
};

// In an installation file, the tick of a recommended item opens the installer times
// of its target; Done stores the records and the tick at once: a second store
// manager reads both while the item list is still open.
TEST_F(InstallerTimesOfATick, TheRecordsAndTheTickAreStoredWithDone) {
    testsupport::StoredFile file =
        files->File(QStringLiteral("Acme")).Kind(5).Stage(1).Area(QStringLiteral("Kitchen"), 1).Save();
    il::SetItem(file.items[0], QStringLiteral("Old Lamp"), QStringLiteral("H-OLD"), 3);
    il::SetStageSwitches(file.file, {false, false, true});
    const QString kitchen = il::AreaID(file.areas[0]);
    il::EditMeasures(file.file, [&](TMeasures& document, Proposals&) {
        Measure* m = NewMeasure(document, QStringLiteral("M-1"), QStringLiteral("Collection"));
        il::Add(*m, QStringLiteral("T-3"), QStringLiteral("Panel light"), {{kitchen, 1}});
    });
    il::Store(*app);
    const rtl::TGUID fileID = file.file->ID;
    OpenAddTab(file.file);
    TypeArea(QStringLiteral("Kitchen"));
    const int row = int(AreaRowTexts().indexOf(QStringLiteral("Panel light")));
    ASSERT_GE(row, 0) << AreaRowTexts().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(clickRowButton(Screen().lvAddItemsInArea, row, QStringLiteral("Checkbox")));
    SettleList(Screen().lvAddItemsInArea);
    auto* popup = dynamic_cast<TSubControllerInstallerTimes*>(Controller().tempSubControllerUsesARC.get());
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->Mode(), TSubControllerInstallerTimes::TMode::Target);
    TapHoursOf(popup->Frame()->sgItems, 0);
    ASSERT_TRUE(popup->Frame()->rectEditor->Visible());
    TypeInto(popup->Frame()->edtEditHours, QStringLiteral("1.5"));
    Tap(popup->Frame()->btnEditOk);
    Tap(popup->Frame()->btnDone);
    EXPECT_TRUE(Settle());
    EXPECT_EQ(Controller().tempSubControllerUsesARC, nullptr);

    // Still on the item list: what the store holds, read by a manager that has loaded
    // nothing (a program killed now loses nothing).
    ASSERT_EQ(Current(), TViewEnum::ListViewDisplay);
    orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
    TIBF_File* reloaded = store.Find<TIBF_File>(fileID);
    ASSERT_NE(reloaded, nullptr);
    ASSERT_NE(reloaded, file.file);
    TMeasuresEngine engine;
    ASSERT_TRUE(engine.SetFile(reloaded));
    const AreaTarget* target = engine.GetOccurence(QStringLiteral("T-3"), QStringLiteral("M-1"), kitchen);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->availableIndicator, 1);
    EXPECT_FALSE(target->installationDateTime.isEmpty());
    ASSERT_EQ(target->timeRecords.Count(), 1);
    EXPECT_EQ(target->timeRecords[0]->userID, app->GetUserID());
    EXPECT_EQ(target->timeRecords[0]->duration, 1.5);
}

// Hours written with a comma stay in the editor and are refused by its Done, naming
// the field and the way to write them; the row keeps what it had. Written with a
// point they go into the row, and Done stores them.
TEST_F(InstallerTimesPopup, HoursWrittenWithACommaAreRefusedByName) {
    MakeFile();
    TSubControllerInstallerTimes* popup = OpenForItem();
    TSubViewInstallerTimes& f = *popup->Frame();
    const QStringList rowBefore = Row(popup, 1);
    const struct {
        const char* typed;
        const char* refusal;  // null: taken
    } cases[] = {
        {"17,5", "Duration (hours): \"17,5\" is not a number; decimals are written with a point (17.5)"},
        {"1,612.50", "Duration (hours): \"1,612.50\" is not a number; decimals are written with a point (1612.50)"},
        {"17.5", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const int before = int(DialogTexts().size());
        TapRow(popup, 1);
        ASSERT_TRUE(f.rectEditor->Visible());
        TypeInto(f.edtEditHours, QString::fromLatin1(c.typed));
        EXPECT_EQ(f.edtEditHours->GetText(), QString::fromLatin1(c.typed));
        Tap(f.btnEditOk);
        if (c.refusal) {
            EXPECT_EQ(DialogTexts().mid(before), QStringList{QString::fromLatin1(c.refusal)});
            EXPECT_TRUE(f.rectEditor->Visible());
            EXPECT_EQ(Row(popup, 1), rowBefore);
            Tap(f.btnEditCancel);
        } else {
            EXPECT_FALSE(f.rectEditor->Visible());
            EXPECT_EQ(Row(popup, 1).value(1), QStringLiteral("17.50"));
        }
    }
    Tap(f.btnDone);
    std::unique_ptr<JSONModel_AreaItemHistoryItems> history = History();
    EXPECT_EQ(StoredRecords(*history)[1]->duration, 17.5);
    EXPECT_TRUE(Settle());
    EXPECT_TRUE(Drain());
}

}  // namespace
