// The all-items tab of the item list screen: the entries for the three switches, the
// four renderings with their texts, colours and buttons, the count and the progress
// label.

#include "screens/items/ItemListController.h"

#include "app/ApplicationObject.h"
#include "casefile/ObjectDetails.h"
#include "casefile/StageHelpers.h"
#include "casefile/UniqueAreasAndItems.h"
#include "controls/listview/ListView.h"
#include "controls/listview/ListViewSetups.h"
#include "controls/listview/MultiDetailAppearance.h"
#include "engine/proposal/MeasuresEngine.h"
#include "engine/proposal/ReplacementOptions.h"
#include "model/ProjectFile.h"
#include "platform/meta/Value.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Switch.h"
#include "screens/frames/SearchHeader.h"
#include "screens/items/ItemListView.h"

#include <QSet>
#include <algorithm>

using namespace listview;
using RowNames = TKOMultiDetailAppearanceNames;

namespace {

constexpr ui::TAlphaColor kWhite = 0xFFFFFFFF;
constexpr ui::TAlphaColor kLightGrey = 0xFFEEEEEE;
constexpr ui::TAlphaColor kRecommendedInProgress = 0x37EEEEEE;
const QString kIndent = QStringLiteral("      ");

// The grey of an option row: alpha 205 for the first option, 50 less for each next
// (1 when that is not above 0).
ui::TAlphaColor OptionGrey(int32_t optionIndex) {
    int64_t alpha = 205 - 50 * int64_t(optionIndex);
    if (alpha <= 0) alpha = 1;
    if (alpha > 255) alpha = 255;
    return (ui::TAlphaColor(alpha) << 24) | 0x00EEEEEEu;
}

const TExistingAndRecommendedDTO& EntryOf(const TItemLookupEntry& entry) {
    return *static_cast<const TExistingAndRecommendedDTO*>(entry.object);
}

struct ButtonLook {
    bool visible;
    QString text;
    QString foregroundGlyph;
    ui::TAlphaColor backgroundGlyphColor;
    ui::TAlphaColor foregroundGlyphColor;
};

using RowLook = TAllItemsRowLook;

// A button of a row's look: the look under the button's name.
RowLook::TButton Named(const QString& name, const ButtonLook& look) {
    return {&name, look.visible, look.text, look.foregroundGlyph, look.backgroundGlyphColor, look.foregroundGlyphColor};
}

// The circle behind every button's glyph.
const QString kButtonBackgroundGlyph = QStringLiteral("C");

std::unique_ptr<TKOActionButtonInstanceData> ActionButtonData(const ButtonLook& look) {
    auto data = std::make_unique<TKOActionButtonInstanceData>();
    data->Visible = look.visible;
    data->Text = look.text;
    data->BackgroundGlyph = kButtonBackgroundGlyph;
    data->ForegroundGlyph = look.foregroundGlyph;
    data->BackgroundGlyphColor = look.backgroundGlyphColor;
    data->ForegroundGlyphColor = look.foregroundGlyphColor;
    return data;
}

// The buttons most rows carry: the count, the menu, and the hidden "Replace".
ButtonLook ItemsButton(int32_t count) {
    return {true, QStringLiteral("Items"), QString::number(count), kLightGrey, 0xFF000000};
}
ButtonLook MoreButton() { return {true, QStringLiteral("More..."), QStringLiteral("#"), kLightGrey, 0xFF000000}; }
ButtonLook ReplaceButton() { return {false, QStringLiteral("Replace"), QStringLiteral("Z"), 0xFF009900, 0xFFFFFFFF}; }
// A hidden right button without caption or glyph.
ButtonLook HiddenButton(ui::TAlphaColor front) { return {false, QString(), QString(), 0xFF009900, front}; }

// One row of the all-items list: text, detail lines, background and buttons.
class RowWriter {
public:
    explicit RowWriter(TKOListView& list) : list(list) {}

