/*
 * Lays out the form for one area, fills it from that area or from defaults for a new one, and
 * writes the typed values back. The view class creates the controls; the controller sets their
 * contents and handlers in FillView, where it also keeps the schedule name and hours shown at
 * opening. Done checks the input before it touches the file, then adds a new area if needed,
 * saves, writes the values and compares the typed hours with the kept ones. If they differ it asks
 * about the area's items, and Finish then waits for the answer's callback; otherwise Finish runs
 * at once.
 */
#include "screens/items/AreaInfoPopup.h"

#include "app/ApplicationObject.h"
#include "app/StyledButtons.h"
#include "casefile/StageHelpers.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ClassMappings.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/programlibrary/ValueLists.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/NumberText.h"
#include "screens/frames/FrameParts.h"
#include "screens/items/OperatingSchedulePicker.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kAreaInfoRowHeight = 44;
constexpr float kAreaInfoCaptionWidth = 200;
// The minus sign and the point pass at any position, so text such as "1-2" can be typed. It is the
// later parsing that turns such text down, not this filter.
const QString kSizeCharacters = QStringLiteral("0123456789.-");

// One row of the frame: the caption at the left, the field filling the rest.
ui::Layout* AreaInfoRow(ui::Component* owner, ui::Control* parent, const QString& caption, float height = kAreaInfoRowHeight) {
    auto* row = new ui::Layout(owner);
    row->SetAlign(ui::AlignLayout::Top);
    // The y of 100000 starts a row far below the rows already placed, so the top-aligned rows
    // stack in the order they are created. Changing the creation order in the constructor changes
    // the order on the screen.
    row->SetBounds(0, 100000, 100, height);
    row->SetMargins(ui::Bounds(0, 4, 0, 0));
    row->SetParent(parent);
    auto* label = new ui::Text(owner);
    label->SetAlign(ui::AlignLayout::Left);
    label->SetWidth(kAreaInfoCaptionWidth);
    label->SetFontSize(16);
    label->SetColor(0xFF333333);
    label->SetVertTextAlign(ui::TextAlign::Center);
    label->SetText(caption);
    // The caption lets taps through to what lies behind it.
    label->SetHitTest(false);
    label->SetParent(row);
    return row;
}

ui::Edit* AreaInfoEdit(ui::Component* owner, ui::Control* parent, const QString& name) {
    auto* edit = new ui::Edit(owner);
    edit->SetName(name);
    edit->SetAlign(ui::AlignLayout::Client);
    edit->SetFontSize(16);
    edit->SetParent(parent);
    return edit;
}

ui::ComboBox* AreaInfoCombo(ui::Component* owner, ui::Control* parent, const QString& name) {
    auto* combo = new ui::ComboBox(owner);
    combo->SetName(name);
    combo->SetAlign(ui::AlignLayout::Client);
    combo->SetFontSize(16);
    combo->SetParent(parent);
    return combo;
}

ui::Text* AreaInfoValue(ui::Component* owner, ui::Control* parent, const QString& name) {
    auto* text = new ui::Text(owner);
    text->SetName(name);
    text->SetAlign(ui::AlignLayout::Client);
    text->SetFontSize(16);
    text->SetVertTextAlign(ui::TextAlign::Center);
    text->SetParent(parent);
    return text;
}

QString NumberText(const rtl::Nullable<double>& value) {
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 shows as "0.3", and 12.50
    // as "12.5". A null value gives an empty field, which SizeOf reads back as null, so an unset
    // size stays unset through a Done.
    return value.HasValue() ? QString::number(value.Value(), 'g', 15) : QString();
}

// A typed size: a number read with "." as the decimal separator, else null.
rtl::Nullable<double> SizeOf(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return {};
    return value;
}

}  // namespace

