/*
 * Builds two proposal dialogs, one for an item's costs, prices and taxes and one for choosing
 * class types to filter by. Each controller lays a half-transparent overlay on the host, puts its
 * frame on it and fills the controls from its dto, so the dto has to be filled before Present.
 * Nothing reaches the dto until Done; Cancel or a click on the overlay only raises the close.
 * Number boxes hand back the exact value they were given while their text is unchanged, which lets
 * Done tell real edits from display rounding. Both Done handlers write their results first and
 * raise the close last.
 */
#include "screens/proposal/ProposalDialogs.h"

#include "app/ApplicationObject.h"
#include "app/StartupObject.h"
#include "app/StyledButtons.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DesignText.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/PageScrollBox.h"
#include "platform/ui/TextControl.h"

#include <algorithm>
#include <cmath>

namespace {

// The frame size is only a starting size, since PlaceFrame replaces it with a share of the host.
// Title bar (50), eight rows of 50 and bottom bar (60) add up to 510, which fits the 538.
constexpr float kFrameWidth = 426;
constexpr float kFrameHeight = 538;
constexpr float kRowHeight = 50;
constexpr float kLabelWidth = 97;

// The light grey frame with a white border, a title bar and a bottom bar of Cancel
// and Done.
void StyleFrame(ui::Rectangle& frame, const QString& name) {
    frame.SetName(name);
    frame.SetSize(kFrameWidth, kFrameHeight);
    frame.SetFillColor(0xFFEEEEEE);
    frame.SetStrokeColor(0xFFFFFFFF);
    frame.SetStrokeThickness(2);
    frame.SetPadding(ui::Bounds(10, 0, 10, 0));
}

ui::Text* TitleBar(ui::Component* owner, ui::Control* frame, const QString& text) {
    auto* bar = new ui::Layout(owner);
    bar->SetAlign(ui::AlignLayout::Top);
    bar->SetHeight(50);
    bar->SetParent(frame);
    auto* title = new ui::Text(owner);
    title->SetName(QStringLiteral("lblTitle"));
    title->SetAlign(ui::AlignLayout::Client);
    title->SetFontSize(18);
    title->SetHorzTextAlign(ui::TextAlign::Leading);
    title->SetTrimming(ui::TextTrimming::Character);
    title->SetText(text);
    title->SetHitTest(false);
    title->SetParent(bar);
    return title;
}

// The 10 above and below leave 40 of the 60 high bottom bar, which is the button's own height. A
// change to one of the three needs the others changed too.
TKelvaneButton* BarButton(ui::Component* owner, ui::Control* bar, const QString& name, const QString& text,
                          ui::AlignLayout align, ui::TAlphaColor fill, ui::TAlphaColor fontColor) {
    auto* button = new TKelvaneButton(owner);
    button->SetName(name);
    button->SetAlign(align);
    button->SetSize(64, 40);
    button->SetMargins(ui::Bounds(0, 10, 0, 10));
    button->SetText(text);
    button->SetBackgroundColor(fill);
    button->SetShowBorder(true);
    button->SetShowFill(true);
    button->SetFontColor(fontColor);
    button->SetTextAlign(ui::TextAlign::Center);
    button->SetParent(bar);
    return button;
}

// Hands the two buttons back through the reference parameters, so a view can pass its own members.
// No click handler is set here; the controller's Present attaches them.
void BottomBar(ui::Component* owner, ui::Control* frame, ui::TAlphaColor fill, TKelvaneButton*& cancel,
               TKelvaneButton*& done) {
    auto* bar = new ui::Layout(owner);
    bar->SetAlign(ui::AlignLayout::Bottom);
    bar->SetHeight(60);
    bar->SetParent(frame);
    cancel = BarButton(owner, bar, QStringLiteral("btnCancel"), QStringLiteral("Cancel"), ui::AlignLayout::Left, fill,
                       0xFFCC0000);
    done = BarButton(owner, bar, QStringLiteral("btnDone"), QStringLiteral("Done"), ui::AlignLayout::Right, fill,
                     0xFF000000);
}

// One row of the item cost dialog: its label, then the controls left to right.
ui::Layout* DialogRow(ui::Component* owner, ui::Control* frame, float top, const QString& caption) {
    auto* row = new ui::Layout(owner);
    row->SetAlign(ui::AlignLayout::Top);
    // The width leaves out the frame's left and right padding of 10 each, hence the 20.
    row->SetBounds(0, top, kFrameWidth - 20, kRowHeight);
    row->SetPadding(ui::Bounds(0, 5, 0, 5));
    row->SetParent(frame);
    auto* label = new ui::Label(owner);
    label->SetAlign(ui::AlignLayout::Left);
    label->SetWidth(kLabelWidth);
    label->SetFontSize(14);
    label->SetText(caption);
    label->SetParent(row);
    return row;
}

// The field name is what error messages call the box, so callers pass the row's caption. Only the
// upper limit is set here; the lower one stays the box's own Min(), which is also what an empty
// box reads as. A box that shares its row with a button and a selector is aligned left to keep its
// width of 90.
TProposalNumberBox* DialogNumberBox(ui::Component* owner, ui::Control* row, const QString& field, const QString& name,
                                    double max, ui::AlignLayout align = ui::AlignLayout::Client) {
    auto* box = new TProposalNumberBox(owner);
    box->SetName(name);
    box->SetFieldName(field);
    box->SetAlign(align);
    box->SetWidth(90);
    box->SetMargins(ui::Bounds(0, 0, 6, 0));
    box->SetMax(max);
    box->SetParent(row);
    return box;
}

ui::ComboBox* PriceMethodSelector(ui::Component* owner, ui::Control* row, const QString& name) {
    auto* selector = new ui::ComboBox(owner);
    selector->SetName(name);
    selector->SetAlign(ui::AlignLayout::Client);
    selector->SetMargins(ui::Bounds(0, 0, 6, 0));
    // The order is a contract: ApplyMargin and ApplyTax test the index, 0 for both, 1 for
    // material, 2 for labor, and the margin selector's index is also what the settings store.
    // Reordering the entries would change the meaning of a stored choice.
    for (const char* item : {"Material && Labor", "Material Only", "Labor Only"})
        selector->Items().Add(ui::DesignText(QString::fromLatin1(item)));
    selector->SetItemIndex(0);
    selector->SetParent(row);
    return selector;
}

TKelvaneButton* ApplyButton(ui::Component* owner, ui::Control* row, const QString& name) {
    auto* button = new TKelvaneButton(owner);
    button->SetName(name);
    button->SetAlign(ui::AlignLayout::Right);
    button->SetWidth(64);
    button->SetMargins(ui::Bounds(0, 0, 6, 0));
    button->SetText(QStringLiteral("Apply"));
    button->SetBackgroundColor(0xFF009900);
    button->SetShowFill(true);
    button->SetFontColor(0xFFFFFFFF);
    button->SetTextAlign(ui::TextAlign::Center);
    button->SetParent(row);
    return button;
}

// The settings row's price method (0 when it has none).
int StoredPriceMethod(TKOApplication& application) {
    const TKOSettings* settings = application.StartupObject().Settings();
    // Missing settings and an unset value both fall back to 0, the entry that applies to material
    // and labor together.
    return settings ? settings->ApplyPriceMethod().ValueOrDefault(0) : 0;
}

}  // namespace