    // At `at` among the rows (appended for -1).
    TKOListViewItem* Add(int64_t tag, const QString& text, ui::TAlphaColor color, int at = -1) {
        TKOListViewItem* row = list.Items().AddItem(at);
        row->Tag = tag;
        row->SetText(text);
        auto background = std::make_unique<TKOBackgroundInstanceData>();
        background->Color = color;
        background->SelectedColor = 0xFF009900;
        background->borderColor = 0xFF777777;
        background->borderSelectedColor = kLightGrey;
        background->borderSides = ui::SideBottom;
        row->SetData(RowNames::Background, std::move(background));
        return row;
    }
    static void Detail(TKOListViewItem* row, const QString& key, const QString& text) {
        row->SetData(key, meta::TValue(text));
    }
    static void Buttons(TKOListViewItem* row, std::initializer_list<std::pair<const QString*, ButtonLook>> buttons) {
        for (const auto& [name, look] : buttons) row->SetData(*name, ActionButtonData(look));
    }
    // A row written as its look says: text and background, the details, the buttons.
    TKOListViewItem* Add(int64_t tag, const RowLook& look, int at = -1) {
        TKOListViewItem* row = Add(tag, look.text, look.color, at);
        for (int i = 0; i < look.details; ++i) Detail(row, *look.detail[size_t(i)].first, look.detail[size_t(i)].second);
        for (int i = 0; i < look.buttons; ++i) {
            const RowLook::TButton& b = look.button[size_t(i)];
            row->SetData(*b.name, ActionButtonData({b.visible, b.text, b.foregroundGlyph, b.backgroundGlyphColor,
                                                    b.foregroundGlyphColor}));
        }
        return row;
    }

private:
    TKOListView& list;
};

// The row shows what the look says: its text, background and each detail and button
// under the names these rows use, and nothing else under them (a row written from an
// equal look and not changed since).
bool RowShows(const TKOListViewItem& row, const RowLook& look) {
    if (row.Text() != look.text) return false;
    const auto* background = dynamic_cast<const TKOBackgroundInstanceData*>(row.GetData(RowNames::Background).AsObject());
    if (!background || background->Color != look.color) return false;
    for (const QString* name : {&RowNames::Detail1, &RowNames::Detail2}) {
        const QString* wanted = nullptr;
        for (int i = 0; i < look.details; ++i)
            if (look.detail[size_t(i)].first == name) wanted = &look.detail[size_t(i)].second;
        if (row.GetHasData(*name) != (wanted != nullptr)) return false;
        if (wanted && row.GetData(*name).AsString() != *wanted) return false;
    }
    for (const QString* name : {&RowNames::ButtonMiddleLeft, &RowNames::ButtonMiddleRight, &RowNames::ButtonRight}) {
        const RowLook::TButton* wanted = nullptr;
        for (int i = 0; i < look.buttons; ++i)
            if (look.button[size_t(i)].name == name) wanted = &look.button[size_t(i)];
        if (row.GetHasData(*name) != (wanted != nullptr)) return false;
        if (!wanted) continue;
        // As ActionButtonData writes it.
        const auto* data = dynamic_cast<const TKOActionButtonInstanceData*>(row.GetData(*name).AsObject());
        if (!data || data->Visible != wanted->visible || data->Text != wanted->text ||
            data->BackgroundGlyph != kButtonBackgroundGlyph || data->ForegroundGlyph != wanted->foregroundGlyph ||
            data->BackgroundGlyphColor != wanted->backgroundGlyphColor ||
            data->ForegroundGlyphColor != wanted->foregroundGlyphColor || data->OverrideForegroundGlyphSize != 0 ||
            data->IsOverrideTextColor || data->TextColor != 0)
            return false;
    }
    return true;
}

// The transformation a target belongs to is finished there: inspected (verification
// files), monitor-inspected (monitor inspections) or installed (any other file).
bool IsTargetFinished(const AreaTarget& target, TEnumFileType fileType) {
    if (fileType == TEnumFileType::VerificationData) return !target.inspectionState.isEmpty();
    if (fileType == TEnumFileType::MonitorInspection) return !target.monitorInspectionState.isEmpty();
    return target.availableIndicator >= 1;
}

// The entries of one of the engine's file items, appended in the list's order: the
// existing item (when it has existing instances) and, `withOptions`, each option
// with its associated items. True when an existing entry stands for the item's hash.
bool AppendFileItemEntries(const TFileItemWithOptions& f, bool withOptions,
                           std::vector<std::unique_ptr<TExistingAndRecommendedDTO>>& entries) {
    const auto& options = f.similarityGroup->items;
    const bool hasExisting = f.GetExistingInstanceCount() > 0;
    if (hasExisting) {
        auto entry = std::make_unique<TExistingAndRecommendedDTO>();
        entry->name = f.areaItemTitle;
        entry->mainDetail = f.areaItemDetail;
        entry->itemCount = f.GetTotalExistingInstanceCount();
        entry->itemHash = f.areaItemHash;
        entry->optionItem = &f;
        entry->optionCount = int32_t(options.size());
        entry->optionIndex = 0;
        entry->hasRecommendation = entry->optionCount > 0;
        entry->isExistingItem = true;
        for (const auto& instance : f.similarityInstances) {
            const TOptionalFileReplacementSimilarityInstanceItem* first =
                instance->items.empty() ? nullptr : instance->items.front().get();
            entry->occurenceAreas << instance->areaID;
            entry->occurenceCount.push_back(first ? first->areaMultiplicity * first->existingItemCount : 0);
        }
        entries.push_back(std::move(entry));
    }
    if (!withOptions) return hasExisting;
    for (size_t j = 0; j < options.size(); ++j) {
        const TOptionalFileReplacementSimilarityItem& option = *options[j];
        const int32_t optionIndex = int32_t(j);
        // The areas of the option with its count there.
        const auto optionOccurrences = [&](TExistingAndRecommendedDTO& entry) {
            for (const auto& instance : f.similarityInstances) {
                if (j >= instance->items.size()) continue;
                const TOptionalFileReplacementSimilarityInstanceItem& item = *instance->items[j];
                entry.occurenceAreas << instance->areaID;
                entry.occurenceCount.push_back(item.areaMultiplicity * item.count);
            }
        };
        const TProposalViewItemType type = option.itemType;
        if (type == TProposalViewItemType::added || type == TProposalViewItemType::exchanged) {
            auto entry = std::make_unique<TExistingAndRecommendedDTO>();
            entry->optionCount = int32_t(options.size());
            entry->optionIndex = optionIndex;
            entry->name = option.title;
            entry->isAddedItem = !hasExisting;
            entry->itemCount = f.GetTotalInstanceCount(optionIndex, false);
            entry->optionItem = &f;
            optionOccurrences(*entry);
            entries.push_back(std::move(entry));
            for (size_t a = 0; a < option.associatedItems.size(); ++a) {
                const TAssociationSimilarityItem& associated = *option.associatedItems[a];
                auto accessory = std::make_unique<TExistingAndRecommendedDTO>();
                accessory->optionCount = 1;
                accessory->optionIndex = optionIndex;
                accessory->associationIndex = int32_t(a);
                accessory->name = associated.title;
                accessory->isAssociatedItem = true;
                accessory->itemCount = f.GetAssociateTotalInstanceCount(optionIndex, associated.measureID,
                                                                        associated.transformationID);
                accessory->optionItem = &f;
                for (const auto& instance : f.similarityInstances) {
                    const int32_t count = f.GetAssociateInstanceCountForArea(
                        instance->areaID, optionIndex, associated.measureID, associated.transformationID);
                    if (count <= 0) continue;
                    accessory->occurenceAreas << instance->areaID;
                    accessory->occurenceCount.push_back(count);
                }
                entries.push_back(std::move(accessory));
            }
        } else if (type == TProposalViewItemType::associated) {
            auto entry = std::make_unique<TExistingAndRecommendedDTO>();
            entry->optionCount = 1;
            entry->optionIndex = optionIndex;
            entry->name = option.title;
            entry->isAssociatedToExisting = true;
            entry->itemCount = f.GetTotalInstanceCount(optionIndex, false);
            entry->optionItem = &f;
            optionOccurrences(*entry);
            entries.push_back(std::move(entry));
        }
    }
    return hasExisting;
}

// The entry of a group of existing items that no file item stands for.
std::unique_ptr<TExistingAndRecommendedDTO> GroupEntry(const TUniqueAreaItem& group, DetailValuesOfObjects& details) {
    const TIBF_AreaItem* first = group.areaItems.front();
    auto entry = std::make_unique<TExistingAndRecommendedDTO>();
    entry->name = first->Name();
    entry->mainDetail = details.First(first);
    entry->itemCount = group.GetCount();
    entry->itemHash = group.hash;
    entry->isExistingItem = true;
    for (const TIBF_AreaItem* item : group.areaItems) {
        const TIBF_Area* area = item->Area();
        entry->occurenceAreas << CompareIDText(area);
        entry->occurenceCount.push_back(ItemCountOf(item) * (area ? AreaCountOf(area) : 1));
    }
    return entry;
}

// Holds the list in one update and puts the update right when a rendering is left
// by an exception.
class ListUpdate {
public:
    explicit ListUpdate(TKOListView& list) : list(list) { list.BeginUpdate(); }
    ~ListUpdate() { list.EndUpdate(); }
    ListUpdate(const ListUpdate&) = delete;
    ListUpdate& operator=(const ListUpdate&) = delete;

private:
    TKOListView& list;
};

}  // namespace

