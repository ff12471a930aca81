// The item info pop-up's recommendations: "Recommend" replaces the existing item by a
// catalogue item of its class (an "exchange" transformation), "Additional Measure"
// puts a catalogue item of another class of the area's module next to it (an
// "associated" transformation). Every recommendation made here goes into one collector
// measure of the file, found or copied from the first custom measure template, and
// gets an editor panel of its own; Done writes the edited items back into their
// transformations (ItemInfoPopup.cpp).

#include "screens/items/ItemInfoPopup.h"

#include "app/ApplicationObject.h"
#include "app/AreaItemLookup.h"
#include "app/StyledButtons.h"
#include "casefile/AreaItemLookup.h"
#include "casefile/StageHelpers.h"
#include "controls/listview/ListView.h"
#include "controls/listview/ListViewItems.h"
#include "controls/listview/MultiDetailAppearance.h"
#include "controls/listview/MultiDetailObjects.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/expression/ItemHooks.h"
#include "engine/proposal/CatalogueFundingFilter.h"
#include "engine/proposal/MeasureTemplates.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "model/programlibrary/CatalogueImport.h"
#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ScrollBox.h"
#include "platform/ui/Timer.h"
#include "screens/items/DefaultViewController.h"
#include "screens/items/DetailViewLayoutGenerator.h"

#include <algorithm>

using listview::TKOListViewItem;
using RecommendRowNames = listview::TKOMultiDetailAppearanceNames;

namespace {

// Builds the data of one row button as a new object, which FillRecommendationList moves into the
// row. A button with visible false still gets its text, glyphs and colours.
std::unique_ptr<listview::TKOActionButtonInstanceData> RecommendRowButton(bool visible, const QString& text,
                                                                          const QString& backgroundGlyph,
                                                                          const QString& foregroundGlyph,
                                                                          ui::TAlphaColor back, ui::TAlphaColor front) {
    auto data = std::make_unique<listview::TKOActionButtonInstanceData>();
    data->Visible = visible;
    data->Text = text;
    data->BackgroundGlyph = backgroundGlyph;
    data->ForegroundGlyph = foregroundGlyph;
    data->BackgroundGlyphColor = back;
    data->ForegroundGlyphColor = front;
    return data;
}

// Reaches the catalogue by casting the application's lookup to TCatalogueLookup. Null when the
// application has no lookup or one of another kind; FilterCatalogue then tells the user, and
// CatalogueRows returns no rows. The caller does not own the result.
TAreaItemLookup* ItemInfoCatalogue(TKOApplication& application) {
    auto* lookup = dynamic_cast<TCatalogueLookup*>(application.AreaItemLookup());
    return lookup ? &lookup->Catalogue() : nullptr;
}

}  // namespace

// ---- the buttons ------------------------------------------------------------------------------

void TSubControllerItemInfo::DoRecommendClick() {
    // Building and client info have no area item to recommend for, and without an engine there is
    // no measure to hold a recommendation.
    if (!areaItemObject || !dto.measureEngine || closing) return;
    // Comes before the search because it also rehashes an item that was edited here, and the
    // search below looks the item up by that hash.
    if (!CheckName()) return;
    // No new item, transformation or measure exists yet, hence the nulls and the empty ID.
    // DoAdditionalMeasureClick does not ask this question.
    if (!ItemHooks().HandleOnIsCompleteQuery(application.CurrentFile(), areaItemObject->Area(), areaItemObject, nullptr,
                                             nullptr, QString())) {
        ui::Dialogs::ShowMessage(QString::fromLatin1(kIncomplete));
        return;
    }
    // Both values stay in members because they are needed after this click: FillRecommendationList
    // filters by them, and replaceOnly decides in DoRecommendationButtonClick what a pick makes.
    aiClassName = areaItemObject->GetClassIdentifier();
    replaceOnly = true;
    // False means that FilterCatalogue has already shown its message, so nothing more is said
    // here.
    if (!PrepareRecommendationSearch(areaItemObject->AreaItemHashID(), true)) return;
    const std::vector<const TBOSearchItem*> rows = CatalogueRows();
    // Four outcomes: no hit gives a message; one hit with a replacement present asks first; one
    // hit without a replacement is taken at once; two or more hits open the list, where the
    // question about an existing replacement follows the pick.
    if (rows.empty()) {
        ui::Dialogs::ShowMessage(QString::fromLatin1(kNoRecommendations));
    } else if (rows.size() == 1 && replacementItem) {
        // The answer may arrive after the catalogue was filtered again, so the callback holds a
        // copy of the entry, not a pointer from the row list. The weak pointer is tested before
        // the captured this is used.
        const TBOSearchItem entry = *rows.front();
        std::weak_ptr<int> guard = alive;
        ui::Dialogs::MessageDlg(QString::fromLatin1(kReplaceQuestion), ui::MsgDlgType::Confirmation,
                                ui::mbYes | ui::mbNo | ui::mbCancel, ui::mbYes,
                                [this, guard, entry](ui::TModalResult result) {
                                    if (!guard.expired()) ReplaceRecommendationDialogClosed(result, entry, false);
                                });
    } else if (rows.size() == 1) {
        const TBOSearchItem entry = *rows.front();
        // An empty text means the catalogue did not hold the item and the user has been told.
        const QString text = LoadCatalogueItemText(entry, nullptr, QString());
        if (!text.isEmpty()) NewReplacement(text);
    } else {
        ShowRecommendationList();
    }
}

