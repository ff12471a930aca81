/*
 * Builds the two date-and-time frames and runs their controllers. A value travels from the DTO
 * through FillView into a date picker and a time picker, and comes back through PickedDateTime
 * when Done is pressed. The installation controller returns it in its DTO, in local time
 * throughout. The assessment controller converts from UTC on the way in and back to UTC on the way
 * out, then writes into the current file.
 */
#include "screens/items/DateTimePopups.h"

#include "app/StyledButtons.h"
#include "documents/HistoryDocuments.h"
#include "model/ApplicationServices.h"
#include "model/ProjectFile.h"
#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/DateTimeEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TextControl.h"
#include "screens/items/PopupParts.h"

#include <cmath>

namespace {

// Date-time values count days, with the time of day as the fraction: 0.5, which is noon, becomes
// 43,200,000 milliseconds.
constexpr double kMsPerDay = 86400000.0;

// Whole milliseconds of a date-time value, so that a round trip compares exactly.
int64_t MillisecondsOf(rtl::TDateTime value) { return std::llround(double(value) * kMsPerDay); }

// Takes the day from one picker and the time of day from the other. ShowPickers gives the time
// picker the full value, so its day part has to be cut off here: a date of 45000 and a time picker
// holding 45000.75 give 45000.75, where a plain sum would count the day twice.
rtl::TDateTime PickedDateTime(const ui::DateEdit& date, const ui::TimeEdit& time) {
    return rtl::DateOf(date.DateTime()) + rtl::TimeOf(time.DateTime());
}

void ShowPickers(ui::DateEdit& date, ui::TimeEdit& time, rtl::TDateTime value) {
    date.SetDateTime(rtl::DateOf(value));
    time.SetDateTime(value);
}

// No date set yet: both pickers empty (the date picker opens at today); a day picked
// comes with midnight unless a time is picked too.
void ShowEmptyPickers(ui::DateEdit& date, ui::TimeEdit& time) {
    date.SetDateTime(0);
    time.SetDateTime(0);
    // Zero is also midnight, a valid time, so the value alone cannot show that no time is set.
    time.SetIsEmpty(true);
}

ui::DateEdit* AddDatePicker(ui::Component* owner, ui::Control* parent, const QString& name, float x, float y,
                            float width) {
    auto* edit = new ui::DateEdit(owner);
    edit->SetName(name);
    edit->SetBounds(x, y, width, 36);
    edit->SetFontSize(16);
    edit->SetParent(parent);
    return edit;
}

ui::TimeEdit* AddTimePicker(ui::Component* owner, ui::Control* parent, const QString& name, float x, float y,
                            float width) {
    auto* edit = new ui::TimeEdit(owner);
    edit->SetName(name);
    edit->SetBounds(x, y, width, 36);
    edit->SetFontSize(16);
    edit->SetParent(parent);
    return edit;
}

}  // namespace

// Compares the round trip in whole milliseconds. Where the clocks jump from 02:00 to 03:00, a
// local 02:30 cannot come back as 02:30, so it is refused. On false, utc keeps the value the
// caller gave it.
bool TryLocalTimeToUtc(rtl::TDateTime local, rtl::TDateTime& utc) {
    const rtl::TDateTime converted = rtl::LocalToUtc(local);
    if (MillisecondsOf(rtl::UtcToLocal(converted)) != MillisecondsOf(local)) return false;
    utc = converted;
    return true;
}

// ---- frames -------------------------------------------------------------------------------------

