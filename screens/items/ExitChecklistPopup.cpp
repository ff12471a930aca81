/*
 * Shows a checklist with three tabs: object classes the program expects but the file lacks,
 * objects that fail validation, and how the program's measures qualify. FillView wires the
 * handlers, gathers templates, file items and a measure engine, runs the checks and fills the
 * lists. Rows hold only an index into the data behind their list, so a list must be refilled
 * whenever that data changes. A row's button opens a second pop-up; closing it runs the checks
 * again, and the closed pop-up is freed on a later timer tick.
 */
#include "screens/items/ExitChecklistPopup.h"

#include "app/ApplicationObject.h"
#include "app/StyledButtons.h"
#include "casefile/StageHelpers.h"
#include "casefile/UniqueAreasAndItems.h"
#include "controls/listview/ListItemControls.h"
#include "controls/listview/ListItemObjects.h"
#include "controls/listview/ListView.h"
#include "controls/listview/ListViewSetups.h"
#include "controls/listview/MultiDetailAppearance.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/expression/PropertyValidation.h"
#include "engine/proposal/MeasureQualification.h"
#include "engine/proposal/MeasureTemplates.h"
#include "engine/proposal/MeasuresEngine.h"
#include "engine/proposal/ReplacementOptions.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "model/objectgraph/DecodedAreaItems.h"
#include "platform/json/JsonBinding.h"
#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/TextControl.h"
#include "platform/ui/Timer.h"
#include "screens/frames/FrameParts.h"
#include "screens/frames/SearchInfoHeader.h"
#include "screens/items/MeasureInfoPopup.h"
#include "screens/items/PopupParts.h"

#include <algorithm>

using namespace listview;

namespace {

using ChecklistRowNames = TKOMultiDetailAppearanceNames;
using TChecklistRowType = TControllerControllerExitChecklistDTOItemType;

constexpr ui::TAlphaColor kChecklistGrey = 0xFFEEEEEE;
constexpr ui::TAlphaColor kChecklistGreen = 0xFF009900;
// The delay only has to let the running handler return before the timer's work starts, so it is
// kept short.
constexpr int kChecklistTimerMs = 10;

std::unique_ptr<TKOActionButtonInstanceData> ChecklistButton(const QString& text, const QString& background,
                                                             const QString& foreground,
                                                             ui::TAlphaColor foregroundColor) {
    auto data = std::make_unique<TKOActionButtonInstanceData>();
    data->Visible = true;
    data->Text = text;
    data->BackgroundGlyph = background;
    data->ForegroundGlyph = foreground;
    data->BackgroundGlyphColor = kChecklistGrey;
    data->ForegroundGlyphColor = foregroundColor;
    return data;
}

std::unique_ptr<TKOBackgroundInstanceData> ChecklistBackground(ui::TAlphaColor color, ui::TAlphaColor selected) {
    auto background = std::make_unique<TKOBackgroundInstanceData>();
    background->Color = color;
    background->SelectedColor = selected;
    background->borderColor = 0xFF777777;
    background->borderSelectedColor = kChecklistGrey;
    background->borderSides = ui::SideBottom;
    return background;
}

// A grey box with a description over a tab's list.
ui::Label* AddDescriptionBox(ui::Component* owner, ui::Control* tab, const QString& name, ui::Rectangle*& box) {
    // The box goes back through the reference because the label is the return value. Its name is
    // built by dropping the first three characters: "lblMissingDetailDataDescription" gives
    // "rectMissingDetailDataDescription", so the name passed in must start with a three-letter
    // prefix.
    box = new ui::Rectangle(owner);
    box->SetName(QStringLiteral("rect") + name.mid(3));
    box->SetAlign(ui::AlignLayout::Top);
    box->SetHeight(48);
    box->SetStrokeKind(ui::BrushKind::None);
    box->SetPadding(ui::Bounds(12, 4, 12, 4));
    box->SetParent(tab);
    ui::Label* label = frames::AddLabel(owner, box, name, ui::AlignLayout::Client, 15, 0xFF333333);
    label->SetTextAlign(ui::TextAlign::Leading);
    label->SetWordWrap(true);
    return label;
}

// Gives the lookup one text for a measure, made of title, code and type. The cast relies on the
// lookup holding nothing but measures, which InitializeMeasureLookup ensures.
QString MeasureCaption(rtl::TObject* object) {
    const auto* measure = static_cast<const Measure*>(object);
    return measure->title + QLatin1Char(' ') + measure->uniqueMeasureCode + QLatin1Char(' ') + measure->measureType;
}

// The tests go from strongest to weakest: both levels met, then level 1 alone, then no match. The
// order matters, since a fully qualified measure would also pass the second test. A null result,
// meaning the engine reported nothing for the measure, reads as no match.
QString PreQualificationDetail(const Measure& measure, const TMeasureQualificationResult* pre) {
    if (pre && pre->level1Qualified && pre->level2Qualified)
        return rtl::Format(QStringLiteral("%s / Qualified items are present in the file."),
                           {measure.uniqueMeasureCode});
    if (pre && pre->level1Qualified)
        return rtl::Format(QStringLiteral("%s / applicable items are present in File but precondition does not match."),
                           {measure.uniqueMeasureCode});
    return rtl::Format(QStringLiteral("%s / there are no matching (%s) items in the File."),
                       {measure.uniqueMeasureCode, measure.preConditionScope});
}

// The pre-qualification is looked at only when the post-qualification is complete. A measure that
// meets both post levels but only the first pre level therefore reads "Measure is not pre
// qualified.", while one with an incomplete post result gets the same text whatever its pre result
// is.
QString PostQualificationDetail(const Measure& measure, const TMeasureQualificationResult* pre,
                                const TMeasureQualificationResult* post) {
    if (post && post->level1Qualified && post->level2Qualified) {
        if (pre && pre->level1Qualified && pre->level2Qualified)
            return rtl::Format(QStringLiteral("%s / Measure is post qualified."), {measure.measureType});
        return rtl::Format(QStringLiteral("%s / Measure is not pre qualified."), {measure.measureType});
    }
    if (post && post->level1Qualified)
        return rtl::Format(
            QStringLiteral("%s / applicable recommended items are present in File but postcondition does not match."),
            {measure.measureType});
    return rtl::Format(QStringLiteral("%s / there are no matching (%s) recommended items in the File."),
                       {measure.measureType, measure.postConditionScope});
}

// The colour of the qualification glyph: pale green qualified, green applicable, black.
ui::TAlphaColor QualificationColor(const TMeasureQualificationResult* pre) {
    // Both greens are the same 009900. The qualified one has alpha 0x80, 128 of 255, and so looks
    // about half as strong as the applicable one.
    if (pre && pre->level1Qualified && pre->level2Qualified) return 0x80009900;
    if (pre && pre->level1Qualified) return 0xFF009900;
    return 0xFF000000;
}

}  // namespace