void TSubControllerItemInfo::DoAdditionalMeasureClick() {
    if (!areaItemObject || !dto.measureEngine || closing) return;
    if (!CheckName()) return;
    aiClassName = areaItemObject->GetClassIdentifier();
    // With false the search leaves out the existing item's class and keeps to the area's module.
    // Unlike "Recommend", a single hit is not taken at once; the list opens for it too.
    replaceOnly = false;
    if (!PrepareRecommendationSearch(areaItemObject->AreaItemHashID(), false)) return;
    if (CatalogueRows().empty()) {
        ui::Dialogs::ShowMessage(QString::fromLatin1(kNoAdditionalMeasures));
        return;
    }
    ShowRecommendationList();
}

void TSubControllerItemInfo::ShowRecommendationList() {
    TSubViewFrmItemInfo& f = *Frame();
    // Bottom-aligned controls stack by their lower edges: the list's ends above the
    // bar's, so it opens over the bar rather than under it.
    f.layRecommendations->SetPosition({0, f.layBottom->Position().y - f.layRecommendations->Height()});
    f.layRecommendations->SetVisible(true);
    // The panels below are locked while the list is open. Both ways out, the cancel button and a
    // pick, hide the list and enable the scroll box again; a new way out must do both as well.
    f.VertScrollBox1->SetEnabled(false);
    FillRecommendationList();
}

void TSubControllerItemInfo::DoRecommendationCancelClick() {
    Frame()->layRecommendations->SetVisible(false);
    Frame()->VertScrollBox1->SetEnabled(true);
}

// ---- the catalogue -----------------------------------------------------------------------------

bool TSubControllerItemInfo::FilterCatalogue(const QString& searchText, bool replace, bool withFunding,
                                             bool itemFound) {
    // Sets the catalogue's filter and reports its own failures. True means that the filter ran,
    // even when it found nothing, so callers still have to look at CatalogueRows. The filter stays
    // in the catalogue until the next call or ClearFilter.
    TAreaItemLookup* catalogue = ItemInfoCatalogue(application);
    const TIBF_File* file = application.CurrentFile();
    if (!catalogue) {
        ui::Dialogs::ShowMessage(TAreaItemLookup::kNotAvailableMessage);
        return false;
    }
    // Three searches come out of these values. For an item of class X, "Recommend" passes X with
    // strict and no module; "Additional Measure" passes the module and X with exclude, so X itself
    // drops out; an item not found in the file passes the module alone, whatever replace says.
    QString module;
    QString classIdentifier;
    bool strict = false;
    bool exclude = false;
    if (!itemFound) {
        module = dto.classModuleName;
    } else if (replace) {
        classIdentifier = aiClassName;
        strict = true;
    } else {
        module = dto.classModuleName;
        classIdentifier = aiClassName;
        exclude = true;
    }
    // Stays as constructed unless the caller wants funding, a file is open, and either the
    // program's flag is set or the file type is 8. A flag without a value counts as false, and a
    // file of type 8 needs no program.
    TCatalogueFundingFilter funding;
    if (withFunding && file) {
        const TIBF_Program* program = file->_Program();
        if ((program && program->UseFundingSourceFilteringForExistingItems().ValueOrDefault(false)) ||
            int(file->FileType()) == 8)
            funding =
                CatalogueFundingFilter(fundingSourceHelper.get(), file->SelectedFundingSources().ValueOrDefault());
    }
    const QStringList excluded;
    // A failing filter ends in an error dialog and false, so an rtl::Exception does not leave the
    // button handler or the search field's refill.
    try {
        catalogue->Filter(searchText, file ? file->_Program() : nullptr, module, false, true, classIdentifier,
                          &excluded, funding, strict, exclude);
        return true;
    } catch (const rtl::Exception& e) {
        ui::Dialogs::MessageDlg(rtl::MessageOf(e), ui::MsgDlgType::Error, ui::mbOK, ui::mbOK);
        return false;
    }
}