// ---- switches, filter, taps -----------------------------------------------------------------------

void TControllerListViewDisplay::DoAllItemsSwitchChange() {
    const bool byArea = view.swAllShowArea->IsChecked();
    view.swAllShowExisting->SetEnabled(!byArea);
    view.swAllShowRecommended->SetEnabled(!byArea);
    // Outside a visit (the switches set at start-up) nothing is listed.
    if (!measureEngine || !itemLookupAllItems) return;
    if (byArea) RefreshAreaLookup();
    else BuildAllItemsEntries(view.swAllShowExisting->IsChecked(), view.swAllShowRecommended->IsChecked());
    UpdateAllItemsList();
    CloseItemCountDialogDeferred();
}

void TControllerListViewDisplay::DoAllItemsFilterChange() { UpdateAllItemsList(); }

void TControllerListViewDisplay::DoHideItemsCheckChange() { UpdateAllItemsList(); }

void TControllerListViewDisplay::DoAllItemsListTap() { CloseItemCountDialogDeferred(); }

// ---- the entries ------------------------------------------------------------------------------------

void TControllerListViewDisplay::BuildAllItemsEntries(bool showExisting, bool showRecommended) {
    if (!measureEngine || !itemLookupAllItems) return;
    if (holdListUpdates > 0) {
        entriesStale = true;
        return;
    }
    entriesStale = false;
    // The rows were built from the entries about to go: they wait as spares for the
    // rendering built from the new entries.
    KeepRowsAsSpares();
    itemLookupAllItems->Clear();
    if (!showExisting && !showRecommended) showExisting = true;

    entriesOfItems = !(showRecommended && !showExisting);
    entriesWithOptions = showExisting && showRecommended;
    if (showRecommended && !showExisting) {
        recommendedItemEntries.clear();
        fileTransformationItems = measureEngine->CollectTransformationItemsForFile(false, QString());
        std::vector<rtl::TObject*> objects;
        objects.reserve(fileTransformationItems->items.size());
        for (const auto& item : fileTransformationItems->items) {
            recommendedItemEntries.push_back(std::make_unique<TRecommendedItemEntry>(item.get()));
            objects.push_back(recommendedItemEntries.back().get());
        }
        itemLookupAllItems->SetItems(objects, false);
        return;
    }

    existingAndRecommendedDTOs.reset();
    // The file's items with their options as RefreshFileItems collected them: every
    // change of the measures is followed by a refresh, so they are current here.
    if (!fileOptionItems)
        fileOptionItems = measureEngine->CollectItemsAndReplacementOptionsForFile(false, QString(), true);
    existingAndRecommendedDTOs = std::make_unique<TExistingAndRecommendedDTOs>();
    auto& entries = existingAndRecommendedDTOs->items;
    const bool withOptions = showExisting && showRecommended;
    QSet<QString> carriedHashes;

    for (const auto& fileItem : fileOptionItems->itemsAndOptions)
        if (AppendFileItemEntries(*fileItem, withOptions, entries)) carriedHashes.insert(fileItem->areaItemHash);

    // Groups of existing items that no entry of the engine's file items stands for.
    if (uniqueFileItems) {
        DetailValuesOfObjects details;
        for (const auto& group : uniqueFileItems->Items) {
            if (group->areaItems.empty() || carriedHashes.contains(group->hash)) continue;
            entries.push_back(GroupEntry(*group, details));
            carriedHashes.insert(group->hash);
        }
    }

    std::vector<rtl::TObject*> objects;
    objects.reserve(entries.size());
    for (const auto& entry : entries) objects.push_back(entry.get());
    itemLookupAllItems->SetItems(objects, false);
}

// ---- one hash's items changed -----------------------------------------------------------------------

void TControllerListViewDisplay::RefreshFileItemsForHash(const QString& hash, const QStringList& changedAreas) {
    if (!measureEngine || !itemLookupAllItems) return;
    if (!UpdateFileItemsForHash(hash, changedAreas)) RefreshFileItems();
}