// ---- frame ---------------------------------------------------------------------------------------

TSubViewFrmExitChecklist::TSubViewFrmExitChecklist(ui::Component* owner) : TSubViewFrame(owner) {
    // The constructor only builds and names the controls. Handlers, descriptions and data come
    // later from FillView, so the frame can be created without a file.
    SetName(QStringLiteral("SubViewFrmExitChecklist"));
    SetSize(581, 900);
    itempopups::TopBar top = itempopups::AddTopBar(this, this);
    lblTitle = top.title;
    lblTitle->SetText(QStringLiteral("Check List"));
    btnDone = itempopups::AddBarButton(this, top.bar, QStringLiteral("btnDone"), QStringLiteral("Done"));

    tcExitChecklist = new ui::TabControl(this);
    tcExitChecklist->SetName(QStringLiteral("tcExitChecklist"));
    tcExitChecklist->SetAlign(ui::AlignLayout::Client);
    tcExitChecklist->SetMargins(ui::Bounds(10, 0, 10, 10));
    tcExitChecklist->SetTabPosition(ui::TabPosition::Top);
    tcExitChecklist->SetParent(this);

    TIMissingBuildingObjects = tcExitChecklist->Add(QStringLiteral("Missing Building Objects"));
    TIMissingBuildingObjects->SetName(QStringLiteral("TIMissingBuildingObjects"));
    lblMissingBuildingObjectsDescription =
        AddDescriptionBox(this, TIMissingBuildingObjects, QStringLiteral("lblMissingBuildingObjectsDescription"),
                          rectMissingBuildingObjectsDescription);
    sgMissingBuildingObjects = new ui::StringGrid(this);
    sgMissingBuildingObjects->SetName(QStringLiteral("sgMissingBuildingObjects"));
    sgMissingBuildingObjects->SetAlign(ui::AlignLayout::Client);
    sgMissingBuildingObjects->SetAlternatingRowBackground(true);
    // The grid has this one column, so a missing class is a single cell per row, and it is
    // read-only because the list is only a report.
    scMissingBuildingObjects = new ui::StringColumn(sgMissingBuildingObjects);
    scMissingBuildingObjects->SetName(QStringLiteral("scMissingBuildingObjects"));
    scMissingBuildingObjects->SetHeader(QStringLiteral("Missing Objects"));
    scMissingBuildingObjects->SetReadOnly(true);
    sgMissingBuildingObjects->AddColumn(scMissingBuildingObjects);
    sgMissingBuildingObjects->SetParent(TIMissingBuildingObjects);

    TIMissingDetailData = tcExitChecklist->Add(QStringLiteral("Missing Detail Data"));
    TIMissingDetailData->SetName(QStringLiteral("TIMissingDetailData"));
    lblMissingDetailDataDescription = AddDescriptionBox(
        this, TIMissingDetailData, QStringLiteral("lblMissingDetailDataDescription"), rectMissingDetailDataDescription);
    lvMissingDetailData = new TKOListView(this);
    lvMissingDetailData->SetName(QStringLiteral("lvMissingDetailData"));
    lvMissingDetailData->SetAlign(ui::AlignLayout::Client);
    lvMissingDetailData->SetParent(TIMissingDetailData);

    TIQualificationDetails = tcExitChecklist->Add(QStringLiteral("Qualification Details"));
    TIQualificationDetails->SetName(QStringLiteral("TIQualificationDetails"));
    SearchInfoHeader1 = new TSearchInfoHeader(this);
    SearchInfoHeader1->SetIsLargeHeight(true);
    SearchInfoHeader1->SetParent(TIQualificationDetails);

    rectSearchHeader = new ui::Rectangle(this);
    rectSearchHeader->SetName(QStringLiteral("rectSearchHeader"));
    rectSearchHeader->SetAlign(ui::AlignLayout::Top);
    // Only the order of the y values counts for controls aligned to the top: 100000 puts this box
    // after the info header and before the check box with its 200000.
    rectSearchHeader->SetBounds(0, 100000, 560, 44);  // under the info header
    rectSearchHeader->SetStrokeColor(0xFFCCCCCC);
    rectSearchHeader->SetPadding(ui::Bounds(8, 6, 8, 6));
    rectSearchHeader->SetParent(TIQualificationDetails);
    edtSearch = new ui::Edit(this);
    edtSearch->SetName(QStringLiteral("edtSearch"));
    edtSearch->SetAlign(ui::AlignLayout::Client);
    edtSearch->SetFontSize(15);
    edtSearch->SetParent(rectSearchHeader);
    btnSearchIcon = frames::AddSearchMagnifier(this, edtSearch, QStringLiteral("btnSearchIcon"));
    btnClear = frames::AddSearchClearButton(this, edtSearch, QStringLiteral("btnClear"));

    chbApplicableMeasuresOnly = new ui::CheckBox(this);
    chbApplicableMeasuresOnly->SetName(QStringLiteral("chbApplicableMeasuresOnly"));
    chbApplicableMeasuresOnly->SetAlign(ui::AlignLayout::Top);
    chbApplicableMeasuresOnly->SetBounds(0, 200000, 560, 36);  // under the search box
    chbApplicableMeasuresOnly->SetMargins(ui::Bounds(12, 4, 12, 4));
    chbApplicableMeasuresOnly->SetText(QStringLiteral("Show only qualified Measures"));
    chbApplicableMeasuresOnly->SetParent(TIQualificationDetails);

    lvQualificationDetails = new TKOListView(this);
    lvQualificationDetails->SetName(QStringLiteral("lvQualificationDetails"));
    lvQualificationDetails->SetAlign(ui::AlignLayout::Client);
    lvQualificationDetails->SetParent(TIQualificationDetails);
}

