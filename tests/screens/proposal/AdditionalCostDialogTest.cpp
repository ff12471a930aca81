// The additional cost and saving dialog over the proposal workspace in the window: its
// title by kind, Done with typed values, Cancel and a tap on the grey around it
// returning what it was given, and amounts that are no number refused at Done.

#include "app/StyledButtons.h"
#include "platform/ui/Edit.h"
#include "platform/ui/NumberBox.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TextControl.h"
#include "screens/proposal/AdditionalCostDialog.h"
#include "screens/proposal/ProposalViewNew.h"
#include "tests/screens/proposal/support/ProposalFixture.h"

using namespace proposaltest;

namespace additionalcostdialogtest {

// Each test opens the dialog over the proposal workspace that SetUp enters. The DTO carries values
// both ways: Open fills it, and the tests read the outcome from it through Dto(). It belongs to
// the controller, so results must be checked before `dialog` is reset.
class IncentiveDialog : public ProposalFixture {
protected:
    void SetUp() override {
        ProposalFixture::SetUp();
        Enter(MakeFile(0, {{QStringLiteral("Kitchen"), {{QStringLiteral("Lamp")}}}}, {}));
    }
    void TearDown() override {
        // The dialog lies over the workspace view and so goes first. The workspace is left only if
        // it exists and is still the current view.
        dialog.reset();
        if (View() && Current() == TViewEnum::EditProposalNew) Leave();
        ProposalFixture::TearDown();
    }
    // Replaces any earlier dialog and sets `closed` back to zero, so each pass of a loop counts
    // its own closings. The returned frame is valid only until `dialog` is reset or Open is called
    // again.
    TSubViewFrmProposalIncentive& Open(bool isSaving, const QString& title, double cost, int row) {
        dialog = std::make_unique<TSubControllerProposalIncentive>();
        dialog->dto->title = title;
        dialog->dto->cost = cost;
        dialog->dto->row = row;
        dialog->dto->isSaving = isSaving;
        closed = 0;
        dialog->OnClose = [this](rtl::TObject*) { ++closed; };
        dialog->Present(View());
        host->Grab();
        return *dialog->view;
    }
    const TSubControllerProposalIncentiveDTO& Dto() const { return *dialog->dto; }

