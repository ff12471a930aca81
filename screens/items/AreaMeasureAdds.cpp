// Recommending in the add-items tab: the "Recommend?" button of the area rows, and
// the count dialog's Done in the three recommend modes, which turns the chosen
// replacement row into a transformation of a measure with a target for the area:
// an exchange of the existing item, an additional item, or an accessory of a
// recommendation. The new item runs through the add-to-area scripts, an additional
// item that duplicates a recommendation of the area is renamed, a transformation the
// pick creates gets the row's costs and lifetime, and the recommended info pop-up is
// asked for while the new item still lacks data.
//
// A pick whose source is gone (a catalogue item not found, a measure or
// transformation deleted meanwhile, a template no longer offered) changes nothing:
// the item keeps its current recommendation. A pick that only adds the area to a
// transformation the file already has leaves that transformation's costs, prices,
// taxes, funding source and lifetime as they are, since other areas share them.

#include "screens/items/ItemListController.h"

#include "app/ApplicationObject.h"
#include "app/AreaItemLookup.h"
#include "app/NavigationHeader.h"
#include "app/StyledButtons.h"
#include "casefile/AreaItemLookup.h"
#include "casefile/StageHelpers.h"
#include "controls/listview/ListView.h"
#include "controls/listview/MultiDetailAppearance.h"
#include "controls/listview/MultiDetailObjects.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/expression/ItemHooks.h"
#include "engine/expression/PropertyValidation.h"
#include "engine/proposal/MeasureTemplates.h"
#include "engine/proposal/MeasuresEngine.h"
#include "engine/proposal/ReplacementOptions.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "model/objectgraph/DecodedAreaItems.h"
#include "model/programlibrary/CatalogueImport.h"
#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "screens/frames/ItemCount.h"
#include "screens/items/ItemListView.h"

using namespace listview;