bool TControllerListViewDisplay::UpdateFileItemsForHash(const QString& hash, const QStringList& changedAreas) {
    // Only the existing items without their options offer a removal: the rendering with
    // the options (both switches on) is listed afresh.
    constexpr bool withOptions = false;
    constexpr TAllItemsRendering rendering = TAllItemsRendering::Items;
    const TIBF_File* file = application.CurrentFile();
    // The entries and rows stand for the file as the switches show it, and none of them
    // shows a count or progress that a change of one hash's items changes elsewhere.
    if (holdListUpdates > 0 || entriesStale || listStale || rowsStale || view.swAllShowArea->IsChecked() ||
        view.swAllShowRecommended->IsChecked() || !entriesOfItems || entriesWithOptions || !fileOptionItems ||
        !uniqueFileItems || !existingAndRecommendedDTOs || !itemLookupAllAreas || shownRendering != rendering ||
        shownHiding || shownLookup != itemLookupAllItems.get() || IsInstallerCountView() || IsProgressView() ||
        !file || measureEngine->FileRef() != file)
        return false;
    // An area without a compare id gets one when its items change, which changes how
    // every item of it is listed.
    static const QString kNoCompareID = rtl::TGUID::Empty().ToString();
    for (const QString& areaID : changedAreas)
        if (areaID.isEmpty() || areaID == kNoCompareID) return false;

    // The hash's file items before and now. A file item's place in the list is where
    // its first instance's item is met in the file: a file item whose first instance
    // is in an area left unchanged is the same one now, in the same place; one whose
    // first instance's area changed may be gone (and must be: one made elsewhere now
    // would take another place).
    auto& fileItems = fileOptionItems->itemsAndOptions;
    std::vector<size_t> oldPlaces;
    for (size_t i = 0; i < fileItems.size(); ++i)
        if (fileItems[i]->areaItemHash == hash) oldPlaces.push_back(i);
    std::unique_ptr<TFileItemsAndOptionsForProposal> fresh = CollectItemsAndReplacementOptionsForHash(*measureEngine, hash);
    auto& newItems = fresh->itemsAndOptions;
    const auto firstArea = [](const TFileItemWithOptions& f) {
        return f.similarityInstances.empty() ? QString() : f.similarityInstances.front()->areaID;
    };
    const auto changed = [&changedAreas](const QString& areaID) {
        return std::any_of(changedAreas.begin(), changedAreas.end(),
                           [&areaID](const QString& a) { return rtl::SameText(a, areaID); });
    };
    // The new file item of each old one (-1: gone).
    std::vector<int> match(oldPlaces.size(), -1);
    size_t matched = 0;
    for (size_t k = 0; k < oldPlaces.size(); ++k) {
        const TFileItemWithOptions& before = *fileItems[oldPlaces[k]];
        if (before.similarityInstances.empty()) return false;
        const QString area = firstArea(before);
        if (matched < newItems.size() && !changed(area) && firstArea(*newItems[matched]) == area) {
            match[k] = int(matched++);
        } else if (!changed(area)) {
            return false;
        }
    }
    if (matched != newItems.size()) return false;
    const auto carries = [](const TFileItemWithOptions& f) { return f.GetExistingInstanceCount() > 0; };
    bool carriedBefore = false;
    for (size_t place : oldPlaces) carriedBefore = carriedBefore || carries(*fileItems[place]);
    const bool carriedNow = std::any_of(newItems.begin(), newItems.end(), [&](const auto& f) { return carries(*f); });

    // The hash's group (read again in place, or gone); a group that moves rebuilds all.
    const TUniqueFileItems::TRegroup regrouped = uniqueFileItems->Regroup(file, hash);
    if (regrouped == TUniqueFileItems::TRegroup::Unplaced) return false;
    const TUniqueAreaItem* group = nullptr;
    if (regrouped == TUniqueFileItems::TRegroup::Updated)
        for (const auto& g : uniqueFileItems->Items)
            if (g->hash == hash) group = g.get();

    // The runs of entries that change: each old file item's entries and the group's.
    using Entries = std::vector<std::unique_ptr<TExistingAndRecommendedDTO>>;
    struct Edit {
        size_t first = 0;
        size_t count = 0;
        Entries entries;
    };
    std::vector<Edit> edits;
    Entries& entries = existingAndRecommendedDTOs->items;
    std::vector<bool> placed(oldPlaces.size(), false);
    bool hadGroupEntry = false;
    for (size_t i = 0; i < entries.size();) {
        const TExistingAndRecommendedDTO& entry = *entries[i];
        size_t k = oldPlaces.size();
        if (entry.optionItem)
            for (size_t o = 0; o < oldPlaces.size(); ++o)
                if (fileItems[oldPlaces[o]].get() == entry.optionItem) k = o;
        if (k < oldPlaces.size()) {
            size_t end = i;
            while (end < entries.size() && entries[end]->optionItem == entry.optionItem) ++end;
            Edit edit{i, end - i, {}};
            if (match[k] >= 0) AppendFileItemEntries(*newItems[size_t(match[k])], withOptions, edit.entries);
            placed[k] = true;
            edits.push_back(std::move(edit));
            i = end;
            continue;
        }
        if (!entry.optionItem && entry.isExistingItem && entry.itemHash == hash) {
            Edit edit{i, 1, {}};
            DetailValuesOfObjects details;
            if (group && !carriedNow) edit.entries.push_back(GroupEntry(*group, details));
            hadGroupEntry = true;
            edits.push_back(std::move(edit));
        }
        ++i;
    }
    // A file item without entries before that has some now, or a group entry that
    // comes or goes with the hash's file items, would take a place of its own.
    for (size_t k = 0; k < placed.size(); ++k) {
        if (placed[k] || match[k] < 0) continue;
        Entries probe;
        AppendFileItemEntries(*newItems[size_t(match[k])], withOptions, probe);
        if (!probe.empty()) return false;
    }
    if (carriedBefore != carriedNow && group) return false;
    if (!carriedBefore && group && !hadGroupEntry) return false;

    // The file items: the new ones in the old ones' places, the gone ones out (the
    // old ones go with `fresh`, after their entries).
    for (size_t k = oldPlaces.size(); k-- > 0;) {
        if (match[k] >= 0) {
            std::swap(fileItems[oldPlaces[k]], newItems[size_t(match[k])]);
        } else {
            newItems.push_back(std::move(fileItems[oldPlaces[k]]));
            fileItems.erase(fileItems.begin() + std::ptrdiff_t(oldPlaces[k]));
        }
    }

    // The entries, the lookup and the rows, the last run first so that the places of
    // the runs before it stay.
    TKOListView& list = *view.lvAllItems;
    const TRowLookContext context = RowLookContext(rendering);
    {
        ListUpdate update(list);
        list.SetSelected(nullptr);
        list.Items().SetFilter(nullptr);
        for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) {
            std::vector<rtl::TObject*> objects;
            for (const auto& entry : edit->entries) objects.push_back(entry.get());
            itemLookupAllItems->ReplaceItems(edit->first, edit->count, objects);

            // The rows are in the order of their entries.
            const auto from = std::lower_bound(shownRowEntries.begin(), shownRowEntries.end(), int(edit->first));
            const auto to = std::lower_bound(from, shownRowEntries.end(), int(edit->first + edit->count));
            const size_t p = size_t(from - shownRowEntries.begin());
            const size_t q = size_t(to - shownRowEntries.begin());
            for (size_t r = q; r > p; --r) list.Items().Delete(int(r - 1));
            shownRows.erase(shownRows.begin() + std::ptrdiff_t(p), shownRows.begin() + std::ptrdiff_t(q));
            shownRowEntries.erase(shownRowEntries.begin() + std::ptrdiff_t(p),
                                  shownRowEntries.begin() + std::ptrdiff_t(q));
            size_t at = p;
            for (size_t j = 0; j < edit->entries.size(); ++j) {
                RowLook look;
                if (!EntryRowLook(*edit->entries[j], context, look)) continue;
                const int entryIndex = int(edit->first + j);
                TKOListViewItem* row = RowWriter(list).Add(entryIndex, look, int(at));
                shownRows.insert(shownRows.begin() + std::ptrdiff_t(at), row);
                shownRowEntries.insert(shownRowEntries.begin() + std::ptrdiff_t(at), entryIndex);
                ++at;
            }
            const int shift = int(edit->entries.size()) - int(edit->count);
            for (size_t r = at; r < shownRowEntries.size(); ++r) shownRowEntries[r] += shift;

            const auto first = entries.begin() + std::ptrdiff_t(edit->first);
            entries.erase(first, first + std::ptrdiff_t(edit->count));
            entries.insert(entries.begin() + std::ptrdiff_t(edit->first), std::make_move_iterator(edit->entries.begin()),
                           std::make_move_iterator(edit->entries.end()));
        }
        shownRowOfEntry.assign(itemLookupAllItems->UnFilteredList().size(), nullptr);
        for (size_t r = 0; r < shownRows.size(); ++r) shownRowOfEntry[size_t(shownRowEntries[r])] = shownRows[r];
        view.lblAllItemsNoItems->SetVisible(itemLookupAllItems->TotalCount() == 0);
    }
    RefreshAreaLookup();
    ApplyAllItemsFilter();
    return true;
}