bool TSubControllerItemInfo::PrepareRecommendationSearch(const QString& hash, bool replace) {
    // Drops what an earlier search left behind. A missing catalogue is passed over here because
    // FilterCatalogue reports it.
    if (TAreaItemLookup* catalogue = ItemInfoCatalogue(application)) catalogue->ClearFilter();
    // Only whether the item is found matters here, since that decides which of FilterCatalogue's
    // searches runs. This first search has no search text and applies the funding filter;
    // FillRecommendationList later filters by the typed text without it.
    const bool itemFound = FindAreaItemByHash(application.CurrentFile(), hash) != nullptr;
    return FilterCatalogue(QString(), replace, true, itemFound);
}

std::vector<const TBOSearchItem*> TSubControllerItemInfo::CatalogueRows() const {
    TAreaItemLookup* catalogue = ItemInfoCatalogue(application);
    // A missing catalogue and a list that is not available both look like a search without hits.
    // The entries belong to the catalogue, so callers copy those they keep beyond the next search.
    if (!catalogue || !catalogue->IsListAvailable()) return {};
    return catalogue->FilteredList();
}

void TSubControllerItemInfo::FillRecommendationList() {
    listview::TKOListView& list = *Frame()->lvItems;
    list.BeginUpdate();
    // The selection goes before the rows do, so that no index is left pointing at a removed row.
    list.SetItemIndex(-1);
    list.ClearItems();
    // Cleared together with the rows because the two run in parallel: row i shows shownEntries[i],
    // and a pick relies on that. When the filter fails, both stay empty.
    shownEntries.clear();
    // The rows list the catalogue's entries for the search text; the search keeps the
    // class (and, for additional measures, the module) of the existing item.
    if (FilterCatalogue(Frame()->edtSearch->GetText(), replaceOnly, false, true)) {
        const std::vector<const TBOSearchItem*> rows = CatalogueRows();
        // Caps the list: 350 hits show entries 0 to 200, and the user has to narrow the search to
        // reach the others; 3 hits show all 3.
        const int shown = std::min<int>(int(rows.size()), kMaxRecommendationRows);
        for (int i = 0; i < shown; ++i) {
            const TBOSearchItem& entry = *rows[size_t(i)];
            // One entry is stored for each row added, in the same order. Skipping a row without
            // skipping its entry would make a pick load the wrong item.
            shownEntries.push_back(entry);
            TKOListViewItem* row = list.Items().Add();
            row->SetText(entry.objectCaption);
            auto background = std::make_unique<listview::TKOBackgroundInstanceData>();
            background->Color = 0xFFFFFFFF;
            background->SelectedColor = 0xFF009900;
            background->borderColor = 0xFF777777;
            background->borderSelectedColor = 0xFFEEEEEE;
            background->borderSides = ui::SideBottom;
            row->SetData(RecommendRowNames::Background, std::move(background));
            // Of the three buttons only the middle right one is visible, and it is the one
            // DoRecommendationButtonClick answers to. A change to which button is shown must be
            // made in both places.
            row->SetData(RecommendRowNames::ButtonMiddleLeft,
                         RecommendRowButton(false, QStringLiteral("Used"), QStringLiteral("C"), QStringLiteral("0"),
                                            0xFFEEEEEE, 0xFF000000));
            row->SetData(RecommendRowNames::ButtonMiddleRight,
                         RecommendRowButton(true, QStringLiteral("Recommend"), QStringLiteral("C"), QStringLiteral("c"),
                                            0xFF009900, 0xFF000000));
            row->SetData(RecommendRowNames::ButtonRight,
                         RecommendRowButton(false, QStringLiteral("More..."), QString(), QStringLiteral("#"),
                                            0xFF009900, 0xFF000000));
        }
    }
    // Outside the if, so that a failed filter also ends the update and shows the emptied list.
    list.EndUpdate();
}