// ---- pop-up --------------------------------------------------------------------------------------

TSubControllerExitCheckList::TSubControllerExitCheckList(TKOApplication& application)
    : TSubController(kSizeFactor, TOverlayTap::Done), application(application) {}

// Stopping the timer first keeps a tick from touching the pop-ups during the teardown. The frame
// may be gone already, in which case there are no rows to clear. The lookup is emptied last, after
// the rows built from its measures.
TSubControllerExitCheckList::~TSubControllerExitCheckList() {
    // The pop-ups over the checklist and the rows go before the lists they point into.
    if (deferredCloseTimer) deferredCloseTimer->SetEnabled(false);
    releasingSubControllers.clear();
    tempSubController.reset();
    if (TSubViewFrmExitChecklist* frame = Frame()) {
        frame->lvMissingDetailData->ClearItems();
        frame->lvQualificationDetails->ClearItems();
    }
    itemLookup.Clear();
}

TSubViewFrame* TSubControllerExitCheckList::CreateView(ui::Component* owner) {
    return new TSubViewFrmExitChecklist(owner);
}

// The steps depend on each other. The engine must be chosen before the measures are qualified, the
// measures qualified before the lookup is filled, and all checks done before the lists are drawn.
// The handlers capture this object, so they may run only while it lives.
void TSubControllerExitCheckList::FillView() {
    TSubViewFrmExitChecklist& frame = *Frame();
    frame.edtSearch->SetTextPrompt(QStringLiteral("Search Measures"));
    frame.edtSearch->OnChangeTracking = [this](rtl::TObject*) { DoSearchChange(); };
    frame.btnClear->OnClick = [this](rtl::TObject*) { DoClearSearch(); };
    frame.SearchInfoHeader1->Rectangle1->SetFillColor(kChecklistGrey);
    frame.rectSearchHeader->SetFillColor(0xFFFFFFFF);
    frame.lvQualificationDetails->OnButtonClick = [this](rtl::TObject*, TKOListViewItem* item,
                                                         TKOListItemSimpleControl* object) {
        // A click that hit no control passes an empty name, which the handler then compares with
        // its button names like any other.
        DoQualificationButtonClick(item, object ? object->Name() : QString());
    };
    frame.chbApplicableMeasuresOnly->OnChange = [this](rtl::TObject*) { DoApplicableMeasuresOnlyChange(); };
    frame.lvMissingDetailData->OnButtonClick = [this](rtl::TObject*, TKOListViewItem* item,
                                                      TKOListItemSimpleControl* object) {
        DoMissingDetailButtonClick(item, object ? object->Name() : QString());
    };
    frame.tcExitChecklist->SetActiveTab(frame.TIMissingBuildingObjects);

    itemLookup.SetOnItemLookupObjectToString(MeasureCaption);
    searchCatalog = true;

    frame.lblMissingBuildingObjectsDescription->SetText(
        QStringLiteral("The following Items were defined in the Program but are missing in the file."));
    frame.lblMissingDetailDataDescription->SetText(
        QStringLiteral("The following Items failed Program data validation."));
    frame.rectMissingBuildingObjectsDescription->SetFillColor(kChecklistGrey);
    frame.rectMissingDetailDataDescription->SetFillColor(kChecklistGrey);

    // Both timers are created disabled, so neither fires until a handler switches it on.
    for (std::unique_ptr<ui::Timer>* timer : {&deferredPresentTimer, &deferredCloseTimer}) {
        *timer = std::make_unique<ui::Timer>();
        (*timer)->SetEnabled(false);
        (*timer)->SetInterval(kChecklistTimerMs);
    }
    deferredPresentTimer->OnTimer = [this](rtl::TObject*) { deferredPresentTimer->SetEnabled(false); };

    // The button sets named here must cover those the fill methods put data on: left and right for
    // the measures, the two middle ones for the missing details.
    TGenericListViewSetup(frame.lvQualificationDetails, 0xFFFFFFFF, 0xFFFFF7CC,
                          TGenericListViewSetupButtons{TGenericListViewSetupButton::ActionButtonLeft,
                                                       TGenericListViewSetupButton::ActionButtonRight},
                          false, false);
    TGenericListViewSetup(frame.lvMissingDetailData, 0xFFFFFFFF, 0xFFFFF7CC,
                          TGenericListViewSetupButtons{TGenericListViewSetupButton::ActionButtonMiddleLeft,
                                                       TGenericListViewSetupButton::ActionButtonMiddleRight,
                                                       TGenericListViewSetupButton::ActionButtonRight},
                          false, false);

    TIBF_File* file = application.CurrentFile();
    measureTemplates = std::make_unique<TMeasureTemplates>();
    measureTemplates->SetFile(file, true);
    fileItems = std::make_unique<TUniqueFileItems>(file, true);
    missingDetailDataObjects.clear();
    // An engine handed in by the caller is used as it is, so changes to its transformations reach
    // the caller's engine. Without one, the pop-up creates its own and keeps it in
    // ownMeasureEngine. In both cases measureEngine is a plain pointer that owns nothing.
    measureEngine = dto.measureEngine;
    if (!measureEngine) {
        ownMeasureEngine = std::make_unique<TMeasuresEngine>();
        ownMeasureEngine->SetFile(file);
        measureEngine = ownMeasureEngine.get();
    }

    QualifyMeasures();
    // CheckRecommendedItems walks this collection, so it must be gathered before the checks run.
    fileTransformationItems = measureEngine->CollectTransformationItemsForFile(false, QString());
    InitializeMeasureLookup();
    CollectMissingBuildingObjects();
    // This check must be the first of the four: it empties missingDetailDataObjects, and the other
    // three only append to it.
    CheckExistingItems();
    CheckRecommendedItems();
    CheckBuildingInfo();
    CheckClientInfo();

    frame.edtSearch->SetText(QString());
    frame.lvQualificationDetails->ClearItems();
    FillQualificationList();
    FillMissingObjectsGrid();
    FillMissingDetailList();
    frame.btnDone->OnClick = [this](rtl::TObject*) { Done(); };
}