// ---- the renderings ---------------------------------------------------------------------------------
//
// A rendering builds the rows of every entry of its lookup once (leaving out those the
// hide box hides); the filter text then only decides which of them show: the lookup
// filters its entries, and the list view's filter keeps the rows of the entries kept.
// Each row's Tag is then its entry's place among the filtered entries. A rendering is
// built again when the switches, the hide box or the entries change.

void TControllerListViewDisplay::UpdateAllItemsList() {
    if (!itemLookupAllItems || !itemLookupAllAreas) return;
    if (holdListUpdates > 0) {
        listStale = true;
        return;
    }
    TAllItemsRendering rendering = TAllItemsRendering::Items;
    const bool existing = view.swAllShowExisting->IsChecked();
    const bool recommended = view.swAllShowRecommended->IsChecked();
    if (view.swAllShowArea->IsChecked()) rendering = TAllItemsRendering::Areas;
    else if (existing && recommended) rendering = TAllItemsRendering::ItemsWithOptions;
    else if (recommended) rendering = TAllItemsRendering::RecommendedItems;
    const bool hiding = HideCompleteRows();
    if (rowsStale || rendering != shownRendering || hiding != shownHiding) {
        using B = TGenericListViewSetupButton;
        const auto setUp = [this](TGenericListViewSetupButtons buttons) {
            // The set-up is the same for the same buttons: applied once for them, with
            // the rows gone first (restyling rows about to be dropped would be wasted);
            // the spare rows of the set-up stay with it.
            if (allItemsSetUp && *allItemsSetUp == buttons) {
                KeepRowsAsSpares();
                return;
            }
            view.lvAllItems->ClearItems();
            ReleaseSpareRows();
            ForgetRows();
            TGenericListViewSetup(view.lvAllItems, kTagLineColor, kTagLineColorSelected, buttons, false, false);
            allItemsSetUp = buttons;
        };
        switch (rendering) {
        case TAllItemsRendering::Areas:
            setUp({B::ActionButtonLeft, B::ActionButtonMiddleLeft, B::ActionButtonMiddleRight, B::ActionButtonRight});
            FillAreasList();
            break;
        case TAllItemsRendering::ItemsWithOptions:
            setUp({B::ActionButtonMiddleLeft, B::ActionButtonMiddleRight, B::ActionButtonRight});
            FillItemsWithOptionsList();
            break;
        case TAllItemsRendering::RecommendedItems: FillRecommendedItemsList(); break;
        default:
            setUp({B::ActionButtonMiddleLeft, B::ActionButtonMiddleRight, B::ActionButtonRight});
            FillItemsList();
            break;
        }
        shownRendering = rendering;
        shownHiding = hiding;
        rowsStale = false;
    }
    ApplyAllItemsFilter();
}

bool TControllerListViewDisplay::HideCompleteRows() const {
    return (IsInstallerCountView() || IsProgressView()) && view.SearchHeader1->chbAdditional->IsChecked();
}

void TControllerListViewDisplay::KeepRowsAsSpares() {
    TKOListView& list = *view.lvAllItems;
    // Nothing shown (the rows went to the spares already): the spares stay.
    if (!list.Items().AllItems().empty()) {
        ReleaseSpareRows();
        list.SetSelected(nullptr);
        list.Items().SetFilter(nullptr);
        list.Items().MoveRowsToSpares();
    }
    ForgetRows();
}

void TControllerListViewDisplay::ReleaseSpareRows() {
    view.lvAllItems->Items().ReleaseSpares();
    nextSpare = 0;
}

void TControllerListViewDisplay::BeginRows(const TItemLookup& lookup, const QString& emptyText, bool reuseRows) {
    TKOListView& list = *view.lvAllItems;
    if (reuseRows) KeepRowsAsSpares();
    else ReleaseSpareRows();
    list.SetSelected(nullptr);
    list.Items().SetFilter(nullptr);
    list.ClearItems();
    nextSpare = 0;
    shownLookup = &lookup;
    shownRows.clear();
    shownRowEntries.clear();
    shownRowOfEntry.assign(lookup.UnFilteredList().size(), nullptr);
    view.lblAllItemsNoItems->SetText(emptyText);
    view.lblAllItemsNoItems->SetVisible(lookup.TotalCount() == 0);
}

