// The control energy-reduction override pop-over presented in the main form's pop-over
// layer as a host does (after currentProposalIndex is set): the rows of the group's
// overrides completed from the control tags, the calculated reductions, custom values
// typed, cleared and stored by Update, Cancel storing nothing, documents it cannot
// read left as they are, and a null override passed over.

#include "app/ApplicationObject.h"
#include "app/MainForm.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "documents/EnergyReductionOverrides.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/proposal/ProposalProjections.h"
#include "model/ProjectFile.h"
#include "platform/json/JsonBinding.h"
#include "platform/ui/CalloutPanel.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ScrollBox.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/TextControl.h"
#include "screens/proposal/ControlEnergyOverridePopOver.h"
#include "tests/screens/proposal/support/ProposalFixture.h"

using namespace proposaltest;

namespace energyoverridetest {

// A control tag with its energy factors before and after the proposal.
struct Tag {
    QString tag;
    double original = 1;
    double proposal = 1;
};

const QString kTwoGroups = QStringLiteral(
    R"({"items":[{"id":"G-1","name":"Proposal 1","description":"","chosen":true,"transformationsV1":[]},)"
    R"({"id":"G-2","name":"Proposal 2","description":"","chosen":false,"transformationsV1":[],)"
    R"("controlEnergyReductionOverride":{"overrides":[{"tag":"occupancy","value":12}]}}]})");

class EnergyOverride : public ProposalFixture {
protected:
    TIBF_File* FileWithGroups(const QString& groups) {
        TIBF_File* file = MakeFile(0, {{QStringLiteral("Kitchen"), {{QStringLiteral("Lamp")}}}}, {});
        file->SetTransformationGroups(groups);
        app->SaveAnchor();
        return file;
    }
    TPopOverrideControlEnergyReduction& PopOver() const {
        return *Frame<TPopOverrideControlEnergyReduction>(TViewEnum::PopOverrideControlEnergyReduction);
    }
    TEnergyReductionEditorHelper& Editor() const { return *PopOver().PopOverController().EnergyReductionEditor; }
    // Presents the pop-over over the home screen for the group at `index`.
    void Present(TIBF_File* file, int index, const std::vector<Tag>& tags) {
        app->SetCurrentFile(file);
        app->currentProposalIndex = index;
        PopOver().PopOverController().energyEntries = [tags](TIBF_File*, int) {
            auto entries = std::make_unique<TAggregatedEnergyEntries>();
            for (const Tag& t : tags) {
                auto entry = std::make_unique<TAggregatedEnergyEntry>();
                entry->controlEnergyValueFactorOriginal = t.original;
                entry->controlEnergyValueFactorProposal = t.proposal;
                entries->items[t.tag] = std::move(entry);
            }
            return entries;
        };
        ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::PopOverrideControlEnergyReduction));
        Drain();
        ASSERT_EQ(Current(), TViewEnum::PopOverrideControlEnergyReduction);
    }
    // The texts of the rows, in order: every text and edit of the scroll box.
    QStringList RowTexts() const {
        QStringList texts;
        std::function<void(const ui::Control*)> walk = [&](const ui::Control* c) {
            if (const auto* text = dynamic_cast<const ui::Text*>(c)) texts << text->GetText();
            else if (const auto* edit = dynamic_cast<const ui::Edit*>(c))
                texts << QStringLiteral("[%1%2]").arg(edit->Enabled() ? QString() : QStringLiteral("-"), edit->GetText());
            for (const ui::Control* child : c->Controls()) walk(child);
        };
        walk(Editor().layoutParent);
        return texts;
    }
    // The overrides stored for the group at `index` (tag=value).
    QStringList Stored(TIBF_File* file, int index) const {
        const std::unique_ptr<TransformationGroups> groups =
            json::JsonToObject<TransformationGroups>(QStringView(file->TransformationGroups()));
        QStringList stored;
        if (!groups || index >= groups->items.Count()) return stored;
        if (const OverrideEnergyReductions* o = groups->items[index]->controlEnergyReductionOverride.get())
            for (const OverrideEnergyReduction* item : o->overrides)
                stored << QStringLiteral("%1=%2").arg(item->tag).arg(item->value);
        return stored;
    }
    void Update() {
        Tap(PopOver().btnUpdateAndContinue);
        EXPECT_TRUE(Settle());
        EXPECT_NE(Current(), TViewEnum::PopOverrideControlEnergyReduction);
    }
};

