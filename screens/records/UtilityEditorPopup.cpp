/*
 * Builds the form for one utility bill in code, loads it from a DTO and copies it back once its
 * numbers and vendor have passed Done's checks. The frame only creates and sizes controls; the
 * controller's FillView chooses which vendor control shows, loads the values and attaches the
 * handlers last. From then on CompleteAnnualValues and VendorPicked react to changes, and Done or
 * Cancel records the outcome in dto->isOkNewUtility before closing. The case pop-up at the end
 * wraps the same editor: it turns the request's values into a DTO of its own and writes them back
 * on close when that flag is set.
 */
#include "screens/records/UtilityEditorPopup.h"

#include "app/StyledButtons.h"
#include "app/UnhandledException.h"
#include "model/ProjectFile.h"
#include "model/programlibrary/ValueLists.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ComboEdit.h"
#include "platform/ui/DateTimeEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/NumberText.h"
#include "platform/ui/TextControl.h"
#include "screens/case/CasePopups.h"
#include "screens/frames/FrameParts.h"

#include <cmath>
#include <optional>

namespace {

constexpr float kUtilityFieldRowHeight = 62;
constexpr float kUtilityMonthRowHeight = 58;
// Captions of the month cells; the index is the month counted from zero and matches the two name
// tables below and the frame's monthCost and monthUsage arrays.
const char* const kUtilityMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// The month edits' names as the form names them.
const char* const kUtilityMonthCostNames[12] = {"EdtJanCost", "edtFebCost", "EdtMarCost", "EdtAprCost",
                                                "EdtMayCost", "EdtJunCost", "EdtJulCost", "EdtAugCost",
                                                "EdtSepCost", "EdtOctCost", "EdtNovCost", "EdtDecCost"};
const char* const kUtilityMonthUsageNames[12] = {"EdtJanUsage", "EdtFebUsage", "EdtMarUsage", "EdtAprUsage",
                                                 "EdtMayUsage", "EdtJunUsage", "EdtJulUsage", "EdtAugUsage",
                                                 "EdtSepUsage", "EdtOctUsage", "EdtNovUsage", "EdtDecUsage"};

// One labelled cell of a row: a label over its control, aligned left in the row.
ui::Layout* UtilityCell(ui::Component* owner, ui::Control* row, const QString& caption) {
    auto* cell = new ui::Layout(owner);
    cell->SetAlign(ui::AlignLayout::Left);
    cell->SetBounds(100000, 0, 100, row->Height());  // after the cells made before it
    cell->SetPadding(ui::Bounds(6, 2, 6, 4));
    cell->SetParent(row);
    ui::Label* label = frames::AddLabel(owner, cell, QString(), ui::AlignLayout::Top, 14, 0xFF333333, caption);
    // The label takes the top 22 units of the cell; the control added afterwards is aligned to the
    // top as well and lands beneath it.
    label->SetHeight(22);
    label->SetTextAlign(ui::TextAlign::Leading);
    return cell;
}

// Makes a one-line field for a cell. A numeric one gets a filter of digits and the decimal point,
// so neither a minus sign nor a comma is among its characters.
ui::Edit* UtilityEdit(ui::Component* owner, ui::Control* cell, const QString& name, bool numeric) {
    auto* edit = new ui::Edit(owner);
    edit->SetName(name);
    edit->SetAlign(ui::AlignLayout::Top);
    // The y of 100 orders the edit after the label, which is also aligned to the top; with 0 the
    // two could trade places.
    edit->SetBounds(0, 100, 100, 32);
    edit->SetFontSize(15);
    if (numeric) {
        ui::SetNumberFilter(*edit, QStringLiteral("0123456789."));
        edit->SetKeyboardType(ui::VirtualKeyboardType::DecimalNumberPad);
        // A number is replaced more often than appended to: a tap into the field
        // selects it, so that the digits typed next take its place.
        edit->SetAutoSelect(true);
    }
    edit->SetParent(cell);
    return edit;
}

// Makes an empty row across the parent. Its cells get their widths later from LayoutRows, provided
// the caller adds the row to fieldRows or monthRows.
ui::Layout* UtilityRow(ui::Component* owner, ui::Control* parent, float height) {
    auto* row = new ui::Layout(owner);
    row->SetAlign(ui::AlignLayout::Top);
    row->SetBounds(0, 100000, parent->Width(), height);  // below the rows made before it
    row->SetParent(parent);
    return row;
}

// Blank, or a zero however written ("0", "0.0", "00", " 0"): the field waits to be
// completed, and is never a divisor.
bool IsUtilityFieldEmpty(const QString& text) {
    // Text that does not convert, such as "abc", is not empty here. It therefore counts as filled
    // in, and the conversion in CompleteAnnualValues then raises an error instead of the field
    // being overwritten.
    if (text.trimmed().isEmpty()) return true;
    double value = 0;
    return rtl::TryStrToFloat(text, value) && value == 0;
}

// The number of a field, for Done: none when the text is no number (empty included).
std::optional<double> UtilityFieldNumber(const ui::Edit& edit) {
    // The optional keeps a typed zero apart from unreadable text: "0" gives 0, which Done accepts,
    // while "1.2.3" gives no value and stops it.
    double value = 0;
    if (!rtl::TryStrToFloat(edit.GetText(), value)) return std::nullopt;
    return value;
}

}  // namespace

