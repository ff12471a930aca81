/*
 * Shows the notes of the open project file as one list, filters them by text and opens a single
 * note in a pop-up. LoadNotes gathers the three notes columns and the engine's recommended notes
 * into entries owned by this controller, FeedLookup lends them to the lookup as bare pointers, and
 * FillList makes one row for each. Filtering hides rows and does not rebuild them; a row's Tag
 * leads back to its entry. Because pointers are lent out, the lookup is cleared before the
 * entries, and a pop-up goes before the engine it uses. A changed note reloads the whole list, and
 * the closed pop-up is freed on a timer tick.
 */
#include "screens/case/NotesSummaryScreen.h"

#include "app/ApplicationObject.h"
#include "app/CaseHelpers.h"
#include "app/MainViewController.h"
#include "app/NavigationHeader.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "casefile/AreaItemNoteHelper.h"
#include "casefile/StageHelpers.h"
#include "controls/listview/ListViewSetups.h"
#include "controls/listview/MultiDetailAppearance.h"
#include "documents/LocalNotesStore.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ApplicationFolders.h"
#include "model/ProjectFile.h"
#include "platform/log/Log.h"
#include "platform/meta/Value.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Edit.h"
#include "platform/ui/TextControl.h"
#include "platform/ui/Timer.h"
#include "screens/case/NotePopups.h"
#include "screens/frames/FrameParts.h"
#include "screens/frames/SearchHeader.h"
#include "screens/frames/DateTexts.h"

#include <unordered_set>
#include <vector>

using namespace listview;
using SummaryNames = TKOMultiDetailAppearanceNames;

namespace {

// Makes the data of one button in one row. Visible is more than a drawing matter: DoOnButtonClick
// reads it again to decide whether a "View" answers.
std::unique_ptr<TKOActionButtonInstanceData> SummaryButton(bool visible, const QString& text, const QString& background,
                                                           ui::TAlphaColor backgroundColor, const QString& foreground,
                                                           ui::TAlphaColor foregroundColor) {
    auto data = std::make_unique<TKOActionButtonInstanceData>();
    data->Visible = visible;
    data->Text = text;
    data->BackgroundGlyph = background;
    data->BackgroundGlyphColor = backgroundColor;
    data->ForegroundGlyph = foreground;
    data->ForegroundGlyphColor = foregroundColor;
    return data;
}

// The action button data of a row's object, or null.
TKOActionButtonInstanceData* SummaryButtonData(const TKOListViewItem& item, const QString& name) {
    // Missing data and data of another type both give null, so callers must check the result
    // before they use it.
    if (!item.GetHasData(name)) return nullptr;
    const meta::TValue value = item.GetData(name);
    return value.IsObject() ? dynamic_cast<TKOActionButtonInstanceData*>(value.AsObject()) : nullptr;
}

}  // namespace

// ---- controller ---------------------------------------------------------------------------------

TControllerNotesSummary::TControllerNotesSummary(TKOApplication& application, TMeasuresAndNotes& view)
    : application(application), view(view) {}

TControllerNotesSummary::~TControllerNotesSummary() {
    // An open pop-up goes before the frame it lies on.
    tempSubController.reset();
}

void TControllerNotesSummary::PrepareView() {
    TViewControllerBaseImpl::PrepareView();
    deferredCloseTimer = std::make_unique<ui::Timer>();
    deferredCloseTimer->SetEnabled(false);
    deferredCloseTimer->SetInterval(10);
    // Works once for each closed pop-up: it switches itself off and then frees the pop-up.
    // PopupClosed switches it on again.
    deferredCloseTimer->OnTimer = [this](rtl::TObject*) {
        deferredCloseTimer->SetEnabled(false);
        tempSubController.reset();
    };
    // The filter works on the entry's full text, so it can also match words that RowText has cut
    // from the row. The cast relies on FeedLookup putting nothing but summary entries into the
    // lookup.
    itemLookup.SetOnItemLookupObjectToString([](rtl::TObject* object) {
        const auto* entry = static_cast<const TControllerNotesSummaryDTO*>(object);
        return entry ? entry->Text : QString();
    });
    view.SearchHeader1->edtSearch->SetTextPrompt(QStringLiteral("Filter Notes"));
    view.SearchHeader1->Rectangle1->SetFillColor(0xFFFFFFFF);
    view.lblNoSchedules->SetVisible(false);
    view.KOListView1->OnButtonClick = [this](rtl::TObject*, TKOListViewItem* item, TKOListItemSimpleControl* object) {
        DoOnButtonClick(item, object);
    };
    view.SearchHeader1->OnChange = [this](rtl::TObject*) { FilterAction(); };
}