TSubViewFrmInstallationDateTime::TSubViewFrmInstallationDateTime(ui::Component* owner) : TSubViewFrame(owner) {
    SetName(QStringLiteral("SubViewFrmInstallationDateTime"));
    // The row of pickers is laid out for this width: date from 20 to 320, time from 340 to 480,
    // Now from 496 to 580, which leaves 20 free at the right.
    SetSize(600, 300);
    itempopups::TopBar top = itempopups::AddTopBar(this, this);
    lblTitle = top.title;
    btnCancel = itempopups::AddBarButton(this, top.bar, QStringLiteral("btnCancel"), QStringLiteral("Cancel"));
    btnCancel->SetFontColor(itempopups::kCancelColor);
    btnDone = itempopups::AddBarButton(this, top.bar, QStringLiteral("btnDone"), QStringLiteral("Done"));
    itempopups::AddCaption(this, this, QStringLiteral("Date"), 20, 70, 200);
    DEInstallationDate = AddDatePicker(this, this, QStringLiteral("DEInstallationDate"), 20, 94, 300);
    DEInstallationDate->SetFormat(QStringLiteral("dddddd"));  // the long date
    itempopups::AddCaption(this, this, QStringLiteral("Time"), 340, 70, 120);
    TEInstallationTime = AddTimePicker(this, this, QStringLiteral("TEInstallationTime"), 340, 94, 140);
    btnNow = itempopups::AddPlacedButton(this, this, QStringLiteral("btnNow"), QStringLiteral("Now"), 496, 92, 84);
}

TSubViewFrmFileAssessmentDateTime::TSubViewFrmFileAssessmentDateTime(ui::Component* owner) : TSubViewFrame(owner) {
    SetName(QStringLiteral("SubViewFrmFileAssessmentDateTime"));
    SetSize(556, 176);
    itempopups::TopBar top = itempopups::AddTopBar(this, this);
    lblTitle = top.title;
    lblTitle->SetText(QStringLiteral("Project Assessment Date"));
    lblTitle->SetFontSize(16);
    btnDone = itempopups::AddBarButton(this, top.bar, QStringLiteral("btnDone"), QStringLiteral("Done"));
    DateEdit1 = AddDatePicker(this, this, QStringLiteral("DateEdit1"), 16, 72, 200);
    TimeEdit1 = AddTimePicker(this, this, QStringLiteral("TimeEdit1"), 232, 72, 140);
}

// ---- installation date and time ------------------------------------------------------------------

TSubControllerInstallationDateTime::TSubControllerInstallationDateTime()
    : TSubController(kSizeFactor, TOverlayTap::Cancel),
      dto(std::make_unique<TSubControllerInstallationDateTimeDTO>()) {}

// Frame() casts the view to this type without a check, so the class created here and the cast in
// the header must change together.
TSubViewFrame* TSubControllerInstallationDateTime::CreateView(ui::Component* owner) {
    return new TSubViewFrmInstallationDateTime(owner);
}

void TSubControllerInstallationDateTime::FillView() {
    TSubViewFrmInstallationDateTime& frame = *Frame();
    frame.lblTitle->SetText(QStringLiteral("Installation Date/Time for ") + dto->caption);
    if (dto->installationDateTime == 0) ShowEmptyPickers(*frame.DEInstallationDate, *frame.TEInstallationTime);
    else ShowPickers(*frame.DEInstallationDate, *frame.TEInstallationTime, dto->installationDateTime);
    frame.btnDone->OnClick = [this](rtl::TObject*) { Done(); };
    frame.btnCancel->OnClick = [this](rtl::TObject*) { Cancel(); };
    frame.btnNow->OnClick = [this](rtl::TObject*) { SetNow(); };
}

// Changes only the pickers; the DTO takes the new value when Done runs, so Cancel still discards
// it.
void TSubControllerInstallationDateTime::SetNow() {
    ShowPickers(*Frame()->DEInstallationDate, *Frame()->TEInstallationTime, rtl::Now());
}

void TSubControllerInstallationDateTime::Done() {
    TSubViewFrmInstallationDateTime& frame = *Frame();
    DisableForClosing({frame.btnDone});
    // A date left empty changes nothing.
    dto->doChange = !frame.DEInstallationDate->IsEmpty();
    // The date decides: a time of 14:00 picked without a date leaves installationDateTime at its
    // incoming value, so the caller has to test doChange before using it. The DTO is complete
    // before Close runs.
    if (dto->doChange) dto->installationDateTime = PickedDateTime(*frame.DEInstallationDate, *frame.TEInstallationTime);
    Close();
}

