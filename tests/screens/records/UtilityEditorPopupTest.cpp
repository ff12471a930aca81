// The utility editor pop-up over a screen, driven through the window: the completion of
// annual cost, usage and unit cost, where a zero of any spelling counts as empty; Done
// that names the first field that is no number and applies nothing until all convert,
// Cancel that leaves the row as opened; the vendor control by the fuel type's value list,
// and Done refused without a vendor; the bill date's empty state; the numbers' general
// format; and the project overview's utility editor over it.

#include "app/StyledButtons.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ComboEdit.h"
#include "platform/ui/DateTimeEdit.h"
#include "platform/ui/Edit.h"
#include "platform/ui/TextControl.h"
#include "screens/case/CasePopups.h"
#include "screens/records/UtilityEditorPopup.h"
#include "tests/screens/records/support/RecordsFixture.h"

namespace {

const QString kGasList = QStringLiteral("IBF_VL_FuelProvider_Gas");

class UtilityEditor : public recordstest::RecordsFixture {
protected:
    void TearDown() override {
        popup.reset();
        Drain();
        RecordsFixture::TearDown();
    }
    // A stored utility's row for editing.
    static std::unique_ptr<TControllerUtilityDTO> Row(double annualCost, double annualUsage, double unitCost) {
        auto dto = std::make_unique<TControllerUtilityDTO>();
        dto->fuelType = QStringLiteral("Gas");
        dto->providerName = QStringLiteral("Acme Gas");
        dto->annualCost = annualCost;
        dto->annualUsage = annualUsage;
        dto->unitCost = unitCost;
        dto->jsonData = NewUtilityData();
        return dto;
    }
    // Presents the editor on `dto` over the project list.
    void Show(TControllerUtilityDTO& dto, const TIBF_Program* program = nullptr) {
        popup = std::make_unique<TSubControllerEditUtility>(program);
        popup->dto = &dto;
        popup->SetOnClose([this](rtl::TObject*) { ++closed; });
        popup->Present(FrameOn(TViewEnum::Home));
    }
    TSubViewFrmEditUtility& V() const { return *popup->EditView(); }
    void Enter(ui::Edit* edit, const QString& text) {
        TypeInto(edit, text);
        Key(Qt::Key_Return);
    }
    TIBF_Program* ProgramWithGasList(bool manualEntry) {
        TIBF_Program* program = files->AddProgram(QStringLiteral("Residential"));
        program->SetValueListValues(QStringLiteral("{\"items\":[{\"ValueListTypeName\":\"%1\",\"Values\":[\"Acme "
                                                   "Gas\",\"Blue Flame\"]}]}")
                                        .arg(kGasList));
        if (manualEntry)
            program->SetValueListOverrideManualEntries(
                QStringLiteral("{\"items\":[{\"ValueListTypeName\":\"%1\",\"value\":true}]}").arg(kGasList));
        app->SaveAnchor();
        return program;
    }