// The rows are built from top to bottom in the order of the statements here. Controls get their
// names and layout but no data; FillView supplies that once the controller has its dto.
TSubViewFrmLVAreaInfo::TSubViewFrmLVAreaInfo(ui::Component* owner) : TSubViewFrame(owner) {
    SetPadding(ui::Bounds(20, 12, 20, 12));
    lblTitle = new ui::Text(owner);
    lblTitle->SetName(QStringLiteral("lblTitle"));
    lblTitle->SetAlign(ui::AlignLayout::Top);
    lblTitle->SetBounds(0, 0, 100, 48);
    lblTitle->SetFontSize(22);
    lblTitle->SetFontStyle(ui::FontBold);
    lblTitle->SetHorzTextAlign(ui::TextAlign::Center);
    lblTitle->SetText(QStringLiteral("Area Info"));
    lblTitle->SetHitTest(false);
    lblTitle->SetParent(this);

    cbAreaType = AreaInfoCombo(owner, AreaInfoRow(owner, this, QStringLiteral("Area Type")), QStringLiteral("cbAreaType"));
    edtAreaName = AreaInfoEdit(owner, AreaInfoRow(owner, this, QStringLiteral("Area Name")), QStringLiteral("edtAreaName"));
    edtWidth = AreaInfoEdit(owner, AreaInfoRow(owner, this, QStringLiteral("Width")), QStringLiteral("edtWidth"));
    lblSquareFootage = AreaInfoValue(owner, AreaInfoRow(owner, this, QStringLiteral("Square Footage")),
                                     QStringLiteral("lblSquareFootage"));
    edtHeight = AreaInfoEdit(owner, AreaInfoRow(owner, this, QStringLiteral("Height")), QStringLiteral("edtHeight"));
    edtDepth = AreaInfoEdit(owner, AreaInfoRow(owner, this, QStringLiteral("Length")), QStringLiteral("edtDepth"));
    for (ui::Edit* size : {edtWidth, edtHeight, edtDepth}) {
        ui::SetNumberFilter(*size, kSizeCharacters);
        size->SetKeyboardType(ui::VirtualKeyboardType::DecimalNumberPad);
    }
    // The schedule's drop-down above the hours, both right of the caption.
    auto* schedule = new ui::Layout(owner);
    schedule->SetAlign(ui::AlignLayout::Client);
    // The height is 2 * 44 + 4 = 92: the drop-down of 44, its bottom margin of 4, and 44 left for
    // the hours field, which fills the rest.
    schedule->SetParent(AreaInfoRow(owner, this, QStringLiteral("Operating Schedule"), 2 * kAreaInfoRowHeight + 4));
    cbOperatingSchedules = AreaInfoCombo(owner, schedule, QStringLiteral("cbOperatingSchedules"));
    cbOperatingSchedules->SetAlign(ui::AlignLayout::Top);
    cbOperatingSchedules->SetHeight(kAreaInfoRowHeight);
    cbOperatingSchedules->SetMargins(ui::Bounds(0, 0, 0, 4));
    edtHoursPerYear = AreaInfoEdit(owner, schedule, QStringLiteral("edtHoursPerYear"));
    lblAreaCount = AreaInfoValue(owner, AreaInfoRow(owner, this, QStringLiteral("Identical Area Count")),
                                 QStringLiteral("lblAreaCount"));
    cbMeasureGroup = AreaInfoCombo(owner, AreaInfoRow(owner, this, QStringLiteral("Allowed Measure Group")),
                                   QStringLiteral("cbMeasureGroup"));

    auto* buttons = new ui::Layout(owner);
    buttons->SetName(QStringLiteral("layButtons"));
    buttons->SetAlign(ui::AlignLayout::Bottom);
    buttons->SetHeight(56);
    buttons->SetParent(this);
    btnDone = frames::AddButton(owner, buttons, QStringLiteral("btnDone"), ui::AlignLayout::Right, QStringLiteral("Done"), 18);
    // Done gets a larger x than Cancel (200000 against 100000), which keeps it to the right of
    // Cancel among the right-aligned buttons.
    btnDone->SetBounds(200000, 0, 110, 44);
    btnDone->SetMargins(ui::Bounds(12, 6, 0, 6));
    btnCancel = frames::AddButton(owner, buttons, QStringLiteral("btnCancel"), ui::AlignLayout::Right,
                                  QStringLiteral("Cancel"), 18);
    btnCancel->SetBounds(100000, 0, 110, 44);
    btnCancel->SetMargins(ui::Bounds(12, 6, 0, 6));
    btnCancel->SetFontColor(0xFFFF0000);
}