namespace {

using RecommendRowNames = TKOMultiDetailAppearanceNames;
using RecommendOrigin = TViewModelReplacementTableDataType;

const QString kRecommendSourceDeleted = QStringLiteral("Cannot add this measure, you deleted it...");
const QString kRecommendCatalogueItemMissing = QStringLiteral("The catalogue item could not be found.");

// The two looks of an area row's recommend button.
std::unique_ptr<TKOActionButtonInstanceData> RecommendButtonLook(bool cancel) {
    auto data = std::make_unique<TKOActionButtonInstanceData>();
    data->Visible = true;
    data->Text = cancel ? QStringLiteral("Cancel") : QStringLiteral("Recommend");
    data->BackgroundGlyph = QStringLiteral("C");
    // The "%" glyph is more than a picture: DoAddItemsRecommendButton reads it to recognise the
    // row that is currently being recommended. A new glyph for the cancel look must be changed
    // there as well.
    data->ForegroundGlyph = cancel ? QStringLiteral("%") : QStringLiteral("Z");
    data->BackgroundGlyphColor = cancel ? 0xFFCC0000 : 0xFFEEEEEE;
    data->ForegroundGlyphColor = cancel ? 0xFFFFFFFF : 0xFF000000;
    return data;
}

// Gives null for a null row and for a row whose data under that name is no action button, so
// callers need one check for both.
TKOActionButtonInstanceData* RecommendButtonOf(TKOListViewItem* row) {
    return row ? dynamic_cast<TKOActionButtonInstanceData*>(row->GetData(RecommendRowNames::ButtonMiddleRight).AsObject())
               : nullptr;
}

// An item read from its transport text, the caller's to change; null (logged) when
// it does not read.
std::unique_ptr<TIBF_AreaItem> ReadRecommendedItem(const QString& text) {
    try {
        // The caller gets an item of its own. Scripts, renaming and hashing all change the item,
        // which the shared one handed out by ViewRecommendedItem must not undergo.
        return TDecodedAreaItems::Shared().Copy(text);
    } catch (const std::exception& e) {
        LogMessage(ltInfo, QStringLiteral("Recommend: the new item does not read: %1").arg(rtl::MessageOf(e)));
        return nullptr;
    }
}

// The same, to be read only: the item kept for the text.
std::shared_ptr<const TIBF_AreaItem> ViewRecommendedItem(const QString& text) {
    try {
        return TDecodedAreaItems::Shared().View(text);
    } catch (const std::exception& e) {
        LogMessage(ltInfo, QStringLiteral("Recommend: the new item does not read: %1").arg(rtl::MessageOf(e)));
        return nullptr;
    }
}

const AutomaticAreaItemReplacement* AutomaticItemAt(const Measure* measure, int32_t index) {
    // A deleted measure, a negative index and an index past the end all give null, which lets
    // callers treat them as one case: the source is gone.
    if (!measure || index < 0 || index >= measure->automaticAreaItems.Count()) return nullptr;
    return measure->automaticAreaItems[index];
}

// The template of that id among the file's program templates and the built-in custom
// templates (which outlive the look-up).
const Measure* FindRecommendTemplate(TIBF_File* file, const QString& id) {
    TMeasureTemplates templates;
    templates.SetFile(file, false);
    // The first template with the id wins, in the order of the sets. Null sets and null entries
    // are skipped.
    for (const TMeasures* set : templates.measures)
        if (set)
            for (const Measure* m : set->items)
                if (m && m->id == id) return m;
    return nullptr;
}

// What a pick adds, read before anything changes: the new item's text and where it
// comes from.
struct RecommendSource {
    // Stays false until a source has been read completely, so callers can test this one flag and
    // ignore the other fields when it is false.
    bool ok = false;
    QString json;
    Measure* measure = nullptr;         // the file measure the item comes from
    const Measure* templ = nullptr;     // the program template it comes from
};

// Each successful case breaks out of the switch and reaches the line that sets ok; each failure
// returns earlier with ok still false. The file and its measures are only read here, which lets
// AddExchangeMeasure resolve the pick before it removes the current recommendation.
RecommendSource ResolveRecommendSource(TControllerListViewDisplay& c, const TViewModelReplacementTableData& r) {
    RecommendSource source;
    TMeasuresEngine* engine = c.measureEngine.get();
    if (!engine) return source;
    switch (r.itemType) {
    case RecommendOrigin::fromCatalog: {
        // Declared outside the try block so that an item that throws while loading and one that
        // comes back null reach the same check and the same message.
        std::unique_ptr<TIBF_AreaItem> item;
        try {
            item = LoadLibraryAreaItemFromCSV(r.catalogID, r.classIdentifier);
        } catch (const std::exception& e) {
            LogMessage(ltInfo, QStringLiteral("Recommend: catalogue item %1 of class %2 does not read: %3")
                                   .arg(r.catalogID.ToString(), r.classIdentifier, rtl::MessageOf(e)));
        }
        if (!item) {
            ui::Dialogs::ShowMessage(kRecommendCatalogueItemMissing);
            return source;
        }
        // The loaded item is hashed before it is serialised, so the text is made from an item
        // whose hash is up to date.
        c.application.UpdateHash(item.get(), true, false);
        source.json = SerializeAreaItemToBase64(item.get());
        break;
    }
    case RecommendOrigin::fromExistingMeasureWithSameHash:
    case RecommendOrigin::fromUsedInOtherMeasure: {
        const TransformationV1* t = engine->GetTransformation(r.measureID, r.transformationID);
        // Either the transformation was deleted or it has no action to copy an item from; in both
        // cases the user is told and nothing is returned.
        if (!t || !t->actionV1) {
            ui::Dialogs::ShowMessage(kRecommendSourceDeleted);
            return source;
        }
        // The text is copied into the source here, so it stays available when the transformation
        // it came from is removed later.
        source.json = t->actionV1->jsonObject;
        source.measure = engine->GetMeasure(r.measureID);
        break;
    }
    case RecommendOrigin::fromExistingMeasureAutoItem: {
        Measure* measure = engine->GetMeasure(r.measureID);
        const AutomaticAreaItemReplacement* automatic = AutomaticItemAt(measure, r.autoItemIndex);
        // One check covers both a measure that was deleted and an automatic item that is no longer
        // at that index.
        if (!automatic) {
            ui::Dialogs::ShowMessage(kRecommendSourceDeleted);
            return source;
        }
        source.json = automatic->jsonObject;
        source.measure = measure;
        break;
    }
    case RecommendOrigin::fromProgramMeasureAutoItem: {
        // For this origin r.measureID is the id of a template, not of a measure in the file, so it
        // is looked up among the templates instead of in the engine.
        source.templ = FindRecommendTemplate(c.application.CurrentFile(), r.measureID);
        const AutomaticAreaItemReplacement* automatic = AutomaticItemAt(source.templ, r.autoItemIndex);
        if (!automatic) {
            // A vanished template is only logged, without the message the other origins show.
            LogMessage(ltInfo, QStringLiteral("Recommend: measure template %1 with automatic item %2 is not offered "
                                              "any more; nothing added")
                                   .arg(r.measureID)
                                   .arg(r.autoItemIndex));
            return source;
        }
        source.json = automatic->jsonObject;
        break;
    }
    // Other origins, fromFile among them, have no source to add from. They return with ok false
    // and without a message.
    default: return source;
    }
    source.ok = true;
    return source;
}

// A copy of the source's template added to the file's measures; its automatic item
// becomes the new item. Null when the copy cannot be made.
Measure* AddTemplateCopy(TMeasuresEngine& engine, RecommendSource& source, int32_t autoItemIndex) {
    // AddMeasure takes the template and hands back the new measure's id; an empty id means no copy
    // was made, and the result is then null.
    const QString id = engine.AddMeasure(source.templ, false);
    Measure* measure = id.isEmpty() ? nullptr : engine.GetMeasure(id);
    const AutomaticAreaItemReplacement* automatic = AutomaticItemAt(measure, autoItemIndex);
    // The text is read again from the copy at the same index, so the new item is the copy's. If
    // the copy has no item there, the text already read from the template stays in use.
    if (automatic) source.json = automatic->jsonObject;
    return measure;
}

// The item's add-to-area scripts (with the existing item it replaces); true when they
// changed a property, `json` then holds the changed item.
bool ApplyAddScriptsToJSON(TControllerListViewDisplay& c, QString& json, const QString& areaID,
                           TIBF_AreaItem* existing) {
    // Without hooks, with an unreadable item or with no property changed, the function returns
    // false and leaves `json` exactly as it was. Callers can therefore keep using the text
    // whatever the result.
    IItemHooks* hooks = c.application.ItemHooks();
    if (!hooks) return false;
    std::unique_ptr<TIBF_AreaItem> item = ReadRecommendedItem(json);
    if (!item) return false;
    // The scripts work on a private copy of the item, and their changes reach the caller only
    // through the text written below. For additional and associated items `existing` is null, as
    // they replace nothing.
    const TModifiedProperties changed = hooks->HandleOnItemAdd(c.application.CurrentFile(), c.GetAreaByCompareID(areaID),
                                                               item.get(), existing, nullptr, QString());
    if (changed.empty()) return false;
    json = SerializeToBase64(item.get());
    return true;
}

// The kind of the area's row whose recommendation has that item hash; empty when none.
QString RecommendationKindWithHash(const TControllerListViewDisplay& c, const QString& hash) {
    using Kind = TFlattenedAreaItemsAndOptionsType;
    // Walks the rows held for the area on the screen and stops at the first match. The collection
    // must therefore belong to the area the item is meant for.
    for (const auto& row : c.addItemModeData.flattenedAreaItemCollection) {
        if (!row || !row->itemLink) continue;
        const auto& options = row->itemLink->optionalReplacements;
        // An option index of -1 or one past the end gives a null option, and each case below tests
        // for that before it compares.
        const TOptionalReplacement* option =
            row->optionIndex >= 0 && size_t(row->optionIndex) < options.size() ? options[size_t(row->optionIndex)].get()
                                                                                : nullptr;
        switch (row->kind) {
        case Kind::isExistingWithRecommendation:
            if (option && option->itemHash == hash) return QStringLiteral("a recommended item");
            break;
        case Kind::isAssociated:
            // For an accessory row the accessory's own hash counts, not that of the recommendation
            // it hangs on.
            if (option && row->associationIndex >= 0 && size_t(row->associationIndex) < option->associatedItems.size() &&
                option->associatedItems[size_t(row->associationIndex)]->itemHash == hash)
                return QStringLiteral("an associated item");
            break;
        case Kind::isAdded:
            if (option && option->itemHash == hash) return QStringLiteral("an additional recommendation");
            break;
        default: break;
        }
    }
    return QString();
}

// The hash of the item a transport text holds (empty when it does not read).
QString RecommendedItemHash(TControllerListViewDisplay& c, const QString& json, QString* name = nullptr) {
    std::unique_ptr<TIBF_AreaItem> item = ReadRecommendedItem(json);
    if (!item) return QString();
    // The hash is computed anew on a private copy, so the result follows the current content and
    // not a hash the text may have carried.
    c.application.UpdateHash(item.get(), true, false);
    // Written only when the item reads; otherwise the caller's string keeps its value.
    if (name) *name = item->Name();
    return item->AreaItemHashID();
}

// An additional item: the scripts, then a new name "N - n" while the area holds a
// recommendation of the same item. True when the text changed.
bool PrepareAdditionalItemJSON(TControllerListViewDisplay& c, QString& json, const QString& areaID) {
    // The scripts run before the duplicate check because they can change properties and with them
    // the hash. The check must look at the item as it will be stored.
    bool changed = ApplyAddScriptsToJSON(c, json, areaID, nullptr);
    QString name;
    const QString hash = RecommendedItemHash(c, json, &name);
    const QString kind = RecommendationKindWithHash(c, hash);
    // No duplicate: the result then depends on the scripts alone.
    if (kind.isEmpty()) return changed;
    ui::Dialogs::ShowMessage(QStringLiteral("The same item already exists in this Area as ") + kind +
                             QStringLiteral("\r\nThe new item was renamed."));
    // Every round builds the name from the original one. For "Pump" the first try is "Pump - 1";
    // if that is taken as well, the next is "Pump - 2" and not "Pump - 1 - 2".
    for (int n = 1;; ++n) {
        std::unique_ptr<TIBF_AreaItem> item = ReadRecommendedItem(json);
        if (!item) break;
        // The hash before this rename. In the first round it is the one computed above; later it
        // is taken from the text the previous round wrote.
        const QString before = n == 1 ? hash : RecommendedItemHash(c, json);
        item->SetName(QStringLiteral("%1 - %2").arg(name).arg(n));
        c.application.UpdateHash(item.get(), true, false);
        json = SerializeToBase64(item.get());
        // A hash that does not follow the name would never change: the first new
        // name stays.
        if (item->AreaItemHashID() == before) {
            LogMessage(ltInfo, QStringLiteral("Recommend: renaming \"%1\" does not change its hash; it keeps the name "
                                              "\"%2\"")
                                   .arg(name, item->Name()));
            break;
        }
        // Ends the search as soon as no recommendation of the area has the new hash.
        if (RecommendationKindWithHash(c, item->AreaItemHashID()).isEmpty()) break;
    }
    // A renamed item counts as changed even if the scripts did nothing, so the caller stores it as
    // a transformation of its own.
    return true;
}

// The area's target of a transformation, and for a transformation the pick created
// the row's costs and lifetime; the measures written into the file.
void TargetAndCosts(TMeasuresEngine& engine, const TViewModelReplacementTableData& r, const QString& transformationID,
                    const QString& measureID, const QString& areaID, int count, bool created) {
    // The target comes first in either case. For a shared transformation it is the sole change
    // made here, since `created` is false.
    engine.AppendAreaTargetCount(transformationID, measureID, areaID, count);
    if (created) {
        engine.UpdateItemCosts(transformationID, r.UnitCost, r.InstallationCost, r.MaintananceItemCost,
                               r.MaintananceInstalationCost, r.MaintananceOtherCost, r.UnitPrice, r.InstallationPrice,
                               r.taxMaterial, r.taxInstallation, measureID, QString());
        engine.UpdateItemLifetime(transformationID, r.LifetimeYears, measureID);
    }
    // Called last so that the target, the costs and the lifetime reach the file together in one
    // write.
    engine.UpdateFile();
}

// Returns the text as the engine holds it after an add, or an empty string if the transformation
// or its action is missing.
QString StoredItemText(const TMeasuresEngine& engine, const QString& measureID, const QString& transformationID) {
    const TransformationV1* t = engine.GetTransformation(measureID, transformationID);
    return t && t->actionV1 ? t->actionV1->jsonObject : QString();
}

}  // namespace