// ---- shared -----------------------------------------------------------------------------------

TProposalNumberBox::TProposalNumberBox(ui::Component* owner) : ui::NumberBox(owner) {
    SetValueType(ui::NumValueType::Float);
    SetKeyboardType(ui::VirtualKeyboardType::NumbersAndPunctuation);
}

// Remembers the exact number next to the text the box makes of it. The text must be fetched after
// SetValue, otherwise it would be the previous one and ReadValue would take the untouched box for
// an edited one.
void TProposalNumberBox::ShowGiven(double value) {
    SetValue(value);
    m_given = value;
    m_givenText = GetText();
    m_hasGiven = true;
}

// Writes value only when it returns true; on false, message names the field and the reason. The
// checks run from cheapest answer to strictest: unchanged text, empty text, separators, number,
// range.
bool TProposalNumberBox::ReadValue(double& value, QString& message) const {
    // If the box shows 12.35 for a given 12.3456, parsing the text would lose the last digits, so
    // the kept number is returned instead. This path also skips the range check. Only the text is
    // compared, so typing the same text again gives the exact number back as well.
    if (m_hasGiven && GetText() == m_givenText) {
        value = m_given;
        return true;
    }
    const QString text = GetText().trimmed();
    if (text.isEmpty()) {
        value = Min();
        return true;
    }
    message = SeparatorError();
    if (!message.isEmpty()) return false;
    double read = 0;
    // The finite check has to come before the range check: a NaN compares false with both limits
    // and would pass as in range.
    if (!rtl::TryStrToFloat(text, read, rtl::TFormatSettings::Pinned()) || !std::isfinite(read)) {
        // Passing both strings to one arg call matters, because the typed text may itself hold
        // something like %1, which a second call would replace.
        message = QStringLiteral("%1: \"%2\" is not a number.").arg(FieldName(), text);
        return false;
    }
    // Both limits are allowed values.
    if (read < Min() || read > Max()) {
        message = QStringLiteral("%1: \"%2\" is not between %3 and %4.")
                      .arg(FieldName(), text, rtl::FloatToStr(Min()), rtl::FloatToStr(Max()));
        return false;
    }
    value = read;
    return true;
}

