/*
 * Creates and edits a tier of a utility's cost: a name, a maximum of units and a cost per unit.
 * Each frame builds its controls first and then a controller that works on them. The target comes
 * from the application object: the new screen adds a tier to currentUtility, while the edit screen
 * fills its fields from currentTieredCost and writes them back on leaving. Both screens pass the
 * number texts through TierNumbersWritten, which shows the refusal.
 */
#include "screens/records/TieredCostScreens.h"

#include "app/ApplicationObject.h"
#include "app/CaseHelpers.h"
#include "app/NavigationHeader.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "casefile/ObjectDetails.h"
#include "model/FileInfo.h"
#include "platform/log/Version.h"
#include "platform/ui/Edit.h"
#include "platform/ui/NumberText.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/CaseSidebars.h"
#include "screens/frames/ControllerPartToolHeader.h"
#include "screens/frames/FrameParts.h"
#include "screens/frames/TitleBlocks.h"
#include "screens/frames/ToolHeader.h"
#include "screens/records/RecordFormParts.h"

namespace {

// Only a text of no characters gets the default name; a name of spaces is kept as typed. Names are
// not compared with those of other tiers.
QString TieredCostName(const ui::Edit& edit) {
    return edit.GetText().isEmpty() ? QString::fromLatin1(TControllerNewTieredCost::kUnnamedTieredCost) : edit.GetText();
}

// These captions name the field in a refusal. The row labels in the two constructors are separate
// literals with the same wording, so change them together.
const QString kMaxUnitsCaption = QStringLiteral("Max Units");
const QString kCostPerUnitCaption = QStringLiteral("Cost Per Unit");

// Both numbers can be taken; else the first refusal is shown.
bool TierNumbersWritten(const ui::Edit& maxUnits, const ui::Edit& costPerUnit) {
    // The && stops at the first refusal, so two bad numbers give one message, the one for Max
    // Units.
    return ui::CheckNumberField(kMaxUnitsCaption, maxUnits) && ui::CheckNumberField(kCostPerUnitCaption, costPerUnit);
}

}  // namespace

// ---- new tier -------------------------------------------------------------------------------------

TControllerNewTieredCost::TControllerNewTieredCost(TKOApplication& application, TNewTieredCost& view)
    : application(application), view(view) {}

TControllerNewTieredCost::~TControllerNewTieredCost() = default;

// Has to run before BeforeEnterView, which uses the cpToolHeader made here. The handlers capture
// this controller, which the frame owns along with its buttons. Cancel goes back without storing
// anything.
void TControllerNewTieredCost::PrepareView() {
    TViewControllerBaseImpl::PrepareView();
    cpToolHeader = std::make_unique<TControllerPartToolHeader>(*view.ToolHeader1);
    view.btnCancel->OnClick = [this](rtl::TObject*) {
        application.PresentationController().BackWithWaitMessage(QString::fromLatin1(kWaitMessage));
    };
    view.btnContinue->OnClick = [this](rtl::TObject*) { Create(); };
}

// The fields are cleared on every entry, so values typed on an earlier visit do not come back.
void TControllerNewTieredCost::BeforeEnterView() {
    TViewControllerBaseImpl::BeforeEnterView();
    cpToolHeader->Initialize();
    view.edtName->SetText(QString());
    view.edtMaxUnits->SetText(QString());
    view.edtCostPerUnit->SetText(QString());
}