// ---- the custom collector measure ----------------------------------------------------------------

Measure* FindOrAddCustomCollectorMeasure(TMeasuresEngine& engine) {
    // Looks for a measure that can take single recommendations and returns the first one that
    // fits, so repeated picks gather in one measure instead of adding a new one each time.
    if (const TMeasures* measures = engine.GetMeasures())
        for (Measure* m : measures->items) {
            if (!m) continue;
            // An empty usage counts as a collection measure too.
            const bool collector = m->usage.isEmpty() || m->usage == QLatin1String("Collection");
            // A measure without scope handling allows no items of other measures.
            const bool single = !m->scopeHandling || !m->scopeHandling->allowItemsFromMultipleMeasures;
            // A measure with a program id or one limited to a single area is passed over, because
            // the collector takes items from different picks and areas.
            if (collector && m->programID.isEmpty() && single && !m->isSingleAreaMeasure) return m;
        }
    // Reached when no measure of the file fits. The templates are set up without a file, and the
    // first template of the first set serves as the pattern for the new collector.
    TMeasureTemplates templates;
    templates.SetFile(nullptr, false);
    const Measure* first = nullptr;
    if (!templates.measures.empty() && templates.measures.front() && !templates.measures.front()->items.IsEmpty())
        first = templates.measures.front()->items[0];
    if (!first) {
        LogMessage(ltInfo, QStringLiteral("Recommend: no custom measure template to collect recommendations in"));
        return nullptr;
    }
    const QString id = engine.AddMeasure(first, false);
    // Null when the engine could not add the measure; the add methods then stop without creating a
    // transformation.
    return id.isEmpty() ? nullptr : engine.GetMeasure(id);
}

