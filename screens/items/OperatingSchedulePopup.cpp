/*
 * Lets the user edit an item's annual and peak operating hours and hands the result back through a
 * DTO. The view builds its controls at fixed positions; FillView then copies the DTO into them and
 * attaches the handlers that keep the schedule drop-down and the hours edit in step. Done checks
 * both edits before it writes the DTO, Cancel only clears doChange, and both set the DTO before
 * Close so that the opener finds the result there.
 */
#include "screens/items/OperatingSchedulePopup.h"

#include "app/StyledButtons.h"
#include "model/ApplicationServices.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Memo.h"
#include "platform/ui/NumberText.h"
#include "platform/ui/TextControl.h"
#include "screens/items/OperatingSchedulePicker.h"
#include "screens/items/PopupParts.h"

namespace {

// Shared by both hours edits, so prompt, filter and keyboard stay alike. The filter lists single
// characters and has no minus sign; it says nothing about their order, so the text as a whole is
// still checked in Done.
ui::Edit* AddHoursEdit(ui::Component* owner, ui::Control* parent, const QString& name, const QString& prompt,
                       float y) {
    auto* edit = new ui::Edit(owner);
    edit->SetName(name);
    edit->SetBounds(20, y, 300, 36);
    edit->SetTextPrompt(prompt);
    // Hours are decimals (a schedule's hours may have them): the point is taken too.
    ui::SetNumberFilter(*edit, QStringLiteral("0123456789."));
    edit->SetKeyboardType(ui::VirtualKeyboardType::NumberPad);
    edit->SetFontSize(16);
    edit->SetParent(parent);
    return edit;
}

// Hours as typed: 0 for an empty text or one that is no number.
double HoursOf(const ui::Edit& edit) {
    double value = 0;
    return itempopups::ReadNumber(edit.GetText(), value) ? value : 0;
}

// Asked anew at each event instead of being kept: the list holds plain pointers to the file's
// schedules, which must not outlive them. Without an application or a current file the list is
// empty, and the drop-down then offers the manual entry alone.
TOperatingScheduleList FileSchedules() {
    IApplicationServices* application = Application();
    return TOperatingScheduleUXHelper::SchedulesOf(application ? application->CurrentFile() : nullptr);
}

}  // namespace

TSubViewFrmOperatingSchedule::TSubViewFrmOperatingSchedule(ui::Component* owner) : TSubViewFrame(owner) {
    SetName(QStringLiteral("SubViewFrmOperatingSchedule"));
    SetSize(600, 420);
    itempopups::TopBar top = itempopups::AddTopBar(this, this);
    lblTitle = top.title;
    btnCancel = itempopups::AddBarButton(this, top.bar, QStringLiteral("btnCancel"), QStringLiteral("Cancel"));
    // Has to follow AddBarButton, which gives every bar button a black caption.
    btnCancel->SetFontColor(itempopups::kCancelColor);
    btnDone = itempopups::AddBarButton(this, top.bar, QStringLiteral("btnDone"), QStringLiteral("Done"));

    // Caption and field rows repeat every 72 points: captions at 70, 142 and 214, their fields 24
    // lower at 94, 166 and 238.
    itempopups::AddCaption(this, this, QStringLiteral("Operating Schedule"), 20, 70);
    cbOperatingSchedules = new ui::ComboBox(this);
    cbOperatingSchedules->SetName(QStringLiteral("cbOperatingSchedules"));
    cbOperatingSchedules->SetBounds(20, 94, 300, 36);
    cbOperatingSchedules->SetParent(this);
    itempopups::AddCaption(this, this, QStringLiteral("Total Annual Hours"), 20, 142);
    edtHoursPerYear = AddHoursEdit(this, this, QStringLiteral("edtHoursPerYear"), QStringLiteral("Total Hours per Year"), 166);
    itempopups::AddCaption(this, this, QStringLiteral("Total Annual Peak Hours"), 20, 214);
    edtPeakHoursPerYear = AddHoursEdit(this, this, QStringLiteral("edtPeakHoursPerYear"),
                                       QStringLiteral("Total Peak Hours per Year"), 238);
    memComment = new ui::Memo(this);
    memComment->SetName(QStringLiteral("memComment"));
    memComment->SetBounds(20, 290, 560, 110);
    memComment->SetReadOnly(true);
    memComment->SetWordWrap(false);
    memComment->SetFontColor(0xFFDC143C);
    memComment->SetFontSize(14);
    memComment->SetParent(this);
}