TKOListViewItem* TControllerListViewDisplay::AddRow(int entry, const QString& text, ui::TAlphaColor color) {
    TKOListViewItem* row = RowWriter(*view.lvAllItems).Add(entry, text, color);
    shownRows.push_back(row);
    shownRowEntries.push_back(entry);
    shownRowOfEntry[size_t(entry)] = row;
    return row;
}

TKOListViewItem* TControllerListViewDisplay::AddRow(int entry, const TAllItemsRowLook& look) {
    TKOListView& list = *view.lvAllItems;
    TKOListViewItem* row = nullptr;
    // The rows come in the order of the last rendering, less the entries gone and with
    // the new ones between: the spare written from the same look is looked for from
    // the one after the last taken, a few rows on at most.
    constexpr size_t kLookAhead = 64;
    const std::vector<TKOListViewItem*>& spares = list.Items().Spares();
    const size_t end = std::min(spares.size(), nextSpare + kLookAhead);
    for (size_t index = nextSpare; index < end; ++index) {
        if (!spares[index] || !RowShows(*spares[index], look)) continue;
        row = list.Items().Reuse(index);
        row->Tag = entry;
        nextSpare = index + 1;
        break;
    }
    if (!row) row = RowWriter(list).Add(entry, look);
    shownRows.push_back(row);
    shownRowEntries.push_back(entry);
    shownRowOfEntry[size_t(entry)] = row;
    return row;
}

void TControllerListViewDisplay::EndRows() { ReleaseSpareRows(); }

void TControllerListViewDisplay::ApplyAllItemsFilter() {
    if (!shownLookup) return;
    TItemLookup& lookup = shownRendering == TAllItemsRendering::Areas ? *itemLookupAllAreas : *itemLookupAllItems;
    const QString text = view.SearchHeader1->edtSearch->GetText();
    lookup.Filter(text);
    const TItemLookupEntries& shown = lookup.FilteredList();
    view.lblAllItemCount->SetText(QStringLiteral("%1 Items").arg(shown.size()));

    // The rows of the filtered entries, and each entry's place among them: the filtered
    // entries keep the order of all entries, so one walk over both finds them.
    const TItemLookupEntries& all = lookup.UnFilteredList();
    std::vector<int> filteredIndex(shownRowOfEntry.size(), -1);
    std::vector<const TKOListViewItem*> keptRows;
    keptRows.reserve(shown.size());
    size_t u = 0;
    for (size_t j = 0; j < shown.size(); ++j) {
        while (u < all.size() && all[u].object != shown[j].object) ++u;
        if (u >= all.size() || u >= shownRowOfEntry.size()) break;
        filteredIndex[u] = int(j);
        if (const TKOListViewItem* row = shownRowOfEntry[u]) keptRows.push_back(row);
        ++u;
    }
    TKOListView& list = *view.lvAllItems;
    ListUpdate update(list);
    list.SetSelected(nullptr);
    if (keptRows.size() == shownRows.size()) {
        list.Items().SetFilter(nullptr);
    } else {
        // The texts of the rows kept, known by their character data: each row holds its
        // own text, or one it shares with another row of the same caption (kept or left
        // out alike), so the data tells the rows apart without comparing the characters.
        QSet<const QChar*> keptTexts;
        keptTexts.reserve(qsizetype(keptRows.size()));
        for (const TKOListViewItem* row : keptRows) keptTexts.insert(row->Text().constData());
        // A row's text and detail are offered; the detail (empty, never a kept row's
        // text: an empty caption holds no word) never matches.
        list.Items().SetFilter(
            [texts = std::move(keptTexts)](const QString& rowText) { return texts.contains(rowText.constData()); });
    }
    for (size_t i = 0; i < shownRows.size(); ++i) shownRows[i]->Tag = filteredIndex[size_t(shownRowEntries[i])];
}

void TControllerListViewDisplay::ForgetRows() {
    shownLookup = nullptr;
    shownRows.clear();
    shownRowEntries.clear();
    shownRowOfEntry.clear();
    shownRendering = TAllItemsRendering::None;
    rowsStale = true;
}

void TControllerListViewDisplay::WriteProgressLabel(int32_t done, int32_t total) {
    view.lblInstallationProgress->SetText(
        rtl::Format(QStringLiteral("%d / %d\r\n (%f%% complete)"), {done, total, GetPercentage(done, total)}));
}

TControllerListViewDisplay::TProgress TControllerListViewDisplay::TransformationProgress(
    const TransformationV1* transformation) const {
    TProgress progress;
    if (!transformation || !transformation->actionV1) return progress;
    const TIBF_File* file = application.CurrentFile();
    const TEnumFileType fileType = file ? file->FileType() : TEnumFileType::SiteAssessmentData;
    for (const AreaTarget* target : transformation->actionV1->targets) {
        // A target removed from its area no longer counts (as in the file's progress).
        if (!target || target->isDeleted) continue;
        const int64_t count =
            int64_t(target->count) * GetAreaCount(file, measureEngine->GetAreaForID(target->areaCompareID));
        progress.total = AddCount(progress.total, count);
        if (IsTargetFinished(*target, fileType)) progress.done = AddCount(progress.done, count);
    }
    return progress;
}

TControllerListViewDisplay::TProgress TControllerListViewDisplay::EntryProgress(const TExistingAndRecommendedDTO& entry,
                                                                                bool firstOptionOfExisting) const {
    const TFileItemWithOptions* f = entry.optionItem;
    if (!f) return {};
    const auto& options = f->similarityGroup->items;
    const int32_t optionIndex = firstOptionOfExisting ? 0 : entry.optionIndex;
    if (optionIndex < 0 || size_t(optionIndex) >= options.size()) return {};
    const TOptionalFileReplacementSimilarityItem& option = *options[size_t(optionIndex)];
    QString measureID = option.measureID;
    QString transformationID = option.transformationID;
    if (entry.isAssociatedItem && !firstOptionOfExisting) {
        if (entry.associationIndex < 0 || size_t(entry.associationIndex) >= option.associatedItems.size()) return {};
        const TAssociationSimilarityItem& associated = *option.associatedItems[size_t(entry.associationIndex)];
        measureID = associated.measureID;
        transformationID = associated.transformationID;
    }
    return TransformationProgress(measureEngine->GetTransformation(measureID, transformationID));
}