Measure* TControllerListViewDisplay::GetCustomCollectorMeasure() {
    // Null without an engine, the same result as when no collector can be made, so callers check
    // once.
    return measureEngine ? FindOrAddCustomCollectorMeasure(*measureEngine) : nullptr;
}

// ---- the recommend button ----------------------------------------------------------------------------

void TControllerListViewDisplay::DoAddItemsRecommendButton(TKOListViewItem* item) {
    // Switches the tab between adding existing items and recommending a replacement for one row.
    // At most one row shows the cancel look, and lvIndexSelected remembers which.
    if (_isAddItemRecommendButtonDisabled || !item) return;
    TKOActionButtonInstanceData* button = RecommendButtonOf(item);
    // A hidden button answers taps too; it offers nothing.
    if (!button || !button->Visible) return;
    // The position in the list is used as the index into the flattened rows, so both must be in
    // the same order. An index outside the collection gives a null row, and no recommending starts
    // from it.
    const int index = item->Index();
    auto& rows = addItemModeData.flattenedAreaItemCollection;
    const TFlattenedAreaItemsAndOptions* row = index >= 0 && size_t(index) < rows.size() ? rows[size_t(index)].get()
                                                                                        : nullptr;
    using Kind = TFlattenedAreaItemsAndOptionsType;
    // Set only for rows of an existing item, with or without a recommendation. Accessories and
    // additional recommendations give null and cannot start a replacement.
    TIBF_AreaItem* existing =
        row && (row->kind == Kind::isExisting || row->kind == Kind::isExistingWithRecommendation) && row->itemLink
            ? row->itemLink->areaItem
            : nullptr;
    const auto startRecommending = [&] {
        // The existing item and the row index are stored before the mode changes.
        // DoAddMeasureCountDone later reads both: the item for its class and hash, the index to
        // find the recommendation to remove.
        addItemModeData.areaItemExisting = existing;
        addItemModeData.lvIndexSelected = index;
        item->SetData(RecommendRowNames::ButtonMiddleRight, RecommendButtonLook(true));
        SetAddItemMode(TAddItemMode::aiModeRecommend);
        CloseItemCountDialogDeferred();
    };
    switch (addItemModeData.mode) {
    case TAddItemMode::aiModeAddExisting:
        if (existing) startRecommending();
        return;
    case TAddItemMode::aiModeRecommend:
        // The cancel look marks the active row, so tapping it ends recommending and leaves the
        // recommendation itself unchanged.
        if (button->ForegroundGlyph == QLatin1String("%")) {
            item->SetData(RecommendRowNames::ButtonMiddleRight, RecommendButtonLook(false));
            SetAddItemMode(TAddItemMode::aiModeAddExisting);
            CloseItemCountDialogDeferred();
            return;
        }
        // A row that cannot be recommended for leaves the active row as it is.
        if (!existing) return;
        // The look of the previous row is put back before the new row takes over. The stored index
        // is checked against the list's present length, since the row it pointed to may no longer
        // exist.
        if (TKOListViewItem* previous = addItemModeData.lvIndexSelected >= 0 &&
                                                addItemModeData.lvIndexSelected < view.lvAddItemsInArea->Items().Count()
                                            ? view.lvAddItemsInArea->Items()[addItemModeData.lvIndexSelected]
                                            : nullptr)
            previous->SetData(RecommendRowNames::ButtonMiddleRight, RecommendButtonLook(false));
        startRecommending();
        return;
    default: return;
    }
}