// Reads in list order and stops at the first box that fails, giving it the focus and showing its
// message. The targets of the boxes before it are already written by then, so callers read into
// locals and copy only after a true result.
bool TProposalNumberBox::ReadAll(std::initializer_list<std::pair<TProposalNumberBox*, double*>> boxes) {
    for (const auto& [box, value] : boxes) {
        QString message;
        if (box->ReadValue(*value, message)) continue;
        box->SetFocus();
        ui::Dialogs::ShowMessage(message);
        return false;
    }
    return true;
}

// Normalises the text only when it can be read: an empty box shows the minimum, matching what
// ReadValue returns for it. The number read here is thrown away, since only the success of the
// read counts.
void TProposalNumberBox::Commit() {
    const QString text = GetText().trimmed();
    if (text.isEmpty()) {
        SetValue(Min());
        return;
    }
    double value = 0;
    QString message;
    // A text that does not read stays for Done to name.
    if (ReadValue(value, message)) ui::NumberBox::Commit();
}

TProposalDialog::~TProposalDialog() {
    // The frame sits on the overlay.
    delete background;
}

// The overlay is created without an owner, so the destructor of the dialog has to delete it. The
// caller makes the frame with the overlay as owner, which is why the controllers do not delete
// their view.
ui::Rectangle* TProposalDialog::LayOverlay(ui::Control* host, const QString& overlayName) {
    background = new ui::Rectangle(nullptr);
    background->SetName(overlayName);
    background->SetAlign(ui::AlignLayout::Contents);
    background->SetFillColor(0x80808080);
    background->SetStrokeKind(ui::BrushKind::None);
    background->SetParent(host);
    background->OnClick = [this](rtl::TObject*) { RaiseClose(); };
    return background;
}

// Centres the frame at 80 percent of the host: a host 1000 wide gives a frame 800 wide with 100 on
// either side. LayOverlay must have run before, because the frame is parented to the overlay.
// Growing comes last, once the frame has its size and its parent.
void TProposalDialog::PlaceFrame(ui::Control* host, ui::Control* frame) {
    const float w = host->Width() * 0.8f, h = host->Height() * 0.8f;
    frame->SetBounds((host->Width() - w) / 2, (host->Height() - h) / 2, w, h);
    frame->SetParent(background);
    // On a short window the frame keeps all it holds (the screen below scrolls).
    ui::GrowToNeededHeight(*frame);
}

// Does nothing without a handler. Its callers make it their last step, so a handler finds the dto
// and tookNewValues already settled.
void TProposalDialog::RaiseClose() {
    if (OnClose) OnClose(this);
}

// ---- the item cost dialog ---------------------------------------------------------------------