// ---- the frame ------------------------------------------------------------------------------------

TSubViewFrmEditUtility::TSubViewFrmEditUtility(ui::Component* owner) : TSubViewFrame(owner) {
    // With the unreadable notice showing, the parts stack up to 779 of the 816 units: title 50,
    // bottom bar 60, padding 8, four field rows 248, spacer 17, notice 48 and six month rows 348.
    // A further row of either kind would not fit in the 37 left.
    SetSize(600, 816);

    auto* layTitle = new ui::Layout(this);
    layTitle->SetName(QStringLiteral("layTitle"));
    layTitle->SetAlign(ui::AlignLayout::Top);
    layTitle->SetHeight(50);
    layTitle->SetMargins(ui::Bounds(16, 0, 16, 0));
    layTitle->SetParent(this);
    lblTitle = frames::AddLabel(this, layTitle, QStringLiteral("lblTitle"), ui::AlignLayout::Client, 18, 0xFF222222);
    lblTitle->SetTextAlign(ui::TextAlign::Leading);
    lblTitle->SetFontStyle(ui::FontBold);

    auto* layBottom = new ui::Layout(this);
    layBottom->SetName(QStringLiteral("layBottom"));
    layBottom->SetAlign(ui::AlignLayout::Bottom);
    layBottom->SetHeight(60);
    layBottom->SetMargins(ui::Bounds(16, 0, 10, 0));
    layBottom->SetParent(this);
    btnDone = frames::AddButton(this, layBottom, QStringLiteral("btnDone"), ui::AlignLayout::Right,
                                QStringLiteral("Done"), 16);
    btnCancel = frames::AddButton(this, layBottom, QStringLiteral("btnCancel"), ui::AlignLayout::Right,
                                  QStringLiteral("Cancel"), 16);
    for (TKelvaneButton* button : {btnCancel, btnDone}) {
        button->SetBounds(100000, 10, 90, 40);  // Cancel, then Done rightmost
        button->SetMargins(ui::Bounds(8, 10, 0, 10));
        button->SetBackgroundColor(0xFFCCCCCC);
        button->SetShowFill(true);
        button->SetFontColor(0xFF000000);
    }
    // Set after the loop, which gives both buttons black text.
    btnCancel->SetFontColor(0xFFC00000);
    lblRequired = frames::AddLabel(this, layBottom, QStringLiteral("lblRequired"), ui::AlignLayout::Client, 13,
                                   0xFF555555, QStringLiteral("* Vendor and Unit Cost are required fields"));
    lblRequired->SetTextAlign(ui::TextAlign::Leading);

    // The title and bottom bars are aligned to the edges, so this white panel takes the height
    // between them and layData fills it.
    auto* rectData = new ui::Rectangle(this);
    rectData->SetName(QStringLiteral("rectData"));
    rectData->SetAlign(ui::AlignLayout::Client);
    rectData->SetFillColor(0xFFFFFFFF);
    rectData->SetStrokeKind(ui::BrushKind::None);
    rectData->SetParent(this);
    layData = new ui::Layout(this);
    layData->SetName(QStringLiteral("layData"));
    layData->SetAlign(ui::AlignLayout::Client);
    layData->SetPadding(ui::Bounds(5, 8, 5, 0));
    layData->SetParent(rectData);

    // Row 1: the vendor (one of three controls shown) and the account.
    ui::Layout* row = UtilityRow(this, layData, kUtilityFieldRowHeight);
    fieldRows.push_back(row);
    ui::Layout* cell = UtilityCell(this, row, QStringLiteral("Vendor*"));
    edtVendor = UtilityEdit(this, cell, QStringLiteral("edtVendor"), false);
    // The three vendor controls lie in the same cell under one label. FillView hides them all and
    // then shows one, and Done reads whichever is visible, so a change to one place needs the
    // other two checked.
    cbVendor = new ui::ComboBox(this);
    cbVendor->SetName(QStringLiteral("cbVendor"));
    cbVendor->SetAlign(ui::AlignLayout::Top);
    cbVendor->SetBounds(0, 100, 100, 32);
    cbVendor->SetFontSize(15);
    cbVendor->SetParent(cell);
    ceVendor = new ui::ComboEdit(this);
    ceVendor->SetName(QStringLiteral("ceVendor"));
    ceVendor->SetAlign(ui::AlignLayout::Top);
    ceVendor->SetBounds(0, 100, 100, 32);
    ceVendor->SetFontSize(15);
    ceVendor->SetParent(cell);
    cell = UtilityCell(this, row, QStringLiteral("Account Number"));
    EdtAccount = UtilityEdit(this, cell, QStringLiteral("EdtAccount"), false);

    row = UtilityRow(this, layData, kUtilityFieldRowHeight);
    fieldRows.push_back(row);
    EdtUnitCost = UtilityEdit(this, UtilityCell(this, row, QStringLiteral("Unit Cost*")), QStringLiteral("EdtUnitCost"), true);
    EdtPeakUnitCost =
        UtilityEdit(this, UtilityCell(this, row, QStringLiteral("Peak Unit Cost")), QStringLiteral("EdtPeakUnitCost"), true);

    row = UtilityRow(this, layData, kUtilityFieldRowHeight);
    fieldRows.push_back(row);
    EdtAnnualCost =
        UtilityEdit(this, UtilityCell(this, row, QStringLiteral("Annual Cost")), QStringLiteral("EdtAnnualCost"), true);
    edtAnnualUsage =
        UtilityEdit(this, UtilityCell(this, row, QStringLiteral("Annual Usage")), QStringLiteral("edtAnnualUsage"), true);

    row = UtilityRow(this, layData, kUtilityFieldRowHeight);
    fieldRows.push_back(row);
    cell = UtilityCell(this, row, QStringLiteral("Date"));
    edtDate = new ui::DateEdit(this);
    edtDate->SetName(QStringLiteral("edtDate"));
    edtDate->SetAlign(ui::AlignLayout::Top);
    edtDate->SetBounds(0, 100, 100, 32);
    edtDate->SetFontSize(15);
    edtDate->SetParent(cell);
    edtFuelUnit = UtilityEdit(this, UtilityCell(this, row, QStringLiteral("Unit")), QStringLiteral("edtFuelUnit"), false);

    // The spacer has no cells and is in neither row list, so LayoutRows leaves it alone.
    auto* spacer = UtilityRow(this, layData, 17);
    spacer->SetName(QStringLiteral("laySpacer"));

    // Sits between the bill's own fields and the months it speaks about; FillView shows it only
    // for a DTO with keepStoredJSONData set.
    layUnreadable = UtilityRow(this, layData, 48);
    layUnreadable->SetName(QStringLiteral("layUnreadable"));
    layUnreadable->SetPadding(ui::Bounds(6, 0, 6, 6));
    layUnreadable->SetVisible(false);
    lblUnreadable = frames::AddLabel(this, layUnreadable, QStringLiteral("lblUnreadable"), ui::AlignLayout::Client, 13,
                                     0xFFC00000, QString::fromLatin1(TSubControllerEditUtility::kFiguresUnreadable));
    lblUnreadable->SetTextAlign(ui::TextAlign::Leading);
    lblUnreadable->SetWordWrap(true);

    // Two months share a row, each with a cost and a usage cell. Pair 1 covers m = 2 and 3, so its
    // row reads Mar Cost, Mar Usage, Apr Cost, Apr Usage.
    for (int pair = 0; pair < 6; ++pair) {
        row = UtilityRow(this, layData, kUtilityMonthRowHeight);
        monthRows.push_back(row);
        for (int m = pair * 2; m < pair * 2 + 2; ++m) {
            const QString month = QString::fromLatin1(kUtilityMonthNames[m]);
            monthCost[m] = UtilityEdit(this, UtilityCell(this, row, month + QStringLiteral(" Cost")),
                                       QString::fromLatin1(kUtilityMonthCostNames[m]), true);
            monthUsage[m] = UtilityEdit(this, UtilityCell(this, row, month + QStringLiteral(" Usage")),
                                        QString::fromLatin1(kUtilityMonthUsageNames[m]), true);
        }
    }
    // Gives the cells a first width from the size set above; FillView calls it again for the width
    // the frame has by then.
    LayoutRows();
}

