// The building info screen on the main form, driven through the window: its add
// button by the file's configuration, the "Utility Bills" caption readable on the
// screen, the utility rows (texts, missing values, the area's height), the monthly
// data read at twelve entries and written back only when its values change (stored
// figures that do not read neither shown, edited nor written), the vendors a new utility may get, a file marked done, two utilities of one
// fuel type, a vendor cleared, a row removed, a utility added through the editor, the
// generated editors written as the user types, and a failure while they are
// generated; screenshots of the screen and of the editor in add mode.

#include "app/NavigationHeader.h"
#include "app/StyledButtons.h"
#include "app/ViewControllerBase.h"
#include "controls/listview/ListView.h"
#include "documents/DynamicUIConfiguration.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "model/programlibrary/ValueLists.h"
#include "platform/orm/ObjectManager.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ComboEdit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/DateTimeEdit.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Host.h"
#include "platform/ui/ScrollBox.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/NotesPanel.h"
#include "screens/items/DefaultViewController.h"
#include "screens/items/DetailViewEditorAdapter.h"
#include "screens/items/DetailViewLayoutGenerator.h"
#include "screens/records/BuildingInfoScreen.h"
#include "screens/records/InfoEditors.h"
#include "tests/screens/records/support/RecordsFixture.h"

#include <QImage>
#include <map>

namespace {

using recordstest::UtilitySpec;

// Names of the row's buttons as the list knows them: the right one is "Edit..." and the middle
// right one is "Remove".
const QString kRight = QStringLiteral("ButtonRight");
const QString kMiddleRight = QStringLiteral("ButtonMiddleRight");

// Value lists of a program as its ValueListValues document holds them.
QString ValueListsDocument(const std::vector<std::pair<QString, QStringList>>& lists) {
    QStringList items;
    for (const auto& [name, values] : lists) {
        QStringList quoted;
        // Values are put in quotes without escaping, so a quote or backslash in a value would
        // break the document.
        for (const QString& v : values) quoted << QStringLiteral("\"%1\"").arg(v);
        // A list "Gas" with values A and B becomes {"ValueListTypeName":"Gas","Values":["A","B"]}.
        // Both places are filled in one call, so a "%2" inside a name is not taken for a place to
        // fill.
        items << QStringLiteral("{\"ValueListTypeName\":\"%1\",\"Values\":[%2]}").arg(name, quoted.join(u','));
    }
    return QStringLiteral("{\"items\":[%1]}").arg(items.join(u','));
}

// Reaches the screen's controller and its editor through the view on each call, because opening
// the screen or the editor again can bring new objects. Changes go through taps and keys; the
// entities and a second store are then read to see what arrived.
class BuildingInfo : public recordstest::RecordsFixture {
protected:
    void TearDown() override {
        // The overrides are shared beyond this fixture, so lists added by one test would otherwise
        // still be there for the next.
        TemporaryValueListOverrides().Clear();
        RecordsFixture::TearDown();
    }
    TBuildingInfo* View() const { return Frame<TBuildingInfo>(TViewEnum::BuildingInfo); }
    TControllerBuildinginfo& Ctl() const { return View()->BuildingController(); }
    // Null while no editor is open, which is how the tests see that it opened or closed.
    TSubControllerEditUtility* Editor() const { return Ctl().tempSubController.get(); }
    // Follows Editor() without a check, so call it only while the editor is open.
    TSubViewFrmEditUtility& EditorView() const { return *Editor()->EditView(); }
    std::vector<screentest::RowProbe> Rows() const { return screentest::ProbeRows(*View()->lvUtilities); }
    void Leave() { LeaveBy(*View()->NavigationHeader1); }
    // Taps a row's button; the list's click report runs out.
    void TapRow(int row, const QString& button) {
        ASSERT_TRUE(clickRowButton(View()->lvUtilities, row, button));
        SettleList(View()->lvUtilities);
    }
    // Taps the editor's Done (or Cancel) and lets the pop-up go.
    void CloseEditor(bool done = true) {
        // Does not check that the editor closed. A refused Done leaves it open, so the test for
        // that case taps the button itself.
        Tap(done ? EditorView().btnDone : EditorView().btnCancel);
        Settle();
    }
    // Types into an edit and leaves it with Return, which reports the change.
    void Enter(ui::Edit* edit, const QString& text) {
        TypeInto(edit, text);
        Key(Qt::Key_Return);
    }
    // A second manager on the store, to read back what was stored.
    std::unique_ptr<orm::TObjectManager> SecondStore() const {
        // Opens the same database file through a connection of its own, so it sees what was really
        // saved and not changes that exist only in the application's entities.
        return std::make_unique<orm::TObjectManager>(
            std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
    }
    // The file as that manager reads it: an object of its own (null when not found).
    const TIBF_File* StoredFile(orm::TObjectManager& store) const {
        // Finding the very object the application holds would compare memory with itself and prove
        // nothing, so that case is reported and returned as null.
        const TIBF_File* stored = store.Find<TIBF_File>(file->ID);
        EXPECT_NE(stored, file);
        return stored == file ? nullptr : stored;
    }
};

// Runs three files through one application session. A file without a state row and one whose
// configuration lacks the flag both hide the button; the rows' Edit and Remove have to work in
// each case.
TEST_F(BuildingInfo, TheAddButtonFollowsTheFileConfigurationWhileRowsStayUsable) {
    SignInOnly();
    const struct {
        const char* name;
        std::function<void(testsupport::FileBuilder&)> build;
        bool addVisible;
    } cases[] = {
        {"no file state", [](testsupport::FileBuilder& b) { b.WithoutFileState(); }, false},
        {"no flag", [](testsupport::FileBuilder& b) { b.DynamicUIText(QStringLiteral("{}")); }, false},
        {"flag set",
         [](testsupport::FileBuilder& b) {
             b.DynamicUI([](JSONDynamicUIConfiguration& c) { c.isBtnAddUtilityVisible = true; });
         },
         true},
    };
    bool started = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FileBuilder builder = files->File(QString::fromLatin1(c.name));
        c.build(builder);
        file = builder.Save().file;
        // Start runs once, after the first file is saved; later cases just open the screen on
        // their own file.
        if (!started) Start();
        started = true;
        // Two rows are needed to show that a tap reaches the right utility: the taps below go to
        // row 1, Oil, and Gas must remain.
        AddUtility({QStringLiteral("Gas"), QStringLiteral("Acme Gas"), QStringLiteral("1"), 0.5});
        AddUtility({QStringLiteral("Oil"), QStringLiteral("OilCo"), QStringLiteral("2"), 0.7});
        Open(TViewEnum::BuildingInfo);
        EXPECT_EQ(View()->btnAddUtility->Visible(), c.addVisible);
        EXPECT_EQ(View()->btnAddUtility->Enabled(), c.addVisible);
        // Edit... opens the editor on the row's utility.
        TapRow(1, kRight);
        ASSERT_NE(Editor(), nullptr);
        EXPECT_EQ(EditorView().lblTitle->GetText(), QStringLiteral("Edit Oil Vendor"));
        CloseEditor(false);
        EXPECT_EQ(Editor(), nullptr);
        // Remove, answered Yes, removes it.
        dialogs.Script({ui::mrYes});
        TapRow(1, kMiddleRight);
        Drain();
        EXPECT_EQ(RecordsFixture::RowTexts(*View()->lvUtilities), QStringList{QStringLiteral("Gas Vendor: Acme Gas")});
        // A removal reaches the file's utilities at once, before the screen is left.
        EXPECT_EQ(file->Utilities()->Count(), 1);
        Leave();
    }
    // The texts add up over the cases, one question for each of the three. Comparing the whole
    // list also shows that no other dialog came up.
    EXPECT_EQ(dialogs.Texts(), QStringList(3, QStringLiteral("Delete this utility?")));
}

TEST_F(BuildingInfo, RowsNameTheFuelTheVendorAndWhatIsMissing) {
    StartWith();
    // A unit cost of 0 counts as not set, as does an empty vendor. When both are missing, the cost
    // is named first.
    const struct {
        UtilitySpec spec;
        const char* text;
        const char* missing;
    } cases[] = {
        {{QStringLiteral("Gas"), QString(), QStringLiteral("G-1"), 0}, "Gas Vendor: ", "UNIT COST NOT SET! VENDOR NOT SET!"},
        {{QStringLiteral("Oil"), QStringLiteral("OilCo"), QStringLiteral("O-1"), 0}, "Oil Vendor: OilCo", "UNIT COST NOT SET!"},
        {{QStringLiteral("Water"), QString(), QStringLiteral("W-1"), 0.2}, "Water Vendor: ", "VENDOR NOT SET!"},
        {{QStringLiteral("Electric"), QStringLiteral("Volt"), QStringLiteral("E-1"), 0.15}, "Electric Vendor: Volt", ""},
    };
    for (const auto& c : cases) AddUtility(c.spec);
    Open(TViewEnum::BuildingInfo);
    const std::vector<screentest::RowProbe> rows = Rows();
    ASSERT_EQ(rows.size(), std::size(cases));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(cases[i].text);
        EXPECT_EQ(rows[i].Text, QString::fromLatin1(cases[i].text));
        EXPECT_EQ(rows[i].Det1, QStringLiteral("Account Number: ") + cases[i].spec.account);
        EXPECT_EQ(rows[i].Det2, QString::fromLatin1(cases[i].missing));
        EXPECT_EQ(rows[i].Button(kRight).Text, QStringLiteral("Edit..."));
        EXPECT_EQ(rows[i].Button(kMiddleRight).Text, QStringLiteral("Remove"));
        // Zero in the alpha part too, so the row has no background colour of its own even when
        // something is missing.
        EXPECT_EQ(rows[i].BackgroundColor(), 0x00000000u);
    }
    // Four rows of 90 under the header and the add button's row.
    EXPECT_EQ(View()->layUtilities->Height(), 4 * 90 + 85);
    // Leaving drops the utilities without a vendor.
    Leave();
    QStringList kept;
    for (TIBF_Utility* u : *file->Utilities()) kept << u->FuelType();
    // Gas and Water had no vendor and are gone. Oil stays although its unit cost is missing, so a
    // missing cost alone does not drop a utility.
    EXPECT_EQ(kept, QStringList({QStringLiteral("Oil"), QStringLiteral("Electric")}));
}