void TSubControllerInstallationDateTime::Cancel() {
    DisableForClosing();
    dto->doChange = false;
    Close();
}

// ---- assessment date and time ---------------------------------------------------------------------

TSubControllerAssessmentDateTime::TSubControllerAssessmentDateTime()
    : TSubController(kAssessmentSizeFactor, TOverlayTap::CloseOnly),
      dto(std::make_unique<TSubControllerAssessmentDateTimeDTO>()) {}

TSubViewFrame* TSubControllerAssessmentDateTime::CreateView(ui::Component* owner) {
    return new TSubViewFrmFileAssessmentDateTime(owner);
}

void TSubControllerAssessmentDateTime::FillView() {
    TSubViewFrmFileAssessmentDateTime& frame = *Frame();
    // No assessment date (0): empty pickers, not 30 December 1899 in local time.
    if (dto->assessmentDateTime == 0) ShowEmptyPickers(*frame.DateEdit1, *frame.TimeEdit1);
    else ShowPickers(*frame.DateEdit1, *frame.TimeEdit1, rtl::UtcToLocal(dto->assessmentDateTime));
    frame.btnDone->OnClick = [this](rtl::TObject*) { Done(); };
}

// The checks come before the file is touched. With no file or no date the pop-up closes; with a
// skipped local time or an unreadable configuration it stays open, so the user can pick again or
// tap it away. The stored value goes to the file only, not back into the DTO.
void TSubControllerAssessmentDateTime::Done() {
    IApplicationServices* application = Application();
    TIBF_File* file = application ? application->CurrentFile() : nullptr;
    if (!file) {
        Close();
        return;
    }
    TSubViewFrmFileAssessmentDateTime& frame = *Frame();
    if (frame.DateEdit1->IsEmpty()) {
        // No date picked: the file keeps having none.
        Close();
        return;
    }
    const rtl::TDateTime local = PickedDateTime(*frame.DateEdit1, *frame.TimeEdit1);
    rtl::TDateTime utc = 0;
    if (!TryLocalTimeToUtc(local, utc)) {
        const QString text = QStringLiteral("%1 does not exist in this device's time zone (the clocks change then). "
                                            "Please pick another time.")
                                 .arg(rtl::FormatDateTime(QStringLiteral("c"), local));
        LogMessage(ltInfo, QStringLiteral("Assessment date not stored: ") + text);
        ui::Dialogs::ShowMessage(text);
        return;
    }
    std::unique_ptr<JSONModel_FileConfigItems> configuration;
    try {
        configuration = JSONModel_FileConfigItems::FromString(file->Configuration().ValueOrDefault(QString()));
    } catch (const std::exception& e) {
        // Written over, the stored configuration would be lost: nothing is stored.
        const QString text = QStringLiteral("The file's configuration cannot be read, so the assessment date cannot be "
                                            "stored: %1")
                                 .arg(rtl::MessageOf(e));
        LogMessage(ltExcept, text);
        ui::Dialogs::MessageDlg(text, ui::MsgDlgType::Error, ui::mbOK, ui::mbOK);
        return;
    }
    // A null result without an exception counts as no configuration yet; unreadable text has
    // already been handled above.
    if (!configuration) configuration = std::make_unique<JSONModel_FileConfigItems>();
    // The stage belongs to the configuration object, so the value set on it is part of the text
    // that ToString writes below.
    JSONModel_FileConfigItem* stage = configuration->GetEnsuredStage(configuration->GetLastStageID());
    stage->assessmentDateTime = utc;
    application->MarkCurrentFileAsChanged();
    file->SetConfiguration(JSONModel_FileConfigItems::ToString(configuration.get()));
    // Comes after SetConfiguration; called earlier, it would run while the file still held the old
    // text.
    application->SaveAnchor();
    configuration.reset();
    Close();
}
