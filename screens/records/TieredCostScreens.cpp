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
#include "platform/ui/TextControl.h"
#include "screens/frames/CaseSidebars.h"
#include "screens/frames/ControllerPartToolHeader.h"
#include "screens/frames/FrameParts.h"
#include "screens/frames/TitleBlocks.h"
#include "screens/frames/ToolHeader.h"
#include "screens/records/RecordFormParts.h"

namespace {

QString TieredCostName(const ui::Edit& edit) {
    return edit.GetText().isEmpty() ? QString::fromLatin1(TControllerNewTieredCost::kUnnamedTieredCost) : edit.GetText();
}

}  // namespace

// ---- new tier -------------------------------------------------------------------------------------

TControllerNewTieredCost::TControllerNewTieredCost(TKOApplication& application, TNewTieredCost& view)
    : application(application), view(view) {}

TControllerNewTieredCost::~TControllerNewTieredCost() = default;

void TControllerNewTieredCost::PrepareView() {
    TViewControllerBaseImpl::PrepareView();
    cpToolHeader = std::make_unique<TControllerPartToolHeader>(*view.ToolHeader1);
    view.btnCancel->OnClick = [this](rtl::TObject*) {
        application.PresentationController().BackWithWaitMessage(QString::fromLatin1(kWaitMessage));
    };
    view.btnContinue->OnClick = [this](rtl::TObject*) { Create(); };
}

void TControllerNewTieredCost::BeforeEnterView() {
    TViewControllerBaseImpl::BeforeEnterView();
    cpToolHeader->Initialize();
    view.edtName->SetText(QString());
    view.edtMaxUnits->SetText(QString());
    view.edtCostPerUnit->SetText(QString());
}

void TControllerNewTieredCost::Create() {
    TIBF_Utility* utility = application.currentUtility;
    if (!utility) return;
    auto* tier = new TIBF_TieredCost();
    tier->SetName(TieredCostName(*view.edtName));
    tier->SetMaxUnit(StrToNullableDouble(view.edtMaxUnits->GetText()));
    tier->SetCostPerUnit(StrToNullableDouble(view.edtCostPerUnit->GetText()));
    utility->TieredCosts()->Add(tier);
    tier->SetUtility(utility);
    application.SaveAnchor();
    application.PresentationController().BackWithWaitMessage(QString::fromLatin1(kWaitMessage));
}

TNewTieredCost::TNewTieredCost(ui::Component* owner, TKOApplication& application) : TScreenFrame(owner) {
    SetName(QStringLiteral("NewTieredCost"));
    SetSize(768, 1024);
    SetAlign(ui::AlignLayout::Client);

    auto* background = new ui::Rectangle(this);
    background->SetName(QStringLiteral("rectBackground"));
    background->SetAlign(ui::AlignLayout::Contents);
    background->SetFillColor(0xFF4D4D4D);
    background->SetStrokeKind(ui::BrushKind::None);
    background->SetParent(this);

    ToolHeader1 = new TToolHeader(this);
    ToolHeader1->SetAlign(ui::AlignLayout::MostTop);
    ToolHeader1->SetParent(this);

    rectPanel = new ui::Rectangle(this);
    rectPanel->SetName(QStringLiteral("rectPanel"));
    rectPanel->SetAlign(ui::AlignLayout::Center);
    rectPanel->SetSize(560, 480);
    rectPanel->SetFillColor(0xFFFFFFFF);
    rectPanel->SetStrokeKind(ui::BrushKind::None);
    rectPanel->SetXRadius(8);
    rectPanel->SetYRadius(8);
    rectPanel->SetPadding(ui::Bounds(30, 20, 30, 20));
    rectPanel->SetParent(this);

    Label1 = frames::AddLabel(this, rectPanel, QStringLiteral("Label1"), ui::AlignLayout::Top, 24, 0xFF333333,
                              QStringLiteral("New Tiered Cost"));
    Label1->SetHeight(40);
    Label1->SetFontStyle(ui::FontBold);
    Label2 = frames::AddLabel(this, rectPanel, QStringLiteral("Label2"), ui::AlignLayout::Top, 15, 0xFF666666,
                              QStringLiteral("This Creates a New Tiered Cost"));
    Label2->SetBounds(0, 100, 500, 30);
    edtName = records::AddEditRow(this, rectPanel, QStringLiteral("Label4"), QStringLiteral("Name"),
                                  QStringLiteral("edtName"), &Label4);
    edtMaxUnits = records::AddEditRow(this, rectPanel, QStringLiteral("Label5"), QStringLiteral("Max Units"),
                                      QStringLiteral("edtMaxUnits"), &Label5);
    records::MakeNumberEdit(*edtMaxUnits);
    edtCostPerUnit = records::AddEditRow(this, rectPanel, QStringLiteral("Label3"), QStringLiteral("Cost Per Unit"),
                                         QStringLiteral("edtCostPerUnit"), &Label3);
    records::MakeNumberEdit(*edtCostPerUnit);

    auto* layButtons = new ui::Layout(this);
    layButtons->SetName(QStringLiteral("layButtons"));
    layButtons->SetAlign(ui::AlignLayout::Bottom);
    layButtons->SetHeight(44);
    layButtons->SetParent(rectPanel);
    btnCancel = records::AddOutlineButton(this, layButtons, QStringLiteral("btnCancel"), QStringLiteral("Cancel"), 0xFFBF4343);
    btnCancel->SetAlign(ui::AlignLayout::Left);
    btnContinue =
        records::AddOutlineButton(this, layButtons, QStringLiteral("btnContinue"), QStringLiteral("Create"), 0xFF2CAB13);
    btnContinue->SetAlign(ui::AlignLayout::Right);

    lblBuildNumber = frames::AddLabel(this, this, QStringLiteral("lblBuildNumber"), ui::AlignLayout::Bottom, 12,
                                      0xFFB3B3B3, GetBuildText());
    lblBuildNumber->SetHeight(24);
    lblBuildNumber->SetMargins(ui::Bounds(0, 0, 12, 4));
    lblBuildNumber->SetTextAlign(ui::TextAlign::Trailing);

    controller = std::make_unique<TControllerNewTieredCost>(application, *this);
}