TEST_F(BuildingInfo, WithoutUtilitiesTheAreaHoldsTheHeaderAndTheAddButton) {
    StartWith();
    Open(TViewEnum::BuildingInfo);
    // The height with no rows, which is the fixed part of the sums in the other tests.
    EXPECT_EQ(View()->layUtilities->Height(), 85);
    EXPECT_EQ(View()->NavigationHeader1->lblTitle->GetText(), QStringLiteral("Building Info"));
    EXPECT_EQ(View()->NavigationHeader1->lblSubTitle->GetText(), QStringLiteral("Acme Bakery"));
    Leave();
    // The building record was made and saved with the file.
    ASSERT_NE(file->BuildingInfo(), nullptr);
    EXPECT_TRUE(app->ObjectManager()->IsAttached(file->BuildingInfo()));
}

// The "Utility Bills" caption reads on what lies behind it: its ink, read from the
// screen drawn at three times (the strokes then show their full colour), contrasts
// with the colour most of the caption's box shows as small text must.
TEST_F(BuildingInfo, TheUtilityBillsCaptionReadsOnItsBackground) {
    StartWith();
    AddUtility({QStringLiteral("Electric"), QStringLiteral("Volt"), QStringLiteral("E-1"), 0.15});
    Open(TViewEnum::BuildingInfo);
    const ui::Label* caption = View()->lblUtilityBills;
    ASSERT_TRUE(caption->Visible());
    EXPECT_EQ(caption->GetText(), QStringLiteral("Utility Bills"));
    Screenshot(QStringLiteral("RecordsBuildingInfoUtilityBills"));
    constexpr float scale = 3;
    const QImage sharp = ui::RenderForm(*form, scale);
    const ui::RectF r = caption->AbsoluteRect();
    // The caption's rectangle in pixels of the enlarged picture, rounded outwards: a left edge at
    // 10.5 becomes 31.5 and then 31, so no edge pixel of the caption is lost.
    const QRect box = QRectF(r.left * scale, r.top * scale, r.Width() * scale, r.Height() * scale).toAlignedRect();
    // Pixels are read without further checks below, so the box must lie inside the picture.
    ASSERT_TRUE(sharp.rect().contains(box));
    // Counts how often each colour occurs in the box. The alpha part is set to opaque first, so
    // pixels of one colour count together.
    std::map<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) ++counts[sharp.pixel(x, y) | 0xFF000000];
    QRgb background = 0;
    // Starts below zero so that the first colour is taken. On a tie the lower colour value stays,
    // because the map is ordered and the comparison is strict.
    int most = -1;
    for (const auto& [color, n] : counts)
        if (n > most) {
            most = n;
            background = color;
        }
    // Looks for the colour that stands out most from the background. Edge smoothing mixes ink and
    // background, and such mixtures contrast less than the full ink. If no text was drawn, ink
    // stays equal to the background and the check below fails.
    QRgb ink = background;
    for (const auto& [color, n] : counts)
        if (ui::ContrastRatio(color, background) > ui::ContrastRatio(ink, background)) ink = color;
    EXPECT_GE(ui::ContrastRatio(ink, background), ui::kReadableContrast)
        << ui::ColorText(ink).toStdString() << " on " << ui::ColorText(background).toStdString();
    // Checks the colour set on the caption as well, so the test does not depend on the drawn
    // pixels alone.
    EXPECT_GE(ui::ContrastRatio(caption->ResultingTextSettings().fontColor, background), ui::kReadableContrast)
        << ui::ColorText(caption->ResultingTextSettings().fontColor).toStdString() << " set on "
        << ui::ColorText(background).toStdString();
    Leave();
}

