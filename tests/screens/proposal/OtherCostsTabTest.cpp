// The other cost and savings tab driven through the window: the row for adding, new
// entries after the deferred refresh on the fake clock, the red minus, the empty cells
// of the last row, and edits through the incentive dialog reaching the row, the
// proposal, the stored file and the published totals.

#include "app/ApplicationObject.h"
#include "app/RestServiceModel.h"
#include "app/StyledButtons.h"
#include "documents/MeasuresAndProposals.h"
#include "documents/ProposalResults.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/LocalDatabase.h"
#include "model/ProjectFile.h"
#include "platform/orm/ObjectManager.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Host.h"
#include "platform/ui/NumberBox.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/Timer.h"
#include "platform/ui/TextControl.h"
#include "screens/proposal/AdditionalCostDialog.h"
#include "screens/proposal/ControllerProposalNew.h"
#include "screens/proposal/ProposalViewNew.h"
#include "tests/screens/proposal/support/ProposalFixture.h"

#include <QWidget>
#include <iterator>

using namespace proposaltest;

namespace othercoststest {

using C = TControllerProposalNew;

// An entry of a proposal: title and cost (or amount).
struct Entry {
    QString title;
    double value = 0;
};

class OtherCosts : public ProposalFixture {
protected:
    // A site assessment whose one proposal holds the costs and savings given.
    TIBF_File* FileWith(const std::vector<Entry>& costs, const std::vector<Entry>& savings) {
        TIBF_File* file = MakeFile(0, {{QStringLiteral("Kitchen"), {{QStringLiteral("Lamp")}}}}, {});
        WithEngine(file, [&](TMeasuresEngine& engine) {
            const QString id = engine.AddProposal(QStringLiteral("Proposal 1"), QString());
            for (const Entry& e : costs) {
                AdditionalCostItem* item = engine.AddAddtionalProposalItem(id);
                item->title = e.title;
                item->cost = e.value;
            }
            for (const Entry& e : savings) {
                ManualIncentive* item = engine.AddAdditionalProposalIncentive(id);
                item->title = e.title;
                item->amount = e.value;
            }
        });
        return file;
    }
    // Enters the workspace and shows the tab through a tap on its header.
    void EnterTab(TIBF_File* file) {
        Enter(file);
        ui::TabControl* tabs = View()->tcProposalView;
        const ui::RectF header = tabs->TabRect(tabs->Tabs(1) == View()->tabOtherCostSavings ? 1 : 0);
        const ui::RectF at = tabs->AbsoluteRect();
        TapAt(QPointF(at.left + (header.left + header.right) / 2, at.top + (header.top + header.bottom) / 2));
        ASSERT_EQ(tabs->ActiveTab(), View()->tabOtherCostSavings);
    }
    ui::Grid* Grid(bool savings) const { return savings ? View()->sgAdditionalSavings : View()->sgAdditionalCosts; }
    // The texts of a grid row: glyph index, title, amount.
    QString RowText(bool savings, int row) const {
        QStringList cells;
        for (int col = 0; col < 3; ++col) {
            const rtl::Variant value = Grid(savings)->GetValue(col, row);
            cells << (value.IsEmptyOrNull() ? QString() : rtl::VarToStr(value));
        }
        return cells.join(QStringLiteral(" | "));
    }
    QStringList Rows(bool savings) const {
        QStringList rows;
        for (int row = 0; row < Grid(savings)->RowCount(); ++row) rows << RowText(savings, row);
        return rows;
    }
    void TapGridCell(bool savings, int col, int row) {
        ui::Grid* grid = Grid(savings);
        grid->ScrollToRow(row);
        const ui::RectF cell = grid->CellRect(col, row);
        const ui::RectF at = grid->AbsoluteRect();
        TapAt(QPointF(at.left + (cell.left + cell.right) / 2, at.top + (cell.top + cell.bottom) / 2));
    }
    // The entries of the workspace's proposal.
    std::vector<Entry> Entries(bool savings) const {
        std::vector<Entry> entries;
        const Proposal* proposal = Ctl().currentProposal;
        if (!proposal) return entries;
        if (savings)
            for (const ManualIncentive* item : proposal->additionalProposalIncentives)
                entries.push_back({item->title, item->amount});
        else
            for (const AdditionalCostItem* item : proposal->additionalCosts) entries.push_back({item->title, item->cost});
        return entries;
    }
    QStringList Titles(bool savings) const {
        QStringList titles;
        for (const Entry& e : Entries(savings)) titles << e.title;
        return titles;
    }
    // The published totals of the additional costs and of the savings.
    double PublishedTotal(bool savings) const {
        const std::shared_ptr<TRESTServiceModel> model = app->currentRESTData();
        if (!model || !model->resultProjections || !model->resultProjections->fileProjection) return -1;
        const ProposalResultProjectionToFile& f = *model->resultProjections->fileProjection;
        const ProposalCostItem* item = savings ? f.proposalIncentiveAmount.get() : f.proposalTotalAdditonalCosts.get();
        return item ? item->totalCost : -1;
    }
    TSubControllerProposalIncentive* Dialog() const { return Ctl().incentiveDialog; }
    // The entries of the file's first proposal as a second object manager reads them.
    static std::vector<Entry> StoredEntries(const TIBF_File* file, bool savings) {
        TLocalDatabase second;
        auto* stored = second.ObjectManager()->Find<TIBF_File>(file->ID);
        std::vector<Entry> entries;
        TMeasuresEngine engine;
        if (!stored || !engine.SetFile(stored) || engine.GetProposals()->items.Count() == 0) return entries;
        const Proposal* proposal = engine.GetProposals()->items[0];
        if (savings)
            for (const ManualIncentive* item : proposal->additionalProposalIncentives)
                entries.push_back({item->title, item->amount});
        else
            for (const AdditionalCostItem* item : proposal->additionalCosts) entries.push_back({item->title, item->cost});
        return entries;
    }
};

// Amounts typed in the dialog of either grid: a text that reads as a number from 0 up
// is taken, an emptied box as 0 (the user cleared the amount); a text that is no
// number, or a number outside the box's range, is refused at Done with a message
// naming it, the dialog staying open with the text as typed and nothing taken. What
// was stored is read back through a second object manager.
TEST_F(OtherCosts, AmountsThatDoNotReadAreRefusedNamingThemAndNothingIsStored) {
    struct Case {
        const char* typed;
        bool taken;
        double value;         // taken
        const char* message;  // refused
    };
    const Case cases[] = {
        {"12.5", true, 12.5, nullptr},
        {"-3", false, 0, "Amount: \"-3\" is not between 0 and 100000000."},
        {"1-2", false, 0, "Amount: \"1-2\" is not a number."},
        {"-", false, 0, "Amount: \"-\" is not a number."},
        {"1.2.3", false, 0, "Amount: \"1.2.3\" is not a number."},
        {"", true, 0, nullptr},
    };
    // One cost and one saving for each case, at 40 and its place.
    std::vector<Entry> entries;
    for (size_t i = 0; i < std::size(cases); ++i) entries.push_back({QStringLiteral("Entry %1").arg(i), 40.0 + double(i)});
    TIBF_File* file = FileWith(entries, entries);
    EnterTab(file);
    bool shot = false;
    for (const bool savings : {false, true})
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(std::string(savings ? "saving " : "cost ") + c.typed);
            TapGridCell(savings, C::colAcCost, int(i));
            ASSERT_TRUE(Dialog());
            const qsizetype messages = dialogs.Texts().size();
            TypeInto(Dialog()->view->edtIncentive, QString::fromLatin1(c.typed));
            Tap(Dialog()->view->btnDone);
            EXPECT_TRUE(Drain());
            if (c.taken) {
                EXPECT_EQ(dialogs.Texts().size(), messages);
                EXPECT_EQ(Entries(savings)[i].value, c.value);
                EXPECT_TRUE(Settle());
                EXPECT_FALSE(Ctl().tempSubController);
                continue;
            }
            ASSERT_EQ(dialogs.Texts().size(), messages + 1);
            EXPECT_EQ(dialogs.Texts().back(), QString::fromUtf8(c.message));
            ASSERT_TRUE(Dialog()) << "the dialog stays open";
            EXPECT_EQ(Dialog()->view->edtIncentive->GetText(), QString::fromLatin1(c.typed));
            EXPECT_EQ(Entries(savings)[i].value, 40.0 + double(i));
            if (!shot) shot = !Screenshot(QStringLiteral("proposal_other_costs_refused_amount")).isNull();
            Tap(Dialog()->view->btnCancel);
            EXPECT_TRUE(Settle());
            EXPECT_FALSE(Ctl().tempSubController);
        }
    Leave();
    for (const bool savings : {false, true}) {
        const std::vector<Entry> stored = StoredEntries(file, savings);
        ASSERT_EQ(stored.size(), std::size(cases));
        for (size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(stored[i].value, cases[i].taken ? cases[i].value : 40.0 + double(i))
                << (savings ? "saving " : "cost ") << cases[i].typed;
    }
}

TEST_F(OtherCosts, ThePlusRowAddsANewEntryShownAsMoneyZeroAfterTheDeferredRefresh) {
    struct Case {
        bool savings;
        const char* title;
    };
    for (const Case c : {Case{false, "New Cost Item"}, Case{true, "New Savings Item"}}) {
        SCOPED_TRACE(c.title);
        EnterTab(FileWith({}, {}));
        EXPECT_EQ(Rows(c.savings), QStringList({QStringLiteral("1 |  | ")}));
        TapGridCell(c.savings, C::colAcGlyph, 0);
        // The entry is in the proposal at once; the rows follow after the refresh.
        ASSERT_EQ(Entries(c.savings).size(), 1u);
        EXPECT_EQ(Entries(c.savings)[0].title, QString::fromLatin1(c.title));
        EXPECT_EQ(Entries(c.savings)[0].value, 0);
        EXPECT_EQ(Grid(c.savings)->RowCount(), 1);
        clock.Advance(C::kDeferMs);
        EXPECT_EQ(Rows(c.savings), QStringList({QStringLiteral("0 | %1 | $0.00").arg(QString::fromLatin1(c.title)),
                                                QStringLiteral("1 |  | ")}));
        EXPECT_EQ(Grid(!c.savings)->RowCount(), 1);
        EXPECT_EQ(Grid(c.savings)->Selected(), -1);
        EXPECT_TRUE(Ctl().isModified);
        EXPECT_FALSE(Ctl().currentProposal->lastChanged.isEmpty());
        if (!c.savings) {
            EXPECT_EQ(Ctl().currentProposal->additionalCosts[0]->marginPercent, 0);
        }
        // The published model lists it.
        const auto model = app->currentRESTData();
        ASSERT_TRUE(model && model->resultProjections);
        EXPECT_EQ((c.savings ? model->resultProjections->additionalSavingsItems.Count()
                             : model->resultProjections->additionalCostItems.Count()),
                  1);
        Leave();
    }
}

TEST_F(OtherCosts, TheRedMinusOfTheSecondOfThreeSavingsRemovesExactlyThatOne) {
    TIBF_File* file = FileWith({{QStringLiteral("Permit"), 40}},
                               {{QStringLiteral("Rebate A"), 100}, {QStringLiteral("Rebate B"), 200},
                                {QStringLiteral("Rebate C"), 300}});
    EnterTab(file);
    EXPECT_EQ(PublishedTotal(true), 600);
    TapGridCell(true, C::colSavGlyph, 1);
    EXPECT_EQ(Titles(true), QStringList({"Rebate A", "Rebate C"}));
    EXPECT_TRUE(Settle());
    EXPECT_EQ(Rows(true), QStringList({"0 | Rebate A | $100.00", "0 | Rebate C | $300.00", "1 |  | "}));
    EXPECT_EQ(Rows(false), QStringList({"0 | Permit | $40.00", "1 |  | "}));
    EXPECT_EQ(PublishedTotal(true), 400);
    Leave();
    // Saved with the workspace on leaving.
    TMeasuresEngine engine;
    engine.SetFile(file);
    QStringList stored;
    for (const ManualIncentive* item : engine.GetProposals()->items[0]->additionalProposalIncentives)
        stored << item->title;
    EXPECT_EQ(stored, QStringList({"Rebate A", "Rebate C"}));
}

TEST_F(OtherCosts, TheColumnsFollowTheWindowsWidthWhileTheTabShows) {
    EnterTab(FileWith({{QStringLiteral("Permit"), 40}}, {{QStringLiteral("Rebate A"), 100}}));
    // The glyph, title and amount columns take their fractions of the grids' width, which
    // is the window's less the same margins at every width.
    const float margins = float(host->GetForm().Width()) - Grid(false)->Width();
    for (const int width : {1100, 600}) {
        SCOPED_TRACE(width);
        host->Widget()->resize(width, 1024);
        Drain();
        for (const bool savings : {false, true}) {
            const ui::Grid& grid = *Grid(savings);
            EXPECT_EQ(grid.Width(), float(width) - margins);
            EXPECT_NEAR(grid.Columns(C::colAcGlyph)->Width(), 0.05f * grid.Width(), 0.01f);
            EXPECT_NEAR(grid.Columns(C::colAcType)->Width(), 0.7f * grid.Width(), 0.01f);
            EXPECT_NEAR(grid.Columns(C::colAcCost)->Width(), 0.24f * grid.Width(), 0.01f);
        }
        Screenshot(QStringLiteral("proposal_other_costs_width_%1").arg(width));
    }
    host->Widget()->resize(768, 1024);
    Drain();
    Leave();
}

TEST_F(OtherCosts, TheEmptyCellsOfTheLastRowDoNothing) {
    EnterTab(FileWith({{QStringLiteral("Permit"), 40}}, {}));
    const QString stamped = Ctl().currentProposal->lastChanged;
    for (int col : {C::colAcType, C::colAcCost}) {
        TapGridCell(false, col, 1);
        EXPECT_FALSE(Ctl().tempSubController);
        EXPECT_FALSE(Ctl().deferTimer->Enabled());
    }
    EXPECT_EQ(Titles(false), QStringList({"Permit"}));
    EXPECT_EQ(Ctl().currentProposal->lastChanged, stamped);
    EXPECT_EQ(Rows(false), QStringList({"0 | Permit | $40.00", "1 |  | "}));
    Leave();
}

TEST_F(OtherCosts, EditingThroughTheDialogChangesTheRowTheEntryTheFileAndTheTotals) {
    TIBF_File* file = FileWith({{QStringLiteral("Permit"), 40}, {QStringLiteral("Disposal"), 60}},
                               {{QStringLiteral("Rebate"), 100}});
    EnterTab(file);
    EXPECT_EQ(PublishedTotal(false), 100);
    TapGridCell(false, C::colAcType, 1);
    ASSERT_TRUE(Dialog());
    TSubViewFrmProposalIncentive& frame = *Dialog()->view;
    EXPECT_EQ(frame.lblTitle->GetText(), QStringLiteral("Additional Cost"));
    EXPECT_EQ(frame.edtTitle->GetText(), QStringLiteral("Disposal"));
    EXPECT_EQ(frame.edtIncentive->GetText(), QStringLiteral("60"));
    Screenshot(QStringLiteral("proposal_other_costs_dialog"));
    TypeInto(frame.edtTitle, QStringLiteral("Haul-away"));
    TypeInto(frame.edtIncentive, QStringLiteral("250"));
    Tap(frame.btnDone);
    EXPECT_EQ(Rows(false), QStringList({"0 | Permit | $40.00", "0 | Haul-away | $250.00", "1 |  | "}));
    EXPECT_EQ(Titles(false), QStringList({"Permit", "Haul-away"}));
    EXPECT_EQ(Entries(false)[1].value, 250);
    EXPECT_EQ(PublishedTotal(false), 290);
    // Written into the file entity at once.
    EXPECT_TRUE(file->FileProposals().ValueOrDefault(QString()).contains(QStringLiteral("Haul-away")));
    EXPECT_TRUE(Settle());  // the dialog is freed on the next tick
    EXPECT_FALSE(Ctl().tempSubController);

    // Cancel on a saving keeps its values.
    TapGridCell(true, C::colSavCost, 0);
    ASSERT_TRUE(Dialog());
    EXPECT_EQ(Dialog()->view->lblTitle->GetText(), QStringLiteral("Additional Saving"));
    TypeInto(Dialog()->view->edtIncentive, QStringLiteral("999"));
    Tap(Dialog()->view->btnCancel);
    EXPECT_TRUE(Settle());
    EXPECT_EQ(Rows(true), QStringList({"0 | Rebate | $100.00", "1 |  | "}));
    EXPECT_EQ(PublishedTotal(true), 100);
    Screenshot(QStringLiteral("proposal_other_costs_tab"));
    Leave();
}

TEST_F(OtherCosts, AnEditAfterARemovalStillPendingGoesToTheEntryTapped) {
    EnterTab(FileWith({}, {{QStringLiteral("Rebate A"), 100}, {QStringLiteral("Rebate B"), 200},
                           {QStringLiteral("Rebate C"), 300}}));
    // The minus of the first saving, then at once the title of the second row (B)
    // while the rows still show the three.
    TapGridCell(true, C::colSavGlyph, 0);
    TapGridCell(true, C::colSavType, 1);
    ASSERT_TRUE(Dialog());
    EXPECT_EQ(Dialog()->view->edtTitle->GetText(), QStringLiteral("Rebate B"));
    TypeInto(Dialog()->view->edtTitle, QStringLiteral("Rebate B2"));
    Tap(Dialog()->view->btnDone);
    EXPECT_TRUE(Settle());
    EXPECT_EQ(Titles(true), QStringList({"Rebate B2", "Rebate C"}));
    EXPECT_EQ(Rows(true), QStringList({"0 | Rebate B2 | $200.00", "0 | Rebate C | $300.00", "1 |  | "}));
    Leave();
}

}  // namespace othercoststest