void TControllerNotesSummary::BeforeEnterView() {
    TViewControllerBaseImpl::BeforeEnterView();
    TNavigationHeader& header = *view.NavigationHeader1;
    ShowClientInHeader(header);
    header.lblTitle->SetText(QStringLiteral("Notes Summary"));
    header.btnLeft->OnClick = [this](rtl::TObject*) {
        application.PresentationController().BackWithWaitMessage(QString::fromLatin1(kWaitMessage));
    };
    header.btnLeft->SetBackgroundGlyphColor(0xFF009900);
    header.btnRight->SetVisible(false);

    using B = TGenericListViewSetupButton;
    {
        // The setup does its work on the list while it is constructed; the object itself is not
        // needed afterwards.
        const TGenericListViewSetup setup(view.KOListView1, 0xFFFFFFFF, 0xFFFFF7CC,
                                          TGenericListViewSetupButtons{B::Checkbox, B::ActionButtonLeft, B::ActionButtonRight},
                                          false, false);
    }
    // Comes after the setup, which lists the check box among its buttons. While it is hidden,
    // DoOnButtonClick ignores clicks on it.
    if (auto* rows = dynamic_cast<TKOMultiDetailItemAppearance*>(view.KOListView1->ItemAppearanceObjects().ItemObjects()))
        rows->Checkbox.SetVisible(false);

    // Taken before the visit can change anything, as StoreLeave compares the file with this mark.
    visitMark.Take(application.CurrentFile());
    // The engine must have its file before LoadNotes runs, since LoadNotes asks it for the
    // recommended notes and leaves them out when there is no engine.
    me = std::make_unique<TMeasuresEngine>();
    me->SetFile(application.CurrentFile());
    LoadNotes();
    FeedLookup();
    appliedFilter.clear();
}

// The entries were loaded in BeforeEnterView; only the rows are made here.
void TControllerNotesSummary::AfterEnterView() {
    TViewControllerBaseImpl::AfterEnterView();
    FillList();
}

void TControllerNotesSummary::BeforeLeaveView() {
    TViewControllerBaseImpl::BeforeLeaveView();
    // Must come first: it drops an open pop-up, which may hold a pointer to the engine freed at
    // the end of this method.
    StoreLeave(false);
    // The lookup holds bare pointers to the entries, so it is emptied before they are freed.
    itemLookup.Clear();
    notes.clear();
    me.reset();
}

bool TControllerNotesSummary::StoreLeave(bool quitting) {
    (void)quitting;
    // A pop-up still open works on the engine and the entries that go now.
    DropPopup();
    // A note changed here (the pop-ups save it themselves) stamps the file as a
    // change made on the overview does; a look stamps nothing.
    TIBF_File* file = application.CurrentFile();
    if (file && visitMark.ChangedSince(file)) {
        // The stamp goes in before the anchor is saved, so that the save includes it.
        application.UpdateHash(file, true, true);
        application.SaveAnchor();
    }
    visitMark.Clear();
    return true;
}

void TControllerNotesSummary::AfterLeaveView() {
    TViewControllerBaseImpl::AfterLeaveView();
    itemLookup.Clear();
    // Between BeforeLeaveView and this point the rows are still there although their entries are
    // gone. That works because a row holds copies of the texts and a number in Tag, and no pointer
    // to its entry.
    view.KOListView1->ClearItems();
}