// Follows the monthly figures both ways: on opening they are fitted to twelve entries in the
// controller's copy, and on leaving only a utility whose values changed gets new text. The stored
// arrays hold 1, 2, 3 and so on, so an entry's value shows which month it came from.
TEST_F(BuildingInfo, MonthlyDataIsReadAtTwelveMonthsAndWrittenOnlyWhenItsValuesChange) {
    StartWith();
    const struct {
        const char* fuel;
        QString json;
        // Zero also marks the cases that have no date to read.
        int monthsRead;  // the stored entries read before fitting
    } cases[] = {
        {"Ten", QStringLiteral("{\"date\":\"2024-03-01T00:00:00.000Z\",\"monthlyCosts\":[1,2,3,4,5,6,7,8,9,10],"
                               "\"monthlyUsages\":[1,2,3,4,5,6,7,8,9,10]}"),
         10},
        {"Fourteen", QStringLiteral("{\"date\":\"2024-03-01T00:00:00.000Z\",\"monthlyCosts\":[1,2,3,4,5,6,7,8,9,10,11,"
                                    "12,13,14],\"monthlyUsages\":[1,2,3,4,5,6,7,8,9,10,11,12,13,14]}"),
         14},
        // A number given as a text reads as the number.
        {"Texts", QStringLiteral("{\"date\":\"2024-03-01T00:00:00.000Z\",\"monthlyCosts\":[\"1\",\"2\"],"
                                 "\"monthlyUsages\":[1,2]}"),
         2},
        {"Empty", QString(""), 0},
        {"Null", QStringLiteral("null"), 0},
    };
    for (const auto& c : cases)
        AddUtility({QString::fromLatin1(c.fuel), QStringLiteral("Vendor"), QString(), 1, c.json});
    Open(TViewEnum::BuildingInfo);
    ASSERT_EQ(Ctl().utilityDTOs.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].fuel);
        // An empty text and "null" count as readable too: they give twelve zeros and do not set
        // the flag that keeps the stored text.
        EXPECT_FALSE(Ctl().utilityDTOs[i]->keepStoredJSONData);
        const TJSONUtilityData& data = *Ctl().utilityDTOs[i]->jsonData;
        ASSERT_EQ(data.monthlyCosts.Count(), 12);
        ASSERT_EQ(data.monthlyUsages.Count(), 12);
        for (int m = 0; m < 12; ++m) {
            // Month m holds m + 1 as far as entries were stored, then 0. "Ten" has 10 at index 9
            // and 0 at index 10; "Fourteen" has 1 to 12, and its last two entries are not in the
            // copy.
            const double expected = m < cases[i].monthsRead ? m + 1 : 0;
            EXPECT_EQ(data.monthlyCosts[m], expected);
            EXPECT_EQ(data.monthlyUsages[m], expected);
        }
        // The date is 0 exactly in the cases where nothing was stored.
        EXPECT_EQ(data.date == 0, cases[i].monthsRead == 0);
    }
    // Left with nothing changed: every text as stored, in its own form.
    Leave();
    // Fitting to twelve entries is not a change: "Ten" must still have ten numbers in its stored
    // text, "Fourteen" its fourteen, and "Texts" its quoted ones.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].fuel);
        EXPECT_EQ((*file->Utilities())[int(i)]->JSONData().ValueOrDefault(QString()), cases[i].json);
    }

    // A month changed in the editor writes that utility's figures, at twelve months.
    Open(TViewEnum::BuildingInfo);
    TapRow(0, kRight);
    ASSERT_NE(Editor(), nullptr);
    // Index 10 is the first month that "Ten" did not have, so the value typed replaces a filled-in
    // zero.
    Enter(EditorView().monthCost[10], QStringLiteral("11"));
    CloseEditor();
    Leave();
    const QString written = (*file->Utilities())[0]->JSONData().ValueOrDefault(QString());
    // Eleven commas within each array of twelve make 22, and two more separate the three members,
    // which gives 24. The date itself has no comma.
    EXPECT_EQ(written.count(u','), 2 * 11 + 2);  // twelve numbers in each of the two arrays
    const auto data = UtilityDataFromJSONString(written);
    // The stored tenth cost is kept, the typed one follows it, and the usage of that same month is
    // still the zero it was filled with.
    EXPECT_EQ(data->monthlyCosts[9], 10);
    EXPECT_EQ(data->monthlyCosts[10], 11);
    EXPECT_EQ(data->monthlyUsages[10], 0);
    // The other four utilities went through the same opening and leaving, and their texts must not
    // have been rewritten along with the first.
    for (size_t i = 1; i < std::size(cases); ++i)
        EXPECT_EQ((*file->Utilities())[int(i)]->JSONData().ValueOrDefault(QString()), cases[i].json) << cases[i].fuel;
}