QHash<QString, TControllerListViewDisplay::TProgress> TControllerListViewDisplay::CountItemsByHash() const {
    QHash<QString, TProgress> counts;
    const TIBF_File* file = application.CurrentFile();
    if (!file) return counts;
    for (const TIBF_Area* area : *file->Areas()) {
        if (!area) continue;
        const int32_t areaCount = AreaCountOf(area);
        for (const TIBF_AreaItem* item : *area->AreaItems()) {
            if (!item) continue;
            TProgress& progress = counts[item->AreaItemHashID()];
            const int64_t count = int64_t(ItemCountOf(item)) * areaCount;
            progress.total = AddCount(progress.total, count);
            if (GetAreaItemStageCheckState(item) > 0) progress.done = AddCount(progress.done, count);
        }
    }
    return counts;
}

TControllerListViewDisplay::TRowLookContext TControllerListViewDisplay::RowLookContext(
    TAllItemsRendering rendering) const {
    TRowLookContext c;
    c.rendering = rendering;
    const TIBF_File* file = application.CurrentFile();
    const TEnumFileType fileType = file ? file->FileType() : TEnumFileType::SiteAssessmentData;
    if (rendering == TAllItemsRendering::ItemsWithOptions) {
        const bool inspection =
            fileType == TEnumFileType::VerificationData || fileType == TEnumFileType::MonitorInspection;
        c.stateWord = inspection ? QStringLiteral("Inspected") : QStringLiteral("Installed");
        c.progressView = IsProgressView();
        c.hide = c.progressView && view.SearchHeader1->chbAdditional->IsChecked();
    } else {
        c.countView = IsInstallerCountView();
        c.hide = c.countView && view.SearchHeader1->chbAdditional->IsChecked();
        c.withReplace =
            !IsInstallationFileNoTransformations && !IsInspectionFileNoTransformations && EnableRecommendations;
        if (c.countView) c.counts = CountItemsByHash();
    }
    return c;
}

bool TControllerListViewDisplay::EntryRowLook(const TExistingAndRecommendedDTO& entry, const TRowLookContext& c,
                                              TAllItemsRowLook& look) const {
    if (c.rendering == TAllItemsRendering::ItemsWithOptions) {
        TProgress progress;
        if (c.progressView && !entry.isExistingItem) progress = EntryProgress(entry, false);
        if (c.hide) {
            if (entry.isExistingItem && !entry.hasRecommendation) return false;
            if (entry.isExistingItem) {
                const TProgress first = EntryProgress(entry, true);
                if (first.done == first.total) return false;
            } else if (progress.done == progress.total) {
                return false;
            }
        }
        ui::TAlphaColor color = kWhite;
        if (entry.hasRecommendation) color = c.progressView ? kRecommendedInProgress : kLightGrey;
        else if (!entry.isExistingItem)
            color = !c.progressView || (progress.done > 0 && progress.done == progress.total)
                        ? OptionGrey(entry.optionIndex)
                        : kLightGrey;

        QString text = entry.name;
        QString det1;
        QString det2;
        if (entry.isExistingItem) {
            det1 = QStringLiteral("Existing item");
            det2 = entry.mainDetail;
        } else if (c.progressView) {
            det1 = rtl::Format(QStringLiteral("(%f%% %s)"), {GetPercentage(progress.done, progress.total), c.stateWord});
        } else if (entry.isAddedItem) {
            det2 = entry.mainDetail;
        } else if (entry.isAssociatedItem || entry.isAssociatedToExisting) {
            text = kIndent + entry.name;
            det2 = kIndent + entry.mainDetail;
        } else if (entry.optionCount > 1) {
            det1 = rtl::Format(QStringLiteral("(option %d of %d)"), {entry.optionIndex + 1, entry.optionCount});
        }
        look.text = text;
        look.color = color;
        if (!det1.isEmpty()) look.AddDetail(&RowNames::Detail1, det1);
        if (!det2.isEmpty()) look.AddDetail(&RowNames::Detail2, det2);
        look.AddButton(Named(RowNames::ButtonMiddleLeft, ItemsButton(entry.itemCount)));
        look.AddButton(Named(RowNames::ButtonMiddleRight, MoreButton()));
        look.AddButton(Named(RowNames::ButtonRight, ReplaceButton()));
        return true;
    }
    ui::TAlphaColor color = kWhite;
    TProgress progress;
    if (c.countView) {
        progress = c.counts.value(entry.itemHash);
        if (c.hide && progress.done == progress.total) return false;
        if (entry.hasRecommendation) color = kRecommendedInProgress;
        else if (progress.done > 0 && progress.done == progress.total) color = OptionGrey(entry.optionIndex);
        else color = kLightGrey;
    }
    look.text = entry.name;
    look.color = color;
    look.AddDetail(&RowNames::Detail2, entry.mainDetail);
    if (c.countView)
        look.AddDetail(&RowNames::Detail1, rtl::Format(QStringLiteral("Recommended item (%f%% installed)"),
                                                       {GetPercentage(progress.done, progress.total)}));
    look.AddButton(Named(RowNames::ButtonMiddleLeft, ItemsButton(entry.itemCount)));
    look.AddButton(Named(RowNames::ButtonMiddleRight, MoreButton()));
    if (c.withReplace) look.AddButton(Named(RowNames::ButtonRight, ReplaceButton()));
    return true;
}