void TControllerNotesSummary::BackFromModalView(void* data) {
    TViewControllerBaseImpl::BackFromModalView(data);
    GetPhotoFolder();  // created when missing
}

void TControllerNotesSummary::DropPopup() {
    // A tick still pending from an earlier close must not free a pop-up opened later. The timer is
    // null until PrepareView has run.
    if (deferredCloseTimer) deferredCloseTimer->SetEnabled(false);
    tempSubController.reset();
}

// ---- the entries --------------------------------------------------------------------------------

QString TControllerNotesSummary::NameOf(TIBF_File& file, TControllerNotesTargetType target, const QString& hash) {
    // A file note belongs to no item or area, so there is nothing to look up by hash.
    if (target == TControllerNotesTargetType::nttFile) return QStringLiteral("File");
    // Items and areas have a cache each, so equal hashes in the two cannot mix up their names.
    QHash<QString, QString>& names = target == TControllerNotesTargetType::nttAreaItem ? itemNames : areaNames;
    const auto found = names.constFind(hash);
    if (found != names.constEnd()) return *found;
    // Stays as the name when nothing in the file has this hash. It is cached like a found name, so
    // several notes of one removed item cost a single search.
    QString name = QString::fromLatin1(kItemRemoved);
    if (target == TControllerNotesTargetType::nttAreaItem) {
        if (const TIBF_AreaItem* item = FindAreaItemByHash(&file, hash)) name = item->Name();
    } else if (const TIBF_Area* area = FindAreaByCompareID(&file, hash)) {
        name = area->Name();
    }
    names.insert(hash, name);
    return name;
}

void TControllerNotesSummary::AddDocumentEntries(TIBF_File& file, TAreaItemNoteHelper& helper,
                                                 TControllerNotesTargetType target) {
    // Each column is read on its own: one that fails is logged and adds no entries, and the others
    // are still listed.
    try {
        helper.FromJson(NotesColumnText(file, target));
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("Notes summary: the notes column %1 of file %2 cannot be read: %3")
                                 .arg(int(target))
                                 .arg(file.ID.ToString(), rtl::MessageOf(e)));
        // The helper is shared by the three columns, so going on after a failure could list what
        // it still holds from another column under this target.
        return;
    }
    for (const TAreaItemPhotoNote* note : helper.GetPhotoNotes()) {
        auto entry = std::make_unique<TControllerNotesSummaryDTO>();
        entry->noteType = TControllerNotesSummaryDTOType::typeJSONNotePhoto;
        entry->jsonID = note->id;
        entry->photoPath = note->photoPath;
        entry->Text = note->text;
        entry->lastChangedTime = note->lastChangedDateTime;
        // A read-only photo note gets no "View" button in AddRow. Text notes from a column are
        // marked as editable below.
        entry->isReadOnly = note->isReadOnly;
        entry->target = target;
        entry->areaItemName = NameOf(file, target, note->hash);
        notes.push_back(std::move(entry));
    }
    for (const TAreaItemTextNote* note : helper.GetTextNotes()) {
        auto entry = std::make_unique<TControllerNotesSummaryDTO>();
        entry->noteType = TControllerNotesSummaryDTOType::typeJSONNoteText;
        entry->jsonID = note->id;
        entry->Text = note->text;
        entry->lastChangedTime = note->lastChangedDateTime;
        entry->isReadOnly = false;
        entry->target = target;
        entry->areaItemName = NameOf(file, target, note->hash);
        notes.push_back(std::move(entry));
    }
}