// Here the stored text cannot be read as figures, unlike the quoted numbers of the test before.
// The editor must say so and lock the monthly fields, and leaving must keep the text, since
// writing fitted figures would replace what is stored with zeros.
TEST_F(BuildingInfo, MonthlyFiguresThatDoNotReadAreNeitherShownNorEditedNorWritten) {
    StartWith();
    // The date and the 1612 would read on their own, yet the editor shows neither: the text is
    // taken as a whole or not at all.
    const QString stored = QStringLiteral("{\"date\":\"2024-03-01T00:00:00.000Z\",\"monthlyCosts\":[1612,\"n/a\"]}");
    AddUtility({QStringLiteral("Gas"), QStringLiteral("Acme Gas"), QString(), 1, stored});
    Open(TViewEnum::BuildingInfo);
    TapRow(0, kRight);
    ASSERT_NE(Editor(), nullptr);
    // Asks for visibility including the parents, so a label shown inside a hidden panel would not
    // pass.
    EXPECT_TRUE(EditorView().lblUnreadable->ParentedVisible());
    EXPECT_EQ(EditorView().lblUnreadable->GetText(), QString::fromLatin1(TSubControllerEditUtility::kFiguresUnreadable));
    EXPECT_FALSE(EditorView().edtDate->Enabled());
    EXPECT_TRUE(EditorView().edtDate->IsEmpty());
    for (int m = 0; m < 12; ++m) {
        EXPECT_FALSE(EditorView().monthCost[m]->Enabled()) << m;
        EXPECT_FALSE(EditorView().monthUsage[m]->Enabled()) << m;
        EXPECT_EQ(EditorView().monthCost[m]->GetText(), QString()) << m;
    }
    Screenshot(QStringLiteral("UtilityEditorFiguresUnreadable"));
    // The other fields are still the user's: the account changed, Done.
    Enter(EditorView().EdtAccount, QStringLiteral("A-77"));
    CloseEditor();
    ASSERT_EQ(Editor(), nullptr);
    Leave();
    const TIBF_Utility& utility = *(*file->Utilities())[0];
    EXPECT_EQ(utility.AccountNumber().ValueOrDefault(QString()), QStringLiteral("A-77"));
    // The account was written while the text is the same to the letter, with 1612 and "n/a" still
    // in it.
    EXPECT_EQ(utility.JSONData().ValueOrDefault(QString()), stored);
}

// Traces how the vendor offer is put together: script lists before the program's, fuel types that
// already have a row left out, and names that differ only in case offered once. It then adds a
// utility from the offer and checks that the offer shrinks.
TEST_F(BuildingInfo, NewUtilitiesAreOfferedTheVendorsOfFuelTypesWithoutARow) {
    SignInOnly();
    TIBF_Program* program = files->AddProgram(QStringLiteral("Residential"));
    // The building type list is there to show that only fuel provider lists supply vendors.
    // "Ignored" must not appear, because the override below replaces the program's Electric list.
    program->SetValueListValues(ValueListsDocument({
        {QStringLiteral("IBF_VL_FuelProvider_Gas"), {QStringLiteral("Acme Gas"), QStringLiteral("Shared")}},
        {QStringLiteral("IBF_VL_FuelProvider_Oil"), {QStringLiteral("shared"), QStringLiteral("OilCo")}},
        {QStringLiteral("IBF_VL_FuelProvider_Electric"), {QStringLiteral("Ignored")}},
        {QStringLiteral("IBF_VL_BuildingType"), {QStringLiteral("Office")}},
    }));
    app->SaveAnchor();
    // The scripts' list of the same fuel type comes first and takes the program's place.
    TemporaryValueListOverrides().AddOverride(QStringLiteral("IBF_VL_FuelProvider_Electric"),
                                             {QStringLiteral("SHARED"), QStringLiteral("Volt")});
    StartWith([program](testsupport::FileBuilder& b) {
        b.Program(program).DynamicUI([](JSONDynamicUIConfiguration& c) { c.isBtnAddUtilityVisible = true; });
    });
    // Written in lower case while the list's name says "Gas"; the row must still take Gas's
    // vendors off the offer.
    AddUtility({QStringLiteral("gas"), QStringLiteral("Acme Gas"), QString(), 1});
    Open(TViewEnum::BuildingInfo);
    // Electric comes first from the override with SHARED and Volt. Gas has a row and is skipped.
    // Of Oil's two vendors, "shared" repeats SHARED apart from case and is dropped, which leaves
    // OilCo: three in all.
    const TPossibleVendors expected = {{QStringLiteral("SHARED"), QStringLiteral("IBF_VL_FuelProvider_Electric")},
                                       {QStringLiteral("Volt"), QStringLiteral("IBF_VL_FuelProvider_Electric")},
                                       {QStringLiteral("OilCo"), QStringLiteral("IBF_VL_FuelProvider_Oil")}};
    EXPECT_EQ(Ctl().possibleNewVendors, expected);

    // A utility added with an Oil vendor takes Oil's vendors off the offer.
    Tap(View()->btnAddUtility);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(EditorView().lblTitle->GetText(), QStringLiteral("Add New Vendor"));
    ASSERT_EQ(EditorView().cbVendor->Count(), 3);
    // Adding with vendors on offer shows the drop-down and hides the typed vendor field.
    EXPECT_TRUE(EditorView().cbVendor->Visible());
    EXPECT_FALSE(EditorView().edtVendor->Visible());
    EXPECT_TRUE(EditorView().edtDate->IsEmpty());
    // The two unit costs start differently: the peak one shows 0 and the ordinary one is empty.
    EXPECT_EQ(EditorView().EdtPeakUnitCost->GetText(), QStringLiteral("0"));
    EXPECT_EQ(EditorView().EdtUnitCost->GetText(), QString());
    Screenshot(QStringLiteral("RecordsUtilityEditorAdd"));
    Tap(EditorView().cbVendor);
    // Nothing is selected at first, so the first Down goes to SHARED, the second to Volt and the
    // third to OilCo. Return takes it.
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    ASSERT_EQ(EditorView().cbVendor->SelectedText(), QStringLiteral("OilCo"));
    // The vendor picked also decides the fuel type: OilCo came from the Oil list, so the title
    // changes with it.
    EXPECT_EQ(EditorView().lblTitle->GetText(), QStringLiteral("Add Oil Vendor"));
    Enter(EditorView().EdtAccount, QStringLiteral("A-7"));
    Enter(EditorView().EdtUnitCost, QStringLiteral("0.9"));
    Enter(EditorView().EdtAnnualCost, QStringLiteral("90"));
    // Worked out by the editor from the two values typed before: 90 / 0.9 = 100.
    EXPECT_EQ(EditorView().edtAnnualUsage->GetText(), QStringLiteral("100"));
    CloseEditor();
    EXPECT_EQ(RecordsFixture::RowTexts(*View()->lvUtilities),
              QStringList({QStringLiteral("gas Vendor: Acme Gas"), QStringLiteral("Oil Vendor: OilCo")}));
    // Oil has a row now, so its one remaining vendor is off the offer. The two Electric vendors
    // stay, as Electric still has none.
    const TPossibleVendors left = {{QStringLiteral("SHARED"), QStringLiteral("IBF_VL_FuelProvider_Electric")},
                                   {QStringLiteral("Volt"), QStringLiteral("IBF_VL_FuelProvider_Electric")}};
    EXPECT_EQ(Ctl().possibleNewVendors, left);
    // 2 * 90 + 85 = 265; the new row counts although nothing is stored for it yet.
    EXPECT_EQ(View()->layUtilities->Height(), 2 * 90 + 85);
    Screenshot(QStringLiteral("RecordsBuildingInfoRows"));
    // Stored when the screen is left.
    EXPECT_EQ(file->Utilities()->Count(), 1);
    Leave();
    ASSERT_EQ(file->Utilities()->Count(), 2);
    TIBF_Utility* oil = (*file->Utilities())[1];
    EXPECT_EQ(oil->FuelType(), QStringLiteral("Oil"));
    EXPECT_EQ(oil->Name(), QStringLiteral("OilCo"));
    EXPECT_EQ(oil->AccountNumber().ValueOrDefault(QString()), QStringLiteral("A-7"));
    EXPECT_EQ(oil->Usage().ValueOrDefault(0), 100);
    // Shows that the new entity was handed to the object manager and not merely added to the
    // file's list.
    EXPECT_TRUE(app->ObjectManager()->IsAttached(oil));
}