void TSubViewFrmEditUtility::LayoutRows() {
    // At a width of 600 the paddings of 5 on either side and the further 10 leave 580, so a field
    // cell is 290 wide and a month cell 145. The divisors assume two cells in a field row and four
    // in a month row.
    const float w = Width() - layData->Padding().left - layData->Padding().right - 10;
    for (ui::Layout* r : fieldRows)
        for (ui::Control* c : r->Controls()) c->SetWidth(w / 2);
    for (ui::Layout* r : monthRows)
        for (ui::Control* c : r->Controls()) c->SetWidth(w / 4);
}

// ---- the pop-up -----------------------------------------------------------------------------------

TSubControllerEditUtility::TSubControllerEditUtility(const TIBF_Program* program)
    : TSubController(kSizeFactor, TOverlayTap::Cancel), program(program) {}

// EditView casts the view to this type without a check, so the frame made here has to stay a
// TSubViewFrmEditUtility.
TSubViewFrame* TSubControllerEditUtility::CreateView(ui::Component* owner) { return new TSubViewFrmEditUtility(owner); }

// Loads the frame from the DTO. Without a DTO it stops after the widths, before any value is
// loaded or handler attached, which is why dto has to be set before Present.
void TSubControllerEditUtility::FillView() {
    TSubViewFrmEditUtility& frame = *EditView();
    frame.LayoutRows();
    if (!dto) return;
    // While this is set CompleteAnnualValues returns at once, so values being loaded one after
    // another do not set off a calculation from a half-filled form.
    filling = true;
    frame.edtVendor->SetVisible(false);
    frame.cbVendor->SetVisible(false);
    frame.ceVendor->SetVisible(false);
    const auto text = [](double value) { return rtl::FloatToStr(value); };
    if (dto->isAddNewUtility) {
        frame.lblTitle->SetText(QStringLiteral("Add New Vendor"));
        // The items keep the order of possibleNewVendors because VendorPicked uses the item index
        // to look up the pair. Sorting or filtering the list here would assign the wrong fuel
        // type.
        for (const auto& [vendor, list] : possibleNewVendors) frame.cbVendor->Items().Add(vendor);
        frame.cbVendor->SetVisible(true);
        frame.cbVendor->OnChange = [this](rtl::TObject*) { VendorPicked(); };
        // The field holds today but is marked empty, in that order so that the empty mark is what
        // remains. Done asks IsEmpty before it reads the date.
        frame.edtDate->SetDateTime(rtl::Now());
        frame.edtDate->SetIsEmpty(true);
        // Done refuses a blank number, so the months and the peak cost start at "0" and can be
        // left untouched. Annual cost, annual usage and unit cost stay blank and have to be
        // entered or worked out.
        for (int m = 0; m < 12; ++m) {
            frame.monthCost[m]->SetText(QStringLiteral("0"));
            frame.monthUsage[m]->SetText(QStringLiteral("0"));
        }
        frame.EdtPeakUnitCost->SetText(QStringLiteral("0"));
        frame.edtFuelUnit->SetEnabled(true);
    } else {
        frame.lblTitle->SetText(QStringLiteral("Edit %1 Vendor").arg(dto->fuelType));
        // The list's name is the prefix plus the fuel type, for example "IBF_VL_FuelProvider_Gas"
        // for "Gas". The call also sets allowManualEntry, which together with the values decides
        // between the three vendor controls.
        bool allowManualEntry = false;
        const QStringList values = GetValueListValues(
            program, QString::fromLatin1(kFuelProviderPrefix) + dto->fuelType, allowManualEntry);
        for (const QString& value : values) {
            frame.cbVendor->Items().Add(value);
            frame.ceVendor->Items().Add(value);
        }
        // A list that allows manual entry shows the combo edit, a list without it the plain combo
        // box, and an empty list the free text field, whatever allowManualEntry says.
        if (!values.isEmpty() && allowManualEntry) {
            frame.ceVendor->SetVisible(true);
            frame.ceVendor->SetText(dto->providerName);
        } else if (!values.isEmpty()) {
            frame.cbVendor->SetVisible(true);
            // The stored name is matched without regard to case: with the values "North" and
            // "South", a stored "south" selects index 1. A name that is not in the list leaves -1,
            // so no item is selected.
            int selected = -1;
            for (int i = 0; i < values.size(); ++i)
                if (values[i].compare(dto->providerName, Qt::CaseInsensitive) == 0) {
                    selected = i;
                    break;
                }
            frame.cbVendor->SetItemIndex(selected);
        } else {
            frame.edtVendor->SetVisible(true);
            frame.edtVendor->SetText(dto->providerName);
        }
        frame.EdtAccount->SetText(dto->accountNumber);
        // A date of 0 stands for no date, and a DTO without jsonData is treated the same way.
        const rtl::TDateTime date = dto->jsonData ? dto->jsonData->date : 0;
        if (date == 0) {
            frame.edtDate->SetDateTime(rtl::Now());
            frame.edtDate->SetIsEmpty(true);
        } else {
            frame.edtDate->SetDateTime(date);
        }
        frame.EdtAnnualCost->SetText(text(dto->annualCost));
        frame.edtAnnualUsage->SetText(text(dto->annualUsage));
        frame.EdtUnitCost->SetText(text(dto->unitCost));
        frame.EdtPeakUnitCost->SetText(text(dto->unitCostPeak));
        frame.edtFuelUnit->SetText(dto->fuelUnit);
        // The unit can be typed only while adding; when editing, Done reads this same text back
        // from the disabled field.
        frame.edtFuelUnit->SetEnabled(false);
        if (dto->keepStoredJSONData) {
            // Figures that do not read are neither shown as zeros nor edited.
            frame.layUnreadable->SetVisible(true);
            frame.edtDate->SetIsEmpty(true);
            frame.edtDate->SetEnabled(false);
            for (int m = 0; m < 12; ++m) {
                for (ui::Edit* edit : {frame.monthCost[m], frame.monthUsage[m]}) {
                    edit->SetText(QString());
                    edit->SetEnabled(false);
                }
            }
        } else if (dto->jsonData) {
            // The second limit guards against a stored list with fewer than twelve entries, the
            // first against one with more.
            for (int m = 0; m < 12 && m < dto->jsonData->monthlyCosts.Count(); ++m)
                frame.monthCost[m]->SetText(text(dto->jsonData->monthlyCosts[m]));
            for (int m = 0; m < 12 && m < dto->jsonData->monthlyUsages.Count(); ++m)
                frame.monthUsage[m]->SetText(text(dto->jsonData->monthlyUsages[m]));
        }
    }
    // Attached after the values are loaded. The peak cost has no handler since it takes no part in
    // the annual calculation.
    for (ui::Edit* edit : {frame.EdtAnnualCost, frame.edtAnnualUsage, frame.EdtUnitCost})
        edit->OnChange = [this](rtl::TObject*) { CompleteAnnualValues(); };
    frame.btnDone->OnClick = [this](rtl::TObject*) { Done(); };
    frame.btnCancel->OnClick = [this](rtl::TObject*) { Cancel(); };
    filling = false;
}