// ---- the count dialog's Done ------------------------------------------------------------------------

void TControllerListViewDisplay::DoAddMeasureCountDone() {
    // Without a dialog or a written count there is nothing to add, and the tab's state stays as it
    // is.
    if (!itemCountDialog || !itemCountDialog->CountWritten()) return;
    // Both buttons go off before any work starts, so the same count cannot be confirmed twice
    // while the adds run.
    itemCountDialog->btnDone->SetEnabled(false);
    itemCountDialog->btnEdit->SetEnabled(false);
    bool numeric = false;
    int count = itemCountDialog->edtCount->GetText().trimmed().toInt(&numeric);
    // The count must be a whole number: " 3 " gives 3 after trimming, while "2.5" or an empty
    // field gives 0.
    if (!numeric) count = 0;
    TIBF_File* file = application.CurrentFile();
    TAddItemModeData& data = addItemModeData;

    // The class decides: a replacement of the existing item's class is an exchange,
    // any other an additional item.
    if (data.mode != TAddItemMode::aiModeAddExisting && data.areaItemExisting && data.itemReplacement)
        data.mode = data.areaItemExisting->ClassIdentifier().toLower() == data.itemReplacement->classIdentifier.toLower()
                        ? TAddItemMode::aiModeRecommend
                        : TAddItemMode::aiModeRecommendAdditional;

    // The tab back in add-existing after an additional or associated add.
    const auto resetAddMeasureControls = [this] {
        // Undoes what the add-measure mode set up: button text, locked fields, navigation, mode
        // and search filter. It does not close the dialog or refill the lists; that happens at the
        // end of the method.
        view.btnAddAdditionalItem->SetText(QStringLiteral("Add Measure"));
        view.lvAddItemsInArea->SetEnabled(true);
        view.edtAddAdrea->SetEnabled(true);
        view.btnAddAreaMore->SetEnabled(true);
        // The back button follows its own hidden flag, so the reset does not bring it back where
        // the tab is shown without it.
        view.btnAddItemsBack->SetVisible(!_isAddItemBackButtonHidden);
        view.btnAddItemsBack->SetEnabled(!_isAddItemBackButtonHidden);
        view.NavigationHeader1->btnLeft->SetEnabled(true);
        addItemModeData.mode = TAddItemMode::aiModeAddExisting;
        modeAddItemAddAdditionalRecommendation = false;
        if (vmAddItem) vmAddItem->addItemSearchLookup.Clear();
        if (auto* catalogue = dynamic_cast<TCatalogueLookup*>(application.AreaItemLookup()))
            catalogue->Catalogue().ClearFilter();
        // The search text is emptied along with the stored search and the catalogue's filter, so
        // that the three agree.
        view.edtAddSearchCatalog->SetText(QString());
    };

    // Taken once before the switch; the two modes below that need an area find it by this name.
    const QString areaName = view.edtAddAdrea->GetText();
    switch (data.mode) {
    case TAddItemMode::aiModeRecommend: {
        auto& rows = data.flattenedAreaItemCollection;
        const int selected = data.lvIndexSelected;
        // Found by the index stored when recommending started. If that index is no longer valid,
        // the row is null and no earlier recommendation is removed.
        const TFlattenedAreaItemsAndOptions* row =
            selected >= 0 && size_t(selected) < rows.size() ? rows[size_t(selected)].get() : nullptr;
        // An exchange needs the area, the existing item and the chosen replacement; if one is
        // missing, nothing is added and the mode still goes back to add-existing below.
        if (data.currentArea && data.areaItemExisting && data.itemReplacement)
            AddExchangeMeasure(*data.itemReplacement, CompareIDText(data.currentArea), count,
                               data.areaItemExisting->AreaItemHashID(), row ? row->itemLink : nullptr);
        break;
    }
    case TAddItemMode::aiModeRecommendAdditional: {
        if (areaName.isEmpty() || !file) {
            // Nothing is added; the user is told and gets the tab back to choose or
            // create the area (the add-measure mode locks the area field).
            if (areaName.isEmpty()) ui::Dialogs::ShowMessage(QString::fromLatin1(kAddMeasureNeedsArea));
            resetAddMeasureControls();
            CloseItemCountDialogDeferred();
            break;
        }
        TIBF_Area* area = FindAreaByName(areaName);
        if (!area) {
            area = new TIBF_Area();
            area->SetCompareID(rtl::TGUID::NewGuid());
            area->SetName(areaName);
            // A file without a default schedule gives the new area 0 here, not null.
            area->SetDefault_Operating_Schedule(file->Default_Operating_Schedule().ValueOrDefault(0));
            // The area goes into the file before the measure is added, because the add refers to
            // the area by its compare id and the scripts look it up by that id.
            file->Areas()->Add(area);
            area->Set_File(file);
            InitializeNewAreaHistory(area, application.GetLastFileStageID());
            // The rows still belong to the area shown before. RecommendationKindWithHash searches
            // them for duplicates, so they are replaced with those of the new area; otherwise an
            // item could be renamed because of a recommendation elsewhere.
            data.flattenedAreaItemCollection.clear();
            data.areaItemCollection.reset();
            if (measureEngine) {
                data.areaItemCollection =
                    measureEngine->CollectItemsAndReplacementOptionsForArea(CompareIDText(area), false, QString(), QString());
                data.flattenedAreaItemCollection =
                    measureEngine->FlattenItemsAndReplacementOptionsForArea(*data.areaItemCollection);
            }
        }
        // The area is hashed and then its file, and both are saved before the measure is added, so
        // the area exists in the saved file by the time a target refers to it.
        application.UpdateHash(area, true, true);
        application.UpdateHash(file, true, true);
        application.SaveAnchor();
        data.currentArea = area;
        if (data.itemReplacement) AddAdditionalMeasure(*data.itemReplacement, CompareIDText(area), count);
        resetAddMeasureControls();
        break;
    }
    case TAddItemMode::aiModeAssociatedRecommendation: {
        if (areaName.isEmpty()) {
            CloseItemCountDialogDeferred();
            break;
        }
        TIBF_Area* area = FindAreaByName(areaName);
        if (!area) {
            // An accessory needs a recommendation that is already there, so an unknown area is not
            // created here, unlike for an additional item.
            CloseItemCountDialogDeferred();
        } else {
            data.currentArea = area;
            // This mode uses the row selected in the list, not the stored index of the recommend
            // button. That row's option is the recommendation the accessory is attached to.
            const int selected = view.lvAddItemsInArea->ItemIndex();
            auto& rows = data.flattenedAreaItemCollection;
            const TFlattenedAreaItemsAndOptions* row =
                selected >= 0 && size_t(selected) < rows.size() ? rows[size_t(selected)].get() : nullptr;
            const TOptionalReplacement* option =
                row && row->itemLink && row->optionIndex >= 0 &&
                        size_t(row->optionIndex) < row->itemLink->optionalReplacements.size()
                    ? row->itemLink->optionalReplacements[size_t(row->optionIndex)].get()
                    : nullptr;
            // A row without a valid option offers no recommendation to attach to, and nothing is
            // added.
            if (option && data.itemReplacement)
                AddAssociatedMeasure(*data.itemReplacement, CompareIDText(area), count, option->responsibleMeasureID,
                                     option->transformationID);
        }
        resetAddMeasureControls();
        break;
    }
    default: break;
    }

    // A new item that is specific and complete needs no recommended info.
    if (automationDataRecommended) {
        // Decides whether the request made by the add is kept for PresentRecommendedInfoRequest.
        // It is dropped if the item does not read, or if it need not be changed and its properties
        // are valid. An item marked as to be changed keeps its request without a validation.
        const std::shared_ptr<const TIBF_AreaItem> item = ViewRecommendedItem(automationDataRecommended->jsonString);
        if (!item) {
            automationDataRecommended.reset();
        } else if (!item->MustBeChanged().ValueOrDefault(false)) {
            TValidation validation;
            if (validation.IsValidProperties(item.get(), true)) automationDataRecommended.reset();
        }
    }

    // The add-existing mode fills the file rows and the search list afresh; the
    // catalogue is then filtered as after an add and the list's catalogue rows follow.
    SetAddItemMode(TAddItemMode::aiModeAddExisting);
    // Needed because the adds changed the engine's measures, and the rows on the screen were built
    // before that.
    RefreshItemsInArea();
    FillExistingSearchListForSearchText();
    CloseItemCountDialogDeferred();
}