void TSubControllerExitCheckList::Done() {
    DisableForClosing({Frame() ? Frame()->btnDone : nullptr});
    Close();
}

// ---- the checks ----------------------------------------------------------------------------------

void TSubControllerExitCheckList::CollectMissingBuildingObjects() {
    const TIBF_File* file = application.CurrentFile();
    // Without an open file the program is passed as null.
    const QStringList expected =
        measureTemplates->GetProgramClassIdentifiers(file ? file->_Program() : nullptr);
    QStringList present;
    for (const auto& group : fileItems->Items) {
        if (group->areaItems.empty()) continue;
        // The first item gives the class for its whole group. Several groups can share a class, so
        // it is added to the list only once.
        const QString classIdentifier = group->areaItems.front()->ClassIdentifier();
        if (!present.contains(classIdentifier)) present.append(classIdentifier);
    }
    missingBuildingObjects.clear();
    for (const QString& classIdentifier : expected) {
        // Letter case is ignored here. If the program expects "Window", "Wall" and "Door" and the
        // file holds "window", the first is found and the result after sorting is "Door", "Wall".
        const bool found = std::any_of(present.begin(), present.end(), [&](const QString& p) {
            return rtl::SameText(p, classIdentifier);
        });
        if (!found) missingBuildingObjects.append(classIdentifier);
    }
    std::stable_sort(missingBuildingObjects.begin(), missingBuildingObjects.end(),
                     [](const QString& a, const QString& b) { return rtl::CompareText(a, b) < 0; });
}

