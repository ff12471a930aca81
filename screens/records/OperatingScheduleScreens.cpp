/*
 * Lists the operating schedules of the current file, creates, edits and removes them, and makes
 * one the file's default. The list screen hands the chosen schedule to the edit screen through the
 * application's currentOperatingSchedule, which must be set before that screen is presented. Items
 * and the file's default refer to a schedule by its hours per year, not by a pointer, so a change
 * of hours leads to the question whether items with the old hours should follow. Each change is
 * followed by a hash update and a save of the anchor, and dialog answers look up the file and
 * schedule again when they arrive.
 */
#include "screens/records/OperatingScheduleScreens.h"

#include "app/ApplicationObject.h"
#include "app/CaseHelpers.h"
#include "app/NavigationHeader.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "controls/listview/ListViewSetups.h"
#include "controls/listview/MultiDetailAppearance.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "platform/log/Version.h"
#include "platform/meta/Value.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/NumberText.h"
#include "platform/ui/TextControl.h"
#include "platform/ui/Timer.h"
#include "screens/frames/CaseSidebars.h"
#include "screens/frames/ControllerPartToolHeader.h"
#include "screens/frames/FrameParts.h"
#include "screens/frames/SearchHeader.h"
#include "screens/frames/TitleBlocks.h"
#include "screens/frames/ToolHeader.h"
#include "screens/items/OperatingSchedulePicker.h"
#include "screens/records/RecordFormParts.h"

using namespace listview;
using ScheduleRowNames = TKOMultiDetailAppearanceNames;

namespace {

// Missing hours read as "0", so a schedule without hours looks in the list and in the filter text
// like one with 0 hours.
QString ScheduleHoursText(const rtl::Nullable<double>& hours) { return rtl::FloatToStr(hours.ValueOrDefault(0)); }

std::unique_ptr<TKOActionButtonInstanceData> ScheduleRowButton(bool visible, const QString& text,
                                                                const QString& background,
                                                                ui::TAlphaColor backgroundColor, const QString& front) {
    auto data = std::make_unique<TKOActionButtonInstanceData>();
    data->Visible = visible;
    data->Text = text;
    data->BackgroundGlyph = background;
    data->BackgroundGlyphColor = backgroundColor;
    data->ForegroundGlyph = front;
    data->ForegroundGlyphColor = 0xFF000000;
    return data;
}

// Null when the row has no checkbox data or the data is of another type, so callers must test the
// result. The object belongs to the row: changing its glyph changes the row's check mark.
TKOActionButtonInstanceData* ScheduleRowCheckbox(const TKOListViewItem& item) {
    if (!item.GetHasData(ScheduleRowNames::Checkbox)) return nullptr;
    const meta::TValue value = item.GetData(ScheduleRowNames::Checkbox);
    return value.IsObject() ? dynamic_cast<TKOActionButtonInstanceData*>(value.AsObject()) : nullptr;
}

// The hours of an edit, when its text reads as a number.
bool ScheduleHoursOf(const ui::Edit& edit, double& hours) { return rtl::TryStrToFloat(edit.GetText(), hours); }

// The hours of the edit; when its text is no number, false with the refusal shown
// (naming the field for a number written with a comma).
bool TakeScheduleHours(const ui::Edit& edit, double& hours) {
    // The field check comes first and returns on its own refusal, so the general message below is
    // not shown on top of it. `hours` may be used only when the result is true.
    if (!ui::CheckNumberField(QStringLiteral("Hours Per Year"), edit)) return false;
    if (ScheduleHoursOf(edit, hours)) return true;
    TOperatingScheduleUXHelper::ShowNotAValidValueMessage(edit.GetText());
    return false;
}

}  // namespace

// The arguments must stay in the order old, new, because the two %g places are filled by position:
// 2400 and 3000 give "from 2400 hours per year to 3000 hours per year", spread over several lines.
QString OperatingScheduleChangeQuestion(double oldHours, double newHours) {
    return rtl::Format(QStringLiteral("The default operating schedule has changed from \r\n%g hours per year\r\nto\r\n%g "
                                      "hours per year\r\n\r\nDo you want to apply this change to all items that used "
                                      "the old operating schedules hours per year?"),
                       {rtl::Variant(oldHours), rtl::Variant(newHours)});
}