// A utility added with Done is a row like the others: "Edit..." opens it with its
// values in the editing mode, and Done there changes that row in place. Read back
// through a second manager on the store.
TEST_F(BuildingInfo, AUtilityAddedWithDoneIsEditedInPlace) {
    SignInOnly();
    TIBF_Program* program = files->AddProgram(QStringLiteral("Residential"));
    // No utility exists at first, so the offer holds both fuel types. The first entry is Harbor
    // Electric Co-op, which is why a single Down is enough further on.
    program->SetValueListValues(ValueListsDocument({
        {QStringLiteral("IBF_VL_FuelProvider_Electric"),
         {QStringLiteral("Harbor Electric Co-op"), QStringLiteral("City Power & Light")}},
        {QStringLiteral("IBF_VL_FuelProvider_Oil"), {QStringLiteral("Northeast Fuel Oil")}},
    }));
    app->SaveAnchor();
    StartWith([program](testsupport::FileBuilder& b) {
        b.Program(program).DynamicUI([](JSONDynamicUIConfiguration& c) { c.isBtnAddUtilityVisible = true; });
    });
    Open(TViewEnum::BuildingInfo);
    Tap(View()->btnAddUtility);
    ASSERT_NE(Editor(), nullptr);
    Tap(EditorView().cbVendor);
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    ASSERT_EQ(EditorView().cbVendor->SelectedText(), QStringLiteral("Harbor Electric Co-op"));
    Enter(EditorView().EdtAccount, QStringLiteral("E-5501"));
    Enter(EditorView().EdtUnitCost, QStringLiteral("0.2"));
    Enter(EditorView().EdtAnnualCost, QStringLiteral("240"));
    // A monthly figure is typed as well, so the test also follows the monthly data of a new
    // utility into the store.
    Enter(EditorView().monthCost[0], QStringLiteral("20"));
    CloseEditor();
    // Done has added one copy to the controller; the edit that follows must not add a second.
    ASSERT_EQ(Ctl().utilityDTOs.size(), 1u);

    TapRow(0, kRight);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(EditorView().lblTitle->GetText(), QStringLiteral("Edit Electric Vendor"));
    // Electric has its row by now and is off the offer for new utilities, yet editing must still
    // show the drop-down with the vendor chosen.
    EXPECT_TRUE(EditorView().cbVendor->Visible());
    EXPECT_EQ(EditorView().cbVendor->SelectedText(), QStringLiteral("Harbor Electric Co-op"));
    EXPECT_EQ(EditorView().EdtAccount->GetText(), QStringLiteral("E-5501"));
    EXPECT_EQ(EditorView().EdtUnitCost->GetText(), QStringLiteral("0.2"));
    EXPECT_EQ(EditorView().EdtAnnualCost->GetText(), QStringLiteral("240"));
    // Worked out while adding, 240 / 0.2 = 1200, and shown again from the row's values.
    EXPECT_EQ(EditorView().edtAnnualUsage->GetText(), QStringLiteral("1200"));
    EXPECT_EQ(EditorView().monthCost[0]->GetText(), QStringLiteral("20"));
    Enter(EditorView().EdtAccount, QStringLiteral("E-5502"));
    CloseEditor();
    // Still a single row after the second Done, with the new account number in its detail line.
    EXPECT_EQ(RecordsFixture::RowTexts(*View()->lvUtilities),
              QStringList{QStringLiteral("Electric Vendor: Harbor Electric Co-op")});
    EXPECT_EQ(Rows()[0].Det1, QStringLiteral("Account Number: E-5502"));
    Leave();

    // Opened after Leave, because leaving is what writes the rows to the store.
    const auto store = SecondStore();
    const TIBF_File* stored = StoredFile(*store);
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->Utilities()->Count(), 1);
    const TIBF_Utility* utility = (*stored->Utilities())[0];
    EXPECT_EQ(utility->FuelType(), QStringLiteral("Electric"));
    EXPECT_EQ(utility->Name(), QStringLiteral("Harbor Electric Co-op"));
    EXPECT_EQ(utility->AccountNumber().ValueOrDefault(QString()), QStringLiteral("E-5502"));
    EXPECT_EQ(utility->Cost().ValueOrDefault(0), 240);
    const auto data = UtilityDataFromJSONString(utility->JSONData().ValueOrDefault(QString()));
    EXPECT_EQ(data->monthlyCosts[0], 20);
}