// Judges each group by its first item: if that one fails, the group gets a single row, so twelve
// windows in one group show as one row with a count of 12. The row takes the pointers of all the
// group's items, because the info pop-up needs every area they lie in. The pointers are borrowed
// and must not outlive the items.
void TSubControllerExitCheckList::CheckExistingItems() {
    missingDetailDataObjects.clear();
    TValidation validation;
    for (const auto& group : fileItems->Items) {
        if (group->areaItems.empty()) continue;
        TIBF_AreaItem* first = group->areaItems.front();
        // The second argument tells existing items from recommended ones: it is false here and
        // true in CheckRecommendedItems.
        if (validation.IsValidProperties(first, false)) continue;
        auto row = std::make_unique<TControllerControllerExitChecklistDTO>();
        row->itemType = TChecklistRowType::itExisting;
        row->name = first->Name();
        row->totalCount = group->totalItemCount;
        row->areaItems = group->areaItems;
        missingDetailDataObjects.push_back(std::move(row));
    }
}

// Recommended items do not exist as objects in the file; each is stored as JSON text in the action
// of its transformation and is decoded here for validation. Without a collection there is nothing
// to check, and the method adds no rows.
void TSubControllerExitCheckList::CheckRecommendedItems() {
    if (!fileTransformationItems) return;
    TValidation validation;
    for (const auto& entry : fileTransformationItems->items) {
        const TransformationV1* transformation =
            measureEngine->GetTransformation(entry->measureID, entry->transformationID);
        // A transformation without an action has no item to check.
        if (!transformation || !transformation->actionV1) continue;
        const TransformationActionV1& action = *transformation->actionV1;
        // Only read: the decoded item kept for its text, shared with the other readers.
        std::shared_ptr<const TIBF_AreaItem> item;
        // Text that cannot be decoded leaves the item null. The entry is then logged and skipped
        // below, so one bad item does not stop the check of the others.
        try {
            item = TDecodedAreaItems::Shared().View(action.jsonObject);
        } catch (const std::exception& e) {
            LogMessage(ltInfo, QStringLiteral("Check list: the item of measure %1, transformation %2 does not read: %3")
                                   .arg(entry->measureID, entry->transformationID, rtl::MessageOf(e)));
        }
        if (!item || validation.IsValidProperties(item.get(), true)) continue;
        auto row = std::make_unique<TControllerControllerExitChecklistDTO>();
        row->itemType = TChecklistRowType::itRecommended;
        row->name = entry->title;
        row->measureID = entry->measureID;
        row->transformationID = entry->transformationID;
        row->totalCount = entry->totalCount;
        // The row keeps the text and the note, not the decoded item, because the info pop-up takes
        // the text and DoRecommendedInfoClose writes the edited text back. The two IDs above lead
        // back to the transformation.
        row->jsonString = action.jsonObject;
        row->note = action.note;
        missingDetailDataObjects.push_back(std::move(row));
    }
}

// Adds at most one row, since a file has a single building info. The object goes into otherObject
// and areaItems stays empty; the click handler depends on this split when it builds its request.
void TSubControllerExitCheckList::CheckBuildingInfo() {
    TIBF_File* file = application.CurrentFile();
    TIBF_BuildingInfo* building = file ? file->BuildingInfo() : nullptr;
    TValidation validation;
    if (validation.IsValidProperties(building, false)) return;
    auto row = std::make_unique<TControllerControllerExitChecklistDTO>();
    row->itemType = TChecklistRowType::itBuildingInfo;
    row->name = QStringLiteral("Building Info");
    row->totalCount = 1;
    row->otherObject = building;
    missingDetailDataObjects.push_back(std::move(row));
}

// Works like the building check, and runs after it so that the client row stays at the end of the
// list.
void TSubControllerExitCheckList::CheckClientInfo() {
    TIBF_File* file = application.CurrentFile();
    TIBF_ClientInfo* client = file ? file->ClientInfo() : nullptr;
    TValidation validation;
    if (validation.IsValidProperties(client, false)) return;
    auto row = std::make_unique<TControllerControllerExitChecklistDTO>();
    row->itemType = TChecklistRowType::itClientInfo;
    row->name = QStringLiteral("Client Info");
    row->totalCount = 1;
    row->otherObject = client;
    missingDetailDataObjects.push_back(std::move(row));
}

// Flattens the template sets into one list of measures, skipping empty slots, and has the engine
// judge them. Pre-qualification yields both the qualified measures and the results behind them;
// post-qualification covers all program measures, not just the qualified ones. The lists hold
// plain pointers into measureTemplates, which must therefore stay alive as long as they are used.
void TSubControllerExitCheckList::QualifyMeasures() {
    programMeasures.clear();
    for (TMeasures* set : measureTemplates->measures)
        if (set)
            for (Measure* measure : set->items)
                if (measure) programMeasures.push_back(measure);
    measureEngine->GetListOfPrequalifiedMeasures(programMeasures, qualifiedMeasures, preQualificationResults);
    postQualificationResults = PostQualifyMeasuresInTurn(*measureEngine, programMeasures);
}