void TControllerListViewDisplay::FillItemsList() {
    const TRowLookContext context = RowLookContext(TAllItemsRendering::Items);
    {
        ListUpdate update(*view.lvAllItems);
        BeginRows(*itemLookupAllItems, QStringLiteral("No items have been added to this file yet."), true);
        const TItemLookupEntries& entries = itemLookupAllItems->UnFilteredList();
        for (size_t u = 0; u < entries.size(); ++u) {
            RowLook look;
            if (EntryRowLook(EntryOf(entries[u]), context, look)) AddRow(int(u), look);
        }
        EndRows();
    }
    if (context.countView) {
        int32_t done = 0;
        int32_t total = 0;
        CountStageItems(application.CurrentFile(), done, total);
        WriteProgressLabel(done, total);
    }
}

void TControllerListViewDisplay::FillRecommendedItemsList() {
    {
        ListUpdate update(*view.lvAllItems);
        BeginRows(*itemLookupAllItems, QStringLiteral("No items have been recommended yet."));
        const TItemLookupEntries& entries = itemLookupAllItems->UnFilteredList();
        for (size_t u = 0; u < entries.size(); ++u) {
            const TFileTransformationItem& item = *static_cast<const TRecommendedItemEntry*>(entries[u].object)->item;
            TKOListViewItem* row = AddRow(int(u), item.title, kWhite);
            RowWriter::Buttons(row, {{&RowNames::ButtonMiddleLeft, ItemsButton(item.totalCount)},
                                     {&RowNames::ButtonMiddleRight, MoreButton()},
                                     {&RowNames::ButtonRight, HiddenButton(0xFFFFFFFF)}});
        }
    }
}

void TControllerListViewDisplay::FillItemsWithOptionsList() {
    const TRowLookContext context = RowLookContext(TAllItemsRendering::ItemsWithOptions);
    {
        ListUpdate update(*view.lvAllItems);
        BeginRows(*itemLookupAllItems, QStringLiteral("No items have been added to this file yet."), true);
        const TItemLookupEntries& entries = itemLookupAllItems->UnFilteredList();
        for (size_t u = 0; u < entries.size(); ++u) {
            RowLook look;
            if (EntryRowLook(EntryOf(entries[u]), context, look)) AddRow(int(u), look);
        }
        EndRows();
    }
    if (context.progressView && measureEngine) {
        const TIBF_File* file = application.CurrentFile();
        int32_t done = 0;
        int32_t total = 0;
        measureEngine->CollectInstallationProgressForFile(
            false, QString(), done, total, file ? file->FileType() : TEnumFileType::SiteAssessmentData);
        WriteProgressLabel(done, total);
    }
}

void TControllerListViewDisplay::FillAreasList() {
    const TIBF_File* file = application.CurrentFile();
    const TEnumFileType fileType = file ? file->FileType() : TEnumFileType::SiteAssessmentData;
    const bool progressView = IsProgressView();
    const bool countView = IsInstallerCountView();
    const bool hide = (progressView || countView) && view.SearchHeader1->chbAdditional->IsChecked();
    {
        ListUpdate update(*view.lvAllItems);
        BeginRows(*itemLookupAllAreas, QStringLiteral("No areas have been added to this file yet."));
        const TItemLookupEntries& entries = itemLookupAllAreas->UnFilteredList();
        for (size_t u = 0; u < entries.size(); ++u) {
            const auto* area = static_cast<const TIBF_Area*>(entries[u].object);
            TProgress progress;
            if ((progressView || countView) && measureEngine) {
                const std::unique_ptr<TAreaItemsAndOptions> aio =
                    measureEngine->CollectItemsAndReplacementOptionsForArea(CompareIDText(area), false, QString(),
                                                                            QString());
                for (const auto& r : aio->itemsAndOptions) {
                    if (progressView) {
                        if (r->optionalReplacements.empty()) continue;
                        progress.total = AddCount(progress.total, 1);
                        const TOptionalReplacement& first = *r->optionalReplacements.front();
                        const TransformationV1* t =
                            measureEngine->GetTransformation(first.responsibleMeasureID, first.transformationID);
                        const AreaTarget* found = nullptr;
                        if (t && t->actionV1)
                            for (const AreaTarget* target : t->actionV1->targets)
                                if (target && target->areaCompareID == aio->areaID) found = target;
                        if (found && IsTargetFinished(*found, fileType)) progress.done = AddCount(progress.done, 1);
                    } else if (r->areaItem) {
                        const int64_t n = int64_t(AreaCountOf(area)) * ItemCountOf(r->areaItem);
                        progress.total = AddCount(progress.total, n);
                        if (GetAreaItemStageCheckState(r->areaItem) != 0) progress.done = AddCount(progress.done, n);
                    }
                }
            }
            const bool complete = progress.done > 0 && progress.done == progress.total;
            if (hide && (progress.total == 0 || progress.done == progress.total)) continue;
            const ui::TAlphaColor color = (progressView || countView) && complete ? OptionGrey(0) : kLightGrey;
            TKOListViewItem* row = AddRow(int(u), area->Name(), color);
            if (countView)
                RowWriter::Detail(row, RowNames::Detail1,
                                  rtl::Format(QStringLiteral("Recommended items (%f%% installed)"),
                                              {GetPercentage(progress.done, progress.total)}));
            const QString multiplicity = area->Name() == QLatin1String("Whole Building (No Area)")
                                             ? QString()
                                             : QStringLiteral("%1x").arg(AreaCountOf(area));
            const int32_t items = CountAreaItemsInStage(area, fileType, lastStageID);
            const ButtonLook areaCount{true, multiplicity, QStringLiteral("v"), kLightGrey, 0xFF000000};
            RowWriter::Buttons(
                row, {{&RowNames::ButtonLeft, areaCount},
                      {&RowNames::ButtonMiddleLeft, ItemsButton(items)},
                      {&RowNames::ButtonMiddleRight, MoreButton()},
                      {&RowNames::ButtonRight, HiddenButton(0xFF000000)}});
        }
    }
    if (progressView && measureEngine) {
        int32_t done = 0;
        int32_t total = 0;
        measureEngine->CollectInstallationProgressForFile(false, QString(), done, total, fileType);
        WriteProgressLabel(done, total);
    } else if (countView) {
        int32_t done = 0;
        int32_t total = 0;
        CountStageItems(file, done, total);
        WriteProgressLabel(done, total);
    }
}