// Gives every item of the file whose hours equal `oldHours` the new hours. The match is by number
// alone: with 2400 and 3000, each item at 2400 moves to 3000, whichever schedule it got its 2400
// from. Items without hours count as 0, so an `oldHours` of 0 selects them too. `newHours` is
// passed on as it is, also when it holds no value. Saving is left to the caller.
void MoveItemsToOperatingSchedule(TIBF_File& file, double oldHours, const rtl::Nullable<double>& newHours) {
    const meta::TList<TIBF_Area*>* areas = file.Areas();
    if (!areas) return;
    for (TIBF_Area* area : *areas) {
        if (!area || !area->AreaItems()) continue;
        for (TIBF_AreaItem* item : *area->AreaItems())
            if (item && item->Operating_Schedule().ValueOrDefault(0) == oldHours) item->SetOperating_Schedule(newHours);
    }
}

// The default is recognised by its hours, so with a file default of 2400 two schedules of 2400
// hours both count as default. A schedule without hours never does, even when the file has no
// default; one with 0 hours then does, since a missing default reads as 0.
bool IsDefaultOperatingSchedule(const TIBF_File& file, const TIBF_OperatingSchedule& schedule) {
    return schedule.HoursPerYear().HasValue() &&
           schedule.HoursPerYear().Value() == file.Default_Operating_Schedule().ValueOrDefault(0);
}

// ---- the list -------------------------------------------------------------------------------------

TControllerOperatingSchedules::TControllerOperatingSchedules(TKOApplication& application, TOperatingSchedules& view)
    : application(application), view(view) {}

TControllerOperatingSchedules::~TControllerOperatingSchedules() = default;

void TControllerOperatingSchedules::PrepareView() {
    TViewControllerBaseImpl::PrepareView();
    cpToolHeader = std::make_unique<TControllerPartToolHeader>(*view.ToolHeader1);
    TNavigationHeader& header = *view.NavigationHeader1;
    header.btnLeft->OnClick = [this](rtl::TObject*) {
        application.PresentationController().BackWithWaitMessage(QString::fromLatin1(kWaitMessage));
    };
    header.btnLeft->SetBackgroundGlyphColor(0xFF009900);
    header.btnRight->SetVisible(false);
    // A click on the row itself does nothing; all actions go through the row's checkbox and
    // buttons, which DoOnButtonClick tells apart by name.
    view.KOListView1->OnItemClick = nullptr;
    view.KOListView1->OnButtonClick = [this](rtl::TObject*, TKOListViewItem* item, TKOListItemSimpleControl* object) {
        DoOnButtonClick(item, object);
    };
    view.PlainDetail1->Rectangle1->SetFillColor(0xFFEEEEEE);
    view.PlainDetail1->Rectangle1->SetStrokeColor(0xFFEDE8A1);
    view.PlainDetail1->lblTitle->SetText(QStringLiteral("Operating Schedules"));
    view.PlainDetail1->lblIcon->SetText(QStringLiteral("D"));
    view.TSearchHeader1->OnChange = [this](rtl::TObject*) { FilterAction(); };
    view.TSearchHeader1->edtSearch->SetTextPrompt(QStringLiteral("Filter Schedules"));
    view.TSearchHeader1->chbAdditional->SetVisible(false);
    view.SideBarAddRemove1->btnAdd->OnClick = [this](rtl::TObject*) {
        application.PresentationController().PresentView(TViewEnum::NewOperatingSchedule);
    };
    view.SideBarAddRemove1->btnRemove->OnClick = [this](rtl::TObject*) { RemoveChecked(); };
    view.SideBarAddRemove1->btnNotesAndMeasures->SetVisible(false);
    view.SideBarAddRemove1->btnClone->SetVisible(false);
    deferTimer = std::make_unique<ui::Timer>();
    deferTimer->SetEnabled(false);
    deferTimer->SetInterval(kDeferMs);
    // The timer fires once for each time it is started: it switches itself off before rebuilding
    // the list. MakeDefault starts it, and leaving the screen stops it.
    deferTimer->OnTimer = [this](rtl::TObject*) {
        deferTimer->SetEnabled(false);
        RefreshList();
    };
    // Name and hours go into one text, for example "Night shift 2400", so that the filter can work
    // on the hours as well as on the name.
    itemLookup.SetOnItemLookupObjectToString([](rtl::TObject* object) {
        const auto* schedule = static_cast<const TIBF_OperatingSchedule*>(object);
        return schedule ? schedule->Name() + QStringLiteral(" ") + ScheduleHoursText(schedule->HoursPerYear()) : QString();
    });
}