QString TSubControllerItemInfo::LoadCatalogueItemText(const TBOSearchItem& entry,
                                                      const TransformationV1* transformation,
                                                      const QString& measureID) {
    // The loaded item lives only within this method; what leaves it is the text. Each user of the
    // text reads an item of its own from it, so the panel's item and the one in the engine's
    // measure do not share an object.
    const std::unique_ptr<TIBF_AreaItem> item = LoadLibraryAreaItemFromCSV(entry.itemID, entry._classIdentifier);
    if (!item) {
        LogMessage(ltInfo, QStringLiteral("Item info: catalogue item %1 of class %2 not found")
                               .arg(entry.itemID.ToString(), entry._classIdentifier));
        ui::Dialogs::MessageDlg(QString::fromLatin1(kCatalogueItemMissing), ui::MsgDlgType::Information, ui::mbOK,
                                ui::mbOK);
        return QString();
    }
    // The hash has to be set before the item is turned into text, since the text is taken from
    // this state of the item.
    application.UpdateHash(item.get(), true, false);
    QString text = SerializeAreaItemToBase64(item.get());
    // The result is not needed: the hooks' changes are already in text when there are any, and
    // otherwise text stands as it was.
    RunItemAddScripts(text, transformation, measureID);
    return text;
}

bool TSubControllerItemInfo::RunItemAddScripts(QString& text, const TransformationV1* transformation,
                                               const QString& measureID) {
    // The hooks need an object, so the text is read into a temporary item, handed to them and
    // written back. A text that cannot be read is left unchanged and gives false.
    const std::unique_ptr<TIBF_AreaItem> copy = TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(text);
    if (!copy) return false;
    const TModifiedProperties changed =
        ItemHooks().HandleOnItemAdd(application.CurrentFile(), areaItemObject ? areaItemObject->Area() : nullptr,
                                    copy.get(), areaItemObject, transformation, measureID);
    // Without changes the caller's text is kept as it is instead of being written anew.
    if (changed.empty()) return false;
    text = SerializeToBase64(copy.get());
    return true;
}

// ---- a pick ----------------------------------------------------------------------------------

void TSubControllerItemInfo::DoRecommendationButtonClick(TKOListViewItem* row, const QString& objectName) {
    // The list reports clicks by the name of the object hit; anything but the visible "Recommend"
    // button is ignored.
    if (objectName != RecommendRowNames::ButtonMiddleRight || !row || closing) return;
    // Translates the row into its entry by position. The bounds check covers a row that is no
    // longer in the list.
    const int index = Frame()->lvItems->Items().IndexOf(row);
    if (index < 0 || size_t(index) >= shownEntries.size()) return;
    // A copy, because refilling the list clears shownEntries while the question below may still be
    // open.
    const TBOSearchItem entry = shownEntries[size_t(index)];
    const QString text = LoadCatalogueItemText(entry, nullptr, QString());
    if (!text.isEmpty()) {
        GetRecommendationMeasure();
        // Here the loaded text has only shown that the catalogue holds the item.
        // ReplaceRecommendationDialogClosed loads it again once the answer is known.
        if (replaceOnly && replacementItem) {
            std::weak_ptr<int> guard = alive;
            ui::Dialogs::MessageDlg(QString::fromLatin1(kReplaceQuestion), ui::MsgDlgType::Confirmation,
                                    ui::mbYes | ui::mbNo | ui::mbCancel, ui::mbYes,
                                    [this, guard, entry](ui::TModalResult result) {
                                        if (!guard.expired()) ReplaceRecommendationDialogClosed(result, entry, true);
                                    });
        } else if (replaceOnly) {
            NewReplacement(text);
        } else {
            NewAssociatedItem(text);
        }
    }
    // The list closes after every accepted pick, also when the item could not be loaded or the
    // question is still unanswered.
    Frame()->layRecommendations->SetVisible(false);
    Frame()->VertScrollBox1->SetEnabled(true);
}