// Takes the fuel type from the name of the picked vendor's list: "IBF_VL_FuelProvider_Gas" becomes
// "Gas" and the title "Add Gas Vendor". Unlike the other fields, this goes into the DTO at once
// and not at Done.
void TSubControllerEditUtility::VendorPicked() {
    TSubViewFrmEditUtility& frame = *EditView();
    const int index = frame.cbVendor->ItemIndex();
    // The index is -1 when nothing is selected, and it has to be checked before the conversion to
    // size_t, which would turn it into a huge number.
    if (!dto || index < 0 || index >= int(possibleNewVendors.size())) return;
    QString fuelType = possibleNewVendors[size_t(index)].second;
    fuelType.remove(QString::fromLatin1(kFuelProviderPrefix), Qt::CaseSensitive);
    dto->fuelType = fuelType;
    frame.lblTitle->SetText(QStringLiteral("Add %1 Vendor").arg(fuelType));
}

// Keeps to annual cost = unit cost × annual usage by filling in whichever of the three is empty.
// Once all three hold a value the count of empty fields is 0, so a later change to one does not
// recalculate the others.
void TSubControllerEditUtility::CompleteAnnualValues() {
    if (filling) return;
    TSubViewFrmEditUtility& frame = *EditView();
    ui::Edit& cost = *frame.EdtAnnualCost;
    ui::Edit& usage = *frame.edtAnnualUsage;
    ui::Edit& unit = *frame.EdtUnitCost;
    // A number written with a comma is refused by name at Done; nothing is worked
    // out from it meanwhile.
    for (const ui::Edit* edit : {&cost, &usage, &unit})
        if (!ui::NumberTextError(QString(), edit->GetText()).isEmpty()) return;
    const bool costEmpty = IsUtilityFieldEmpty(cost.GetText());
    const bool usageEmpty = IsUtilityFieldEmpty(usage.GetText());
    const bool unitEmpty = IsUtilityFieldEmpty(unit.GetText());
    // With two or three fields empty there is too little to calculate from, and with none empty
    // there is nothing to fill. This also ends the nested call if setting the result fires
    // OnChange again.
    if (int(costEmpty) + int(usageEmpty) + int(unitEmpty) != 1) return;
    // A field that is no number stops the completion; the application's error
    // handling shows why, and every field stays as it is.
    RunReportingExceptions(QStringLiteral("TSubControllerEditUtility.CompleteAnnualValues"), [&] {
        ui::Edit* target = nullptr;
        double result = 0;
        // With a unit cost of 0.5 and a usage of 1000 the cost becomes 500; the two branches below
        // turn this round, 500 / 0.5 = 1000 and 500 / 1000 = 0.5. The divisor is not zero, because
        // a zero counts as empty and would have been the target.
        if (costEmpty) {
            target = &cost;
            result = rtl::StrToFloat(unit.GetText()) * rtl::StrToFloat(usage.GetText());
        } else if (usageEmpty) {
            target = &usage;
            result = rtl::StrToFloat(cost.GetText()) / rtl::StrToFloat(unit.GetText());
        } else {
            target = &unit;
            result = rtl::StrToFloat(cost.GetText()) / rtl::StrToFloat(usage.GetText());
        }
        // Both operands are non-zero numbers; a result beyond the double range is no
        // value to offer.
        if (std::isfinite(result)) target->SetText(rtl::FloatToStr(result));
    });
}