TSubViewFrmProposalItemCost::TSubViewFrmProposalItemCost(ui::Component* owner) : ui::Rectangle(owner) {
    StyleFrame(*this, QStringLiteral("SubViewFrmProposalItemCost"));
    // A placeholder; Present puts in the title from the dto.
    lblTitle = TitleBar(owner, this, QStringLiteral("Item cost for ..."));
    BottomBar(owner, this, 0xFFD3D3D3, btnCancel, btnDone);
    float top = 50;
    // Moves on before it returns, so the first row uses top itself (50), the second gets 100 and
    // the eighth 400. Each call uses up a row, so a row that holds several controls calls it once
    // and keeps the layout.
    const auto next = [&top] { return top += kRowHeight; };
    // A row of its caption and a box that names that caption when it refuses a text.
    const auto numberRow = [&](float rowTop, const QString& caption, const QString& name, double max) {
        return DialogNumberBox(owner, DialogRow(owner, this, rowTop, caption), caption, name, max);
    };
    edtCostMaterial = numberRow(top, QStringLiteral("Material Cost"), QStringLiteral("edtCostMaterial"), 100000000);
    edtCostLabor = numberRow(next(), QStringLiteral("Labor Cost"), QStringLiteral("edtCostLabor"), 100000000);
    const QString marginCaption = QStringLiteral("Margin [%]");
    ui::Layout* margin = DialogRow(owner, this, next(), marginCaption);
    edtPriceMargin = DialogNumberBox(owner, margin, marginCaption, QStringLiteral("edtPriceMargin"), 10000,
                                     ui::AlignLayout::Left);
    btnApplyMargin = ApplyButton(owner, margin, QStringLiteral("btnApplyMargin"));
    cbMarginSelector = PriceMethodSelector(owner, margin, QStringLiteral("cbMarginSelector"));
    edtPriceMaterial = numberRow(next(), QStringLiteral("Material Price"), QStringLiteral("edtPriceMaterial"), 100000000);
    edtPriceLabor = numberRow(next(), QStringLiteral("Labor Price"), QStringLiteral("edtPriceLabor"), 100000000);
    const QString taxCaption = QStringLiteral("Tax [%]");
    ui::Layout* tax = DialogRow(owner, this, next(), taxCaption);
    edtTax = DialogNumberBox(owner, tax, taxCaption, QStringLiteral("edtTax"), 10000, ui::AlignLayout::Left);
    btnApplyTax = ApplyButton(owner, tax, QStringLiteral("btnApplyTax"));
    cbTaxSelector = PriceMethodSelector(owner, tax, QStringLiteral("cbTaxSelector"));
    edtTaxMaterial = numberRow(next(), QStringLiteral("Material Tax"), QStringLiteral("edtTaxMaterial"), 100000000);
    edtTaxInstallation =
        numberRow(next(), QStringLiteral("Installation Tax"), QStringLiteral("edtTaxInstallation"), 100000000);
}

TSubControllerProposalItemCost::TSubControllerProposalItemCost(TKOApplication& application)
    : dto(std::make_unique<TSubControllerProposalItemCostDTO>()), application(application) {}

TSubControllerProposalItemCost::~TSubControllerProposalItemCost() = default;

// Shows the dto's six amounts through ShowGiven so that an untouched box returns them unrounded.
void TSubControllerProposalItemCost::Present(ui::Control* host) {
    view = new TSubViewFrmProposalItemCost(LayOverlay(host, QStringLiteral("rectProposalItemCostBackground")));
    PlaceFrame(host, view);
    view->lblTitle->SetText(QStringLiteral("Cost and price for %1").arg(dto->title));
    view->edtPriceMaterial->ShowGiven(dto->priceMaterial);
    view->edtPriceLabor->ShowGiven(dto->priceLabor);
    view->edtCostMaterial->ShowGiven(dto->costMaterial);
    view->edtCostLabor->ShowGiven(dto->costLabor);
    view->edtTaxMaterial->ShowGiven(dto->taxMaterial);
    view->edtTaxInstallation->ShowGiven(dto->taxInstallation);
    // Margin and tax are working inputs that are not part of the dto, so they start at fixed
    // values and are set without a given number to compare with.
    view->edtPriceMargin->SetValue(10);
    view->edtTax->SetValue(0);
    // Both selectors start from the same stored choice, though DoDone writes back only the margin
    // one.
    const int method = StoredPriceMethod(application);
    view->cbMarginSelector->SetItemIndex(method);
    view->cbTaxSelector->SetItemIndex(method);
    application.SaveAnchor();
    view->btnDone->OnClick = [this](rtl::TObject*) { DoDone(); };
    view->btnCancel->OnClick = [this](rtl::TObject*) { DoClose(); };
    view->btnApplyMargin->OnClick = [this](rtl::TObject*) { ApplyMargin(); };
    view->btnApplyTax->OnClick = [this](rtl::TObject*) { ApplyTax(); };
}