// Yes puts the entry in place of the current replacement, No adds it as an associated item beside
// it, and any other answer changes nothing. fromList tells whether the entry was picked in the
// list or was the single hit of "Recommend".
void TSubControllerItemInfo::ReplaceRecommendationDialogClosed(int result, const TBOSearchItem& entry, bool fromList) {
    if (closing || !view) return;
    if (result == ui::mrYes && replacementItem) {
        // For a single hit the add hooks see the transformation about to be replaced; for a list
        // pick they see none. The pointer leads into the engine's measures, so it must be used
        // before RemoveRecommendation, which can delete what it points to.
        const TransformationV1* transformation = fromList ? nullptr : replacementItem->transformation;
        const QString measureID = fromList ? QString() : replacementItem->measureID;
        const QString text = LoadCatalogueItemText(entry, transformation, measureID);
        // Loading comes before the removal, so an item the catalogue lacks leaves the current
        // recommendation untouched.
        if (text.isEmpty()) return;
        // Works from the panel's transformation and measure IDs, so it has to run before
        // AppendReplacement overwrites them.
        RemoveRecommendation(*replacementItem);
        // The old editors go with their header before the panel takes the new item.
        replacementItem->generatedViewController->FreeView();
        replacementItem->generatedViewController.reset();
        std::unique_ptr<TIBF_AreaItem> item = TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(text);
        if (!item) return;
        replacementItem->TakeItem(std::move(item));
        replacementItem->shown.reset();  // a new recommendation, written back whole
        // The new item is rehashed before AppendReplacement turns it into the text that the engine
        // stores.
        application.UpdateHash(replacementItem->Item(), false, true);
        // Must precede the new editors: it sets the panel's transformation and measure ID, which
        // RecreateObjectEditor hands to the view controller.
        AppendReplacement(*replacementItem);
        ShowRecommendationPanel(RecreateObjectEditor(
            *replacementItem, QStringLiteral("Recommended Measure: ") + replacementItem->Item()->Name()));
    } else if (result == ui::mrNo) {
        GetRecommendationMeasure();
        const QString text = LoadCatalogueItemText(entry, nullptr, QString());
        if (!text.isEmpty()) NewAssociatedItem(text);
    }
}

// ---- the measures ----------------------------------------------------------------------------

Measure* TSubControllerItemInfo::GetRecommendationMeasure() {
    // Returns the first measure that can collect recommendations, or else adds one from the
    // template. Null when there is no engine, no measure list or no usable template; the methods
    // that build on the result check for it.
    TMeasuresEngine* engine = dto.measureEngine;
    if (!engine || !engine->GetMeasures()) return nullptr;
    for (Measure* measure : engine->GetMeasures()->items) {
        if (!measure) continue;
        // All conditions must hold. A measure with empty usage, no program ID and a handling that
        // does not allow items from multiple measures fits; the same measure with a program ID, or
        // marked as single area, is passed over. One without any handling never fits.
        if ((measure->usage.isEmpty() || measure->usage == QStringLiteral("Collection")) &&
            measure->programID.isEmpty() && measure->scopeHandling && !measure->isSingleAreaMeasure &&
            !measure->scopeHandling->allowItemsFromMultipleMeasures)
            return measure;
    }
    TMeasureTemplates templates;
    templates.SetFile(nullptr, false);
    if (templates.measures.empty() || !templates.measures.front() || templates.measures.front()->items.IsEmpty()) {
        LogMessage(ltInfo, QStringLiteral("Item info: no custom measure template for the recommendations"));
        return nullptr;
    }
    const QString id = engine->AddMeasure(templates.measures.front()->items.First(), false);
    // Set as soon as the measure is added, so that Done writes the measures even if no
    // recommendation follows.
    measuresChanged = true;
    Measure* measure = engine->GetMeasure(id);
    // The handling the engine gives every measure it reads, so that the next
    // recommendation of this pop-up finds this measure instead of copying another.
    if (measure) measure->SupplyDefaultHandling();
    return measure;
}

