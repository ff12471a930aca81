/*
 * Builds the pop-up's controls, fills them from the dto and hands the outcome back through the
 * same dto. The caller fills the dto between construction and Present; Present then picks page or
 * edit mode from isAuditStep and wires the two buttons. Done and Cancel share the closed flag, so
 * the first of them wins, sets isDeleteNewToDo and raises OnClose as its last act. Both use the
 * overlay and the frame, so Present has to come first. The overlay owns the frame and the frame
 * owns the web container, so one delete ends them all.
 */
#include "screens/case/AuditStepInfoPopup.h"

#include "app/ApplicationObject.h"
#include "app/StyledButtons.h"
#include "model/ProjectFile.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Memo.h"
#include "platform/ui/PageScrollBox.h"
#include "screens/frames/WebContainer.h"

namespace {

TKelvaneButton* PopupButton(ui::Component* owner, ui::Control* parent, const QString& name, const QString& text,
                            ui::TAlphaColor fontColor) {
    auto* button = new TKelvaneButton(owner);
    button->SetName(name);
    button->SetAlign(ui::AlignLayout::Right);
    button->SetWidth(96);
    button->SetMargins(ui::Bounds(8, 8, 0, 8));
    button->SetText(text);
    button->SetFontSize(16);
    button->SetFontColor(fontColor);
    button->SetTextAlign(ui::TextAlign::Center);
    button->SetParent(parent);
    return button;
}

}  // namespace

// The inner controls get the owner passed in as their owner, not this frame; SetParent only places
// them. Present passes the overlay, so they live as long as it does.
TUSubViewAuditStepInfo::TUSubViewAuditStepInfo(ui::Component* owner) : ui::Rectangle(owner) {
    SetName(QStringLiteral("USubViewAuditStepInfo"));
    SetSize(kWidth, kHeight);
    SetFillColor(0xFFEEEEEE);
    SetStrokeColor(0xFFFFFFFF);
    SetPadding(ui::Bounds(12, 8, 12, 8));

    lblTitle = new ui::Text(owner);
    lblTitle->SetName(QStringLiteral("lblTitle"));
    lblTitle->SetAlign(ui::AlignLayout::Top);
    lblTitle->SetHeight(44);
    lblTitle->SetFontSize(18);
    lblTitle->SetFontStyle(ui::FontBold);
    lblTitle->SetColor(0xFF222222);
    lblTitle->SetHitTest(false);
    lblTitle->SetParent(this);

    layBottom = new ui::Layout(owner);
    layBottom->SetName(QStringLiteral("layBottom"));
    layBottom->SetAlign(ui::AlignLayout::Bottom);
    layBottom->SetHeight(56);
    layBottom->SetParent(this);

    chbCompleted = new ui::CheckBox(owner);
    chbCompleted->SetName(QStringLiteral("chbCompleted"));
    chbCompleted->SetAlign(ui::AlignLayout::Left);
    chbCompleted->SetWidth(140);
    chbCompleted->SetText(QStringLiteral("Completed"));
    chbCompleted->SetFontSize(16);
    chbCompleted->SetParent(layBottom);
    btnDone = PopupButton(owner, layBottom, QStringLiteral("btnDone"), QStringLiteral("Done"), 0xFF000000);
    btnCancel = PopupButton(owner, layBottom, QStringLiteral("btnCancel"), QStringLiteral("Cancel"), 0xFFFF0000);

    // The hidden blocks of the frame.
    Layout8 = new ui::Layout(owner);
    Layout8->SetName(QStringLiteral("Layout8"));
    Layout8->SetAlign(ui::AlignLayout::Top);
    Layout8->SetHeight(60);
    Layout8->SetVisible(false);
    Layout8->SetParent(this);
    auto* scheduleLabel = new ui::Text(owner);
    scheduleLabel->SetText(QStringLiteral("Default Operating Schedule"));
    scheduleLabel->SetAlign(ui::AlignLayout::Top);
    scheduleLabel->SetHeight(24);
    scheduleLabel->SetParent(Layout8);
    cbDefaultOperatingSchedule = new ui::ComboBox(owner);
    cbDefaultOperatingSchedule->SetName(QStringLiteral("cbDefaultOperatingSchedule"));
    cbDefaultOperatingSchedule->SetAlign(ui::AlignLayout::Client);
    cbDefaultOperatingSchedule->SetParent(Layout8);
    layEnergyReduction = new ui::Layout(owner);
    layEnergyReduction->SetName(QStringLiteral("layEnergyReduction"));
    layEnergyReduction->SetAlign(ui::AlignLayout::Top);
    layEnergyReduction->SetHeight(60);
    layEnergyReduction->SetVisible(false);
    layEnergyReduction->SetParent(this);
    for (const QString& text : {QStringLiteral("Energy Reduction"),
                                QStringLiteral("Calculated values are based on controls present in the area.")}) {
        auto* label = new ui::Text(owner);
        label->SetText(text);
        label->SetAlign(ui::AlignLayout::Top);
        label->SetHeight(24);
        label->SetParent(layEnergyReduction);
    }

    // Takes the room the title and the bottom strip leave. At kHeight 536, less 8 + 8 padding, 44
    // for the title and 56 for the strip, that is 420, with the two hidden blocks out of the
    // layout.
    layoutInfo = new ui::Layout(owner);
    layoutInfo->SetName(QStringLiteral("layoutInfo"));
    layoutInfo->SetAlign(ui::AlignLayout::Client);
    layoutInfo->SetParent(this);
    // Holds the memo and, in step mode, the web container. Both fill it completely, so Present
    // hides the memo before it adds the container.
    layWebMemo = new ui::Layout(owner);
    layWebMemo->SetName(QStringLiteral("layWebMemo"));
    layWebMemo->SetAlign(ui::AlignLayout::Client);
    layWebMemo->SetParent(layoutInfo);
    Memo1 = new ui::Memo(owner);
    Memo1->SetName(QStringLiteral("Memo1"));
    Memo1->SetAlign(ui::AlignLayout::Client);
    Memo1->SetFontSize(16);
    Memo1->SetWordWrap(true);
    Memo1->SetParent(layWebMemo);
}