// Computes prices from the cost boxes as they stand, not from the dto, and changes only the price
// boxes; the dto waits for Done. Tax amounts already worked out are not recomputed, so a margin
// applied after the tax leaves them as they were.
void TSubControllerProposalItemCost::ApplyMargin() {
    const int k = view->cbMarginSelector->ItemIndex();
    // A box that does not read is named and nothing changes.
    double margin = 0, costMaterial = 0, costLabor = 0;
    // All three boxes must read whatever the selector says, so an unreadable labor cost also stops
    // a margin meant for material only.
    if (!TProposalNumberBox::ReadAll({{view->edtPriceMargin, &margin},
                                      {view->edtCostMaterial, &costMaterial},
                                      {view->edtCostLabor, &costLabor}}))
        return;
    // A margin of 10 gives a factor of 1.1, so a cost of 200 becomes a price of 220. The margin is
    // a markup on cost, not a share of the price.
    const double factor = margin / 100 + 1;
    if (k == 0 || k == 1) view->edtPriceMaterial->SetValue(costMaterial * factor);
    if (k == 0 || k == 2) view->edtPriceLabor->SetValue(costLabor * factor);
}

// Works out tax amounts from the price boxes and leaves the prices alone, so tax is kept apart
// from price. With a tax of 5, a material price of 220 gives a material tax of 11.
void TSubControllerProposalItemCost::ApplyTax() {
    const int k = view->cbTaxSelector->ItemIndex();
    double t = 0, priceMaterial = 0, priceLabor = 0;
    if (!TProposalNumberBox::ReadAll(
            {{view->edtTax, &t}, {view->edtPriceMaterial, &priceMaterial}, {view->edtPriceLabor, &priceLabor}}))
        return;
    // The prices as they stand in the boxes: a margin applied first is taxed.
    if (k == 0 || k == 1) view->edtTaxMaterial->SetValue(priceMaterial * t / 100);
    if (k == 0 || k == 2) view->edtTaxInstallation->SetValue(priceLabor * t / 100);
}

void TSubControllerProposalItemCost::DoDone() {
    // Every box must read, top to bottom; the first that does not is named and the
    // dialog stays open with nothing taken.
    TSubControllerProposalItemCostDTO read;
    if (!TProposalNumberBox::ReadAll({{view->edtCostMaterial, &read.costMaterial},
                                      {view->edtCostLabor, &read.costLabor},
                                      {view->edtPriceMaterial, &read.priceMaterial},
                                      {view->edtPriceLabor, &read.priceLabor},
                                      {view->edtTaxMaterial, &read.taxMaterial},
                                      {view->edtTaxInstallation, &read.taxInstallation}}))
        return;
    // Exact comparison of doubles works here because boxes left alone return the very number the
    // dto gave them. Done without an edit therefore leaves this false.
    tookNewValues = read.priceMaterial != dto->priceMaterial || read.priceLabor != dto->priceLabor ||
                    read.costMaterial != dto->costMaterial || read.costLabor != dto->costLabor ||
                    read.taxMaterial != dto->taxMaterial || read.taxInstallation != dto->taxInstallation;
    // Copied field by field because read carries only the six amounts; assigning it whole would
    // wipe the title.
    dto->priceMaterial = read.priceMaterial;
    dto->priceLabor = read.priceLabor;
    dto->costMaterial = read.costMaterial;
    dto->costLabor = read.costLabor;
    dto->taxMaterial = read.taxMaterial;
    dto->taxInstallation = read.taxInstallation;
    // Kept with the next anchor save; the tax selector's choice is not kept.
    if (TKOSettings* settings = application.StartupObject().Settings())
        settings->SetApplyPriceMethod(view->cbMarginSelector->ItemIndex());
    RaiseClose();
}

void TSubControllerProposalItemCost::DoClose() { RaiseClose(); }

// ---- the class type filter dialog -------------------------------------------------------------