// Rebuilds the entries from the file as it is now. It frees the old ones, so FeedLookup must
// follow before the lookup is used again, and then FillList once rows are shown.
void TControllerNotesSummary::LoadNotes() {
    // Emptied first, because its pointers go stale with the next statement.
    itemLookup.Clear();
    notes.clear();
    // The name caches are dropped too, so a renamed or removed item shows correctly after a
    // reload.
    itemNames.clear();
    areaNames.clear();
    TIBF_File* file = application.CurrentFile();
    if (!file) return;
    TAreaItemNoteHelper helper;
    AddDocumentEntries(*file, helper, TControllerNotesTargetType::nttAreaItem);
    AddDocumentEntries(*file, helper, TControllerNotesTargetType::nttFile);
    AddDocumentEntries(*file, helper, TControllerNotesTargetType::nttArea);
    if (me) {
        for (const TRecommendedNoteInfo& info : me->GetRecommendedNotes()) {
            auto entry = std::make_unique<TControllerNotesSummaryDTO>();
            entry->noteType = TControllerNotesSummaryDTOType::typeRecommendedNoteText;
            // A note list is turned into readable text and marked, and DoOnButtonClick then opens
            // it read-only. Any other note is shown as it stands and can be edited.
            if (const std::unique_ptr<JSONNotes> list = JSONNotes::FromNoteListText(info.note)) {
                entry->Text = frames::NoteListText(*list, QStringLiteral("Notes summary: notes of a recommendation"));
                entry->isNoteList = true;
            } else {
                entry->Text = info.note;
            }
            entry->areaItemName = info.recommendedItemName;
            entry->measureID = info.measureID;
            entry->transformationID = info.transformationID;
            entry->target = TControllerNotesTargetType::nttRecommendedItem;
            // No time is taken over for these notes; DetailText shows no date for them.
            entry->lastChangedTime = 0;
            // This does not hide "View" or lock the pop-up: AddRow looks at the note type first,
            // and DoOnButtonClick passes on isNoteList instead of this flag.
            entry->isReadOnly = true;
            notes.push_back(std::move(entry));
        }
    }
}

void TControllerNotesSummary::FeedLookup() {
    std::vector<rtl::TObject*> objects;
    objects.reserve(notes.size());
    // The entries stay owned by notes; the lookup gets their addresses only.
    for (const auto& entry : notes) objects.push_back(entry.get());
    itemLookup.SetItems(objects, false);
}

// ---- the list -----------------------------------------------------------------------------------

QString TControllerNotesSummary::DetailText(const TControllerNotesSummaryDTO& entry) {
    // An entry named Boiler gives "On recommended item: Boiler" here, while a note from a column
    // gives "On item: Boiler, last update: " and the date.
    if (entry.noteType == TControllerNotesSummaryDTOType::typeRecommendedNoteText)
        return QStringLiteral("On recommended item: %1").arg(entry.areaItemName);
    // The date of the stored UTC time on the device's calendar.
    return QStringLiteral("On item: %1, last update: %2")
        .arg(entry.areaItemName, frames::LocalDateText(QStringLiteral("ddddd"), entry.lastChangedTime));
}

QString TControllerNotesSummary::RowText(const TControllerNotesSummaryDTO& entry) {
    // A text of exactly kRowTextLength characters stays whole. One character more, and the last
    // one gives way to the ellipsis. The entry keeps the full text, which is what the pop-up
    // receives.
    if (entry.Text.size() <= kRowTextLength) return entry.Text;
    return entry.Text.left(kRowTextLength) + QChar(0x2026);
}