// Works in two stages: it converts all numbers into locals and checks the vendor, then copies
// everything to the DTO. A return in the first stage leaves the DTO as it was and the pop-up open.
void TSubControllerEditUtility::Done() {
    TSubViewFrmEditUtility& frame = *EditView();
    if (!dto) return;
    // Every number first: nothing is applied unless all of them convert.
    struct Field {
        // Pairs the name shown in a message with the edit to read and the local that receives its
        // number.
        const char* name;
        ui::Edit* edit;
        double* target;
    };
    // Built aside and handed over only at the end. Clearing both lists and adding twelve zeros
    // gives each month an entry for SetItem to replace further down.
    auto data = std::make_unique<TJSONUtilityData>();
    data->monthlyCosts.Clear();
    data->monthlyUsages.Clear();
    for (int m = 0; m < 12; ++m) {
        data->monthlyCosts.Add(0);
        data->monthlyUsages.Add(0);
    }
    double annualCost = 0, annualUsage = 0, unitCost = 0, unitCostPeak = 0;
    double costs[12] = {}, usages[12] = {};
    // The order here is the order of checking, so it decides which field is named when several do
    // not convert: annual cost before the months, and January's cost before January's usage.
    std::vector<Field> fields = {{"Annual Cost", frame.EdtAnnualCost, &annualCost},
                                 {"Annual Usage", frame.edtAnnualUsage, &annualUsage},
                                 {"Unit Cost", frame.EdtUnitCost, &unitCost},
                                 {"Unit Cost Peak", frame.EdtPeakUnitCost, &unitCostPeak}};
    static const char* const kCostNames[12] = {"Jan Cost", "Feb Cost", "Mar Cost", "Apr Cost", "May Cost", "Jun Cost",
                                               "Jul Cost", "Aug Cost", "Sep Cost", "Oct Cost", "Nov Cost", "Dec Cost"};
    static const char* const kUsageNames[12] = {"Jan Usage", "Feb Usage", "Mar Usage", "Apr Usage",
                                                "May Usage", "Jun Usage", "Jul Usage", "Aug Usage",
                                                "Sep Usage", "Oct Usage", "Nov Usage", "Dec Usage"};
    // Stored figures that do not read stay as they are: their fields are not read.
    const bool keepFigures = !dto->isAddNewUtility && dto->keepStoredJSONData;
    if (!keepFigures) {
        for (int m = 0; m < 12; ++m) {
            fields.push_back({kCostNames[m], frame.monthCost[m], &costs[m]});
            fields.push_back({kUsageNames[m], frame.monthUsage[m], &usages[m]});
        }
    }
    // CheckNumberField runs first and its refusal ends Done without a second message. The
    // conversion then catches what is left, such as a blank field, and names it through the %s of
    // the message text.
    for (const Field& field : fields) {
        if (!ui::CheckNumberField(QString::fromLatin1(field.name), *field.edit)) return;
        const std::optional<double> value = UtilityFieldNumber(*field.edit);
        if (!value) {
            ui::Dialogs::ShowMessage(QString::fromLatin1(kNumberConversionFailed).replace(QStringLiteral("%s"), QString::fromLatin1(field.name)));
            return;
        }
        *field.target = *value;
    }

    // The vendor is required: a utility without one would be dropped with its figures
    // when the building info screen is left.
    QString vendor;
    if (frame.edtVendor->Visible()) vendor = frame.edtVendor->GetText();
    else if (frame.cbVendor->Visible()) vendor = frame.cbVendor->SelectedText();
    else vendor = frame.ceVendor->GetText();
    // Trimming serves the test only: a vendor of spaces is refused, while " North " is stored with
    // its spaces.
    if (vendor.trimmed().isEmpty()) {
        ui::Dialogs::ShowMessage(QString::fromLatin1(kVendorRequired));
        return;
    }

    // Nothing below returns early, so the DTO receives the whole form. The flag is set for edits
    // as well as new utilities; the case pop-up reads it to decide whether to write back.
    dto->isOkNewUtility = true;
    dto->accountNumber = frame.EdtAccount->GetText();
    dto->fuelUnit = frame.edtFuelUnit->GetText();
    dto->annualCost = annualCost;
    dto->annualUsage = annualUsage;
    dto->unitCost = unitCost;
    dto->unitCostPeak = unitCostPeak;
    if (!keepFigures) {
        // A date left empty is stored as today's date; an entered one loses its time of day.
        data->date = frame.edtDate->IsEmpty() ? rtl::Date() : rtl::DateOf(frame.edtDate->DateTime());
        for (int m = 0; m < 12; ++m) {
            data->monthlyCosts.SetItem(m, costs[m]);
            data->monthlyUsages.SetItem(m, usages[m]);
        }
        // Replaces the previous figures as a whole. With keepFigures this block is skipped, so the
        // stored object and its flag stay and the prepared one is dropped.
        dto->jsonData = std::move(data);
        dto->keepStoredJSONData = false;
    }
    dto->providerName = vendor;
    DisableForClosing({frame.btnDone});
    Close();
}

