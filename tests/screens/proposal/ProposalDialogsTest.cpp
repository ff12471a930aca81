// The item cost dialog and the class type filter dialog, over the proposal workspace
// in the window: margins and taxes applied through taps and typing, Done and Cancel,
// the price method kept in the settings row; the class list of the file's items, the
// filter read and written as comma text, and the workspace applying it; a box that does
// not read refused naming its field.

#include "app/ApplicationObject.h"
#include "app/StartupObject.h"
#include "app/StyledButtons.h"
#include "documents/MeasuresAndProposals.h"
#include "model/Settings.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TextControl.h"
#include "screens/proposal/ControllerProposalNew.h"
#include "screens/proposal/ProposalDialogs.h"
#include "screens/proposal/ProposalViewNew.h"
#include "tests/screens/proposal/support/ProposalFixture.h"

using namespace proposaltest;

namespace {

// Items of the classes B, a and A (met in that order) and one with a blank.
const std::vector<AreaSpec> kClassAreas = {
    {QStringLiteral("Kitchen"),
     {{QStringLiteral("Tube"), QStringLiteral("B")}, {QStringLiteral("Lamp"), QStringLiteral("a")}}},
    {QStringLiteral("Hall"),
     {{QStringLiteral("Bulb"), QStringLiteral("A")}, {QStringLiteral("Sconce"), QStringLiteral("Wall Lamp")}}},
};
// Only Tube and Sconce have a replacement, so the workspace grid starts with two rows, while the
// class list also offers the class "a" of an item without one.
const std::vector<OptionSpec> kClassOptions = {
    {QStringLiteral("T-TUBE"), QStringLiteral("exchange"), QStringLiteral("Tube"), QStringLiteral("LED Tube"),
     QStringLiteral("B"), {{QStringLiteral("Kitchen"), 1}}, {10, 5, 0, 0, 0, 0}},
    {QStringLiteral("T-SCONCE"), QStringLiteral("exchange"), QStringLiteral("Sconce"), QStringLiteral("LED Sconce"),
     QStringLiteral("Wall Lamp"), {{QStringLiteral("Hall"), 1}}, {20, 5, 0, 0, 0, 0}},
};

// The text control under `root` with that name and text, or null.
ui::Control* TextUnder(ui::Control* root, const QString& name, const QString& text) {
    // Searches depth first and returns the first match. A null root gives null, so the current
    // dialog can be passed without a check of its own.
    if (!root) return nullptr;
    if (const auto* t = dynamic_cast<ui::Text*>(root); t && t->Name() == name && t->GetText() == text) return root;
    for (ui::Control* child : root->Controls())
        if (ui::Control* found = TextUnder(child, name, text)) return found;
    return nullptr;
}

// Each test starts inside the workspace with the same file. OpenCost and OpenFilter put a dialog
// over its view and return the dialog's view, which is usable until that dialog is reset or
// replaced by another call.
class CostAndFilterDialogs : public ProposalFixture {
protected:
    void SetUp() override {
        ProposalFixture::SetUp();
        file = MakeFile(0, kClassAreas, kClassOptions);
        Enter(file);
    }
    void TearDown() override {
        // The dialogs were presented over the workspace's view, so they are destroyed before it is
        // left.
        costDialog.reset();
        filterDialog.reset();
        // Leaves only if the workspace is still the current view, so the teardown also copes with
        // a test that ended somewhere else.
        if (View() && Current() == TViewEnum::EditProposalNew) Leave();
        ProposalFixture::TearDown();
    }
    // A cost dialog over the workspace with the values given.
    TSubViewFrmProposalItemCost& OpenCost(double costMaterial, double costLabor, double priceMaterial = 0,
                                          double priceLabor = 0) {
        costDialog = std::make_unique<TSubControllerProposalItemCost>(*app);
        // The values go into the dto before Present, which is when the dialog is shown with them.
        // The taxes 1 and 2 and row 7 are fixed, so tests can tell whether a value was kept.
        TSubControllerProposalItemCostDTO& dto = *costDialog->dto;
        dto.title = QStringLiteral("LED Tube");
        dto.costMaterial = costMaterial;
        dto.costLabor = costLabor;
        dto.priceMaterial = priceMaterial;
        dto.priceLabor = priceLabor;
        dto.taxMaterial = 1;
        dto.taxInstallation = 2;
        dto.row = 7;
        closed = 0;
        // Closing is only counted. The controller stays alive in costDialog, so a test can still
        // read the returned dto after Done or Cancel.
        costDialog->OnClose = [this](rtl::TObject*) { ++closed; };
        costDialog->Present(View());
        host->Grab();
        return *costDialog->view;
    }
    TSubViewFrmProposalFilter& OpenFilter(const QString& filter) {
        filterDialog = std::make_unique<TSubControllerProposalFilter>(*app);
        filterDialog->dto->filterString = filter;
        closed = 0;
        filterDialog->OnClose = [this](rtl::TObject*) { ++closed; };
        filterDialog->Present(View());
        host->Grab();
        return *filterDialog->view;
    }
    // Taps the check box of a row of the class list.
    void TapCheck(ui::ListBox* list, int index) {
        ui::ListBoxItem* item = list->ItemByIndex(index);
        // A failed assertion returns from this helper only, and the calling test goes on. It also
        // requires the helper to return void.
        ASSERT_NE(item, nullptr);
        const ui::RectF check = item->CheckRect();
        // The check box's rectangle is relative to its row, so its middle is converted to window
        // coordinates before the tap. A tap elsewhere on the row would not test the box itself.
        const ui::PointF middle = item->LocalToAbsolute({(check.left + check.right) / 2, (check.top + check.bottom) / 2});
        TapAt(QPointF(middle.x, middle.y));
    }
    static QStringList Checked(const ui::ListBox* list) {
        QStringList checked;
        for (int i = 0; i < list->Count(); ++i)
            if (list->ItemByIndex(i)->IsChecked()) checked << list->ItemByIndex(i)->GetText();
        return checked;
    }
    // Reads a box through its own parser, so a box that does not read fails the test with its
    // message. The function returns a value, which rules out a fatal assertion here.
    static double Num(const TProposalNumberBox* box) {
        double value = -1;
        QString message;
        EXPECT_TRUE(box->ReadValue(value, message)) << message.toStdString();
        return value;
    }