TKOListViewItem* TControllerNotesSummary::AddRow(TControllerNotesSummaryDTO& entry) {
    TKOListViewItem* row = view.KOListView1->Items().Add();
    row->SetText(RowText(entry));
    // Worked out once for each entry and kept, so rows made again from the same entries need no
    // new formatting. Entries from a reload start with an empty line.
    if (entry.detailLine.isEmpty()) entry.detailLine = DetailText(entry);
    row->SetData(SummaryNames::Detail2, meta::TValue(entry.detailLine));

    auto background = std::make_unique<TKOBackgroundInstanceData>();
    background->Color = 0xFFFFFFFF;
    background->SelectedColor = 0xFF009900;
    background->borderColor = 0xFF777777;
    background->borderSelectedColor = 0xFFEEEEEE;
    background->borderSides = ui::SideBottom;
    row->SetData(SummaryNames::Background, std::move(background));
    row->SetData(SummaryNames::Tag, std::make_unique<TKOTagInstanceDataList>());

    // The empty foreground glyph is the unchecked state that DoOnButtonClick tests for.
    row->SetData(SummaryNames::Checkbox,
                 SummaryButton(true, QString(), QStringLiteral("h"), 0xFFCCCCCC, QString(), 0xFF000000));
    const bool photo = entry.noteType == TControllerNotesSummaryDTOType::typeJSONNotePhoto;
    // Serves as an icon that tells photo notes from text notes; DoOnButtonClick does nothing for
    // this button.
    row->SetData(SummaryNames::ButtonLeft, SummaryButton(true, QString(), QStringLiteral("C"), 0x00000000,
                                                         photo ? QStringLiteral("z") : QStringLiteral("P"), 0xFF000000));
    row->SetData(SummaryNames::ButtonMiddleRight, SummaryButton(false, QString(), QString(), 0, QString(), 0));
    // A recommended note can always be viewed, even though its isReadOnly is true; other notes
    // only when they are editable.
    const bool viewable =
        entry.noteType == TControllerNotesSummaryDTOType::typeRecommendedNoteText || !entry.isReadOnly;
    row->SetData(SummaryNames::ButtonRight, SummaryButton(viewable, QStringLiteral("View"), QStringLiteral("C"),
                                                          0xFFEEEEEE, QStringLiteral("B"), 0xFF000000));
    return row;
}

void TControllerNotesSummary::FillList() {
    TKOListView* list = view.KOListView1;
    list->BeginUpdate();
    list->SetSelected(nullptr);
    // The old filter goes before the new rows come: it decides by Tag from an earlier list and
    // would hide the wrong rows.
    list->Items().SetRowFilter(nullptr);
    list->ClearItems();
    // Each row's Tag is its entry's place among all entries.
    const TItemLookupEntries& all = itemLookup.UnFilteredList();
    for (size_t i = 0; i < all.size(); ++i)
        AddRow(*static_cast<TControllerNotesSummaryDTO*>(all[i].object))->Tag = int64_t(i);
    // Puts the lookup's current filter on the new rows and brings the counts up to date.
    ShowFilteredRows();
    list->EndUpdate();
}

// Hides the rows whose entries the lookup has filtered out. It relies on each Tag being the
// entry's place in the unfiltered list, as FillList sets it.
void TControllerNotesSummary::ShowFilteredRows() {
    TKOListView* list = view.KOListView1;
    list->SetSelected(nullptr);
    const TItemLookupEntries& all = itemLookup.UnFilteredList();
    const TItemLookupEntries& shown = itemLookup.FilteredList();
    // The filtered entries are a part of all entries, so equal sizes mean that nothing is filtered
    // out and no row filter is needed.
    if (shown.size() == all.size()) {
        list->Items().SetRowFilter(nullptr);
    } else {
        std::unordered_set<const rtl::TObject*> kept;
        kept.reserve(shown.size());
        for (const TItemLookupEntry& entry : shown) kept.insert(entry.object);
        // One flag for each entry, in Tag order. With four entries of which 1 and 3 match, keep is
        // false, true, false, true: the row with Tag 3 stays and the one with Tag 2 is hidden.
        std::vector<bool> keep(all.size());
        for (size_t i = 0; i < all.size(); ++i) keep[i] = kept.count(all[i].object) != 0;
        // The filter owns the flags, since the list calls it after this method has returned. A Tag
        // outside the flags hides the row.
        list->Items().SetRowFilter([keep = std::move(keep)](const TKOListViewItem& row) {
            return row.Tag >= 0 && size_t(row.Tag) < keep.size() && keep[size_t(row.Tag)];
        });
    }
    UpdateCounts();
}

