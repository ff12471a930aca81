#pragma once
// The pop-over screen PopOverrideControlEnergyReduction: for the transformation group
// of one proposal, a row per control tag with the energy reduction the controls in the
// inventory give (calculated, read-only) and an optional custom value that overrides
// it; "Update & Continue" stores the custom values in the file's TransformationGroups
// document and saves, Cancel goes back storing nothing.
//
// No screen presents it: a host sets TKOApplication::currentProposalIndex to the
// proposal whose group is edited and presents the screen. It sits in the main form's
// pop-over layer, centred on the form.
//
// The aggregated energy entries (control tag to the share of energy that remains for
// the controlled items before and after the proposal) are an input: the controller
// asks its `energyEntries` source for them on each entry. The measures engine fills
// none yet, so the default source gives none and only overrides already stored get rows.
//
// Main thread only.

#include "app/ScreenRegistry.h"
#include "app/ViewControllerBase.h"
#include "screens/items/PopOverPlacement.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class OverrideEnergyReductions;
class TAggregatedEnergyEntries;
class TIBF_File;
class TKelvaneButton;
class TKOApplication;
class TPopOverrideControlEnergyReduction;
class TransformationGroups;
namespace ui {
class Control;
class Edit;
class Layout;
class Rectangle;
class Text;
class VertScrollBox;
}  // namespace ui

// Builds the rows of the overrides of one transformation group in a host layout and
// reads them back.
class TEnergyReductionEditorHelper {
public:
    // Reads the file's TransformationGroups (empty text or "null": an empty document),
    // takes the group at `groupIndex` (giving it an empty override list when it has
    // none), adds an override of -1 for every control tag of `entries` that has none
    // (tags compared ignoring case), computes the calculated reductions and builds the
    // rows in `hostLayout`. A document that does not read, or an index that names no
    // group, gives no rows.
    TEnergyReductionEditorHelper(ui::Control* hostLayout, TIBF_File* file, int groupIndex,
                                 const TAggregatedEnergyEntries& entries);
    ~TEnergyReductionEditorHelper();
    TEnergyReductionEditorHelper(const TEnergyReductionEditorHelper&) = delete;
    TEnergyReductionEditorHelper& operator=(const TEnergyReductionEditorHelper&) = delete;

    // Every row's custom value into its override (the number in the edit, "." as decimal
    // separator; -1 for an empty edit or a text that is no number), then the whole
    // document as JSON text. Empty text when the stored document did not read.
    QString EnergyReductionJSON();
    // Every custom value can be taken; else the first refusal is shown (a number written
    // with a comma, named by its row).
    bool CustomValuesWritten() const;
    // The calculated reduction in per cent: (1 - proposal) x 100 - (1 - original) x 100.
    static double CalculatedReduction(double factorOriginal, double factorProposal);

    OverrideEnergyReductions* energyReductions = nullptr;  // of the chosen group (owned by it)
    ui::VertScrollBox* layoutParent = nullptr;               // the rows; freed with the editor
    std::vector<double> originalEnergyReductions;          // calculated reduction per row
    std::vector<ui::Edit*> editFields;                      // the custom value edit per row
    std::unique_ptr<TransformationGroups> groups;

private:
    void BuildRows(ui::Control* hostLayout);
};

class TControllerPopOverrideControlEnergyReduction : public TViewControllerBaseImpl {
public:
    static constexpr const char* kWaitMessage = "Processing...\r\nThis may take a few moments.";
    static constexpr const char* kExplanation =
        "The presence of controls in the inventory reduces total energy use by a percentage, based on how many "
        "controllable items are in each control's area.\r\n\r\nThe default values below are calculated "
        "automatically. You may optionally override them with custom values.";
    using TEnergyEntriesSource =
        std::function<std::unique_ptr<TAggregatedEnergyEntries>(TIBF_File* file, int proposalIndex)>;

    TControllerPopOverrideControlEnergyReduction(TKOApplication& application, TPopOverrideControlEnergyReduction& view);
    ~TControllerPopOverrideControlEnergyReduction() override;

    void PrepareView() override;
    void BeforeEnterView() override;
    void AfterLeaveView() override;
    bool CanLeaveView() override { return true; }

    // Stores the custom values, saves and goes back.
    void Update();
    void Cancel();

    std::unique_ptr<TEnergyReductionEditorHelper> EnergyReductionEditor;
    // Where the aggregated energy entries of the file and proposal come from.
    TEnergyEntriesSource energyEntries;

private:
    TKOApplication& application;
    TPopOverrideControlEnergyReduction& view;
};

class TPopOverrideControlEnergyReduction : public TScreenFrame {
public:
    TPopOverrideControlEnergyReduction(ui::Component* owner, TKOApplication& application);
    ~TPopOverrideControlEnergyReduction() override;
    QString ClassName() const override { return QStringLiteral("TPopOverrideControlEnergyReduction"); }
    TViewControllerBaseImpl* Controller() override;
    TControllerPopOverrideControlEnergyReduction& PopOverController() const { return *controller; }

    ui::Rectangle* Rectangle1 = nullptr;
    ui::Text* Text1 = nullptr;
    ui::Rectangle* Rectangle3 = nullptr;
    ui::Text* Text2 = nullptr;
    ui::Layout* layEnergyReductionEntries = nullptr;
    ui::Rectangle* Rectangle2 = nullptr;
    TKelvaneButton* btnCancel = nullptr;
    TKelvaneButton* btnUpdateAndContinue = nullptr;
    // Size 600 by 680, no callout, placed where asked.
    TPopOverInfo calloutInfo;

private:
    std::unique_ptr<TControllerPopOverrideControlEnergyReduction> controller;
};