// The flag is cleared before Close because close handlers read it; a value left from earlier would
// make a cancelled edit look accepted. The fields need no undoing, as they reach the DTO only in
// Done.
void TSubControllerEditUtility::Cancel() {
    DisableForClosing();
    if (dto) dto->isOkNewUtility = false;
    Close();
}

// ---- the project overview's utility editor ---------------------------------------------------------

namespace {

// Adapts the editor to the case pop-up interface. It owns the DTO for as long as the editor uses
// it, whereas other openers of the editor supply their own.
class TUtilityEditorCasePopup : public TCasePopup {
public:
    void Present(ui::Control* host) override {
        // A request without a file gives a null program, which the editor accepts.
        const TIBF_Program* program = request.file ? request.file->_Program() : nullptr;
        // The editor is replaced before the DTO, so if Present runs again the earlier editor is
        // gone before the DTO it points to is freed.
        editor = std::make_unique<TSubControllerEditUtility>(program);
        dto = UtilityDTOFromPopupValues(request.utility);
        editor->dto = dto.get();
        // The values are written into the request before OnClose is called, so the opener finds
        // them there when it is told. After Cancel the request is left as it came.
        editor->SetOnClose([this](rtl::TObject*) {
            if (dto->isOkNewUtility) WriteUtilityDTO(*dto, request.utility);
            if (OnClose) OnClose(this);
        });
        editor->Present(host);
    }

private:
    // The editor goes first: it lies on the host and refers to the DTO.
    std::unique_ptr<TControllerUtilityDTO> dto;
    // Members are destroyed in reverse order of declaration, so this has to stay below dto for the
    // order described above to hold.
    std::unique_ptr<TSubControllerEditUtility> editor;
};

}  // namespace

void RegisterUtilityEditorPopup() {
    // The factory makes a new pop-up on each call, so neither DTO nor editor carries over from one
    // opening to the next.
    RegisterCasePopup(TCasePopupKind::UtilityEditor, [] { return std::make_unique<TUtilityEditorCasePopup>(); });
}