void TControllerNotesSummary::UpdateCounts() {
    const int total = itemLookup.TotalCount();
    const int shown = itemLookup.FilterCount();
    ui::Label& count = *view.SearchHeader1->lblCount;
    view.lblNoSchedules->SetVisible(total == 0 || shown == 0);
    // Tested first, because with no notes at all shown equals total as well. With 12 notes, 3
    // matches give "Showing 3 of 12 notes", no filter gives "12 notes", and no match gives
    // "Showing 0 of 12 notes" along with the label.
    if (total == 0) {
        count.SetText(QStringLiteral("0 Items"));
        view.lblNoSchedules->SetText(QStringLiteral("There are no notes in this file.."));
    } else if (shown == total) {
        count.SetText((shown == 1 ? QStringLiteral("%1 note") : QStringLiteral("%1 notes")).arg(total));
    } else if (shown > 0) {
        count.SetText(QStringLiteral("Showing %1 of %2 notes").arg(shown).arg(total));
    } else {
        view.lblNoSchedules->SetText(QStringLiteral("No notes match your criteria."));
        count.SetText(QStringLiteral("Showing %1 of %2 notes").arg(0).arg(total));
    }
}

void TControllerNotesSummary::FilterAction() {
    const QString text = view.SearchHeader1->edtSearch->GetText();
    // Both have to agree before the work is skipped. After a reload appliedFilter is empty while
    // the lookup may hold another filter, and the same text must then be applied again.
    if (text == appliedFilter && itemLookup.CurrentFilter() == text) return;
    appliedFilter = text;
    itemLookup.Filter(text);
    TKOListView* list = view.KOListView1;
    list->BeginUpdate();
    ShowFilteredRows();
    list->EndUpdate();
}

// ---- the row buttons and the pop-ups -------------------------------------------------------------

void TControllerNotesSummary::DoOnButtonClick(TKOListViewItem* item, TKOListItemSimpleControl* object) {
    if (!item || !object) return;
    const QString& name = object->Name();
    if (name == SummaryNames::Checkbox) {
        // Only while the check box object is shown.
        if (auto* rows = dynamic_cast<TKOMultiDetailItemAppearance*>(view.KOListView1->ItemAppearanceObjects().ItemObjects());
            !rows || !rows->Checkbox.Visible())
            return;
        TKOActionButtonInstanceData* box = SummaryButtonData(*item, SummaryNames::Checkbox);
        if (!box) return;
        // The check mark lives only in the row's data, so rows made again by FillList start
        // unchecked.
        box->ForegroundGlyph = box->ForegroundGlyph.isEmpty() ? QStringLiteral("U") : QString();
        view.KOListView1->Repaint();
        return;
    }
    if (name != SummaryNames::ButtonRight) return;
    // A "View" that is not shown does not answer.
    const TKOActionButtonInstanceData* viewButton = SummaryButtonData(*item, SummaryNames::ButtonRight);
    if (!viewButton || !viewButton->Visible) return;
    if (tempSubController) return;  // one pop-up at a time
    // Index is taken as a place in the filtered list, unlike Tag, which counts among all entries.
    // The range check covers a row whose entry is no longer in the lookup.
    const int index = item->Index();
    const TItemLookupEntries& entries = itemLookup.FilteredList();
    if (index < 0 || index >= int(entries.size())) return;
    const auto& entry = *static_cast<const TControllerNotesSummaryDTO*>(entries[size_t(index)].object);

    if (entry.noteType == TControllerNotesSummaryDTOType::typeJSONNotePhoto) {
        auto popup = std::make_unique<TSubControllerPhotoNote>();
        popup->dto->text = entry.Text;
        popup->dto->photoPath = entry.photoPath;
        // The cast by number holds because photo entries come only from the three columns, whose
        // values 0 to 2 are the same in both enums.
        popup->dto->target = TPhotoNotesTargetType(int(entry.target));
        popup->dto->jsonID = entry.jsonID;
        popup->dto->isReadOnly = entry.isReadOnly;
        popup->SetOnClose([this](rtl::TObject* sender) { PopupClosed(sender); });
        // Taken before the move, which leaves popup empty. The member owns the pop-up before
        // Present runs, so the check for an open pop-up and DropPopup can already see it.
        TSubControllerPhotoNote& shown = *popup;
        tempSubController = std::move(popup);
        shown.Present(&view);
        return;
    }
    auto popup = std::make_unique<TSubControllerTextNote>();
    popup->dto->text = entry.Text;
    if (entry.noteType == TControllerNotesSummaryDTOType::typeRecommendedNoteText) {
        popup->dto->target = TNotesTargetType::nttRecommendedItem;
        // Lent, not handed over: the engine must outlive the pop-up, which StoreLeave sees to by
        // dropping the pop-up first.
        popup->dto->me = me.get();
        popup->dto->measureID = entry.measureID;
        popup->dto->tranformationID = entry.transformationID;
        // Only a note list is locked; a plain recommended note can be edited although its entry
        // says isReadOnly.
        popup->dto->isReadOnly = entry.isNoteList;
    } else {
        popup->dto->jsonID = entry.jsonID;
        popup->dto->target = entry.target;
        popup->dto->isReadOnly = entry.isReadOnly;
    }
    popup->SetOnClose([this](rtl::TObject* sender) { PopupClosed(sender); });
    TSubControllerTextNote& shown = *popup;
    tempSubController = std::move(popup);
    shown.Present(&view);
}