TEST_F(EnergyOverride, AGroupWithoutOverridesGetsARowPerTagAndUpdateStoresMinusOne) {
    TIBF_File* file = FileWithGroups(kTwoGroups);
    Present(file, 0, {{QStringLiteral("Occupancy")}, {QStringLiteral("Timer")}});
    // Centred on the form in its pop-over layer.
    TViewMain& main = *form;
    EXPECT_EQ(main.tcPopOver->ActiveTab(), main.TabOf(TViewEnum::PopOverrideControlEnergyReduction));
    EXPECT_TRUE(main.rectGrayBackground->Visible());
    EXPECT_EQ(app->popover->BoundsRect(), ui::RectF(84, 172, 684, 852));
    EXPECT_EQ(PopOver().Text2->GetText(),
              QString::fromLatin1(TControllerPopOverrideControlEnergyReduction::kExplanation));
    EXPECT_EQ(RowTexts(), QStringList({"Calculated", "Custom Value (optional)", "Occupancy energy reduction:", "[-0]",
                                       "[]", "Timer energy reduction:", "[-0]", "[]"}));
    Update();
    EXPECT_EQ(Stored(file, 0), QStringList({"Occupancy=-1", "Timer=-1"}));
    EXPECT_EQ(Stored(file, 1), QStringList({"occupancy=12"}));
    EXPECT_TRUE(app->IsFileModified(file));
}

TEST_F(EnergyOverride, AStoredTagInOtherLetterCaseCountsAndKeepsItsValue) {
    TIBF_File* file = FileWithGroups(kTwoGroups);
    Present(file, 1, {{QStringLiteral("Occupancy"), 1, 0.75}, {QStringLiteral("Timer"), 0.9, 0.8}});
    EXPECT_EQ(RowTexts(), QStringList({"Calculated", "Custom Value (optional)", "occupancy energy reduction:", "[-25]",
                                       "[12]", "Timer energy reduction:", "[-10]", "[]"}));
    Update();
    EXPECT_EQ(Stored(file, 1), QStringList({"occupancy=12", "Timer=-1"}));
}

// A null entry among the stored overrides is passed over (the rows follow the others)
// and not stored again.
TEST_F(EnergyOverride, ANullOverrideIsPassedOver) {
    TIBF_File* file = FileWithGroups(QString(kTwoGroups).replace(QStringLiteral("\"overrides\":["),
                                                                 QStringLiteral("\"overrides\":[null,")));
    Present(file, 1, {{QStringLiteral("Occupancy"), 1, 0.75}});
    EXPECT_EQ(RowTexts(), QStringList({"Calculated", "Custom Value (optional)", "occupancy energy reduction:", "[-25]", "[12]"}));
    Update();
    EXPECT_EQ(Stored(file, 1), QStringList({"occupancy=12"}));
}

TEST_F(EnergyOverride, ACustomValueIsStoredAndClearingItStoresMinusOne) {
    TIBF_File* file = FileWithGroups(kTwoGroups);
    const std::vector<Tag> tags = {{QStringLiteral("Occupancy"), 1.0, 0.7}, {QStringLiteral("Timer")}};
    Present(file, 0, tags);
    EXPECT_EQ(Editor().originalEnergyReductions, std::vector<double>({TEnergyReductionEditorHelper::CalculatedReduction(1.0, 0.7), 0}));
    EXPECT_EQ(Editor().editFields.size(), 2u);
    TypeInto(Editor().editFields[0], QStringLiteral("25"));
    EXPECT_EQ(RowTexts()[3], QStringLiteral("[-30]"));
    Screenshot(QStringLiteral("popover_control_energy_override"));
    Update();
    EXPECT_EQ(Stored(file, 0), QStringList({"Occupancy=25", "Timer=-1"}));

    Present(file, 0, tags);
    EXPECT_EQ(Editor().editFields[0]->GetText(), QStringLiteral("25"));
    TypeInto(Editor().editFields[0], QString());
    Update();
    EXPECT_EQ(Stored(file, 0), QStringList({"Occupancy=-1", "Timer=-1"}));

    // Cancel keeps what was stored.
    Present(file, 0, tags);
    TypeInto(Editor().editFields[1], QStringLiteral("40"));
    Tap(PopOver().btnCancel);
    EXPECT_TRUE(Settle());
    EXPECT_EQ(Stored(file, 0), QStringList({"Occupancy=-1", "Timer=-1"}));
}