TSubControllerLVAreaInfo::TSubControllerLVAreaInfo(TKOApplication& application)
    : TSubController(kSizeFactor, TOverlayTap::Cancel), application(application) {}

// Frame() casts the view to this class without a check, so the type created here and the cast in
// the header must change together.
TSubViewFrame* TSubControllerLVAreaInfo::CreateView(ui::Component* owner) { return new TSubViewFrmLVAreaInfo(owner); }

// Runs with the dto already set: a non-null dto.area means editing, null means a new area. The
// handlers are attached at the end, so the filling above them does not go through them.
void TSubControllerLVAreaInfo::FillView() {
    TSubViewFrmLVAreaInfo& f = *Frame();
    TIBF_File* file = application.CurrentFile();

    bool manualEntry = false;
    // Without a file there is no program to ask, and the list is requested for a null program.
    QStringList types = GetValueListValues(file ? file->_Program() : nullptr, QStringLiteral("IBF_AreaType"), manualEntry);
    std::sort(types.begin(), types.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString& type : types) f.cbAreaType->Items().Add(type);
    // The drop-down is disabled when the list is empty and manual entry is not allowed, as there
    // is then nothing to choose.
    f.cbAreaType->SetEnabled(manualEntry || !types.isEmpty());

    const TOperatingScheduleList schedules = TOperatingScheduleUXHelper::SchedulesOf(file);
    if (TIBF_Area* area = dto.area) {
        f.edtAreaName->SetText(area->Name());
        f.edtWidth->SetText(NumberText(area->Width()));
        f.edtDepth->SetText(NumberText(area->Depth()));
        f.edtHeight->SetText(NumberText(area->Height()));
        f.lblSquareFootage->SetText(NumberText(area->SquareFeet()));
        // A type that is not in the list gives index -1, so nothing is selected. Done writes the
        // type only for an index of 0 or more, and the area therefore keeps its unlisted type.
        f.cbAreaType->SetItemIndex(f.cbAreaType->Items().IndexOf(area->AreaType()));
        // A null count shows as 1, and so does a stored 0; a stored 3 shows as 3.
        f.lblAreaCount->SetText(QString::number(std::max<int32_t>(area->AreaCount().ValueOrDefault(1), 1)));
        TOperatingScheduleUXHelper::FillComboboxWithOperatingSchedules(*f.cbOperatingSchedules, f.edtHoursPerYear,
                                                                      schedules, area->Default_Operating_Schedule(),
                                                                      true);
        // Read after the drop-down is filled, because the name comes from the selection that
        // filling made. Done shows it as the old schedule in its question.
        oldOperatingScheduleName = f.cbOperatingSchedules->SelectedText();
        oldOperatingScheduleValue = area->Default_Operating_Schedule();
    } else {
        TOperatingScheduleUXHelper::FillComboboxWithOperatingSchedules(
            *f.cbOperatingSchedules, f.edtHoursPerYear, schedules,
            file ? file->Default_Operating_Schedule() : rtl::Nullable<double>(), true);
        f.edtAreaName->SetText(dto.areaName);
        f.lblAreaCount->SetText(QStringLiteral("1"));
        oldOperatingScheduleName = f.cbOperatingSchedules->SelectedText();
        // Left null on purpose in effect: Done asks its question only when an old value exists,
        // and a new area has no earlier default that items could have used.
        oldOperatingScheduleValue = {};
    }

    // Entry 0 stands for "no group", so module names start at index 1 and Done can test for an
    // index above 0.
    f.cbMeasureGroup->Items().Add(QStringLiteral("---"));
    for (const QString& module : AreaItemClassMappings().GetModuleNames()) f.cbMeasureGroup->Items().Add(module);
    int group = 0;
    if (dto.area) {
        const QString module = dto.area->AllowedClassMappingModule().ValueOrDefault();
        // A module name missing from the list gives -1, which max turns into 0, the "---" entry.
        if (!module.isEmpty()) group = std::max(0, f.cbMeasureGroup->Items().IndexOf(module));
    }
    f.cbMeasureGroup->SetItemIndex(group);

    // The two handlers keep the hours field and the drop-down in step, one for each direction. The
    // schedule list is captured by value because the local variable ends with this method while
    // the handlers live on.
    f.edtHoursPerYear->OnChangeTracking = [this, schedules](rtl::TObject*) {
        TOperatingScheduleUXHelper::OperatingScheduleValueEditorChange(schedules, *Frame()->cbOperatingSchedules,
                                                                       *Frame()->edtHoursPerYear);
    };
    f.cbOperatingSchedules->OnChange = [this, schedules](rtl::TObject*) {
        TOperatingScheduleUXHelper::OperatingScheduleComboboxChange(schedules, *Frame()->cbOperatingSchedules,
                                                                    *Frame()->edtHoursPerYear);
    };
    f.btnDone->OnClick = [this](rtl::TObject*) { Done(); };
    f.btnCancel->OnClick = [this](rtl::TObject*) { Cancel(); };
}