void TControllerNotesSummary::PopupClosed(rtl::TObject* popup) {
    bool changed = false;
    // The sender can be either kind of pop-up. If it is neither, changed stays false and the list
    // is left alone.
    if (auto* text = dynamic_cast<TSubControllerTextNote*>(popup)) changed = text->dto->isChanged;
    else if (auto* photo = dynamic_cast<TSubControllerPhotoNote*>(popup)) changed = photo->dto->isChanged;
    if (changed) {
        // Frees the entry the pop-up was opened from while the pop-up still exists. This works
        // because its dto holds its own copies of the texts and ids. The lookup and the rows must
        // be refilled in this order, each from the step before.
        LoadNotes();
        FeedLookup();
        appliedFilter = QString();
        FillList();
    }
    // Freed on the timer's tick, after the pop-up's own handler has returned.
    deferredCloseTimer->SetEnabled(true);
}

// ---- frame --------------------------------------------------------------------------------------

TMeasuresAndNotes::TMeasuresAndNotes(ui::Component* owner, TKOApplication& application) : TScreenFrame(owner) {
    SetName(QStringLiteral("MeasuresAndNotes"));
    SetSize(768, 1024);

    // The y values 0, 100 and 200 put the header, the search bar and the label in order from top
    // to bottom; the list fills what remains.
    NavigationHeader1 = new TNavigationHeader(this);
    NavigationHeader1->SetAlign(ui::AlignLayout::Top);
    NavigationHeader1->SetBounds(0, 0, 768, TNavigationHeader::kHeight);
    NavigationHeader1->SetParent(this);

    SearchHeader1 = new TSearchHeader(this);
    SearchHeader1->SetBounds(0, 100, 768, TSearchHeader::kHeight);
    SearchHeader1->SetParent(this);

    lblNoSchedules = frames::AddLabel(this, this, QStringLiteral("lblNoSchedules"), ui::AlignLayout::Top, 14, 0xFFB3B3B3);
    lblNoSchedules->SetBounds(0, 200, 768, 56);
    lblNoSchedules->SetMargins(ui::Bounds(40, 0, 40, 0));
    lblNoSchedules->SetTextAlign(ui::TextAlign::Center);

    KOListView1 = new TKOListView(this);
    KOListView1->SetName(QStringLiteral("KOListView1"));
    KOListView1->SetAlign(ui::AlignLayout::Client);
    KOListView1->SetParent(this);

    // Made last, when the controls it reaches through the frame exist.
    controller = std::make_unique<TControllerNotesSummary>(application, *this);
}

TMeasuresAndNotes::~TMeasuresAndNotes() {
    // The pop-up's layer lies on this frame: it goes first.
    if (controller) controller->tempSubController.reset();
}

TScreenFactory NotesSummaryScreen(TKOApplication& application) { return FrameFactory<TMeasuresAndNotes>(application); }