// The DTO exists from construction on, so the opener can fill it before FillView reads it.
TSubControllerOperatingSchedule::TSubControllerOperatingSchedule()
    : TSubController(kSizeFactor, TOverlayTap::Cancel), dto(std::make_unique<TSubControllerOperatingScheduleDTO>()) {}

TSubViewFrame* TSubControllerOperatingSchedule::CreateView(ui::Component* owner) {
    return new TSubViewFrmOperatingSchedule(owner);
}

void TSubControllerOperatingSchedule::FillView() {
    TSubViewFrmOperatingSchedule& frame = *Frame();
    frame.lblTitle->SetText(QStringLiteral("Operating Schedule for ") + dto->caption);
    frame.edtHoursPerYear->SetText(rtl::FloatToStr(dto->operatingHoursPerYear));
    frame.edtPeakHoursPerYear->SetText(rtl::FloatToStr(dto->operatingHoursPerYearInPeak));
    frame.memComment->SetText(dto->comment);
    const TOperatingScheduleList schedules = FileSchedules();
    // Selects the schedule whose hours equal the current ones exactly and writes those hours into
    // the edit. With schedules of 2000 and 8760 hours, 8760 selects the second, while 3000 selects
    // the manual entry. The peak hours take no part in this.
    TOperatingScheduleUXHelper::FillComboboxWithOperatingSchedules(*frame.cbOperatingSchedules, frame.edtHoursPerYear,
                                                                   schedules, dto->operatingHoursPerYear, true);
    // Attached after the fields have their first values, so filling a new view cannot set them
    // off. They capture the controller, which therefore has to live as long as the view can raise
    // events.
    frame.btnDone->OnClick = [this](rtl::TObject*) { Done(); };
    frame.btnCancel->OnClick = [this](rtl::TObject*) { Cancel(); };
    frame.edtHoursPerYear->OnTyping = [this](rtl::TObject*) {
        TOperatingScheduleUXHelper::OperatingScheduleValueEditorChange(FileSchedules(), *Frame()->cbOperatingSchedules,
                                                                       *Frame()->edtHoursPerYear);
    };
    frame.cbOperatingSchedules->OnChange = [this](rtl::TObject*) {
        TOperatingScheduleUXHelper::OperatingScheduleComboboxChange(FileSchedules(), *Frame()->cbOperatingSchedules,
                                                                    *Frame()->edtHoursPerYear);
    };
}

// Both fields must pass before anything is stored; otherwise the pop-up stays open and the DTO
// keeps its input. The peak field is checked only once the annual hours have passed.
void TSubControllerOperatingSchedule::Done() {
    TSubViewFrmOperatingSchedule& frame = *Frame();
    if (!ui::CheckNumberField(QStringLiteral("Total Annual Hours"), *frame.edtHoursPerYear) ||
        !ui::CheckNumberField(QStringLiteral("Total Annual Peak Hours"), *frame.edtPeakHoursPerYear))
        return;
    DisableForClosing({frame.btnDone});
    dto->doChange = true;
    dto->operatingHoursPerYear = HoursOf(*frame.edtHoursPerYear);
    dto->operatingHoursPerYearInPeak = HoursOf(*frame.edtPeakHoursPerYear);
    Close();
}

// Needs no check of the fields: the typed hours never reach the DTO here, so it still holds the
// numbers it came with.
void TSubControllerOperatingSchedule::Cancel() {
    DisableForClosing();
    dto->doChange = false;
    Close();
}