// Both utilities have the same fuel type, so the screen cannot tell them apart by it: an edit or a
// removal matched by fuel type would hit the first one instead of the second.
TEST_F(BuildingInfo, TwoUtilitiesOfOneFuelTypeKeepTheirOwnValues) {
    StartWith();
    TIBF_Utility* first = AddUtility({QStringLiteral("Gas"), QStringLiteral("North Gas"), QStringLiteral("N-1"), 0.5});
    TIBF_Utility* second = AddUtility({QStringLiteral("Gas"), QStringLiteral("South Gas"), QStringLiteral("S-1"), 0.6});
    Open(TViewEnum::BuildingInfo);
    TapRow(1, kRight);
    ASSERT_NE(Editor(), nullptr);
    // With no value lists the vendor is typed, so the name is read from the edit and not from the
    // drop-down.
    EXPECT_EQ(EditorView().edtVendor->GetText(), QStringLiteral("South Gas"));
    Enter(EditorView().EdtAccount, QStringLiteral("S-2"));
    CloseEditor();
    Leave();
    // The entities are compared after leaving, when the copies were written back. The first must
    // be untouched, and the second must differ only in its account.
    EXPECT_EQ(first->Name(), QStringLiteral("North Gas"));
    EXPECT_EQ(first->AccountNumber().ValueOrDefault(QString()), QStringLiteral("N-1"));
    EXPECT_EQ(second->Name(), QStringLiteral("South Gas"));
    EXPECT_EQ(second->AccountNumber().ValueOrDefault(QString()), QStringLiteral("S-2"));
    EXPECT_EQ(second->UnitCost().ValueOrDefault(0), 0.6);
    // Removing the second removes that one.
    Open(TViewEnum::BuildingInfo);
    dialogs.Script({ui::mrYes});
    TapRow(1, kMiddleRight);
    Drain();
    ASSERT_EQ(file->Utilities()->Count(), 1);
    // Compares the object itself: the first utility remains, not a new one with equal values.
    EXPECT_EQ((*file->Utilities())[0], first);
    Leave();
}

// Done without a vendor says it is required and keeps the editor open, editing and
// adding alike: the bill and its figures are never dropped on leaving. Read back
// through a second manager on the store.
TEST_F(BuildingInfo, DoneWithoutAVendorIsRefusedAndNoBillIsDropped) {
    StartWith([](testsupport::FileBuilder& b) {
        b.DynamicUI([](JSONDynamicUIConfiguration& c) { c.isBtnAddUtilityVisible = true; });
    });
    TIBF_Utility* gas = AddUtility({QStringLiteral("Gas"), QStringLiteral("Acme Gas"), QString(), 0.5});
    AddUtility({QStringLiteral("Oil"), QStringLiteral("OilCo"), QString(), 0.7});
    // Kept from the start so that the second store can find the very same utility later, whatever
    // its vendor is by then.
    const rtl::TGUID gasID = gas->ID;
    const QString refused = QString::fromLatin1(TSubControllerEditUtility::kVendorRequired);
    Open(TViewEnum::BuildingInfo);

    // Editing: the vendor cleared, figures typed; Done refuses and the editor stays.
    TapRow(0, kRight);
    // The vendor is cleared before the cost is typed, so the refusal comes while there are figures
    // that could be lost.
    Enter(EditorView().edtVendor, QString());
    Enter(EditorView().EdtAnnualCost, QStringLiteral("640"));
    // Tapped directly and not through CloseEditor, since the editor has to stay open here.
    Tap(EditorView().btnDone);
    Drain();
    ASSERT_NE(Editor(), nullptr);
    // After a refusal the button must be usable again, or the user could not finish after typing a
    // vendor.
    EXPECT_TRUE(EditorView().btnDone->AbsoluteEnabled());
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    EXPECT_EQ(dialogs.Texts().back(), refused);
    // A vendor typed again: Done applies the figures.
    Enter(EditorView().edtVendor, QStringLiteral("Blue Flame"));
    CloseEditor();
    // No note is left on the row: the vendor is back and the unit cost was 0.5 all along.
    EXPECT_EQ(Rows()[0].Det2, QString());

    // Adding: figures typed, no vendor picked; Done refuses, Cancel adds nothing.
    Tap(View()->btnAddUtility);
    ASSERT_NE(Editor(), nullptr);
    Enter(EditorView().EdtAnnualCost, QStringLiteral("90"));
    Enter(EditorView().EdtUnitCost, QStringLiteral("0.9"));
    // Counted before the tap, because the earlier refusal has the same text. Exactly one more
    // message shows that this tap was refused too.
    const int messages = int(dialogs.Texts().size());
    Tap(EditorView().btnDone);
    Drain();
    ASSERT_NE(Editor(), nullptr);
    ASSERT_EQ(int(dialogs.Texts().size()), messages + 1);
    EXPECT_EQ(dialogs.Texts().back(), refused);
    CloseEditor(false);
    Leave();

    const auto store = SecondStore();
    const TIBF_File* stored = StoredFile(*store);
    ASSERT_NE(stored, nullptr);
    // Gas and Oil only: the cancelled addition left no third utility behind.
    ASSERT_EQ(stored->Utilities()->Count(), 2);
    const TIBF_Utility* storedGas = store->Find<TIBF_Utility>(gasID);
    ASSERT_NE(storedGas, nullptr);
    EXPECT_EQ(storedGas->Name(), QStringLiteral("Blue Flame"));
    // The cost typed before the refusal survived it and was stored with the new vendor.
    EXPECT_EQ(storedGas->Cost().ValueOrDefault(0), 640);
}