void TSubControllerExitCheckList::InitializeMeasureLookup() {
    // A copy, so that sorting does not disturb the order of the source list. The check box chooses
    // between the qualified measures and all of them; without a frame all are taken.
    std::vector<Measure*> measures =
        Frame() && Frame()->chbApplicableMeasuresOnly->IsChecked() ? qualifiedMeasures : programMeasures;
    // Titles are compared character by character with letter case counting, so "Zone" comes before
    // "attic". Measures with equal titles keep their order.
    std::stable_sort(measures.begin(), measures.end(),
                     [](const Measure* a, const Measure* b) { return a->title < b->title; });
    itemLookup.SetItems(std::vector<rtl::TObject*>(measures.begin(), measures.end()), false);
}

// Searches by the measure's ID, since the result lists need not run parallel to the measures. Null
// means there is no result, and the texts and the glyph colour treat that as no match.
const TMeasureQualificationResult* TSubControllerExitCheckList::ResultOf(
    const std::vector<std::unique_ptr<TMeasureQualificationResult>>& results, const Measure* measure) const {
    for (const auto& result : results)
        if (result && result->measureID == measure->id) return result.get();
    return nullptr;
}

// ---- the lists -----------------------------------------------------------------------------------

void TSubControllerExitCheckList::FillQualificationList() {
    TSubViewFrmExitChecklist& frame = *Frame();
    // The header depends on these two counts. With 40 measures and no filter it says "Displaying
    // 40 items"; a search that leaves 12 says "Displaying 12 of 40 items". Once the filtered count
    // exceeds kMaxQualificationRows, the text compares the limit with the filtered count instead
    // of the total.
    const int filtered = itemLookup.FilterCount();
    const int total = itemLookup.TotalCount();
    QString info;
    if (filtered > kMaxQualificationRows)
        info = rtl::Format(QStringLiteral("Showing %d of %d items for the selected program. Enter a more specific "
                                          "search term to narrow down filtered results."),
                           {kMaxQualificationRows, filtered});
    else if (filtered == total)
        info = rtl::Format(QStringLiteral("Displaying %d items available for the selected program."), {total});
    else
        info = rtl::Format(QStringLiteral("Displaying %d of %d items for the selected program."), {filtered, total});
    frame.SearchInfoHeader1->lblText->SetText(info);

    TKOListView& list = *frame.lvQualificationDetails;
    list.BeginUpdate();
    list.ClearItems();
    const TItemLookupEntries& entries = itemLookup.FilteredList();
    // The limit keeps a broad search from building a row for every hit; the header above tells the
    // user that rows were left out.
    const int shown = std::min(filtered, kMaxQualificationRows);
    for (int i = 0; i < shown; ++i) {
        const auto* measure = static_cast<const Measure*>(entries[size_t(i)].object);
        const TMeasureQualificationResult* pre = ResultOf(preQualificationResults, measure);
        const TMeasureQualificationResult* post = ResultOf(postQualificationResults, measure);
        TKOListViewItem* row = list.Items().Add();
        // The index refers to the filtered list as it is now. Any later filtering must therefore
        // be followed by this method, or a click would open the wrong measure.
        row->Tag = i;
        row->SetText(measure->title);
        row->SetData(ChecklistRowNames::Background, ChecklistBackground(0xFFFFFFFF, 0xFFFFFFFF));
        row->SetData(ChecklistRowNames::Detail1, meta::TValue(PreQualificationDetail(*measure, pre)));
        row->SetData(ChecklistRowNames::Detail2, meta::TValue(PostQualificationDetail(*measure, pre, post)));
        // The left button is only an indicator: its glyph colour shows the pre-qualification, and
        // the click handler ignores it.
        row->SetData(ChecklistRowNames::ButtonLeft,
                     ChecklistButton(QString(), QString(), QStringLiteral("N"), QualificationColor(pre)));
        row->SetData(ChecklistRowNames::ButtonRight,
                     ChecklistButton(QStringLiteral("Details"), QStringLiteral("C"), QStringLiteral("q"), 0xFF000000));
    }
    list.EndUpdate();
}

void TSubControllerExitCheckList::FillMissingObjectsGrid() {
    TSubViewFrmExitChecklist& frame = *Frame();
    ui::StringGrid& grid = *frame.sgMissingBuildingObjects;
    grid.SetRowCount(int(missingBuildingObjects.size()));
    for (int i = 0; i < missingBuildingObjects.size(); ++i) grid.SetCells(0, i, missingBuildingObjects[i]);
    // The column follows the grid's width less 30, so 560 gives 530. A grid narrower than 30 gives
    // 0 instead of a negative width.
    frame.scMissingBuildingObjects->SetWidth(std::max(0.0f, grid.Width() - 30));
    // The count in the tab's caption lets the user see what is missing without opening the tab,
    // and 0 is shown as well.
    frame.TIMissingBuildingObjects->SetText(
        rtl::Format(QStringLiteral("Missing Objects (%d)"), {int(missingBuildingObjects.size())}));
}