TEST_F(EnergyOverride, ACustomTextThatIsNoNumberIsStoredAsMinusOne) {
    TIBF_File* file = FileWithGroups(kTwoGroups);
    struct Case {
        const char* text;
        double stored;
    };
    // The edits take digits only from the keyboard; text put there otherwise that is
    // no number counts as no custom value.
    const Case cases[] = {{"7", 7}, {"", -1}, {" ", -1}, {"abc", -1}, {"12.5", 12.5}};
    Present(file, 0, {{QStringLiteral("Occupancy")}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Editor().editFields[0]->SetText(QString::fromLatin1(c.text));
        const std::unique_ptr<TransformationGroups> groups =
            json::JsonToObject<TransformationGroups>(QStringView(Editor().EnergyReductionJSON()));
        ASSERT_TRUE(groups);
        EXPECT_EQ(groups->items[0]->controlEnergyReductionOverride->overrides[0]->value, c.stored);
    }
    Tap(PopOver().btnCancel);
    EXPECT_TRUE(Settle());
}

TEST_F(EnergyOverride, ADocumentThatDoesNotReadOrNoGroupAtTheIndexShowsNoRowsAndLosesNothing) {
    // Not JSON: the text stays as it is.
    const QString broken = QStringLiteral("{\"items\":[{");
    TIBF_File* file = FileWithGroups(broken);
    Present(file, 0, {{QStringLiteral("Occupancy")}});
    EXPECT_TRUE(Editor().editFields.empty());
    Update();
    EXPECT_EQ(file->TransformationGroups(), broken);

    // No group at the index: the groups there keep their overrides.
    file = FileWithGroups(kTwoGroups);
    Present(file, 5, {{QStringLiteral("Occupancy")}});
    EXPECT_TRUE(Editor().editFields.empty());
    Update();
    EXPECT_EQ(Stored(file, 0), QStringList());
    EXPECT_EQ(Stored(file, 1), QStringList({"occupancy=12"}));
}

// A custom value written with a comma stays in its field and Update refuses it, naming
// the row and the way to write it: the pop-over stays and nothing is stored. Written
// with a point it is stored.
TEST_F(EnergyOverride, ACustomValueWrittenWithACommaIsRefusedByName) {
    TIBF_File* file = FileWithGroups(kTwoGroups);
    const std::vector<Tag> tags = {{QStringLiteral("Occupancy"), 1.0, 0.7}, {QStringLiteral("Timer")}};
    const QStringList storedBefore = Stored(file, 0);
    const struct {
        const char* typed;
        const char* refusal;  // null: stored
    } cases[] = {
        {"17,5", "Occupancy energy reduction: \"17,5\" is not a number; decimals are written with a point (17.5)"},
        {"1,612.50", "Occupancy energy reduction: \"1,612.50\" is not a number; decimals are written with a point (1612.50)"},
        {"17.5", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Present(file, 0, tags);
        const qsizetype shown = dialogs.Texts().size();
        TypeInto(Editor().editFields[0], QString::fromLatin1(c.typed));
        EXPECT_EQ(Editor().editFields[0]->GetText(), QString::fromLatin1(c.typed));
        if (c.refusal) {
            Tap(PopOver().btnUpdateAndContinue);
            EXPECT_TRUE(Settle());
            EXPECT_EQ(Current(), TViewEnum::PopOverrideControlEnergyReduction);
            EXPECT_EQ(dialogs.Texts().mid(shown), QStringList{QString::fromLatin1(c.refusal)});
            EXPECT_EQ(Stored(file, 0), storedBefore);
            Tap(PopOver().btnCancel);
            EXPECT_TRUE(Settle());
        } else {
            Update();
            EXPECT_EQ(Stored(file, 0), QStringList({"Occupancy=17.5", "Timer=-1"}));
        }
    }
}

}  // namespace