// Removing a row writes the pending edits of the rows to their entities and then builds the copies
// anew. Without the write first, the edit of the Gas row would be lost when the copies are read
// again.
TEST_F(BuildingInfo, RemovingARowSavesTheOtherRowsFirstAndReadsThemAgain) {
    StartWith();
    TIBF_Utility* gas = AddUtility({QStringLiteral("Gas"), QStringLiteral("Acme Gas"), QStringLiteral("G-1"), 0.5});
    AddUtility({QStringLiteral("Oil"), QStringLiteral("OilCo"), QStringLiteral("O-1"), 0.7});
    Open(TViewEnum::BuildingInfo);
    TapRow(0, kRight);
    Enter(EditorView().EdtAccount, QStringLiteral("G-2"));
    CloseEditor();
    // Done changes only the controller's copy; the entity keeps the old account until the rows are
    // saved.
    EXPECT_EQ(gas->AccountNumber().ValueOrDefault(QString()), QStringLiteral("G-1"));
    // No leaves everything as it was.
    dialogs.Script({ui::mrNo, ui::mrYes});
    TapRow(1, kMiddleRight);
    Drain();
    EXPECT_EQ(file->Utilities()->Count(), 2);
    // Taken after the declined removal and used only for comparison; the object must not be
    // touched once the rows have been read again.
    TControllerUtilityDTO* before = Ctl().utilityDTOs[0].get();
    TapRow(1, kMiddleRight);
    Drain();
    // The edit of the other row reached its entity during the removal, before the screen was left.
    EXPECT_EQ(gas->AccountNumber().ValueOrDefault(QString()), QStringLiteral("G-2"));
    ASSERT_EQ(file->Utilities()->Count(), 1);
    ASSERT_EQ(Ctl().utilityDTOs.size(), 1u);
    EXPECT_NE(Ctl().utilityDTOs[0].get(), before);  // read again from the entities
    EXPECT_EQ(Rows()[0].Det1, QStringLiteral("Account Number: G-2"));
    Leave();
}

// Runs the open file first and the done one second, in one session. Marking a file as done
// disables the generated editors, while adding notes and editing utilities must go on working.
TEST_F(BuildingInfo, TheGeneratedEditorsWriteTheRecordAndAFileMarkedDoneDisablesOnlyThem) {
    for (const bool done : {false, true}) {
        SCOPED_TRACE(done ? "done" : "open");
        // True only in the first pass; the second uses the sign-in, the start and the class
        // mapping of the first.
        if (!files) SignInOnly();
        testsupport::FileBuilder builder = files->File(done ? QStringLiteral("Done Co") : QStringLiteral("Open Co"));
        if (done) builder.MarkedAsDone();
        file = builder.Save().file;
        if (!done) {
            Start();
            MapRecordClass(QStringLiteral("Building"), QStringLiteral("IBF_BuildingInfo"),
                           {{QStringLiteral("Facility Label"), QStringLiteral("FacilityLabel"), QStringLiteral("string")},
                            {QStringLiteral("Total Area"), QStringLiteral("TotalArea"), QStringLiteral("double")}});
        }
        // The building record as the server sends it, with its class.
        auto* building = new TIBF_BuildingInfo();
        // The name ties the record to the mapping above, which supplies the properties the editors
        // are generated for.
        building->SetClassIdentifier(QStringLiteral("Building"));
        // Set before the screen opens, so that the editors are generated for this record.
        file->SetBuildingInfo(building);
        AddUtility({QStringLiteral("Gas"), QStringLiteral("Acme Gas"), QString(), 0.5});
        Open(TViewEnum::BuildingInfo);
        Settle();
        EXPECT_EQ(View()->layGeneratedContent->Enabled(), !done);
        // Checks that editors were really generated, so the enabled state is not tested on an
        // empty area.
        EXPECT_GT(View()->layGeneratedContent->Height(), 10);
        EXPECT_TRUE(View()->layNotes->btnAddNote->AbsoluteEnabled());
        TapRow(0, kRight);
        EXPECT_NE(Editor(), nullptr);
        CloseEditor(false);
        TBOEditorAdpaterItem* label =
            Ctl().generatedViewController->LayoutGenerator().GetBOEditorAdapter()->FindByPropertyName(
                QStringLiteral("Facility Label"));
        ASSERT_NE(label, nullptr);
        auto* edit = dynamic_cast<ui::Edit*>(label->editor);
        ASSERT_NE(edit, nullptr);
        if (!done) {
            // Typing goes through the window, so the editors are scrolled into view first.
            View()->VertScrollBox1->SetViewportPosition({0, View()->layGeneratedContent->Position().y});
            Enter(edit, QStringLiteral("Main hall"));
            Settle();
            // Checked before leaving: unlike the utility rows, these editors write to the record
            // as soon as a value is entered.
            EXPECT_EQ(file->BuildingInfo()->FacilityLabel(), QStringLiteral("Main hall"));
            View()->VertScrollBox1->SetViewportPosition({0, 0});
            Screenshot(QStringLiteral("RecordsBuildingInfoEditors"));
        } else {
            // Includes the state of the parents, so the edit counts as disabled when the area
            // around it is.
            EXPECT_FALSE(edit->AbsoluteEnabled());
        }
        Leave();
    }
}