// Rebuilds the rows from missingDetailDataObjects, one for each entry and in the same order. It
// must run after every change to that list, because the click handler finds the entry through the
// row's index.
void TSubControllerExitCheckList::FillMissingDetailList() {
    TSubViewFrmExitChecklist& frame = *Frame();
    TKOListView& list = *frame.lvMissingDetailData;
    list.BeginUpdate();
    list.ClearItems();
    for (size_t i = 0; i < missingDetailDataObjects.size(); ++i) {
        const TControllerControllerExitChecklistDTO& entry = *missingDetailDataObjects[i];
        TKOListViewItem* row = list.Items().Add();
        row->Tag = int64_t(i);
        row->SetText(entry.name);
        row->SetData(ChecklistRowNames::Detail2, meta::TValue(QString()));
        row->SetData(ChecklistRowNames::Background,
                     ChecklistBackground(i % 2 == 0 ? 0xFFFFFFFF : kChecklistGrey, kChecklistGreen));
        // This button shows the number of items as its glyph. Clicks on it have no effect; only
        // "Item Info..." opens a pop-up.
        row->SetData(ChecklistRowNames::ButtonMiddleLeft,
                     ChecklistButton(QStringLiteral("Items"), QStringLiteral("C"), QString::number(entry.totalCount),
                                     0xFF000000));
        row->SetData(ChecklistRowNames::ButtonMiddleRight,
                     ChecklistButton(QStringLiteral("Item Info..."), QStringLiteral("C"), QStringLiteral("#"),
                                     0xFF000000));
    }
    list.EndUpdate();
    frame.TIMissingDetailData->SetText(
        rtl::Format(QStringLiteral("Missing Detail Data (%d)"), {int(missingDetailDataObjects.size())}));
}

// Runs when a pop-up over the checklist has closed, as its edits may have changed what is valid or
// qualified. It judges the file items and transformations gathered by FillView again without
// collecting them anew. The four checks keep FillView's order because the first one empties the
// list.
void TSubControllerExitCheckList::RefreshChecklist() {
    CheckExistingItems();
    CheckRecommendedItems();
    CheckBuildingInfo();
    CheckClientInfo();
    FillMissingDetailList();
    // The rows point into the lookup's measures: they go before the lookup is refilled.
    Frame()->lvQualificationDetails->ClearItems();
    QualifyMeasures();
    InitializeMeasureLookup();
    // The lookup has just received a new set of measures, so the text still in the search box is
    // applied again and the user's search survives the refresh.
    itemLookup.Filter(Frame()->edtSearch->GetText());
    FillQualificationList();
    // Comes last, when nothing below needs the closed pop-up any more.
    ReleaseTempSubController();
}

// This runs inside the pop-up's own close handler, so destroying the pop-up here would free an
// object whose code is still on the call stack. It is moved to a waiting list instead, and the
// timer destroys it after the handler has returned.
void TSubControllerExitCheckList::ReleaseTempSubController() {
    if (tempSubController) releasingSubControllers.push_back(std::move(tempSubController));
    deferredCloseTimer->OnTimer = [this](rtl::TObject*) {
        // Switched off first, so each request leads to one tick. The tick frees everything
        // waiting, including earlier pop-ups put there by PresentTempSubController.
        deferredCloseTimer->SetEnabled(false);
        releasingSubControllers.clear();
    };
    deferredCloseTimer->SetEnabled(true);
}

// ---- handlers ------------------------------------------------------------------------------------

void TSubControllerExitCheckList::DoSearchChange() {
    TSubViewFrmExitChecklist& frame = *Frame();
    frame.btnClear->SetVisible(!frame.edtSearch->GetText().isEmpty());
    itemLookup.Filter(frame.edtSearch->GetText());
    FillQualificationList();
}

// Does no filtering itself; that is left to the change handler FillView put on the search box.
void TSubControllerExitCheckList::DoClearSearch() { Frame()->edtSearch->SetText(QString()); }

void TSubControllerExitCheckList::DoApplicableMeasuresOnlyChange() {
    TSubViewFrmExitChecklist& frame = *Frame();
    // The rows go before the lookup they were built from is emptied, in the same order as in
    // RefreshChecklist.
    frame.lvQualificationDetails->ClearItems();
    itemLookup.Clear();
    // Picks the other list from results already at hand; switching the check box does not qualify
    // the measures again.
    InitializeMeasureLookup();
    // The search is reset, so the user sees the whole of the newly chosen list.
    frame.edtSearch->SetText(QString());
    FillQualificationList();
}

// Takes ownership of the pop-up and shows it over this view. The close action gets the pop-up
// itself, so that it can still read results from it. A maker that returned nothing ends the call
// without a change.
void TSubControllerExitCheckList::PresentTempSubController(std::unique_ptr<TSubController> popup,
                                                           std::function<void(TSubController&)> onClose) {
    if (!popup) return;
    // The plain pointer is needed because ownership moves to tempSubController before Present is
    // called. The close handler may use it, since the pop-up is freed only after that handler has
    // returned.
    TSubController* raw = popup.get();
    raw->SetOnClose([raw, onClose = std::move(onClose)](rtl::TObject*) { onClose(*raw); });
    // An earlier pop-up still held goes with the next release.
    if (tempSubController) releasingSubControllers.push_back(std::move(tempSubController));
    tempSubController = std::move(popup);
    raw->Present(view);
}