void TControllerOperatingSchedules::BeforeEnterView() {
    TViewControllerBaseImpl::BeforeEnterView();
    cpToolHeader->Initialize();
    ShowClientInHeader(*view.NavigationHeader1);
    {
        using B = TGenericListViewSetupButton;
        // The three buttons set up here are the ones RefreshList fills with data and
        // DoOnButtonClick answers; a button added or dropped must be changed in all three places.
        const TGenericListViewSetup setup(
            view.KOListView1, 0xFFFFFFFF, 0xFFFFF7CC,
            TGenericListViewSetupButtons{B::Checkbox, B::ActionButtonMiddleRight, B::ActionButtonRight}, false, false);
    }
    const bool writable = !application.IsCurrentFileReadOnly();
    view.SideBarAddRemove1->btnNotesAndMeasures->SetEnabled(writable);
    view.SideBarAddRemove1->btnAdd->SetEnabled(writable);
    view.SideBarAddRemove1->btnRemove->SetEnabled(writable);
    // No row is checked at the start of a visit, so Remove begins disabled; UpdateRemoveButton
    // sets it again after each check mark and each rebuild of the list.
    view.SideBarAddRemove1->btnRemove->SetEnabled(false);
    // Only the lookup is filled here. The rows follow in AfterEnterView, which relies on this
    // having run.
    LoadSchedules();
}

void TControllerOperatingSchedules::AfterEnterView() {
    TViewControllerBaseImpl::AfterEnterView();
    RefreshList();
}

// Stops a pending rebuild, which would otherwise fill the list of a screen already left, and drops
// the lookup and the rows. The lookup holds plain pointers to the file's schedules, so they are
// not kept between visits; BeforeEnterView collects them anew.
void TControllerOperatingSchedules::AfterLeaveView() {
    TViewControllerBaseImpl::AfterLeaveView();
    deferTimer->SetEnabled(false);
    itemLookup.Clear();
    view.KOListView1->ClearItems();
}

// Null entries are skipped here, which lets RefreshList use each entry's object without a test.
// Without a file or a list the lookup ends up empty, and the screen shows its "0 Items" state.
void TControllerOperatingSchedules::LoadSchedules() {
    std::vector<rtl::TObject*> schedules;
    if (TIBF_File* file = application.CurrentFile())
        if (const meta::TList<TIBF_OperatingSchedule*>* list = file->Operating_Schedules())
            for (TIBF_OperatingSchedule* schedule : *list)
                if (schedule) schedules.push_back(schedule);
    itemLookup.Clear();
    itemLookup.SetItems(schedules, false);
}

// Works from the lookup, not from the rows, so it can run before the list is rebuilt. With 5
// schedules, all shown gives "5 operating schedules", 2 shown gives "Showing 2 of 5 operating
// schedules", and none shown gives "Showing 0 of 5 operating schedules" with the label saying that
// nothing matches. An empty file is tested first, because there 0 shown also equals 0 in total.
void TControllerOperatingSchedules::UpdateCounts() {
    const int total = itemLookup.TotalCount();
    const int shown = itemLookup.FilterCount();
    ui::Label& count = *view.TSearchHeader1->lblCount;
    view.lblNoSchedules->SetVisible(shown == 0 || total == 0);
    if (total == 0) {
        count.SetText(QStringLiteral("0 Items"));
        view.TSearchHeader1->lblAdditionalCount->SetText(QString());
        view.lblNoSchedules->SetText(QStringLiteral("There are no operating schedules in this file yet. By default it "
                                                    "will use Manual Entry (2400 hours per year)."));
    } else if (shown == total) {
        view.TSearchHeader1->lblAdditionalCount->SetText(QString());
        count.SetText((total == 1 ? QStringLiteral("%1 operating schedule") : QStringLiteral("%1 operating schedules"))
                          .arg(total));
    } else if (shown > 0) {
        count.SetText(QStringLiteral("Showing %1 of %2 operating schedules").arg(shown).arg(total));
    } else {
        view.lblNoSchedules->SetText(QStringLiteral("No items match your criteria."));
        count.SetText(QStringLiteral("Showing %1 of %2 operating schedules").arg(0).arg(total));
    }
}