    std::unique_ptr<TSubControllerEditUtility> popup;
    int closed = 0;
};

TEST_F(UtilityEditor, OneEmptyAnnualFieldIsFilledFromTheOtherTwo) {
    StartWith();
    enum Field { Cost, Usage, Unit };
    const struct {
        double cost, usage, unit;
        Field typed;
        const char* text;
        const char* expected[3];  // cost, usage, unit texts afterwards
    } cases[] = {
        {1200, 0, 0, Unit, "0.12", {"1200", "10000", "0.12"}},
        {0, 500, 0, Unit, "0.2", {"100", "500", "0.2"}},
        {50, 200, 0, Cost, "60", {"60", "200", "0.3"}},
        {1, 2, 3, Cost, "5", {"5", "2", "3"}},     // none empty: nothing else changes
        {0, 0, 0, Cost, "5", {"5", "0", "0"}},     // two empty: nothing
        {0, 7, 0, Usage, "9", {"0", "9", "0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto dto = Row(c.cost, c.usage, c.unit);
        Show(*dto);
        ui::Edit* fields[3] = {V().EdtAnnualCost, V().edtAnnualUsage, V().EdtUnitCost};
        Enter(fields[c.typed], QString::fromLatin1(c.text));
        for (int f = 0; f < 3; ++f) EXPECT_EQ(fields[f]->GetText(), QString::fromLatin1(c.expected[f])) << f;
        popup.reset();
    }
}

// A zero of any spelling counts as empty: it is filled, or, as one of two empty
// fields, leaves the completion alone; it is never a divisor (no "INF" or "NAN").
TEST_F(UtilityEditor, AZeroOfAnySpellingCountsAsEmptyAndIsNeverADivisor) {
    StartWith();
    enum Field { Cost, Usage, Unit };
    const struct {
        double cost, usage, unit;
        Field typed;
        const char* text;
        const char* expected[3];  // cost, usage, unit texts afterwards
    } cases[] = {
        // Unit cost empty and the usage typed as a zero: two empty, nothing computed.
        {1200, 0, 0, Usage, "0.0", {"1200", "0.0", "0"}},
        {1200, 0, 0, Usage, "00", {"1200", "00", "0"}},
        {1200, 0, 0, Usage, "0.", {"1200", "0.", "0"}},
        {1200, 0, 0, Usage, ".000", {"1200", ".000", "0"}},
        // Usage empty and the unit cost typed as a zero.
        {1200, 0, 0.12, Unit, "0.00", {"1200", "0", "0.00"}},
        // The only zero: it is the field filled.
        {0, 500, 0.2, Cost, "0.0", {"100", "500", "0.2"}},
        {50, 0, 0.5, Usage, "000", {"50", "100", "0.5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto dto = Row(c.cost, c.usage, c.unit);
        Show(*dto);
        ui::Edit* fields[3] = {V().EdtAnnualCost, V().edtAnnualUsage, V().EdtUnitCost};
        Enter(fields[c.typed], QString::fromLatin1(c.text));
        for (int f = 0; f < 3; ++f) EXPECT_EQ(fields[f]->GetText(), QString::fromLatin1(c.expected[f])) << f;
        popup.reset();
    }
    EXPECT_TRUE(dialogs.Texts().isEmpty());
}

TEST_F(UtilityEditor, DoneNamesTheFirstFieldThatIsNoNumberAndAppliesNothingUntilAllConvert) {
    StartWith();
    auto added = std::make_unique<TControllerUtilityDTO>();
    added->isAddNewUtility = true;
    added->jsonData = NewUtilityData();
    Show(*added);
    Tap(V().btnDone);
    Drain();
    ASSERT_EQ(dialogs.Texts().size(), 1);
    EXPECT_EQ(dialogs.Texts().back(),
              QStringLiteral("Number conversion has failed in \"Annual Cost\". Please check numbers and punctuation."));
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(V().btnDone->AbsoluteEnabled());
    popup.reset();

    // An existing row: a month that is no number stops Done, and Cancel leaves the row
    // exactly as it was opened.
    auto row = Row(100, 1000, 0.1);
    row->accountNumber = QStringLiteral("A-1");
    Show(*row);
    Enter(V().EdtAccount, QStringLiteral("A-2"));
    Enter(V().EdtAnnualCost, QStringLiteral("200"));
    Enter(V().monthCost[3], QStringLiteral("1.2.3"));
    Tap(V().btnDone);
    Drain();
    EXPECT_EQ(dialogs.Texts().back(),
              QStringLiteral("Number conversion has failed in \"Apr Cost\". Please check numbers and punctuation."));
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(row->accountNumber, QStringLiteral("A-1"));
    EXPECT_EQ(row->annualCost, 100);
    EXPECT_FALSE(row->isOkNewUtility);
    Tap(V().btnCancel);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(row->isOkNewUtility);
    EXPECT_EQ(row->accountNumber, QStringLiteral("A-1"));
    EXPECT_EQ(row->annualCost, 100);
    popup.reset();

    // Once every field converts, Done applies them all.
    Show(*row);
    Enter(V().EdtAccount, QStringLiteral("A-3"));
    Enter(V().monthUsage[11], QStringLiteral("42.5"));
    Tap(V().btnDone);
    EXPECT_EQ(closed, 2);
    EXPECT_TRUE(row->isOkNewUtility);
    EXPECT_EQ(row->accountNumber, QStringLiteral("A-3"));
    EXPECT_EQ(row->jsonData->monthlyUsages[11], 42.5);
    EXPECT_EQ(row->providerName, QStringLiteral("Acme Gas"));
}

TEST_F(UtilityEditor, TheVendorControlFollowsTheFuelTypesValueList) {
    SignInOnly();
    const TIBF_Program* free = nullptr;
    const TIBF_Program* picked = ProgramWithGasList(false);
    StartWith();
    const TIBF_Program* typed = ProgramWithGasList(true);
    const struct {
        const char* name;
        const TIBF_Program* program;
        const char* vendor;
        const char* visible;  // edtVendor, cbVendor or ceVendor
        int selected;
        const char* afterDone;
    } cases[] = {
        {"no list", free, "Corner Gas", "edtVendor", -1, "Corner Gas"},
        {"listed, other case", picked, "blue flame", "cbVendor", 1, "Blue Flame"},
        // Nothing selected: Done says the vendor is required and stays open.
        {"not listed", picked, "Corner Gas", "cbVendor", -1, nullptr},
        {"manual entry", typed, "Corner Gas", "ceVendor", -1, "Corner Gas"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto row = Row(0, 0, 1);
        row->providerName = QString::fromLatin1(c.vendor);
        Show(*row, c.program);
        EXPECT_EQ(V().lblTitle->GetText(), QStringLiteral("Edit Gas Vendor"));
        EXPECT_EQ(V().edtVendor->Visible(), QByteArray(c.visible) == "edtVendor");
        EXPECT_EQ(V().cbVendor->Visible(), QByteArray(c.visible) == "cbVendor");
        EXPECT_EQ(V().ceVendor->Visible(), QByteArray(c.visible) == "ceVendor");
        if (V().cbVendor->Visible()) {
            EXPECT_EQ(V().cbVendor->ItemIndex(), c.selected);
        }
        if (V().edtVendor->Visible()) {
            EXPECT_EQ(V().edtVendor->GetText(), QString::fromLatin1(c.vendor));
        }
        if (V().ceVendor->Visible()) {
            EXPECT_EQ(V().ceVendor->GetText(), QString::fromLatin1(c.vendor));
        }
        EXPECT_FALSE(V().edtFuelUnit->Enabled());
        const int closes = closed;
        Tap(V().btnDone);
        if (c.afterDone) {
            EXPECT_EQ(closed, closes + 1);
            EXPECT_EQ(row->providerName, QString::fromLatin1(c.afterDone));
        } else {
            Drain();
            EXPECT_EQ(closed, closes);
            EXPECT_FALSE(row->isOkNewUtility);
            EXPECT_EQ(row->providerName, QString::fromLatin1(c.vendor));
            ASSERT_FALSE(dialogs.Texts().isEmpty());
            EXPECT_EQ(dialogs.Texts().back(), QString::fromLatin1(TSubControllerEditUtility::kVendorRequired));
        }
        popup.reset();
    }
}

TEST_F(UtilityEditor, AVendorPickedWhileAddingNamesTheFuelTypeByItsList) {
    StartWith();
    auto added = std::make_unique<TControllerUtilityDTO>();
    added->isAddNewUtility = true;
    added->jsonData = NewUtilityData();
    popup = std::make_unique<TSubControllerEditUtility>(nullptr);
    popup->dto = added.get();
    popup->possibleNewVendors = {{QStringLiteral("Volt"), QStringLiteral("IBF_VL_FuelProvider_Electric")},
                                 {QStringLiteral("Acme Gas"), QStringLiteral("IBF_VL_FuelProvider_Gas")}};
    popup->SetOnClose([this](rtl::TObject*) { ++closed; });
    popup->Present(FrameOn(TViewEnum::Home));
    EXPECT_EQ(V().lblTitle->GetText(), QStringLiteral("Add New Vendor"));
    EXPECT_TRUE(V().edtFuelUnit->Enabled());
    Tap(V().cbVendor);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    ASSERT_EQ(V().cbVendor->SelectedText(), QStringLiteral("Acme Gas"));
    EXPECT_EQ(added->fuelType, QStringLiteral("Gas"));
    EXPECT_EQ(V().lblTitle->GetText(), QStringLiteral("Add Gas Vendor"));
    Enter(V().EdtAnnualCost, QStringLiteral("1200"));
    Enter(V().EdtUnitCost, QStringLiteral("0.12"));
    EXPECT_EQ(V().edtAnnualUsage->GetText(), QStringLiteral("10000"));
    Enter(V().edtFuelUnit, QStringLiteral("therm"));
    Tap(V().btnDone);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(added->isOkNewUtility);
    EXPECT_EQ(added->providerName, QStringLiteral("Acme Gas"));
    EXPECT_EQ(added->annualUsage, 10000);
    EXPECT_EQ(added->fuelUnit, QStringLiteral("therm"));
}

TEST_F(UtilityEditor, ABillWithoutDateShowsNoneAndDoneStoresToday) {
    StartWith();
    auto row = Row(0, 0, 1);
    Show(*row);
    EXPECT_TRUE(V().edtDate->IsEmpty());
    EXPECT_EQ(V().edtDate->Text(), QString());
    Tap(V().btnDone);
    EXPECT_EQ(row->jsonData->date, rtl::Date());
    popup.reset();
    row->jsonData->date = rtl::EncodeDate(2024, 3, 1);
    Show(*row);
    EXPECT_FALSE(V().edtDate->IsEmpty());
    EXPECT_EQ(V().edtDate->Text(), QStringLiteral("3/1/2024"));
    Tap(V().btnDone);
    EXPECT_EQ(row->jsonData->date, rtl::EncodeDate(2024, 3, 1));
}

TEST_F(UtilityEditor, NumbersShowInTheGeneralFormatOfFifteenDigits) {
    StartWith();
    auto row = Row(1.0 / 3, 1e15, 5e-6);
    row->unitCostPeak = 123456789.125;
    row->jsonData->monthlyCosts.SetItem(0, 2.5);
    Show(*row);
    EXPECT_EQ(V().EdtAnnualCost->GetText(), QStringLiteral("0.333333333333333"));
    EXPECT_EQ(V().edtAnnualUsage->GetText(), QStringLiteral("1E15"));
    EXPECT_EQ(V().EdtUnitCost->GetText(), QStringLiteral("5E-6"));
    EXPECT_EQ(V().EdtPeakUnitCost->GetText(), QStringLiteral("123456789.125"));
    EXPECT_EQ(V().monthCost[0]->GetText(), QStringLiteral("2.5"));
    EXPECT_EQ(V().monthUsage[0]->GetText(), QStringLiteral("0"));
}

// A tap that brings the focus into a filled number field selects what it holds, so
// that the digits typed next replace it; a tap into the field that has the focus puts
// the caret there, so that typing edits the number. A text field (the account) takes
// the caret where it is tapped.
TEST_F(UtilityEditor, ATapIntoAFilledNumberSelectsItSoThatTypingReplacesIt) {
    StartWith();
    auto row = Row(1700, 1700 / 0.71, 0.71);
    row->accountNumber = QStringLiteral("4410");
    Show(*row);
    ASSERT_EQ(V().edtAnnualUsage->GetText(), QStringLiteral("2394.3661971831"));
    const auto type = [this](const QString& text) {
        for (const QChar c : text) Key(c == u'.' ? Qt::Key_Period : c == u'-' ? Qt::Key_Minus : Qt::Key_0 + c.digitValue(), QString(c));
    };
    Tap(V().edtAnnualUsage);
    EXPECT_EQ(V().edtAnnualUsage->SelText(), QStringLiteral("2394.3661971831"));
    host->Flush();
    Screenshot(QStringLiteral("RecordsUtilityEditorUsageTapped"));
    type(QStringLiteral("2500"));
    EXPECT_EQ(V().edtAnnualUsage->GetText(), QStringLiteral("2500"));

    Tap(V().EdtUnitCost);
    type(QStringLiteral("0.8"));
    Tap(V().EdtUnitCost);  // focused already: the caret goes where the tap is, after the text
    type(QStringLiteral("5"));
    EXPECT_EQ(V().EdtUnitCost->GetText(), QStringLiteral("0.85"));

    Tap(V().EdtAccount);
    type(QStringLiteral("-01"));
    EXPECT_EQ(V().EdtAccount->GetText(), QStringLiteral("4410-01"));

    Tap(V().btnDone);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(row->annualUsage, 2500);
    EXPECT_EQ(row->unitCost, 0.85);
    EXPECT_EQ(row->annualCost, 1700);
    EXPECT_EQ(row->accountNumber, QStringLiteral("4410-01"));
}

TEST_F(UtilityEditor, TheOverviewsUtilityEditorGivesBackWhatDoneApplied) {
    StartWith();
    for (const bool done : {false, true}) {
        SCOPED_TRACE(done ? "Done" : "Cancel");
        std::unique_ptr<TCasePopup> overview = MakeCasePopup(TCasePopupKind::UtilityEditor);
        ASSERT_NE(overview, nullptr);
        overview->request.kind = TCasePopupKind::UtilityEditor;
        overview->request.file = file;
        overview->request.utility.fuelType = QStringLiteral("Gas");
        overview->request.utility.providerName = QStringLiteral("Acme Gas");
        overview->request.utility.accountNumber = QStringLiteral("A-1");
        overview->request.utility.unitCost = 0.5;
        overview->request.utility.jsonData = QStringLiteral("not json");
        int closes = 0;
        overview->OnClose = [&closes](rtl::TObject*) { ++closes; };
        overview->Present(FrameOn(TViewEnum::Home));
        auto* edit = dynamic_cast<ui::Edit*>(FindShown(FrameOn(TViewEnum::Home), QStringLiteral("EdtAccount")));
        ASSERT_NE(edit, nullptr);
        Enter(edit, QStringLiteral("A-2"));
        Tap(FindShown(FrameOn(TViewEnum::Home), done ? QStringLiteral("btnDone") : QStringLiteral("btnCancel")));
        EXPECT_EQ(closes, 1);
        const TUtilityPopupValues& back = overview->request.utility;
        EXPECT_EQ(back.accountNumber, done ? QStringLiteral("A-2") : QStringLiteral("A-1"));
        EXPECT_EQ(back.unitCost, 0.5);
        // Monthly figures that do not read go back as they came, after Done too.
        EXPECT_EQ(back.jsonData, QStringLiteral("not json"));
        overview.reset();
    }
}

}  // namespace