    std::unique_ptr<TSubControllerProposalIncentive> dialog;
    int closed = 0;
};

TEST_F(IncentiveDialog, TheTitleBarNamesTheKindTheFieldsShowTheValuesAtEightyPercent) {
    struct Case {
        bool isSaving;
        const char* title;
    };
    for (const Case c : {Case{true, "Additional Saving"}, Case{false, "Additional Cost"}}) {
        SCOPED_TRACE(c.title);
        TSubViewFrmProposalIncentive& frame = Open(c.isSaving, QStringLiteral("Permit"), 12.5, 3);
        EXPECT_EQ(frame.lblTitle->GetText(), QString::fromLatin1(c.title));
        EXPECT_EQ(frame.edtTitle->GetText(), QStringLiteral("Permit"));
        EXPECT_EQ(frame.edtIncentive->GetText(), QStringLiteral("12.5"));
        EXPECT_FLOAT_EQ(frame.Width(), View()->Width() * 0.8f);
        EXPECT_FLOAT_EQ(frame.Height(), View()->Height() * 0.8f);
        EXPECT_EQ(dialog->background->Fill().color, 0x80808080u);
        if (c.isSaving) Screenshot(QStringLiteral("proposal_additional_saving_dialog"));
        dialog.reset();
    }
}

// The dialog closes once with the typed text turned into a number, 250 in place of 10. Row 4 and
// the saving kind, which the test doesn't touch, must come back as given.
TEST_F(IncentiveDialog, DoneReturnsTheTypedTitleAndAmountRowAndKindUnchanged) {
    TSubViewFrmProposalIncentive& frame = Open(true, QStringLiteral("Rebate"), 10, 4);
    TypeInto(frame.edtTitle, QStringLiteral("Utility rebate"));
    TypeInto(frame.edtIncentive, QStringLiteral("250"));
    Tap(frame.btnDone);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(Dto().title, QStringLiteral("Utility rebate"));
    EXPECT_EQ(Dto().cost, 250.0);
    EXPECT_EQ(Dto().row, 4);
    EXPECT_TRUE(Dto().isSaving);
}

TEST_F(IncentiveDialog, CancelAndATapOnTheGreyReturnTheValuesGiven) {
    for (const bool onGrey : {false, true}) {
        SCOPED_TRACE(onGrey ? "grey" : "Cancel");
        TSubViewFrmProposalIncentive& frame = Open(false, QStringLiteral("Permit"), 40, 1);
        // Both fields are changed first, so the checks below would fail if typing wrote straight
        // into the DTO.
        TypeInto(frame.edtTitle, QStringLiteral("Changed"));
        TypeInto(frame.edtIncentive, QStringLiteral("7"));
        // A point this near the window's corner lies beside the frame, which covers only 80
        // percent of the view each way.
        if (onGrey) TapAt(QPointF(5, 5));
        else Tap(frame.btnCancel);
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(Dto().title, QStringLiteral("Permit"));
        EXPECT_EQ(Dto().cost, 40.0);
        EXPECT_EQ(Dto().row, 1);
        EXPECT_FALSE(Dto().isSaving);
        dialog.reset();
    }
}

TEST_F(IncentiveDialog, AnAmountThatIsNoNumberIsRefusedNamingItAnEmptiedOneIsZero) {
    struct Case {
        const char* typed;
        const char* message;  // null: taken
        double cost;
    };
    // Three texts that do not parse, then two numbers outside the limits: -0.5 is below 0 and
    // 100000001 is one above the maximum. These keep the cost of 40 given to Open. The empty text
    // is accepted, without a message, as 0.
    for (const Case& c : {Case{"1..2", "Amount: \"1..2\" is not a number.", 40}, Case{".", "Amount: \".\" is not a number.", 40},
                          Case{"-", "Amount: \"-\" is not a number.", 40}, Case{"-0.5", "Amount: \"-0.5\" is not between 0 and 100000000.", 40},
                          Case{"100000001", "Amount: \"100000001\" is not between 0 and 100000000.", 40}, Case{"", nullptr, 0}}) {
        SCOPED_TRACE(c.typed);
        TSubViewFrmProposalIncentive& frame = Open(false, QStringLiteral("Permit"), 40, 0);
        // The title is emptied in every case. After a refusal the DTO must still say "Permit",
        // which shows that a bad amount holds back the title too; with the empty amount the empty
        // title is taken.
        TypeInto(frame.edtTitle, QString());
        TypeInto(frame.edtIncentive, QString::fromLatin1(c.typed));
        // Message texts pile up over the passes of the loop, so the count before the tap is kept
        // and exactly one more is expected.
        const qsizetype messages = dialogs.Texts().size();
        Tap(frame.btnDone);
        EXPECT_TRUE(Drain());
        if (c.message) {
            EXPECT_EQ(closed, 0) << "the dialog stays open";
            // Stops the test here if no message came, as the next line reads the last one.
            // TearDown still discards the open dialog.
            ASSERT_EQ(dialogs.Texts().size(), messages + 1);
            EXPECT_EQ(dialogs.Texts().back(), QString::fromUtf8(c.message));
            EXPECT_EQ(frame.edtIncentive->GetText(), QString::fromLatin1(c.typed)) << "the text as typed";
            EXPECT_EQ(Dto().title, QStringLiteral("Permit")) << "nothing taken";
        } else {
            EXPECT_EQ(closed, 1);
            EXPECT_TRUE(Dto().title.isEmpty());
        }
        EXPECT_EQ(Dto().cost, c.cost);
        // A refused dialog is still open at this point and is discarded before the next case.
        dialog.reset();
    }
}

}  // namespace additionalcostdialogtest