// Rebuilds all rows from the filtered lookup, one row per entry in the same order. DoOnButtonClick
// and RemoveChecked depend on this: they use a row's index to find its schedule, so a row must not
// be skipped, added or sorted here alone.
void TControllerOperatingSchedules::RefreshList() {
    UpdateCounts();
    TIBF_File* file = application.CurrentFile();
    TKOListView* list = view.KOListView1;
    list->BeginUpdate();
    // The selection is dropped before the rows are cleared, so that it does not refer to a row
    // that is gone.
    list->SetSelected(nullptr);
    list->ClearItems();
    for (const TItemLookupEntry& entry : itemLookup.FilteredList()) {
        const auto* schedule = static_cast<const TIBF_OperatingSchedule*>(entry.object);
        const bool isDefault = file && IsDefaultOperatingSchedule(*file, *schedule);
        TKOListViewItem* row = list->Items().Add();
        row->SetText(schedule->Name() + (isDefault ? QStringLiteral(" [Default]") : QString()));
        row->SetData(ScheduleRowNames::Detail1,
                     meta::TValue(QStringLiteral("Hours Per Year: ") + ScheduleHoursText(schedule->HoursPerYear())));
        auto background = std::make_unique<TKOBackgroundInstanceData>();
        background->Color = 0xFFFFFFFF;
        background->SelectedColor = 0xFF009900;
        background->borderColor = 0xFF777777;
        background->borderSelectedColor = 0xFFEEEEEE;
        background->borderSides = ui::SideBottom;
        row->SetData(ScheduleRowNames::Background, std::move(background));
        // The empty front glyph means unchecked. Every rebuild therefore drops the check marks,
        // also one caused by typing in the filter, which is why the Remove button is updated at
        // the end.
        row->SetData(ScheduleRowNames::Checkbox,
                     ScheduleRowButton(true, QString(), QStringLiteral("h"), 0xFFCCCCCC, QString()));
        row->SetData(ScheduleRowNames::ButtonMiddleRight,
                     ScheduleRowButton(!isDefault, QStringLiteral("Make Default"), QStringLiteral("C"), 0xFFEEEEEE,
                                       QStringLiteral("U")));
        row->SetData(ScheduleRowNames::ButtonRight, ScheduleRowButton(true, QStringLiteral("Edit"), QStringLiteral("C"),
                                                                      0xFFEEEEEE, QStringLiteral("B")));
        // The tag repeats the default state for DoOnButtonClick, which ignores "Make Default" on a
        // row tagged 1; the button is hidden on such a row as well.
        row->Tag = isDefault ? 1 : 0;
    }
    list->EndUpdate();
    UpdateRemoveButton();
}

void TControllerOperatingSchedules::UpdateRemoveButton() {
    view.SideBarAddRemove1->btnRemove->SetEnabled(HasCheckedListItem(*view.KOListView1));
}

// The filter and the rebuild belong together: between them the rows and the filtered entries would
// no longer match by index.
void TControllerOperatingSchedules::FilterAction() {
    itemLookup.Filter(view.TSearchHeader1->edtSearch->GetText());
    RefreshList();
}

// Finds the schedule by the row's index in the filtered entries, then acts by the name of the
// clicked part. An index outside the entries is ignored.
void TControllerOperatingSchedules::DoOnButtonClick(TKOListViewItem* item, TKOListItemSimpleControl* object) {
    if (!item || !object) return;
    const int index = item->Index();
    const TItemLookupEntries& entries = itemLookup.FilteredList();
    if (index < 0 || index >= int(entries.size())) return;
    auto* schedule = static_cast<TIBF_OperatingSchedule*>(entries[size_t(index)].object);
    const QString& name = object->Name();
    if (name == ScheduleRowNames::Checkbox) {
        if (TKOActionButtonInstanceData* box = ScheduleRowCheckbox(*item)) {
            // The front glyph is the check state itself: empty becomes "U" and "U" becomes empty.
            // RemoveChecked looks for the same "U", so the two must be changed together.
            box->ForegroundGlyph = box->ForegroundGlyph.isEmpty() ? QStringLiteral("U") : QString();
            view.KOListView1->Repaint();
        }
        UpdateRemoveButton();
    } else if (name == ScheduleRowNames::ButtonRight) {
        // Set before the screen is presented, because the edit screen takes its schedule from here
        // on entry and again when it stores.
        application.currentOperatingSchedule = schedule;
        application.PresentationController().PresentView(TViewEnum::ViewEditOperatingSchedule);
    } else if (name == ScheduleRowNames::ButtonMiddleRight && item->Tag == 0) {
        MakeDefault(schedule);
    }
}