    TIBF_File* file = nullptr;
    std::unique_ptr<TSubControllerProposalItemCost> costDialog;
    std::unique_ptr<TSubControllerProposalFilter> filterDialog;
    int closed = 0;
};

TEST_F(CostAndFilterDialogs, TheMarginTurnsCostsIntoPricesForTheSelectedParts) {
    struct Case {
        const char* name;
        int selector;
        const char* margin;
        double priceMaterial, priceLabor;
    };
    // With costs of 100 and 40, a margin of 10 gives 110 and 44. A part that is not selected keeps
    // its given price, 3 or 7. An emptied margin counts as zero, so the prices become the bare
    // costs.
    const Case cases[] = {
        {"both", 0, "10", 110, 44},
        {"material only", 1, "10", 110, 7},
        {"labor only", 2, "10", 3, 44},
        {"emptied margin", 0, "", 100, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSubViewFrmProposalItemCost& view = OpenCost(100, 40, 3, 7);
        EXPECT_EQ(view.lblTitle->GetText(), QStringLiteral("Cost and price for LED Tube"));
        // The dialog opens with a margin of 10 and a tax of 0; other tests apply the margin
        // without typing one.
        EXPECT_EQ(Num(view.edtPriceMargin), 10);
        EXPECT_EQ(Num(view.edtTax), 0);
        // The selector is set in every case, so none depends on the position the dialog opened at.
        Pick(view.cbMarginSelector, c.selector);
        TypeInto(view.edtPriceMargin, QString::fromLatin1(c.margin));
        Tap(view.btnApplyMargin);
        EXPECT_DOUBLE_EQ(Num(view.edtPriceMaterial), c.priceMaterial);
        EXPECT_DOUBLE_EQ(Num(view.edtPriceLabor), c.priceLabor);
        EXPECT_EQ(closed, 0);
        costDialog.reset();
    }
}

TEST_F(CostAndFilterDialogs, TheTaxFollowsThePricesInTheBoxesAndDoneReturnsThem) {
    TSubViewFrmProposalItemCost& view = OpenCost(100, 40);
    Pick(view.cbMarginSelector, 0);
    Tap(view.btnApplyMargin);  // margin 10: 110 and 44
    Pick(view.cbTaxSelector, 0);
    TypeInto(view.edtTax, QStringLiteral("8"));
    Tap(view.btnApplyTax);
    // The tax is taken from the prices just computed, not from the costs: 8 percent of 110 is 8.8
    // and of 44 is 3.52, where the costs would have given 8 and 3.2.
    EXPECT_DOUBLE_EQ(Num(view.edtTaxMaterial), 8.8);
    EXPECT_DOUBLE_EQ(Num(view.edtTaxInstallation), 3.52);
    Screenshot(QStringLiteral("proposal_cost_dialog"));
    // The form's "Material && Labor" shows one ampersand, in the list and in the field.
    for (ui::ComboBox* selector : {view.cbMarginSelector, view.cbTaxSelector}) {
        EXPECT_EQ(selector->Items().ToStringList(), QStringList({"Material & Labor", "Material Only", "Labor Only"}));
        EXPECT_EQ(selector->SelectedText(), QStringLiteral("Material & Labor"));
    }
    Tap(view.btnDone);
    EXPECT_EQ(closed, 1);
    // The dialog has closed but its controller still holds the dto. Done writes the prices and
    // taxes from the boxes into it, while the costs and the row number come back as given.
    const TSubControllerProposalItemCostDTO& dto = *costDialog->dto;
    EXPECT_DOUBLE_EQ(dto.priceMaterial, 110);
    EXPECT_DOUBLE_EQ(dto.priceLabor, 44);
    EXPECT_DOUBLE_EQ(dto.taxMaterial, 8.8);
    EXPECT_DOUBLE_EQ(dto.taxInstallation, 3.52);
    EXPECT_DOUBLE_EQ(dto.costMaterial, 100);
    EXPECT_EQ(dto.row, 7);
}

// Apply reads the boxes it works from: one that does not read is named and nothing
// changes.
TEST_F(CostAndFilterDialogs, AMarginOrTaxOverABoxThatDoesNotReadIsNamedAndChangesNothing) {
    TSubViewFrmProposalItemCost& view = OpenCost(100, 40, 3, 7);
    Pick(view.cbMarginSelector, 0);
    Pick(view.cbTaxSelector, 0);
    struct Case {
        TProposalNumberBox* box;
        const char* typed;
        TKelvaneButton* apply;
        const char* message;
    };
    // Each button is tried with its own percentage and with an amount it works from: the margin
    // reads the costs, the tax reads the prices. "-8" does read as a number but lies outside the
    // range, so its message differs.
    for (const Case& c : {Case{view.edtPriceMargin, "1-2", view.btnApplyMargin, "Margin [%]: \"1-2\" is not a number."},
                          Case{view.edtCostLabor, "4-", view.btnApplyMargin, "Labor Cost: \"4-\" is not a number."},
                          Case{view.edtTax, "-8", view.btnApplyTax, "Tax [%]: \"-8\" is not between 0 and 10000."},
                          Case{view.edtPriceMaterial, "1.2.3", view.btnApplyTax, "Material Price: \"1.2.3\" is not a number."}}) {
        SCOPED_TRACE(c.typed);
        // Taken before the typing and put back at the end of the round, so that each case has
        // exactly one bad box and the message can name no other.
        const QString kept = c.box->GetText();
        TypeInto(c.box, QString::fromLatin1(c.typed));
        Tap(c.apply);
        EXPECT_TRUE(Drain());
        EXPECT_EQ(LastDialog(), QString::fromUtf8(c.message));
        // The texts are compared, not the numbers, because in the last case this box itself holds
        // the unreadable "1.2.3" and must keep it as typed.
        EXPECT_EQ(view.edtPriceMaterial->GetText(), c.box == view.edtPriceMaterial ? QString::fromLatin1(c.typed) : QStringLiteral("3"));
        EXPECT_EQ(view.edtPriceLabor->GetText(), QStringLiteral("7"));
        EXPECT_EQ(view.edtTaxMaterial->GetText(), QStringLiteral("1"));
        EXPECT_EQ(view.edtTaxInstallation->GetText(), QStringLiteral("2"));
        TypeInto(c.box, kept);
    }
    EXPECT_EQ(closed, 0);
}

// Done's refusal as the window draws it over the dialog: it names the field whose box
// does not read; OK, tapped, leaves the dialog open with the text as typed.
TEST_F(CostAndFilterDialogs, TheRefusalDrawnOverTheDialogNamesTheField) {
    // The scope refers to these dialogs, so it is declared after them and ends first when the test
    // returns.
    ui::FormDialogs shown(*form);
    ui::DialogServiceScope shownScope(shown);
    TSubViewFrmProposalItemCost& view = OpenCost(100, 40, 3, 7);
    TypeInto(view.edtPriceMaterial, QStringLiteral("1.2.3"));
    Tap(view.btnDone);
    // Done was refused if a dialog is now showing. The assertion stops the test here, as the
    // lookups below have nothing to search otherwise.
    ASSERT_NE(shown.Current(), nullptr);
    EXPECT_NE(TextUnder(shown.Current(), QStringLiteral("dialogtext"),
                        QStringLiteral("Material Price: \"1.2.3\" is not a number.")),
              nullptr);
    Screenshot(QStringLiteral("proposal_cost_dialog_refusal"));
    // The button is found by both its name and its caption, since other buttons could share the
    // name.
    ui::Control* ok = TextUnder(shown.Current(), QStringLiteral("dialogbutton"), QStringLiteral("OK"));
    ASSERT_NE(ok, nullptr);
    Tap(ok);
    EXPECT_TRUE(Drain());
    EXPECT_EQ(shown.Current(), nullptr);
    EXPECT_EQ(closed, 0) << "the dialog stays open";
    EXPECT_EQ(view.edtPriceMaterial->GetText(), QStringLiteral("1.2.3"));
}

TEST_F(CostAndFilterDialogs, CancelAndTheGreyAroundReturnTheValuesGiven) {
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel);
        TSubViewFrmProposalItemCost& view = OpenCost(100, 40, 3, 7);
        // Uses the margin of 10 the dialog opens with. The changed price, 110 instead of 3, makes
        // sure there is something to discard when the dialog is closed.
        Tap(view.btnApplyMargin);
        EXPECT_DOUBLE_EQ(Num(view.edtPriceMaterial), 110);
        if (cancel) Tap(view.btnCancel);
        else TapAt(QPointF(5, 5));  // the overlay, outside the frame
        EXPECT_EQ(closed, 1);
        // Apply changes only the boxes. The dto is compared with the values OpenCost put in, so a
        // margin that reached it before Done would show up here.
        const TSubControllerProposalItemCostDTO& dto = *costDialog->dto;
        EXPECT_EQ(dto.priceMaterial, 3);
        EXPECT_EQ(dto.priceLabor, 7);
        EXPECT_EQ(dto.taxMaterial, 1);
        EXPECT_EQ(dto.taxInstallation, 2);
        costDialog.reset();
    }
}