void TSubControllerItemInfo::AppendReplacement(TSubControllerRecommendationObject& panel) {
    TMeasuresEngine* engine = dto.measureEngine;
    TIBF_AreaItem* item = panel.Item();
    // Searched for afresh rather than taken from panel.measureID, because RemoveRecommendation
    // deletes a measure that it has emptied.
    Measure* measure = GetRecommendationMeasure();
    if (!engine || !item || !measure) return;
    measuresChanged = true;
    const QString text = SerializeAreaItemToBase64(item);
    // The exchange is keyed by the existing item's hash, so that hash is brought up to date
    // immediately before it is read.
    application.UpdateHash(areaItemObject, false, true);
    const QString transformationID = engine->AppendExchangeItem(areaItemObject->AreaItemHashID(), text, measure->id);
    // From here on the panel can be found again: RemoveRecommendation needs both IDs, and the
    // editors need the transformation.
    panel.measureID = measure->id;
    panel.transFormationID = transformationID;
    panel.transformation = engine->GetTransformation(measure->id, transformationID);
    // The replacement takes over the existing item's count for this area, but at least 1: a count
    // of 5 gives 5, while 0 or no value gives 1.
    engine->AppendAreaTargetCount(transformationID, measure->id, CompareIDText(areaItemObject->Area()),
                                  std::max<int32_t>(1, areaItemObject->ItemCount().ValueOrDefault(0)));
    // Costs without a value are stored as 0. Material comes before labor in this call.
    engine->UpdateItemCosts(transformationID, item->MaterialCost().ValueOrDefault(0),
                            item->LaborCost().ValueOrDefault(0), 0, 0, 0, 0, 0, 0, 0, measure->id, QString());
    engine->UpdateFile();
    // Once a replacement exists the existing item's editors are locked, so its fields are no
    // longer edited under the hash the exchange was just keyed by.
    if (existingItem && existingItem->layoutGeneratedContent) existingItem->layoutGeneratedContent->SetEnabled(false);
}

void TSubControllerItemInfo::NewReplacement(const QString& text) {
    // Read before replacementItem is assigned, so a text that cannot be read leaves the pop-up as
    // it was.
    std::unique_ptr<TIBF_AreaItem> item = TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(text);
    if (!item) return;
    // Made without IDs or an engine because the transformation does not exist yet;
    // AppendReplacement fills these in. Only then may the editors be created.
    replacementItem = std::make_unique<TSubControllerRecommendationObject>(nullptr, false, QString(), QString(),
                                                                           areaItemObject, nullptr);
    replacementItem->TakeItem(std::move(item));
    application.UpdateHash(replacementItem->Item(), false, true);
    AppendReplacement(*replacementItem);
    ShowRecommendationPanel(
        CreateObjectEditor(*replacementItem, Frame()->VertScrollBox1,
                           QStringLiteral("Recommended Measure: ") + replacementItem->Item()->Name(), true, nullptr));
}

// Goes the other way round from NewReplacement: the transformation is made first, and the panel is
// then constructed with its ID and the engine, so that the constructor can look it up.
void TSubControllerItemInfo::NewAssociatedItem(const QString& text) {
    TMeasuresEngine* engine = dto.measureEngine;
    Measure* measure = GetRecommendationMeasure();
    if (!engine || !measure) return;
    measuresChanged = true;
    const QString transformationID =
        engine->AppendAssociateItemToExistingItem(areaItemObject->AreaItemHashID(), text, measure->id);
    // An additional item is counted once for the area, whatever the existing item's count: next to
    // a count of 5 it still gets 1, where a replacement would get 5.
    engine->AppendAreaTargetCount(transformationID, measure->id, CompareIDText(areaItemObject->Area()), 1);
    std::unique_ptr<TIBF_AreaItem> item = TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(text);
    if (!item) return;
    auto panel = std::make_unique<TSubControllerRecommendationObject>(nullptr, true, measure->id, transformationID,
                                                                      areaItemObject, engine);
    panel->TakeItem(std::move(item));
    // Taken before the pointer moves into associatedItems. It stays valid because the vector holds
    // pointers, so neither the move nor later growth relocates the panel itself.
    TSubControllerRecommendationObject& shown = *panel;
    associatedItems.push_back(std::move(panel));
    // The header reads as the system has always spelled it.
    ShowRecommendationPanel(CreateObjectEditor(
        shown, Frame()->VertScrollBox1, QStringLiteral("Additonal Measure: ") + shown.Item()->Name(), true, nullptr));
}