void TSubControllerExitCheckList::DoMissingDetailButtonClick(TKOListViewItem* item, const QString& objectName) {
    if (!item || objectName != ChecklistRowNames::ButtonMiddleRight) return;
    // The index is checked against the present list, so a row that no longer has an entry does
    // nothing.
    if (item->Tag < 0 || size_t(item->Tag) >= missingDetailDataObjects.size()) return;
    // This reference is valid only until the next refresh, which destroys the entries. The close
    // actions below therefore capture only this object and never the entry.
    const TControllerControllerExitChecklistDTO& entry = *missingDetailDataObjects[size_t(item->Tag)];
    const TExitChecklistPopupMakers& makers = dto.popups;
    if (entry.itemType == TChecklistRowType::itRecommended) {
        if (!makers.recommendedInfo) {
            LogMessage(ltInfo, QStringLiteral("Check list: no recommended info for transformation %1")
                                   .arg(entry.transformationID));
            return;
        }
        // The request is a member, not a local, because DoRecommendedInfoClose needs it after this
        // method has returned. Starting from a fresh one keeps values of an earlier pop-up from
        // being carried over.
        recommendedInfoRequest = TExitChecklistRecommendedInfoRequest();
        recommendedInfoRequest.measureID = entry.measureID;
        recommendedInfoRequest.tranformationID = entry.transformationID;
        recommendedInfoRequest.isFlattened = false;
        recommendedInfoRequest.jsonString = entry.jsonString;
        recommendedInfoRequest.note = entry.note;
        recommendedInfoRequest.doNotEvaluateExpressions = true;
        PresentTempSubController(makers.recommendedInfo(recommendedInfoRequest),
                                 [this](TSubController& popup) { DoRecommendedInfoClose(popup); });
        return;
    }
    if (!makers.itemInfo) {
        LogMessage(ltInfo, QStringLiteral("Check list: no item info for %1").arg(entry.name));
        return;
    }
    TExitChecklistItemInfoRequest request;
    request.isAllowRecommendation = false;
    // A group of existing items is described by the areas of all its items and the hash of the
    // first one. Building and client info have neither, so they are passed as the object itself.
    if (entry.itemType == TChecklistRowType::itExisting) {
        for (const TIBF_AreaItem* areaItem : entry.areaItems) request.areaIDs.append(CompareIDText(areaItem->Area()));
        if (!entry.areaItems.empty()) request.areaItemHash = entry.areaItems.front()->AreaItemHashID();
    } else {
        request.otherObject = entry.otherObject;
    }
    PresentTempSubController(makers.itemInfo(request), [this](TSubController&) { RefreshChecklist(); });
}

// Opens the details of a measure. The row's index is looked up in the filtered list, not in the
// full list of measures, since the rows were built from the filtered one.
void TSubControllerExitCheckList::DoQualificationButtonClick(TKOListViewItem* item, const QString& objectName) {
    if (!item || (objectName != ChecklistRowNames::ButtonRight && objectName != ChecklistRowNames::ButtonMiddleRight))
        return;
    const TItemLookupEntries& entries = itemLookup.FilteredList();
    if (item->Tag < 0 || size_t(item->Tag) >= entries.size()) return;
    auto popup = std::make_unique<TSubControllerMeasureInfo>(application);
    // The measure is handed over as JSON text, so the pop-up does not hold a pointer to a measure
    // of the lookup.
    popup->dto->currentMeasureJSON = json::ObjectToJsonString(entries[size_t(item->Tag)].object);
    PresentTempSubController(std::move(popup), [this](TSubController&) { RefreshChecklist(); });
}

// Brings the edits of a recommended item back in three steps: the callback moves the pop-up's
// result into the kept request, the transformation is found again by its IDs, and text and note
// are stored in its action. Without a callback nothing is taken over.
void TSubControllerExitCheckList::DoRecommendedInfoClose(TSubController& popup) {
    if (dto.popups.recommendedInfoResult) {
        dto.popups.recommendedInfoResult(popup, recommendedInfoRequest);
        TransformationV1* transformation =
            measureEngine->GetTransformation(recommendedInfoRequest.measureID, recommendedInfoRequest.tranformationID);
        // The transformation is looked up anew and may be missing or have no action; the edit is
        // then not stored and the file is not updated.
        if (transformation && transformation->actionV1) {
            transformation->actionV1->jsonObject = recommendedInfoRequest.jsonString;
            transformation->actionV1->note = recommendedInfoRequest.note;
            // Called after both fields are set, so that text and note reach the file together.
            measureEngine->UpdateFile();
        }
    }
    // Runs whether or not something was stored, because the refresh also releases the closed
    // pop-up.
    RefreshChecklist();
}