void TControllerListViewDisplay::PresentRecommendedInfoRequest() {
    // Moving the request out empties the member first, so a request is presented once and a second
    // call finds nothing.
    std::unique_ptr<TAutomationDataRecommended> request = std::move(automationDataRecommended);
    if (!request) return;
    if (recommendedInfoRequestPresenter)
        recommendedInfoRequestPresenter(*request);
    else
        LogMessage(ltInfo, QStringLiteral("Recommend: no recommended info pop-up for transformation %1")
                               .arg(request->tranformationID));
}

// ---- removing the current recommendation ---------------------------------------------------------

void TControllerListViewDisplay::RemoveFirstRecommendation(const TAreaItemWithOptions* itemWithOptions) {
    // Nothing to do for an item without a recommendation. Otherwise the first option is the one
    // removed, which matches the rule of one exchange per area.
    if (!itemWithOptions || itemWithOptions->optionalReplacements.empty() || !measureEngine) return;
    const TOptionalReplacement& option = *itemWithOptions->optionalReplacements.front();
    const QString measureID = option.responsibleMeasureID;
    const QString transformationID = option.transformationID;
    const auto deleteEmptiedMeasure = [&] {
        // A measure that is already gone gives null and is skipped, which is why this can be
        // called twice in a row.
        if (const Measure* measure = measureEngine->GetMeasure(measureID); measure && measure->transformations.IsEmpty())
            measureEngine->DeleteMeasure(measureID);
    };
    QStringList dependents;
    // Takes this area away from the transformation. A true result leads to the deletion of the
    // transformation as well; on false it stays. The ids put into `dependents` are deleted in both
    // cases.
    if (measureEngine->RemoveOccurence(transformationID, measureID, itemWithOptions->areaID, dependents)) {
        measureEngine->DeleteTransformation(transformationID, measureID);
        deleteEmptiedMeasure();
    }
    for (const QString& id : dependents) measureEngine->DeleteTransformation(id, measureID);
    // Checked again because the dependents can be the last ones left. With an exchange and one
    // accessory in a measure, deleting the exchange leaves one transformation and the measure
    // stays; deleting the accessory empties it and the measure goes.
    deleteEmptiedMeasure();
}