TNewTieredCost::~TNewTieredCost() = default;

TViewControllerBaseImpl* TNewTieredCost::Controller() { return controller.get(); }

// ---- view and edit --------------------------------------------------------------------------------

TControllerViewEditTieredCost::TControllerViewEditTieredCost(TKOApplication& application, TViewEditTieredCost& view)
    : application(application), view(view) {}

TControllerViewEditTieredCost::~TControllerViewEditTieredCost() = default;

void TControllerViewEditTieredCost::PrepareView() {
    TViewControllerBaseImpl::PrepareView();
    cpToolHeader = std::make_unique<TControllerPartToolHeader>(*view.ToolHeader1);
    TNavigationHeader& header = *view.NavigationHeader1;
    header.btnLeft->OnClick = [this](rtl::TObject*) {
        application.PresentationController().BackWithWaitMessage(QString::fromLatin1(kWaitMessage));
    };
    header.btnLeft->SetBackgroundGlyphColor(0xFF009900);
    header.btnRight->SetVisible(false);
    view.ContentHeader1->lblTitle->SetText(QStringLiteral("View/Edit a Tiered Cost"));
    view.ContentHeader1->lblSubTitle->SetText(QString());
    view.ContentHeader1->lblIcon->SetText(QStringLiteral("D"));
    view.ContentHeader1->recBackground->SetFillColor(0xFFEEEEEE);
}

void TControllerViewEditTieredCost::BeforeEnterView() {
    TViewControllerBaseImpl::BeforeEnterView();
    cpToolHeader->Initialize();
    ShowClientInHeader(*view.NavigationHeader1);
    const TIBF_TieredCost* tier = application.currentTieredCost;
    view.edtName->SetText(tier ? tier->Name() : QString());
    view.edtMaxUnits->SetText(tier ? NullableDoubleToStr(tier->MaxUnit()) : QString());
    view.edtCostPerUnit->SetText(tier ? NullableDoubleToStr(tier->CostPerUnit()) : QString());
}

void TControllerViewEditTieredCost::BeforeLeaveView() {
    TIBF_TieredCost* tier = application.currentTieredCost;
    if (!tier) return;
    tier->SetName(TieredCostName(*view.edtName));
    tier->SetMaxUnit(StrToNullableDouble(view.edtMaxUnits->GetText()));
    tier->SetCostPerUnit(StrToNullableDouble(view.edtCostPerUnit->GetText()));
}

TViewEditTieredCost::TViewEditTieredCost(ui::Component* owner, TKOApplication& application) : TScreenFrame(owner) {
    SetName(QStringLiteral("ViewEditTieredCost"));
    SetSize(768, 1024);
    SetAlign(ui::AlignLayout::Client);

    ToolHeader1 = new TToolHeader(this);
    ToolHeader1->SetAlign(ui::AlignLayout::MostTop);
    ToolHeader1->SetParent(this);
    Sidebar1 = new TSidebar(this);
    Sidebar1->SetAlign(ui::AlignLayout::Right);
    Sidebar1->SetWidth(TSidebar::kWidth);
    Sidebar1->SetParent(this);
    auto* layContent = new ui::Layout(this);
    layContent->SetName(QStringLiteral("layContent"));
    layContent->SetAlign(ui::AlignLayout::Client);
    layContent->SetParent(this);
    NavigationHeader1 = new TNavigationHeader(this);
    NavigationHeader1->SetAlign(ui::AlignLayout::Top);
    NavigationHeader1->SetBounds(0, 0, 648, TNavigationHeader::kHeight);
    NavigationHeader1->SetParent(layContent);
    ContentHeader1 = new TContentHeader(this);
    ContentHeader1->SetAlign(ui::AlignLayout::Top);
    ContentHeader1->SetBounds(0, 100, 648, TContentHeader::kHeight);
    ContentHeader1->SetParent(layContent);
    layFields = new ui::Layout(this);
    layFields->SetName(QStringLiteral("layFields"));
    layFields->SetAlign(ui::AlignLayout::Client);
    layFields->SetPadding(ui::Bounds(30, 20, 30, 0));
    layFields->SetParent(layContent);
    edtName = records::AddEditRow(this, layFields, QStringLiteral("Label4"), QStringLiteral("Name"),
                                  QStringLiteral("edtName"), &Label4);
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