void TSubControllerLVAreaInfo::SaveFile() {
    TIBF_File* file = application.CurrentFile();
    // Without a current file there is nothing to hash or save. The engine is used below only if it
    // works on this same file; otherwise its measures would be written into a different one.
    if (!file) return;
    // The measures edited on the screen go into the file with every save, so a save
    // never leaves the file's items and its measures apart; measures the file holds
    // already are not written again.
    if (dto.measureEngine && dto.measureEngine->FileRef() == file && dto.measureEngine->DocumentsDifferFromStored())
        dto.measureEngine->UpdateFile();
    // The hash is taken after the measures have gone into the file and before the save, so that
    // what is saved carries the hash of its final content.
    application.UpdateHash(file, false, true);
    application.SaveAnchor();
}

void TSubControllerLVAreaInfo::Done() {
    TSubViewFrmLVAreaInfo& f = *Frame();
    TIBF_File* file = application.CurrentFile();
    // The name and number checks below come before any change, so a refused Done leaves the file
    // untouched and the pop-up open.
    if (!file) return;
    const QString name = f.edtAreaName->GetText();
    // Names are unique ignoring letter case: the add-items tab finds an area by its
    // name ignoring case, so a second area differing only in case would never be found.
    for (const TIBF_Area* other : *file->Areas())
        if (other && other != dto.area && other->Name().compare(name, Qt::CaseInsensitive) == 0) {
            // With an area "Hall" in the file, "hall" is refused for another area. The edited area
            // itself is skipped by pointer, so keeping its own name passes.
            ui::Dialogs::ShowMessage(QString::fromLatin1(kNotUnique));
            return;
        }
    if (!ui::CheckNumberField(QStringLiteral("Width"), *f.edtWidth) ||
        !ui::CheckNumberField(QStringLiteral("Height"), *f.edtHeight) ||
        !ui::CheckNumberField(QStringLiteral("Length"), *f.edtDepth))
        return;
    // Placed after the checks: a refused Done must leave the button usable, while an accepted one
    // must not run twice and add a second area.
    DisableForClosing({f.btnDone});

    const bool isNewArea = !dto.area;
    if (isNewArea) {
        auto* area = new TIBF_Area();
        area->SetCompareID(rtl::TGUID::NewGuid());
        file->Areas()->Add(area);
        area->Set_File(file);
        InitializeNewAreaHistory(area, application.GetLastFileStageID());
        // From here on a new area is handled like an edited one, and the opener can read the
        // created area from the dto.
        dto.area = area;
    }
    // At this point a new area is in the file but does not have its typed values yet; Finish saves
    // again once they are written.
    SaveFile();

    TIBF_Area* area = dto.area;
    area->SetName(name);
    area->SetWidth(SizeOf(f.edtWidth->GetText()));
    area->SetDepth(SizeOf(f.edtDepth->GetText()));
    area->SetHeight(SizeOf(f.edtHeight->GetText()));
    // With nothing selected the area keeps the type it has.
    if (f.cbAreaType->ItemIndex() >= 0) area->SetAreaType(f.cbAreaType->SelectedText());
    // "---" clears a group the area has; over none it writes nothing, so that a Done
    // without a change leaves the area, and the dates of the area and its file, as they were.
    const bool groupPicked = f.cbMeasureGroup->ItemIndex() > 0;
    if (groupPicked || isNewArea || !area->AllowedClassMappingModule().ValueOrDefault().isEmpty()) {
        // The group's setter reports no change and the group is outside the area's
        // hash, yet the server must get it: the area's hash update below marks the file
        // for upload when the group changed its column.
        area->SetAllowedClassMappingModule(groupPicked ? f.cbMeasureGroup->SelectedText() : QString());
    }
    application.UpdateHash(area, false, true);

    rtl::Nullable<double> hours;
    // Hours that do not read, or an empty field, clear the area's default schedule and end without
    // a question, since there is no new value to hand to the items.
    if (!TOperatingScheduleUXHelper::TryGetValueFromEdit(*f.edtHoursPerYear, hours) || !hours.HasValue()) {
        area->SetDefault_Operating_Schedule(rtl::Nullable<double>());
        Finish();
        return;
    }
    area->SetDefault_Operating_Schedule(hours);
    // No question for an area that had no default, or when the value is the same. Going from 2080
    // to 8760 asks; going from null to 8760 does not.
    if (!oldOperatingScheduleValue.HasValue() || oldOperatingScheduleValue.Value() == hours.Value()) {
        Finish();
        return;
    }
    const double oldHours = oldOperatingScheduleValue.Value();
    const double newHours = hours.Value();
    const QString question =
        QStringLiteral("The default operating schedule has changed from \r\n%1 (%2)\r\nto\r\n%3 (%4)\r\n\r\nDo you want "
                       "to apply this change to all items in this Area that used the old operating schedule?")
            .arg(oldOperatingScheduleName, QString::asprintf("%g", oldHours), f.cbOperatingSchedules->SelectedText(),
                 QString::asprintf("%g", newHours));
    // The answer arrives through a callback, after Done may have returned. The locals it needs are
    // therefore captured by value, and the weak pointer tells it whether the pop-up still exists
    // before it uses any member.
    ui::Dialogs::MessageDlg(question, ui::MsgDlgType::Confirmation, ui::mbYesNo, ui::mbYes,
                            [this, area, oldHours, token = std::weak_ptr<int>(alive)](ui::TModalResult result) {
                                if (token.expired()) return;
                                if (result == ui::mrYes) {
                                    const rtl::Nullable<double> newDefault = area->Default_Operating_Schedule();
                                    // Items are matched by exact equality with the old hours, so
                                    // items with a schedule of their own keep it. An item without
                                    // a schedule is compared as 0 and so matches only an old
                                    // default of 0.
                                    for (TIBF_AreaItem* item : *area->AreaItems())
                                        if (item && item->Operating_Schedule().ValueOrDefault(0) == oldHours)
                                            item->SetOperating_Schedule(newDefault);
                                }
                                // Reached for Yes and for any other answer: the area's own new
                                // default was written before the question, and declining leaves
                                // just the items as they are.
                                Finish();
                            });
}

void TSubControllerLVAreaInfo::Finish() {
    // The items changed by the question's callback are part of this save, so it has to come after
    // them and before the pop-up closes.
    SaveFile();
    Close();
}