// ---- the three adds --------------------------------------------------------------------------------

void TControllerListViewDisplay::AddExchangeMeasure(TViewModelReplacementTableData& r, const QString& areaID, int count,
                                                    const QString& existingHash,
                                                    const TAreaItemWithOptions* replacing) {
    // Created up front and filled along the way. The paths that add nothing reset it, so that no
    // info is asked for an item that does not exist.
    automationDataRecommended = std::make_unique<TAutomationDataRecommended>();
    TIBF_AreaItem* existing = FindAreaItemByHash(application.CurrentFile(), existingHash);
    // The pick is read before the current recommendation is removed. A pick that cannot be read
    // returns below with the old recommendation still in place.
    RecommendSource source = ResolveRecommendSource(*this, r);
    if (!source.ok || !measureEngine) {
        automationDataRecommended.reset();
        // The origin fromFile ends up here because ResolveRecommendSource does not resolve it; the
        // file is still saved.
        if (r.itemType == RecommendOrigin::fromFile) application.SaveAnchor();
        return;
    }
    TMeasuresEngine& engine = *measureEngine;
    // The item's current recommendation in this area goes first (one exchange per area),
    // unless it is the very transformation picked again.
    if (replacing && !replacing->optionalReplacements.empty()) {
        const TOptionalReplacement& first = *replacing->optionalReplacements.front();
        // Compares the ids ignoring letter case. Removing the recommendation when it is the picked
        // transformation could delete the very entry the area is to be targeted at next.
        const bool samePick = r.itemType == RecommendOrigin::fromExistingMeasureWithSameHash &&
                              first.responsibleMeasureID.compare(r.measureID, Qt::CaseInsensitive) == 0 &&
                              first.transformationID.compare(r.transformationID, Qt::CaseInsensitive) == 0;
        if (!samePick) RemoveFirstRecommendation(replacing);
    }

    QString json = source.json;
    Measure* measure = nullptr;
    QString transformationID;
    switch (r.itemType) {
    case RecommendOrigin::fromExistingMeasureWithSameHash:
        // When the scripts change the item, it no longer equals the one in the picked
        // transformation. It then becomes a new transformation in the collector measure, with the
        // row's costs, and the shared one is left alone.
        if (ApplyAddScriptsToJSON(*this, json, areaID, existing)) {
            measure = GetCustomCollectorMeasure();
            if (!measure) break;
            transformationID = engine.AppendExchangeItem(existingHash, json, measure->id);
            // The row is pointed at the new transformation, so that r.measureID is right for the
            // request below in both branches.
            r.transformationID = transformationID;
            r.measureID = measure->id;
            TargetAndCosts(engine, r, transformationID, measure->id, areaID, count, true);
        } else {
            // Unchanged item: the area is added as one more target of the existing transformation,
            // whose costs stay as they are.
            transformationID = r.transformationID;
            TargetAndCosts(engine, r, transformationID, r.measureID, areaID, count, false);
        }
        automationDataRecommended->measureID = r.measureID;
        break;
    case RecommendOrigin::fromProgramMeasureAutoItem:
        // The copy is made here and kept, because the shared code below assigns a measure for the
        // other origins and leaves it alone for this one.
        measure = AddTemplateCopy(engine, source, r.autoItemIndex);
        json = source.json;
        [[fallthrough]];
    default:
        if (r.itemType == RecommendOrigin::fromCatalog || r.itemType == RecommendOrigin::fromUsedInOtherMeasure)
            measure = GetCustomCollectorMeasure();
        else if (r.itemType == RecommendOrigin::fromExistingMeasureAutoItem)
            measure = source.measure;
        if (!measure) break;
        // The result is not needed: a new transformation is made in any case, from the text as the
        // scripts left it.
        ApplyAddScriptsToJSON(*this, json, areaID, existing);
        transformationID = engine.AppendExchangeItem(existingHash, json, measure->id);
        TargetAndCosts(engine, r, transformationID, measure->id, areaID, count, true);
        automationDataRecommended->measureID = measure->id;
        break;
    }
    // Still empty when no measure was available to hold the item. The request is dropped then, as
    // there is no transformation it could name.
    if (transformationID.isEmpty()) {
        automationDataRecommended.reset();
        return;
    }
    automationDataRecommended->tranformationID = transformationID;
    automationDataRecommended->jsonString = json;
    automationDataRecommended->existingItem = existing;
    application.SaveAnchor();
}