// Stores the schedule's hours, in total and in peak, as the file's defaults at once, then asks
// whether items at the old default should follow. The answer decides only about the items: after
// No the new default stays. The hash update and the save wait for the answer, so they cover both
// changes.
void TControllerOperatingSchedules::MakeDefault(TIBF_OperatingSchedule* schedule) {
    TIBF_File* file = application.CurrentFile();
    if (!file || !schedule) return;
    application.currentOperatingSchedule = schedule;
    // The old hours must be read before the setter below overwrites them; the answer needs them
    // later to find the items to move.
    const double oldHours = file->Default_Operating_Schedule().ValueOrDefault(0);
    const double newHours = schedule->HoursPerYear().ValueOrDefault(0);
    file->SetDefault_Operating_Schedule(schedule->HoursPerYear());
    file->SetDefault_Operating_ScheduleInPeak(schedule->HoursPerYearInPeak());
    ui::Dialogs::MessageDlg(
        OperatingScheduleChangeQuestion(oldHours, newHours), ui::MsgDlgType::Confirmation, ui::mbYesNo, ui::mbYes,
        [this, oldHours](ui::TModalResult result) {
            // The answer works on the file and the schedule as they are now.
            TIBF_File* current = application.CurrentFile();
            TIBF_OperatingSchedule* chosen = application.currentOperatingSchedule;
            if (!current) return;
            if (result == ui::mrYes && chosen) MoveItemsToOperatingSchedule(*current, oldHours, chosen->HoursPerYear());
            application.UpdateHash(current, false, true);
            application.SaveAnchor();
            // When the user is on another screen by the time the answer comes, the data is saved
            // but the list is left alone; the next entry rebuilds it anyway.
            if (application.PresentationController().GetCurrentView() != TViewEnum::OperatingSchedules) return;
            UpdateCounts();
            // The counts are updated at once, but the rows, among them the one whose button was
            // clicked, are replaced only when the timer fires after kDeferMs.
            deferTimer->SetEnabled(true);
        });
}

// Removes the schedules of the checked rows. Only rows now shown can be checked, so schedules
// hidden by the filter are not touched. Items that use the removed hours keep them.
void TControllerOperatingSchedules::RemoveChecked() {
    TIBF_File* file = application.CurrentFile();
    if (!file) return;
    // The current schedule could be one of those removed, so the shared pointer is cleared first.
    // The edit screen treats null as nothing to show or store.
    application.currentOperatingSchedule = nullptr;
    // A copy of the entries, which stays in step with the rows during the loop: neither is changed
    // until the lookup and the list are reloaded after it.
    const TItemLookupEntries entries = itemLookup.FilteredList();
    TKOListView* list = view.KOListView1;
    for (int i = list->Items().Count() - 1; i >= 0; --i) {
        const TKOActionButtonInstanceData* box = ScheduleRowCheckbox(*list->Items()[i]);
        if (!box || box->ForegroundGlyph != u"U" || i >= int(entries.size())) continue;
        auto* schedule = static_cast<TIBF_OperatingSchedule*>(entries[size_t(i)].object);
        file->Operating_Schedules()->Remove(schedule);
        // The file's columns stay as they were: its hash update is forced, so that the
        // removal stamps the file and marks it for upload.
        application.UpdateHash(file, true, true);
        application.SaveAnchor();
        // The object manager is asked to remove the schedule only after the file's list has let go
        // of it and the anchor is saved. A schedule that is not attached to the manager is
        // skipped.
        if (orm::TObjectManager* manager = application.ObjectManager())
            if (manager->IsAttached(schedule)) manager->Remove(schedule);
    }
    // The lookup still points to the removed schedules, so it must be reloaded before the rows are
    // built from it.
    LoadSchedules();
    RefreshList();
}