// Without a current utility the button does nothing and the screen stays. The numbers are checked
// before the tier is allocated, so a refusal leaves no half-made tier behind and the typed text
// stays for correction. With an empty name, "100" and "0.12", the new tier is called
// kUnnamedTieredCost, with 100 units at most and 0.12 per unit.
void TControllerNewTieredCost::Create() {
    TIBF_Utility* utility = application.currentUtility;
    if (!utility) return;
    if (!TierNumbersWritten(*view.edtMaxUnits, *view.edtCostPerUnit)) return;
    auto* tier = new TIBF_TieredCost();
    tier->SetName(TieredCostName(*view.edtName));
    tier->SetMaxUnit(StrToNullableDouble(view.edtMaxUnits->GetText()));
    tier->SetCostPerUnit(StrToNullableDouble(view.edtCostPerUnit->GetText()));
    // The utility's list takes the tier, which is not deleted here. The link is set both ways,
    // list to tier and tier to utility, before SaveAnchor runs.
    utility->TieredCosts()->Add(tier);
    tier->SetUtility(utility);
    application.SaveAnchor();
    application.PresentationController().BackWithWaitMessage(QString::fromLatin1(kWaitMessage));
}

TNewTieredCost::TNewTieredCost(ui::Component* owner, TKOApplication& application) : TScreenFrame(owner) {
    SetName(QStringLiteral("NewTieredCost"));
    SetSize(768, 1024);
    SetAlign(ui::AlignLayout::Client);

    // The panel's 480 less 20 + 20 padding leaves 440. Title 40, subtitle 30, three rows of 70 + 6
    // margin (228) and the buttons' 44 make 342, so 98 remain: room for one more row of 76, but
    // not for two.
    const records::TNewRecordFrame parts =
        records::AddNewRecordFrame(this, 480, QStringLiteral("New Tiered Cost"), QStringLiteral("This Creates a New Tiered Cost"));
    ToolHeader1 = parts.toolHeader;
    rectPanel = parts.panel;
    Label1 = parts.title;
    Label2 = parts.subtitle;
    edtName = records::AddEditRow(this, rectPanel, QStringLiteral("Label4"), QStringLiteral("Name"),
                                  QStringLiteral("edtName"), &Label4);
    edtMaxUnits = records::AddEditRow(this, rectPanel, QStringLiteral("Label5"), QStringLiteral("Max Units"),
                                      QStringLiteral("edtMaxUnits"), &Label5);
    records::MakeNumberEdit(*edtMaxUnits);
    edtCostPerUnit = records::AddEditRow(this, rectPanel, QStringLiteral("Label3"), QStringLiteral("Cost Per Unit"),
                                         QStringLiteral("edtCostPerUnit"), &Label3);
    records::MakeNumberEdit(*edtCostPerUnit);

    const records::TNewRecordFooter footer = records::AddNewRecordFooter(this, rectPanel, 0xFF2CAB13);
    btnCancel = footer.cancel;
    btnContinue = footer.create;
    lblBuildNumber = footer.buildNumber;

    // The controller keeps a reference to this frame, and its PrepareView uses the controls
    // assigned above.
    controller = std::make_unique<TControllerNewTieredCost>(application, *this);
}

TNewTieredCost::~TNewTieredCost() = default;

TViewControllerBaseImpl* TNewTieredCost::Controller() { return controller.get(); }

// ---- view and edit --------------------------------------------------------------------------------

TControllerViewEditTieredCost::TControllerViewEditTieredCost(TKOApplication& application, TViewEditTieredCost& view)
    : application(application), view(view) {}

TControllerViewEditTieredCost::~TControllerViewEditTieredCost() = default;

// The back button only asks to go back; it stores nothing itself, as that is left to
// BeforeLeaveView.
void TControllerViewEditTieredCost::PrepareView() {
    TViewControllerBaseImpl::PrepareView();
    cpToolHeader = std::make_unique<TControllerPartToolHeader>(*view.ToolHeader1);
    records::PrepareViewEditHeaders(*view.NavigationHeader1, *view.ContentHeader1, QStringLiteral("View/Edit a Tiered Cost"), [this] {
        application.PresentationController().BackWithWaitMessage(QString::fromLatin1(kWaitMessage));
    });
}