TSubControllerAuditStepInfo::TSubControllerAuditStepInfo(TKOApplication& application)
    : dto(std::make_unique<TSubControllerAuditStepInfoDTO>()), application(application) {}

// The overlay was created without an owner, so it is deleted here. It is null when Present did not
// run, which delete accepts.
TSubControllerAuditStepInfo::~TSubControllerAuditStepInfo() {
    // The frame and the container sit on the overlay.
    delete background;
}

// Call it once per object: it sets background and view without freeing earlier ones.
void TSubControllerAuditStepInfo::Present(ui::Control* host) {
    background = new ui::Rectangle(nullptr);
    background->SetName(QStringLiteral("rectAuditStepInfoBackground"));
    background->SetAlign(ui::AlignLayout::Contents);
    background->SetFillColor(0x80808080);
    background->SetStrokeKind(ui::BrushKind::None);
    background->SetParent(host);

    view = new TUSubViewAuditStepInfo(background);
    // Leaves a 5 % border on each side: on a host of 1000 x 800 the frame starts at 50, 40 and
    // measures 900 x 720.
    view->SetBounds(host->Width() * 0.05f, host->Height() * 0.05f, host->Width() * 0.9f, host->Height() * 0.9f);
    view->SetParent(background);
    // On a short window the frame keeps all it holds (the screen below scrolls).
    ui::GrowToNeededHeight(*view);

    view->Memo1->SetReadOnly(dto->isAuditStep);
    if (dto->isAuditStep) {
        QString title = dto->auTitle;
        QString page = dto->auHtml;
        // A step that is a to-do brings its own title and page, which replace those of the dto.
        if (dto->item) {
            title = dto->item->AuditStepTitle().ValueOrDefault();
            page = dto->item->AuditStepHTMLText().ValueOrDefault();
        }
        view->chbCompleted->SetVisible(false);
        view->Memo1->SetVisible(false);
        view->lblTitle->SetText(title);
        // Created in step mode alone; in edit mode htmlContainer stays null, which is why Done and
        // Cancel test it.
        htmlContainer = new TKelvaneWebContainer(view, QString::fromLatin1(kCacheFolderName));
        htmlContainer->SetName(QStringLiteral("htmlContainer"));
        htmlContainer->SetAlign(ui::AlignLayout::Client);
        htmlContainer->SetParent(view->layWebMemo);
        htmlContainer->SetHTML(page);
        htmlContainer->LoadHTML();
    } else if (dto->item) {
        view->chbCompleted->SetIsChecked(dto->item->Completed());
        view->Memo1->SetText(dto->item->Task());
        view->Memo1->SetVisible(true);
        view->lblTitle->SetText(QStringLiteral("Edit Todo Item"));
    }
    view->btnDone->OnClick = [this](rtl::TObject*) { Done(); };
    view->btnCancel->OnClick = [this](rtl::TObject*) { Cancel(); };
}

void TSubControllerAuditStepInfo::Done() {
    // The overlay stays alive after closing until its owner frees it, so a second tap can still
    // arrive and must not raise OnClose again.
    if (closed) return;
    closed = true;
    view->btnDone->SetEnabled(false);
    background->SetEnabled(false);
    if (htmlContainer) htmlContainer->SetVisible(false);
    dto->isDeleteNewToDo = false;
    if (!dto->isAuditStep && dto->item) {
        dto->item->SetTask(view->Memo1->GetText());
        dto->item->SetCompleted(view->chbCompleted->IsChecked());
        // This save runs before OnClose. A new to-do joins the file's list only in the overview's
        // OnClose handler, which therefore marks the file as changed itself.
        application.SaveAnchor();
    }
    if (OnClose) OnClose(this);
}

void TSubControllerAuditStepInfo::Cancel() {
    if (closed) return;
    closed = true;
    background->SetEnabled(false);
    if (htmlContainer) htmlContainer->SetVisible(false);
    // A cancelled new to-do gives true and is not added to the file; for an existing to-do or a
    // step the result is false.
    dto->isDeleteNewToDo = dto->isNewTodo;
    if (OnClose) OnClose(this);
}