void TControllerListViewDisplay::AddAdditionalMeasure(TViewModelReplacementTableData& r, const QString& areaID,
                                                      int count) {
    // Cleared first, and the new request is handed over in the last line, so each early return
    // leaves no request behind.
    automationDataRecommended.reset();
    RecommendSource source = ResolveRecommendSource(*this, r);
    if (!source.ok || !measureEngine) return;
    TMeasuresEngine& engine = *measureEngine;
    QString json = source.json;
    auto request = std::make_unique<TAutomationDataRecommended>();
    switch (r.itemType) {
    case RecommendOrigin::fromExistingMeasureWithSameHash: {
        const bool changed = PrepareAdditionalItemJSON(*this, json, areaID);
        // A changed or renamed item gets its own transformation in the same measure, and the row
        // is pointed at it. An unchanged one reuses the picked transformation, and `changed` then
        // keeps its costs from being overwritten.
        if (changed) r.transformationID = engine.AppendAddItem(json, r.measureID);
        TargetAndCosts(engine, r, r.transformationID, r.measureID, areaID, count, changed);
        request->measureID = r.measureID;
        request->tranformationID = r.transformationID;
        // Read back from the engine, so the text is that of the transformation actually used, new
        // or reused.
        request->jsonString = StoredItemText(engine, r.measureID, r.transformationID);
        break;
    }
    default: {
        Measure* measure = nullptr;
        if (r.itemType == RecommendOrigin::fromProgramMeasureAutoItem) {
            // The copy supplies both the measure and the text: the item then belongs to the copy
            // and not to the template.
            measure = AddTemplateCopy(engine, source, r.autoItemIndex);
            json = source.json;
        } else if (r.itemType == RecommendOrigin::fromExistingMeasureAutoItem) {
            measure = source.measure;
        } else {
            measure = GetCustomCollectorMeasure();
        }
        if (!measure) return;
        // The result can be ignored here, since this branch creates a new transformation whether
        // or not the text changed.
        PrepareAdditionalItemJSON(*this, json, areaID);
        const QString transformationID = engine.AppendAddItem(json, measure->id);
        TargetAndCosts(engine, r, transformationID, measure->id, areaID, count, true);
        request->measureID = measure->id;
        request->tranformationID = transformationID;
        // For a catalogue item the request takes the text as the engine stored it; the other
        // origins use the text that was passed in.
        request->jsonString = r.itemType == RecommendOrigin::fromCatalog
                                  ? StoredItemText(engine, measure->id, transformationID)
                                  : json;
        break;
    }
    }
    automationDataRecommended = std::move(request);
}

void TControllerListViewDisplay::AddAssociatedMeasure(TViewModelReplacementTableData& r, const QString& areaID, int count,
                                                      const QString& targetMeasureID,
                                                      const QString& targetTransformationID) {
    automationDataRecommended = std::make_unique<TAutomationDataRecommended>();
    RecommendSource source = ResolveRecommendSource(*this, r);
    // Nothing has been changed yet at this point, so a failed pick leaves the recommendation
    // without the accessory and otherwise as it was.
    if (!source.ok || !measureEngine) {
        automationDataRecommended.reset();
        return;
    }
    TMeasuresEngine& engine = *measureEngine;
    QString json = source.json;
    // The accessory follows the recommendation in the recommendation's own measure.
    ApplyAddScriptsToJSON(*this, json, areaID, nullptr);
    // Whatever the pick's origin, only its text is used: a template is not copied and no collector
    // is looked for. The new transformation hangs on the recommendation's transformation, so that
    // RemoveOccurence can report dependents within one measure.
    const QString associatedID = engine.AppendAssociateItem(targetTransformationID, json, targetMeasureID);
    // An accessory is always a new transformation, so it takes the row's costs and lifetime.
    TargetAndCosts(engine, r, associatedID, targetMeasureID, areaID, count, true);
    automationDataRecommended->measureID = targetMeasureID;
    automationDataRecommended->tranformationID = associatedID;
    automationDataRecommended->jsonString = json;
    if (r.itemType == RecommendOrigin::fromExistingMeasureWithSameHash) {
        // The row described the picked transformation until now; it is pointed at the accessory
        // just created, and the request takes the stored text of that accessory.
        r.transformationID = associatedID;
        r.measureID = targetMeasureID;
        automationDataRecommended->jsonString = StoredItemText(engine, targetMeasureID, associatedID);
    }
}
