/*
 * Shows a small modal form for one title and one amount and hands the typed values back through
 * the DTO. Present builds the frame on a grey overlay and copies the DTO into the controls, so the
 * DTO has to be filled before that call. Done reads the amount first and changes the DTO only when
 * it reads; Cancel closes without touching it. Both end in RaiseClose, after which the owner looks
 * at tookNewValues and the DTO.
 */
#include "screens/proposal/AdditionalCostDialog.h"

#include "app/StyledButtons.h"
#include "platform/ui/Edit.h"
#include "platform/ui/TextControl.h"

namespace additionalcostdialog {

constexpr float kDesignWidth = 426;
constexpr float kDesignHeight = 538;
constexpr float kCaptionWidth = 97;

// A row under the title bar: its caption at the left, the control filling the rest.
ui::Layout* CaptionedRow(ui::Component* owner, ui::Control* frame, float top, const QString& caption) {
    auto* row = new ui::Layout(owner);
    row->SetAlign(ui::AlignLayout::Top);
    // The 20 taken off is the frame's side padding of 10 at each side, which leaves 406. Rows
    // align to the top, so the given top value decides their order.
    row->SetBounds(0, top, kDesignWidth - 20, 50);
    row->SetPadding(ui::Bounds(0, 5, 0, 5));
    row->SetParent(frame);
    auto* label = new ui::Label(owner);
    label->SetAlign(ui::AlignLayout::Left);
    label->SetWidth(kCaptionWidth);
    label->SetFontSize(14);
    label->SetText(caption);
    label->SetParent(row);
    return row;
}

TKelvaneButton* BottomButton(ui::Component* owner, ui::Control* bar, const QString& name, const QString& text,
                             ui::AlignLayout align, ui::TAlphaColor fontColor) {
    auto* button = new TKelvaneButton(owner);
    button->SetName(name);
    button->SetAlign(align);
    // With margins of 10 above and below, the height of 40 fills the bottom bar's 60 exactly;
    // changing one of the three numbers means adapting the others.
    button->SetSize(64, 40);
    button->SetMargins(ui::Bounds(0, 10, 0, 10));
    button->SetText(text);
    button->SetBackgroundColor(0xFFCCCCCC);
    button->SetShowBorder(true);
    button->SetShowFill(true);
    button->SetFontColor(fontColor);
    button->SetTextAlign(ui::TextAlign::Center);
    button->SetParent(bar);
    return button;
}

}  // namespace additionalcostdialog

TSubViewFrmProposalIncentive::TSubViewFrmProposalIncentive(ui::Component* owner) : ui::Rectangle(owner) {
    using namespace additionalcostdialog;
    SetName(QStringLiteral("SubViewFrmProposalIncentive"));
    SetSize(kDesignWidth, kDesignHeight);
    SetFillColor(0xFFEEEEEE);
    SetStrokeColor(0xFFFFFFFF);
    SetStrokeThickness(2);
    SetPadding(ui::Bounds(10, 0, 10, 0));

    auto* titleBar = new ui::Layout(owner);
    titleBar->SetAlign(ui::AlignLayout::Top);
    titleBar->SetHeight(50);
    titleBar->SetParent(this);
    lblTitle = new ui::Text(owner);
    lblTitle->SetName(QStringLiteral("lblTitle"));
    lblTitle->SetAlign(ui::AlignLayout::Client);
    lblTitle->SetFontSize(18);
    lblTitle->SetHorzTextAlign(ui::TextAlign::Leading);
    lblTitle->SetTrimming(ui::TextTrimming::Character);
    lblTitle->SetText(QStringLiteral("Additional Incentive Item"));
    lblTitle->SetHitTest(false);
    lblTitle->SetParent(titleBar);

    auto* bottomBar = new ui::Layout(owner);
    bottomBar->SetAlign(ui::AlignLayout::Bottom);
    bottomBar->SetHeight(60);
    bottomBar->SetParent(this);
    btnCancel = BottomButton(owner, bottomBar, QStringLiteral("btnCancel"), QStringLiteral("Cancel"),
                             ui::AlignLayout::Left, 0xFFCC0000);
    btnDone = BottomButton(owner, bottomBar, QStringLiteral("btnDone"), QStringLiteral("Done"), ui::AlignLayout::Right,
                           0xFF000000);

    edtTitle = new ui::Edit(owner);
    edtTitle->SetName(QStringLiteral("edtTitle"));
    edtTitle->SetAlign(ui::AlignLayout::Client);
    // The rows start at 50, below the title bar of that height, and follow in steps of 50.
    edtTitle->SetParent(CaptionedRow(owner, this, 50, QStringLiteral("Title")));

    edtIncentive = new TProposalNumberBox(owner);
    edtIncentive->SetName(QStringLiteral("edtIncentive"));
    edtIncentive->SetAlign(ui::AlignLayout::Client);
    // Savings are entered as positive amounts too: isSaving changes the heading only, never the
    // sign.
    edtIncentive->SetMin(0);
    edtIncentive->SetMax(100000000);
    edtIncentive->SetFieldName(QStringLiteral("Amount"));
    // The caption is taken from the field name, so the label and the name the number box carries
    // cannot drift apart.
    edtIncentive->SetParent(CaptionedRow(owner, this, 100, edtIncentive->FieldName()));
}

TSubControllerProposalIncentive::TSubControllerProposalIncentive()
    : dto(std::make_unique<TSubControllerProposalIncentiveDTO>()) {}

TSubControllerProposalIncentive::~TSubControllerProposalIncentive() = default;

void TSubControllerProposalIncentive::Present(ui::Control* host) {
    // The overlay is the frame's owner, and the controller keeps only a plain pointer to it.
    view = new TSubViewFrmProposalIncentive(LayOverlay(host, QStringLiteral("rectProposalIncentiveBackground")));
    PlaceFrame(host, view);
    view->lblTitle->SetText(dto->isSaving ? QStringLiteral("Additional Saving") : QStringLiteral("Additional Cost"));
    view->edtTitle->SetText(dto->title);
    view->edtIncentive->ShowGiven(dto->cost);
    view->btnDone->OnClick = [this](rtl::TObject*) { DoDone(); };
    view->btnCancel->OnClick = [this](rtl::TObject*) { DoClose(); };
}

void TSubControllerProposalIncentive::DoDone() {
    // An amount that does not read is named and the dialog stays open, nothing taken.
    double cost = 0;
    // This must come before any assignment to the DTO, so that a refused amount leaves title and
    // cost both as given.
    if (!TProposalNumberBox::ReadAll({{view->edtIncentive, &cost}})) return;
    const QString title = view->edtTitle->GetText();
    // Compared before the DTO is overwritten, or the result would always be false. Going from 250
    // to 300 with the same title gives true; pressing Done with both unchanged gives false.
    tookNewValues = cost != dto->cost || title != dto->title;
    dto->cost = cost;
    dto->title = title;
    RaiseClose();
}

void TSubControllerProposalIncentive::DoClose() { RaiseClose(); }