TOperatingSchedules::TOperatingSchedules(ui::Component* owner, TKOApplication& application) : TScreenFrame(owner) {
    SetName(QStringLiteral("OperatingSchedules"));
    SetSize(768, 1024);
    SetAlign(ui::AlignLayout::Client);

    ToolHeader1 = new TToolHeader(this);
    ToolHeader1->SetAlign(ui::AlignLayout::MostTop);
    ToolHeader1->SetParent(this);

    SideBarAddRemove1 = new TSideBarAddRemove(this);
    SideBarAddRemove1->SetAlign(ui::AlignLayout::Right);
    SideBarAddRemove1->SetWidth(TSideBarAddRemove::kWidth);
    SideBarAddRemove1->SetParent(this);

    Layout1 = new ui::Layout(this);
    Layout1->SetName(QStringLiteral("Layout1"));
    Layout1->SetAlign(ui::AlignLayout::Client);
    Layout1->SetParent(this);

    NavigationHeader1 = new TNavigationHeader(this);
    NavigationHeader1->SetAlign(ui::AlignLayout::Top);
    NavigationHeader1->SetBounds(0, 0, 648, TNavigationHeader::kHeight);
    NavigationHeader1->SetParent(Layout1);

    PlainDetail1 = new TPlainDetail(this);
    PlainDetail1->SetAlign(ui::AlignLayout::Top);
    PlainDetail1->SetBounds(0, 100, 648, TPlainDetail::kHeight);
    PlainDetail1->SetParent(Layout1);

    TSearchHeader1 = new TSearchHeader(this);
    TSearchHeader1->SetAlign(ui::AlignLayout::Top);
    TSearchHeader1->SetBounds(0, 200, 648, TSearchHeader::kHeight);
    TSearchHeader1->SetParent(Layout1);

    lblNoSchedules = frames::AddLabel(this, Layout1, QStringLiteral("lblNoSchedules"), ui::AlignLayout::Top, 14, 0xFFB3B3B3);
    lblNoSchedules->SetBounds(0, 300, 648, 56);
    lblNoSchedules->SetMargins(ui::Bounds(40, 0, 40, 0));
    lblNoSchedules->SetTextAlign(ui::TextAlign::Center);
    lblNoSchedules->SetWordWrap(true);

    KOListView1 = new TKOListView(this);
    KOListView1->SetName(QStringLiteral("KOListView1"));
    KOListView1->SetAlign(ui::AlignLayout::Client);
    KOListView1->SetParent(Layout1);

    // Created last, when all the controls exist that its PrepareView will connect. It keeps a
    // reference to this frame, which owns it.
    controller = std::make_unique<TControllerOperatingSchedules>(application, *this);
}

TOperatingSchedules::~TOperatingSchedules() = default;

TViewControllerBaseImpl* TOperatingSchedules::Controller() { return controller.get(); }

// ---- the new schedule -----------------------------------------------------------------------------

TControllerNewOperatingSchedule::TControllerNewOperatingSchedule(TKOApplication& application,
                                                                 TNewOperatingSchedule& view)
    : application(application), view(view) {}

TControllerNewOperatingSchedule::~TControllerNewOperatingSchedule() = default;

void TControllerNewOperatingSchedule::PrepareView() {
    TViewControllerBaseImpl::PrepareView();
    cpToolHeader = std::make_unique<TControllerPartToolHeader>(*view.ToolHeader1);
    view.btnCancel->OnClick = [this](rtl::TObject*) { CancelClick(); };
    view.btnContinue->OnClick = [this](rtl::TObject*) { Create(); };
}

// Clears what an earlier visit left in the edits and hides its error text, so each visit starts
// with an empty form.
void TControllerNewOperatingSchedule::BeforeEnterView() {
    TViewControllerBaseImpl::BeforeEnterView();
    cpToolHeader->Initialize();
    view.layoutError->SetVisible(false);
    view.edtScheduleName->SetText(QString());
    view.edtHoursPerYear->SetText(QString());
}

// Leaving by Cancel is always allowed. Otherwise the hours must read as a number, and a refusal
// shows its message and keeps the user on the screen. The name is not tested here but in Create.
bool TControllerNewOperatingSchedule::CanLeaveView() {
    if (cancel) return true;
    double hours = 0;
    return TakeScheduleHours(*view.edtHoursPerYear, hours);
}

void TControllerNewOperatingSchedule::ShowError(const QString& text) {
    view.lblError->SetText(text);
    view.layoutError->SetVisible(true);
}

// Checks the name against the file's schedules, then for being empty, then the hours, and creates
// the schedule only when all three pass, so an early return leaves nothing behind. Names are
// compared exactly: "Day" and "day" may both exist.
void TControllerNewOperatingSchedule::Create() {
    TIBF_File* file = application.CurrentFile();
    if (!file) return;
    const QString name = view.edtScheduleName->GetText();
    for (const TIBF_OperatingSchedule* schedule : *file->Operating_Schedules())
        if (schedule && schedule->Name() == name) {
            ShowError(QString::fromLatin1(kDuplicateName));
            return;
        }
    if (name.isEmpty()) {
        ShowError(QString::fromLatin1(kEmptyName));
        return;
    }
    // An earlier Cancel leaves the flag set. It is cleared here so that CanLeaveView tests the
    // hours again when the screen goes back.
    cancel = false;
    double hours = 0;
    if (!TakeScheduleHours(*view.edtHoursPerYear, hours)) return;
    auto* schedule = new TIBF_OperatingSchedule();
    schedule->SetName(name);
    schedule->SetHoursPerYear(hours);
    file->Operating_Schedules()->Add(schedule);
    // Both sides of the link are set, the file's list and the schedule's own file, before the
    // anchor is saved.
    schedule->Set_File(file);
    application.UpdateHash(file, false, true);
    application.SaveAnchor();
    application.PresentationController().BackWithWaitMessage(QString::fromLatin1(kWaitMessage));
}