TSubViewFrmProposalFilter::TSubViewFrmProposalFilter(ui::Component* owner) : ui::Rectangle(owner) {
    StyleFrame(*this, QStringLiteral("SubViewFrmProposalFilter"));
    lblTitle = TitleBar(owner, this, QStringLiteral("Select Class Type Filter"));
    BottomBar(owner, this, 0xFFCCCCCC, btnCancel, btnDone);
    lblHint = new ui::Text(owner);
    lblHint->SetName(QStringLiteral("lblHint"));
    lblHint->SetAlign(ui::AlignLayout::Top);
    lblHint->SetHeight(30);
    lblHint->SetFontSize(14);
    lblHint->SetHorzTextAlign(ui::TextAlign::Leading);
    lblHint->SetText(QStringLiteral("Unselect all to stop filtering."));
    lblHint->SetHitTest(false);
    lblHint->SetPosition({0, 50});
    lblHint->SetParent(this);
    lbCheckListBox = new ui::ListBox(owner);
    lbCheckListBox->SetName(QStringLiteral("lbCheckListBox"));
    lbCheckListBox->SetAlign(ui::AlignLayout::Client);
    lbCheckListBox->SetShowCheckboxes(true);
    lbCheckListBox->SetItemHeight(40);
    lbCheckListBox->SetAlternatingRowBackground(true);
    lbCheckListBox->SetParent(this);
}

TSubControllerProposalFilter::TSubControllerProposalFilter(TKOApplication& application)
    : dto(std::make_unique<TSubControllerProposalFilterDTO>()), application(application) {}

TSubControllerProposalFilter::~TSubControllerProposalFilter() = default;

// Lists the classes found in the current file and ticks those named in the dto's filter. Without a
// current file the list stays empty.
void TSubControllerProposalFilter::Present(ui::Control* host) {
    view = new TSubViewFrmProposalFilter(LayOverlay(host, QStringLiteral("rectProposalFilterBackground")));
    PlaceFrame(host, view);
    // Each class once, letter case ignored, sorted so, shown as first met.
    QStringList classes;
    if (TIBF_File* file = application.CurrentFile()) {
        for (TIBF_Area* area : *file->Areas())
            for (TIBF_AreaItem* item : *area->AreaItems()) {
                const QString cls = item->ClassIdentifier();
                // The list is kept sorted at each insert, so the search yields either the equal
                // entry or the place to insert. Search and equality test must both ignore case:
                // Pump, pump, Fan ends as Fan, Pump.
                const auto at = std::lower_bound(classes.begin(), classes.end(), cls, [](const QString& a, const QString& b) {
                    return a.compare(b, Qt::CaseInsensitive) < 0;
                });
                if (at != classes.end() && at->compare(cls, Qt::CaseInsensitive) == 0) continue;
                classes.insert(at, cls);
            }
    }
    // Must stay the counterpart of the JoinCommaText in DoDone, which writes the string that is
    // split here the next time.
    const QStringList filter = rtl::SplitCommaText(dto->filterString);
    for (const QString& cls : classes) {
        ui::ListBoxItem* row = view->lbCheckListBox->ItemByIndex(view->lbCheckListBox->Add(cls));
        // Case is ignored here too, since the list shows just one spelling of a class and the
        // filter may hold another.
        const bool checked = std::any_of(filter.begin(), filter.end(),
                                         [&](const QString& entry) { return entry.compare(cls, Qt::CaseInsensitive) == 0; });
        row->SetIsChecked(checked);
    }
    view->btnDone->OnClick = [this](rtl::TObject*) { DoDone(); };
    view->btnCancel->OnClick = [this](rtl::TObject*) { DoClose(); };
}

// Rebuilds the filter from the ticked rows alone, in list order. An entry of the old filter that
// matched no class in the file has no row and is therefore dropped. With nothing ticked the list
// is empty, which is the state the hint describes as no filtering.
void TSubControllerProposalFilter::DoDone() {
    QStringList checked;
    for (int i = 0; i < view->lbCheckListBox->Count(); ++i)
        if (view->lbCheckListBox->ItemByIndex(i)->IsChecked()) checked << view->lbCheckListBox->ItemByIndex(i)->GetText();
    dto->filterString = rtl::JoinCommaText(checked);
    RaiseClose();
}

// Leaves the filter string as it was, whatever has been ticked.
void TSubControllerProposalFilter::DoClose() { RaiseClose(); }