void TControllerViewEditTieredCost::BeforeEnterView() {
    TViewControllerBaseImpl::BeforeEnterView();
    cpToolHeader->Initialize();
    ShowClientInHeader(*view.NavigationHeader1);
    // Without a current tier the fields are blank, and StoreLeave then has nothing to write to.
    const TIBF_TieredCost* tier = application.currentTieredCost;
    view.edtName->SetText(tier ? tier->Name() : QString());
    view.edtMaxUnits->SetText(tier ? NullableDoubleToStr(tier->MaxUnit()) : QString());
    view.edtCostPerUnit->SetText(tier ? NullableDoubleToStr(tier->CostPerUnit()) : QString());
}

void TControllerViewEditTieredCost::BeforeLeaveView() { StoreLeave(false); }

// Writes the fields into the current tier and returns true in every case, since refusing to leave
// is the task of CanLeaveView. It uses ui::NumberTextError rather than TierNumbersWritten, so no
// message appears while the program ends. Each number is judged alone: if Max Units is refused and
// Cost Per Unit is accepted, the name and the cost are stored and the old maximum stays.
bool TControllerViewEditTieredCost::StoreLeave(bool quitting) {
    TIBF_TieredCost* tier = application.currentTieredCost;
    if (!tier) return true;
    tier->SetName(TieredCostName(*view.edtName));
    // A number refused (at the program's end) leaves the stored one as it is.
    if (ui::NumberTextError(kMaxUnitsCaption, view.edtMaxUnits->GetText()).isEmpty())
        tier->SetMaxUnit(StrToNullableDouble(view.edtMaxUnits->GetText()));
    if (ui::NumberTextError(kCostPerUnitCaption, view.edtCostPerUnit->GetText()).isEmpty())
        tier->SetCostPerUnit(StrToNullableDouble(view.edtCostPerUnit->GetText()));
    // On an ordinary leave this method changes only the tier object; SaveAnchor is called here
    // just for the program's end.
    if (quitting) application.SaveAnchor();
    return true;
}

// Checks without storing, so a refused leave has not touched the tier.
bool TControllerViewEditTieredCost::CanLeaveView() {
    return TierNumbersWritten(*view.edtMaxUnits, *view.edtCostPerUnit);
}

TViewEditTieredCost::TViewEditTieredCost(ui::Component* owner, TKOApplication& application) : TScreenFrame(owner) {
    SetName(QStringLiteral("ViewEditTieredCost"));
    SetSize(768, 1024);
    SetAlign(ui::AlignLayout::Client);

    const records::TViewEditRecordFrame parts = records::AddViewEditRecordFrame(this);
    ToolHeader1 = parts.toolHeader;
    Sidebar1 = parts.sidebar;
    NavigationHeader1 = parts.navigationHeader;
    ContentHeader1 = parts.contentHeader;
    layFields = parts.fields;
    edtName = records::AddEditRow(this, layFields, QStringLiteral("Label4"), QStringLiteral("Name"),
                                  QStringLiteral("edtName"), &Label4);
    // Cost Per Unit stands above Max Units here, the reverse of the new screen. The control names
    // stay with their fields on both screens: Label3 for the cost, Label5 for the units.
    edtCostPerUnit = records::AddEditRow(this, layFields, QStringLiteral("Label3"), QStringLiteral("Cost Per Unit"),
                                         QStringLiteral("edtCostPerUnit"), &Label3);
    records::MakeNumberEdit(*edtCostPerUnit);
    edtMaxUnits = records::AddEditRow(this, layFields, QStringLiteral("Label5"), QStringLiteral("Max Units"),
                                      QStringLiteral("edtMaxUnits"), &Label5);
    records::MakeNumberEdit(*edtMaxUnits);

    controller = std::make_unique<TControllerViewEditTieredCost>(application, *this);
}

TViewEditTieredCost::~TViewEditTieredCost() = default;

TViewControllerBaseImpl* TViewEditTieredCost::Controller() { return controller.get(); }

TScreenFactory NewTieredCostScreen(TKOApplication& application) { return FrameFactory<TNewTieredCost>(application); }
TScreenFactory ViewEditTieredCostScreen(TKOApplication& application) {
    return FrameFactory<TViewEditTieredCost>(application);
}