void TControllerNewOperatingSchedule::CancelClick() {
    // The flag must be set before going back, since CanLeaveView reads it; otherwise an empty or
    // unreadable hours field could hold the user on the form.
    cancel = true;
    application.PresentationController().BackWithWaitMessage(QString::fromLatin1(kWaitMessage));
}

TNewOperatingSchedule::TNewOperatingSchedule(ui::Component* owner, TKOApplication& application) : TScreenFrame(owner) {
    SetName(QStringLiteral("NewOperatingSchedule"));
    SetSize(768, 1024);
    SetAlign(ui::AlignLayout::Client);

    const records::TNewRecordFrame parts =
        records::AddNewRecordFrame(this, 520, QStringLiteral("New Operating Schedule"), QStringLiteral("This Creates a New Operating Schedule in the File"));
    ToolHeader1 = parts.toolHeader;
    rectPanel = parts.panel;
    Label1 = parts.title;
    Label2 = parts.subtitle;
    edtScheduleName = records::AddEditRow(this, rectPanel, QStringLiteral("Label4"), QStringLiteral("Schedule Name"),
                                          QStringLiteral("edtScheduleName"), &Label4);
    edtHoursPerYear = records::AddEditRow(this, rectPanel, QStringLiteral("Label5"), QStringLiteral("Hours Per Year"),
                                          QStringLiteral("edtHoursPerYear"), &Label5);
    records::MakeNumberEdit(*edtHoursPerYear);

    layoutError = new ui::Layout(this);
    layoutError->SetName(QStringLiteral("layoutError"));
    layoutError->SetAlign(ui::AlignLayout::Top);
    layoutError->SetBounds(0, 100000, 500, 84);
    layoutError->SetMargins(ui::Bounds(0, 10, 0, 0));
    layoutError->SetParent(rectPanel);
    Label3 = frames::AddLabel(this, layoutError, QStringLiteral("Label3"), ui::AlignLayout::Top, 15, 0xFFBF4343,
                              QStringLiteral("Error"));
    Label3->SetHeight(24);
    Label3->SetFontStyle(ui::FontBold);
    Label3->SetTextAlign(ui::TextAlign::Leading);
    lblError = frames::AddLabel(this, layoutError, QStringLiteral("lblError"), ui::AlignLayout::Client, 14, 0xFFBF4343);
    lblError->SetTextAlign(ui::TextAlign::Leading);
    lblError->SetVertTextAlign(ui::TextAlign::Leading);
    lblError->SetWordWrap(true);

    const records::TNewRecordFooter footer = records::AddNewRecordFooter(this, rectPanel, 0xFF287D25);
    btnCancel = footer.cancel;
    btnContinue = footer.create;
    lblBuildNumber = footer.buildNumber;

    controller = std::make_unique<TControllerNewOperatingSchedule>(application, *this);
}

TNewOperatingSchedule::~TNewOperatingSchedule() = default;

TViewControllerBaseImpl* TNewOperatingSchedule::Controller() { return controller.get(); }

// ---- view and edit --------------------------------------------------------------------------------

TControllerViewEditOperatingSchedule::TControllerViewEditOperatingSchedule(TKOApplication& application,
                                                                           TViewEditOperatingSchedule& view)
    : application(application), view(view) {}

TControllerViewEditOperatingSchedule::~TControllerViewEditOperatingSchedule() = default;

void TControllerViewEditOperatingSchedule::PrepareView() {
    TViewControllerBaseImpl::PrepareView();
    cpToolHeader = std::make_unique<TControllerPartToolHeader>(*view.ToolHeader1);
    records::PrepareViewEditHeaders(*view.NavigationHeader1, *view.ContentHeader1, QStringLiteral("View/Edit an Operating Schedule"), [this] {
        application.PresentationController().BackWithWaitMessage(QString::fromLatin1(kWaitMessage));
    });
}

void TControllerViewEditOperatingSchedule::BeforeEnterView() {
    TViewControllerBaseImpl::BeforeEnterView();
    cpToolHeader->Initialize();
    ShowClientInHeader(*view.NavigationHeader1);
}

// Fills the edits from the current schedule, with missing hours shown as "0". Without a schedule
// both edits are emptied, so nothing of an earlier one stays visible.
void TControllerViewEditOperatingSchedule::AfterEnterView() {
    TViewControllerBaseImpl::AfterEnterView();
    const TIBF_OperatingSchedule* schedule = application.currentOperatingSchedule;
    view.edtScheduleName->SetText(schedule ? schedule->Name() : QString());
    view.edtHoursPerYear->SetText(schedule ? ScheduleHoursText(schedule->HoursPerYear()) : QString());
}