// Takes the recommendation out of this area in the engine and leaves the panel and its editors
// alone; the caller deals with those.
void TSubControllerItemInfo::RemoveRecommendation(TSubControllerRecommendationObject& panel) {
    TMeasuresEngine* engine = dto.measureEngine;
    if (!engine) return;
    measuresChanged = true;
    const QString areaID = CompareIDText(areaItemObject->Area());
    // Looks the measure up by ID on each call, since an earlier call may already have deleted it.
    // A measure that still holds transformations stays.
    const auto deleteEmptied = [engine](const QString& measureID) {
        if (Measure* measure = engine->GetMeasure(measureID))
            if (measure->transformations.IsEmpty()) engine->DeleteMeasure(measureID);
    };
    QStringList dependent;
    // Removing the area's occurrence does not always end the transformation: it is deleted only
    // when the call returns true. The call also fills dependent with further transformations of
    // the same measure.
    if (engine->RemoveOccurence(panel.transFormationID, panel.measureID, areaID, dependent)) {
        engine->DeleteTransformation(panel.transFormationID, panel.measureID);
        deleteEmptied(panel.measureID);
    }
    // Runs whatever the call above returned.
    for (const QString& id : dependent) {
        engine->DeleteTransformation(id, panel.measureID);
        deleteEmptied(panel.measureID);
    }
}

ui::Control* TSubControllerItemInfo::RecreateObjectEditor(TSubControllerRecommendationObject& panel,
                                                          const QString& headerText) {
    // Rebuilds the content inside the layout the panel already has, so the replacement keeps its
    // place in the scroll box. The caller must have freed the old view first and given the panel
    // its new item and transformation.
    panel.headerControl = CreateEditorHeader(headerText, panel.layoutGeneratedContent);
    panel.generatedViewController = std::make_unique<TDefaultViewController>(dto.doNotEvaluateExpressions, nullptr);
    TIBF_AreaItem* item = panel.Item();
    // The editors open only for an item marked MustBeChanged in a file that is not read-only. A
    // mark without a value counts as false.
    const bool enabled = !application.IsCurrentFileReadOnly() && item && item->MustBeChanged().ValueOrDefault(false);
    ui::Layout* layout = panel.layoutGeneratedContent;
    layout->BeginUpdate();
    try {
        // The controller gets its object before CreateView builds the editors for it.
        panel.generatedViewController->SetBusinessObject(panel.areaItem, true, panel.existingItem, panel.transformation,
                                                         panel.measureID);
        layout->SetEnabled(enabled);
        panel.generatedViewController->CreateView(layout, Frame()->cbInventory, enabled, false);
        if (!enabled) CollapseGroups(layout);
        panel.generatedViewController->LayoutGenerator().AdjustLayoutParent(layout);
    } catch (const std::exception& e) {
        // Ends the update on the failing path too, as an unmatched BeginUpdate would leave the
        // layout suspended. The error then goes on to the caller with the view prefix before its
        // message.
        layout->EndUpdate();
        throw rtl::Exception(QString::fromLatin1(kCreateViewError) + rtl::MessageOf(e));
    }
    layout->EndUpdate();
    return panel.headerControl;
}

void TSubControllerItemInfo::ShowRecommendationPanel(ui::Control* header) {
    // Stores the new panel's header and leaves the rest to the timer, which fires after the
    // current handler has returned. A second call before that replaces the header, so the latest
    // panel counts.
    scrollboxControl = header;
    scrollboxUpdateTimer->SetEnabled(true);
}