// The values the generated editors show read alike: the drop-down list of a value list
// without typed entries ("Retail") in the same size, weight and colour as the typed
// fields and the drop-down that takes typing, before and after a pick in its list.
TEST_F(BuildingInfo, EveryGeneratedEditorShowsItsValueInTheSameFont) {
    StartWith();
    // Three kinds of editor come from these rows: a value list gives a drop-down, no list gives a
    // plain edit, and a list with the last flag set gives a drop-down that takes typing. The casts
    // below depend on this.
    MapRecordClass(QStringLiteral("Building"), QStringLiteral("IBF_BuildingInfo"),
                   {{QStringLiteral("Building Type"), QStringLiteral("BuildingType"), QStringLiteral("string"),
                     QStringLiteral("IBF_VL_BuildingType")},
                    {QStringLiteral("Facility Label"), QStringLiteral("FacilityLabel"), QStringLiteral("string")},
                    {QStringLiteral("Building Status"), QStringLiteral("BuildingStatus"), QStringLiteral("string"),
                     QStringLiteral("IBF_VL_BuildingStatus"), true}});
    TemporaryValueListOverrides().AddOverride(QStringLiteral("IBF_VL_BuildingType"),
                                              {QStringLiteral("Office"), QStringLiteral("Retail"),
                                               QStringLiteral("Restaurant")});
    TemporaryValueListOverrides().AddOverride(QStringLiteral("IBF_VL_BuildingStatus"),
                                              {QStringLiteral("Existing"), QStringLiteral("New")});
    auto* building = new TIBF_BuildingInfo();
    building->SetClassIdentifier(QStringLiteral("Building"));
    building->SetBuildingType(QStringLiteral("Retail"));
    building->SetFacilityLabel(QStringLiteral("Main store"));
    building->SetBuildingStatus(QStringLiteral("Existing"));
    file->SetBuildingInfo(building);
    Open(TViewEnum::BuildingInfo);
    Settle();
    TDetailViewBOEditorAdapter* adapter = Ctl().generatedViewController->LayoutGenerator().GetBOEditorAdapter();
    // Gives null for a property without an editor, so the assertions below report it instead of
    // the test following a null pointer.
    const auto editor = [&](const char* name) -> ui::Control* {
        TBOEditorAdpaterItem* item = adapter->FindByPropertyName(QString::fromLatin1(name));
        return item ? item->editor : nullptr;
    };
    auto* type = dynamic_cast<ui::ComboBox*>(editor("Building Type"));
    auto* label = dynamic_cast<ui::Edit*>(editor("Facility Label"));
    auto* status = dynamic_cast<ui::ComboEdit*>(editor("Building Status"));
    ASSERT_NE(type, nullptr);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(type->SelectedText(), QStringLiteral("Retail"));
    View()->VertScrollBox1->SetViewportPosition({0, View()->layGeneratedContent->Position().y});
    host->Flush();
    Screenshot(QStringLiteral("RecordsBuildingInfoDropDowns"));

    // Compares size, style and colour but not the font family.
    const auto same = [](const ui::TextSettings& a, const ui::TextSettings& b) {
        return a.font.size == b.font.size && a.font.style == b.font.style && a.fontColor == b.fontColor;
    };
    // A reference to the plain edit's settings, which serve as the measure for the other two
    // editors. The fixed values checked next keep the test from passing when the three are alike
    // but wrong.
    const ui::TextSettings& typed = label->TextSettings();
    EXPECT_EQ(typed.font.size, 16);
    EXPECT_TRUE(typed.font.style & ui::FontBold);
    EXPECT_EQ(typed.fontColor, 0xFF000000u);
    EXPECT_TRUE(same(type->TextSettings(), typed));
    EXPECT_TRUE(same(status->TextSettings(), typed));

    // A pick in the list, through the window: stored, and shown as before.
    Tap(type);
    ASSERT_TRUE(type->DroppedDown());
    // Looks up the position by text, so the test does not depend on the order of the list.
    Tap(type->ListBox()->ItemByIndex(type->Items().IndexOf(QStringLiteral("Restaurant"))));
    Settle();
    EXPECT_EQ(type->SelectedText(), QStringLiteral("Restaurant"));
    // The pick is in the record before the screen is left, as with the typed editors.
    EXPECT_EQ(building->BuildingType(), QStringLiteral("Restaurant"));
    // Compared again because picking sets the shown text anew, which could bring back another
    // font.
    EXPECT_TRUE(same(type->TextSettings(), typed));
    Leave();
}

// A form whose generation fails.
class FailingForm : public TViewControllerBase {
public:
    void SetBusinessObject(rtl::TObject*, bool, TBOBaseObject*, const TransformationV1*, const QString&) override {}
    // Notes whether the parent is within an update at this moment, then fails, so the test can see
    // both that the update was begun and that it is ended in spite of the exception.
    void CreateView(ui::Control* parent, ui::ComboBox*, bool, bool) override {
        updatingDuringCreate = parent->IsUpdating();
        throw rtl::Exception(QStringLiteral("Error in collect groups"));
    }
    void UpdateView(ui::Control*) override {}
    void FreeView() override {}
    bool IsBOChanged() override { return false; }
    void ClearBOChanged() override {}
    void UpdateGroupStatus() override {}
    // Starts as false, so it also shows whether CreateView was reached at all.
    bool updatingDuringCreate = false;
};

// Hands a form that throws to the function that generates the editors, on the layout of the open
// screen, and checks that the exception stays inside it.
TEST_F(BuildingInfo, AFailureWhileTheEditorsAreGeneratedIsShownAndTheLayoutLetGo) {
    StartWith();
    Open(TViewEnum::BuildingInfo);
    FailingForm form;
    ui::Layout& layout = *View()->layGeneratedContent;
    // The failure comes back as false; an exception getting out here would end the test.
    EXPECT_FALSE(CreateRecordEditors(form, layout, false));
    EXPECT_TRUE(form.updatingDuringCreate);
    // A layout left in its updating state would hold back later changes, so the update has to be
    // ended on the failing path too.
    EXPECT_FALSE(layout.IsUpdating());
    Drain();
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    // The message is the exception's own text behind a fixed beginning that names the step.
    EXPECT_EQ(dialogs.Texts().back(), QStringLiteral("Exception in CreateView: Error in collect groups"));
    // The screen goes on: the rows and the way back answer.
    Leave();
    // Arriving at Home shows that the failure did not block the way out of the screen.
    EXPECT_EQ(Current(), TViewEnum::Home);
}

}  // namespace