// Asking whether the screen can be left also stores the edits, and may show a message or the
// question. A second call is harmless to the question: once 2400 has been changed to 3000, the
// stored and the entered hours are equal and it is not asked again.
bool TControllerViewEditOperatingSchedule::CanLeaveView() { return StoreLeave(false); }

// Writes the edits into the schedule and saves. Unreadable hours normally stop it before anything
// is written, so the name stays unchanged too. When quitting, the name is still stored and saved,
// the schedule keeps its old hours, and the result is false.
bool TControllerViewEditOperatingSchedule::StoreLeave(bool quitting) {
    TIBF_OperatingSchedule* schedule = application.currentOperatingSchedule;
    TIBF_File* file = application.CurrentFile();
    // Nothing to store, for example after the current schedule was cleared by a removal; true lets
    // the user leave.
    if (!schedule || !file) return true;
    double newHours = 0;
    const bool hoursTaken = TakeScheduleHours(*view.edtHoursPerYear, newHours);
    if (!hoursTaken && !quitting) return false;
    // Read before SetHoursPerYear below; afterwards the old value, which the comparison and the
    // moving of the items need, would be lost.
    const double oldHours = schedule->HoursPerYear().ValueOrDefault(0);
    schedule->SetName(view.edtScheduleName->GetText());
    if (hoursTaken) schedule->SetHoursPerYear(newHours);
    application.UpdateHash(file, false, true);
    application.SaveAnchor();
    if (!hoursTaken) return false;
    // At the program's end the question is not asked: the items stay where they are.
    if (oldHours != newHours) {
        ui::Dialogs::MessageDlg(OperatingScheduleChangeQuestion(oldHours, newHours), ui::MsgDlgType::Confirmation,
                                ui::mbYesNo, ui::mbYes, [this, oldHours](ui::TModalResult result) {
                                    // The schedule itself is already saved at this point, so No
                                    // needs no further work. After Yes the items get the hours the
                                    // schedule has now, and the file is saved once more.
                                    if (result != ui::mrYes) return;
                                    TIBF_File* current = application.CurrentFile();
                                    TIBF_OperatingSchedule* edited = application.currentOperatingSchedule;
                                    if (!current || !edited) return;
                                    MoveItemsToOperatingSchedule(*current, oldHours, edited->HoursPerYear());
                                    application.UpdateHash(current, false, true);
                                    application.SaveAnchor();
                                });
    }
    return true;
}

TViewEditOperatingSchedule::TViewEditOperatingSchedule(ui::Component* owner, TKOApplication& application)
    : TScreenFrame(owner) {
    SetName(QStringLiteral("ViewEditOperatingSchedule"));
    SetSize(768, 1024);
    SetAlign(ui::AlignLayout::Client);

    const records::TViewEditRecordFrame parts = records::AddViewEditRecordFrame(this);
    ToolHeader1 = parts.toolHeader;
    Sidebar1 = parts.sidebar;
    NavigationHeader1 = parts.navigationHeader;
    ContentHeader1 = parts.contentHeader;
    layFields = parts.fields;
    edtScheduleName = records::AddEditRow(this, layFields, QStringLiteral("Label4"), QStringLiteral("Schedule Name"),
                                          QStringLiteral("edtScheduleName"), &Label4);
    edtHoursPerYear = records::AddEditRow(this, layFields, QStringLiteral("Label5"), QStringLiteral("Hours Per Year"),
                                          QStringLiteral("edtHoursPerYear"), &Label5);
    records::MakeNumberEdit(*edtHoursPerYear);

    controller = std::make_unique<TControllerViewEditOperatingSchedule>(application, *this);
}

TViewEditOperatingSchedule::~TViewEditOperatingSchedule() = default;

TViewControllerBaseImpl* TViewEditOperatingSchedule::Controller() { return controller.get(); }

// Each of these functions ties its frame type to the application object and returns the factory
// that creates the screen; the frame then creates its own controller.
TScreenFactory OperatingSchedulesScreen(TKOApplication& application) {
    return FrameFactory<TOperatingSchedules>(application);
}
TScreenFactory NewOperatingScheduleScreen(TKOApplication& application) {
    return FrameFactory<TNewOperatingSchedule>(application);
}
TScreenFactory ViewEditOperatingScheduleScreen(TKOApplication& application) {
    return FrameFactory<TViewEditOperatingSchedule>(application);
}