TEST_F(CostAndFilterDialogs, BothSelectorsOpenAtThePriceMethodTheMarginSelectorLastKept) {
    TSubViewFrmProposalItemCost& first = OpenCost(100, 40);
    EXPECT_EQ(first.cbMarginSelector->ItemIndex(), 0);
    // The two selectors are set differently on purpose, to show which of them is kept.
    Pick(first.cbMarginSelector, 2);
    Pick(first.cbTaxSelector, 1);
    Tap(first.btnDone);
    // The default of -1 is not an index of the selector, so a setting that was never written
    // cannot pass for a kept one.
    EXPECT_EQ(app->StartupObject().Settings()->ApplyPriceMethod().ValueOrDefault(-1), 2);
    costDialog.reset();
    TSubViewFrmProposalItemCost& second = OpenCost(100, 40);
    EXPECT_EQ(second.cbMarginSelector->ItemIndex(), 2);
    // The tax selector was left at 1 but opens at 2: both start from the one kept setting, and the
    // tax selector's own choice is not stored.
    EXPECT_EQ(second.cbTaxSelector->ItemIndex(), 2);
}

TEST_F(CostAndFilterDialogs, TheClassListHoldsEachClassOnceInTheOrderOfItsName) {
    struct Case {
        const char* name;
        QString given;
        QStringList checkedAtStart;
        std::vector<int> taps;  // rows whose check box is tapped
        QString returned;
    };
    // Given classes match without regard to case, but the result uses the list's spelling, so "b"
    // returns as "B". Classes the file lacks, such as Zeta, are dropped. In the fourth case
    // tapping row 1 adds B, and the name with a blank comes back quoted.
    const Case cases[] = {
        {"nothing", QString(), {}, {}, QString()},
        {"absent classes", QStringLiteral("Zeta,Omega"), {}, {}, QString()},
        {"ignoring case", QStringLiteral("b"), {"B"}, {}, QStringLiteral("B")},
        {"one with a blank", QStringLiteral("\"wall lamp\",Zeta"), {"Wall Lamp"}, {1}, QStringLiteral("B,\"Wall Lamp\"")},
        {"unchecking all", QStringLiteral("a,B"), {"a", "B"}, {0, 1}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSubViewFrmProposalFilter& view = OpenFilter(c.given);
        EXPECT_EQ(view.lblTitle->GetText(), QStringLiteral("Select Class Type Filter"));
        // The "A" of Hall falls together with the "a" met earlier in Kitchen, and the order
        // ignores case too; otherwise "B" would come before "a".
        EXPECT_EQ(view.lbCheckListBox->Texts(), QStringList({"a", "B", "Wall Lamp"}));
        EXPECT_EQ(Checked(view.lbCheckListBox), c.checkedAtStart);
        for (const int row : c.taps) TapCheck(view.lbCheckListBox, row);
        Tap(view.btnDone);
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(filterDialog->dto->filterString, c.returned);
        filterDialog.reset();
    }
    // The class with a blank reads back as one entry.
    EXPECT_EQ(rtl::SplitCommaText(QStringLiteral("B,\"Wall Lamp\"")), QStringList({"B", "Wall Lamp"}));

    TSubViewFrmProposalFilter& view = OpenFilter(QStringLiteral("B"));
    TapCheck(view.lbCheckListBox, 0);
    Screenshot(QStringLiteral("proposal_class_filter"));
    Tap(view.btnCancel);
    // Tapping row 0 checked "a" as well, but Cancel drops that and the filter given at the start
    // remains.
    EXPECT_EQ(filterDialog->dto->filterString, QStringLiteral("B"));
}

TEST_F(CostAndFilterDialogs, TheWorkspaceFiltersItsGridByTheClassesPicked) {
    using C = TControllerProposalNew;
    EXPECT_EQ(Column(C::colPiProposedItem), QStringList({"LED Tube", "LED Sconce"}));
    Tap(View()->btnChangeClassTypeFilter);
    // The workspace keeps its open dialog in tempSubController. The cast gives null if another
    // kind of dialog, or none, was opened, and the assertion stops the test before it is used.
    auto* dialog = dynamic_cast<TSubControllerProposalFilter*>(Ctl().tempSubController.get());
    ASSERT_NE(dialog, nullptr);
    host->Grab();
    // Row 2 is "Wall Lamp", after "a" and "B".
    TapCheck(dialog->view->lbCheckListBox, 2);
    Tap(dialog->view->btnDone);
    EXPECT_TRUE(Settle());
    // The workspace lets go of the dialog once it is done, so the dialog pointer must not be used
    // from here on.
    EXPECT_EQ(Ctl().tempSubController, nullptr);
    // The filter is comma text, so a class name with a blank is shown and stored in quotes.
    // Without them it could be read back as two classes.
    EXPECT_EQ(View()->edtFilterClassType->GetText(), QStringLiteral("\"Wall Lamp\""));
    EXPECT_EQ(Column(C::colPiProposedItem), QStringList({"LED Sconce"}));
    EXPECT_EQ(Ctl().currentProposal->classIdentifierFilter, QStringLiteral("\"Wall Lamp\""));
    // The filter goes with the proposal: the next visit shows it again.
    Leave();
    Enter(file);
    EXPECT_EQ(View()->edtFilterClassType->GetText(), QStringLiteral("\"Wall Lamp\""));
    EXPECT_EQ(Column(C::colPiProposedItem), QStringList({"LED Sconce"}));
}

}  // namespace
