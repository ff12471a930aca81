/*
 * Shows one measure in a pop-over, with the outcome of its pre and post qualification against the
 * open file, and lets its texts be edited. The frame's constructor builds the controls row by row
 * in a scroll box and then makes the controller, which reaches those controls through its view
 * reference. On entry the controller reads the measure from the application's JSON text, runs the
 * qualification and fills the controls, keeping the measure's id. On leaving, that id finds the
 * measure again in the file's own list, and the edited texts are put there. A template measure
 * goes through the same filling, but is read-only and is not written back.
 */
#include "screens/proposal/MeasureQualificationPopOver.h"

#include "app/ApplicationObject.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/expression/ExpressionEngine.h"
#include "engine/proposal/MeasureHelper.h"
#include "engine/proposal/MeasureQualification.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ProjectFile.h"
#include "platform/json/JsonBinding.h"
#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/CalloutPanel.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Memo.h"
#include "platform/ui/NumberText.h"
#include "platform/ui/ScrollBox.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TextControl.h"

namespace measureinfopopover {

// The frame pads 20 at each side, so a row is 600 - 40 - 10 = 550 wide once the scroll bar has its
// room. Changing the padding in the frame's constructor means changing the 40 used in the width
// sums below as well.
constexpr float kWidth = 600;
constexpr float kHeight = 800;
constexpr float kCaptionHeight = 18;
constexpr float kEditHeight = 30;
constexpr float kMemoHeight = 40;
constexpr float kListHeight = 60;
constexpr float kScrollBarRoom = 10;

// A caption of 14 pt over the space its control fills.
ui::Layout* Captioned(ui::Component* owner, ui::Control* parent, const QString& caption, float height,
                      ui::AlignLayout align) {
    auto* section = new ui::Layout(owner);
    section->SetAlign(align);
    section->SetHeight(kCaptionHeight + height);
    // Half a row less 5: 550 / 2 - 5 = 270. A left section adds its right margin of 10 and so
    // takes 280, which leaves 270 for the section beside it; the two columns come out equal.
    section->SetWidth((kWidth - 40 - kScrollBarRoom) / 2 - 5);
    // The margins of 3 above and below use up the extra 6 that ContentRow adds to the height of
    // its row.
    section->SetMargins(ui::Bounds(0, 3, align == ui::AlignLayout::Left ? 10 : 0, 3));
    section->SetParent(parent);
    auto* label = new ui::Text(owner);
    label->SetAlign(ui::AlignLayout::Top);
    label->SetHeight(kCaptionHeight);
    label->SetFontSize(14);
    label->SetHorzTextAlign(ui::TextAlign::Leading);
    label->SetText(caption);
    // The caption takes no mouse hits, being plain text over the control.
    label->SetHitTest(false);
    label->SetParent(section);
    return section;
}

// A row of the content, stacked under the rows made before it, with room at the right
// for the scroll bar.
ui::Layout* ContentRow(ui::Component* owner, ui::Control* content, float& top, float height) {
    auto* row = new ui::Layout(owner);
    row->SetAlign(ui::AlignLayout::Top);
    // The position is set before the row gets its parent, so that top alignment places it below
    // the rows already there. An edit row is 18 + 30 + 6 = 54 high and a memo row 18 + 40 + 6 =
    // 64.
    row->SetBounds(0, top, kWidth - 40 - kScrollBarRoom, kCaptionHeight + height + 6);
    row->SetMargins(ui::Bounds(0, 0, kScrollBarRoom, 0));
    row->SetParent(content);
    // The caller's running position moves on by the height of this row, so the order of the calls
    // is the order on screen.
    top += row->Height();
    return row;
}

// Names a new control and lets it take the space its parent has left, below the caption when the
// parent is a section from Captioned. The control comes back with its own type, so a caller can
// create, place and store it in one expression.
template <class C>
C* Fill(C* control, ui::Control* parent, const QString& name) {
    control->SetName(name);
    control->SetAlign(ui::AlignLayout::Client);
    control->SetParent(parent);
    return control;
}

ui::Memo* NewMemo(ui::Component* owner, ui::Control* parent, const QString& name, bool readOnly) {
    auto* memo = Fill(new ui::Memo(owner), parent, name);
    memo->SetWordWrap(true);
    memo->SetReadOnly(readOnly);
    return memo;
}

ui::Edit* NewEdit(ui::Component* owner, ui::Control* parent, const QString& name, bool readOnly) {
    auto* edit = Fill(new ui::Edit(owner), parent, name);
    edit->SetReadOnly(readOnly);
    return edit;
}

// The pre qualification's text from its two results.
QString PreConditionResultText(bool level1, bool level2, const QString& scope) {
    // The first level decides whether there are items to speak of, the second whether the
    // precondition holds for them. With level1 true and level2 false the text says that items are
    // present but do not match; with level1 false, level2 has no influence and the text depends on
    // whether a scope is named.
    if (level1 && level2) return QStringLiteral("Qualified items are present in the file.");
    if (level1) return QStringLiteral("Applicable Items are present in File but precondition does not match.");
    if (!scope.isEmpty()) return rtl::Format(QStringLiteral("There are no matching (%s) items in the File."), {scope});
    return QStringLiteral("There are no matching items in the File.");
}

// Built like the pre qualification's text: holds counts only when recommended is true. With
// recommended false and a scope of "Lamp", say, the text reads "There are no matching (Lamp)
// recommended items in the File."
QString PostConditionResultText(bool recommended, bool holds, const QString& scope) {
    if (recommended && holds) return QStringLiteral("Measure is post qualified.");
    if (recommended) return QStringLiteral("Recommended Items are present in File but postcondition does not match.");
    if (!scope.isEmpty())
        return rtl::Format(QStringLiteral("There are no matching (%s) recommended items in the File."), {scope});
    return QStringLiteral("There are no matching recommended items in the File.");
}

// An empty scope means no restriction, and is shown as such instead of as a blank field.
QString ScopeText(const QString& scope) { return scope.isEmpty() ? QStringLiteral("All Items") : scope; }

}  // namespace measureinfopopover

// ---- the controller ------------------------------------------------------------------------------

TControllerPopMeasureInfo::TControllerPopMeasureInfo(TKOApplication& application, TPopMeasureInfo& view)
    : application(application), view(view) {}

TControllerPopMeasureInfo::~TControllerPopMeasureInfo() = default;

void TControllerPopMeasureInfo::PrepareView() {
    TViewControllerBaseImpl::PrepareView();
    // The button just asks to go back and stores nothing itself; the texts are written in
    // BeforeLeaveView.
    view.btnOk->OnClick = [this](rtl::TObject*) {
        application.PresentationController().BackWithWaitMessage(QString::fromLatin1(kWaitMessage));
    };
}

void TControllerPopMeasureInfo::BeforeEnterView() {
    TViewControllerBaseImpl::BeforeEnterView();
    if (ui::CalloutPanel* panel = application.popover) {
        const ui::Control* form = panel->Root();
        // Centres the pop-over on the form that holds the panel. On a form 1400 wide and 1000
        // high, the 600 by 800 frame gets x = 700 - 300 = 400 and y = 500 - 400 = 100. The integer
        // sizes are cast before halving, so an odd size keeps its half.
        application.popoverTargetPosition.x = form->Width() / 2 - float(view.calloutInfo.size.cx) / 2;
        application.popoverTargetPosition.y = form->Height() / 2 - float(view.calloutInfo.size.cy) / 2;
        PositionPopOver(*panel, view.calloutInfo,
                        {application.popoverTargetPosition.x, application.popoverTargetPosition.y});
    }
}

// The measure read here lives until this method returns. What outlasts it is the text in the
// controls and the id that FillMeasure keeps, so WriteBack has to look the measure up again.
void TControllerPopMeasureInfo::AfterEnterView() {
    TViewControllerBaseImpl::AfterEnterView();
    const QString& text = application.currentMeasureJSON;
    // The JSON literal null counts as no measure, like an empty text: nothing is filled in and no
    // id is taken from it.
    if (text.isEmpty() || text == u"null") return;
    std::unique_ptr<Measure> measure;
    try {
        measure = json::JsonToObject<Measure>(QStringView(text));
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("Measure qualification details: the measure does not read: %1")
                                 .arg(rtl::MessageOf(e)));
    }
    // Skipped after a logged read error and also when the reader returns null without throwing.
    if (measure) FillMeasure(*measure);
}

// Tests the measure against the current file with an engine of its own, made for this one call,
// and puts the two verdicts in their fields. The post condition is evaluated only once both levels
// of the pre qualification hold; otherwise its field says that the measure is not pre qualified.
void TControllerPopMeasureInfo::ShowQualification(const Measure& measure) {
    using namespace measureinfopopover;
    TMeasuresEngine engine;
    engine.SetFile(application.CurrentFile());
    std::vector<Measure*> qualified;
    std::vector<std::unique_ptr<TMeasureQualificationResult>> results;
    // The engine takes a list of non-const measures, hence the cast and the list of one. With a
    // single measure passed in, the front result is the one that belongs to it.
    engine.GetListOfPrequalifiedMeasures({const_cast<Measure*>(&measure)}, qualified, results);
    // No result at all counts as failing both levels, which gives the text about no matching
    // items.
    const bool level1 = !results.empty() && results.front()->level1Qualified;
    const bool level2 = !results.empty() && results.front()->level2Qualified;
    view.lblPreConditionResult->SetText(PreConditionResultText(level1, level2, measure.preConditionScope));
    if (level1 && level2) {
        // The item data is set up and then calculated for this measure before the post
        // qualification is asked for. Keep these three calls in this order.
        engine.InitializeViewItemData();
        engine.CalculateViewItemDataForMeasureRecursively(measure.id);
        bool recommended = false, holds = false;
        engine.IsMeasurePostQualified(&measure, recommended, holds, nullptr, nullptr);
        view.lblPostConditionResult->SetText(PostConditionResultText(recommended, holds, measure.postConditionScope));
    } else {
        view.lblPostConditionResult->SetText(QStringLiteral("Measure is not pre qualified."));
    }
}

// Puts a measure into the controls: verdicts and texts first, then what may be edited, then the
// two rows that depend on the kind of measure. A template stops before those rows, so its filling
// never searches the file's areas or measures.
void TControllerPopMeasureInfo::FillMeasure(const Measure& measure) {
    using namespace measureinfopopover;
    ShowQualification(measure);

    view.edtName->SetText(measure.title);
    view.edtUniqueMeasureCode->SetText(measure.uniqueMeasureCode);
    view.edtMeasureType->SetText(measure.measureType);
    view.memPreCondition->SetText(measure.preCondition);
    view.memPostCondition->SetText(measure.postCondition);
    view.memDescription->SetText(measure.description);
    // The %g format drops trailing zeros: a life of 15 shows as "15" and one of 12.5 as "12.5".
    view.edtExpectedUsefulLifeYears->SetText(rtl::Format(QStringLiteral("%g"), {measure.lifeTimeInYears}));
    view.memComment->SetText(measure.userRemark);

    {
        // The parse trees stay owned by the measure; the engine only turns them into readable
        // text, and it is gone after these two fields.
        TExpressionEngine expressions;
        view.lblPreConditionExpression->SetText(expressions.ExpressionToString(measure.preConditionParseTree.get()));
        view.lblPostConditionExpression->SetText(expressions.ExpressionToString(measure.postConditionParseTree.get()));
    }
    view.lblPreConditionScope->SetText(ScopeText(measure.preConditionScope));
    view.lblPostConditionScope->SetText(ScopeText(measure.postConditionScope));
    // From here on WriteBack has a target; while the id is empty it leaves the file alone.
    measureID = measure.id;

    const bool isTemplate = application.currentMeasureJSONIsTemplate;
    // Two degrees of locking: a measure with locked key aspects has its name, type, code, life,
    // description and conditions read-only while the comment stays open; a template has the
    // comment closed as well.
    const bool keyAspectsLocked = isTemplate || measure.lockMeasureKeyAspects;
    for (ui::Edit* edit : {view.edtName, view.edtMeasureType, view.edtUniqueMeasureCode, view.edtExpectedUsefulLifeYears})
        edit->SetReadOnly(keyAspectsLocked);
    for (ui::Memo* memo : {view.memDescription, view.memPreCondition, view.memPostCondition})
        memo->SetReadOnly(keyAspectsLocked);
    view.memComment->SetReadOnly(isTemplate);
    // Both rows are hidden explicitly, since the early return skips the code that would otherwise
    // decide on their visibility.
    if (isTemplate) {
        view.layMeasureTargetArea->SetVisible(false);
        view.layMultipleMeasureScopes->SetVisible(false);
        return;
    }

    // The target area of a single-area measure.
    TIBF_File* file = application.CurrentFile();
    // Emptied before the search, so filling the view again does not leave the previous area in the
    // list.
    if (measure.isSingleAreaMeasure) view.cbMeasureTargetArea->Items().Clear();
    if (!measure.singleAreaID.isEmpty() && file)
        for (TIBF_Area* area : *file->Areas())
            if (area->CompareID().HasValue() && area->CompareID().Value().ToString() == measure.singleAreaID) {
                // The list gets just the matching area, and the index that Add returns selects it
                // at once. Areas without a compare id are passed over, and when none matches
                // nothing is added or selected.
                view.cbMeasureTargetArea->SetItemIndex(view.cbMeasureTargetArea->Items().Add(area->Name()));
                break;
            }
    // Visibility follows the flag and not the search, so the row of a single-area measure shows
    // even when its area was not found.
    view.layMeasureTargetArea->SetVisible(measure.isSingleAreaMeasure);

    // The measures whose items it may take.
    if (measure.scopeHandling && measure.scopeHandling->allowItemsFromMultipleMeasures) {
        // The scope holds ids, so the file's measures are read to get at their titles. A list that
        // does not read is logged and the filling goes on: the row still appears, with "Existing
        // Items" if that is allowed.
        TMeasureHelper helper;
        try {
            helper.FromJSONString(file ? file->FileMeasures().ValueOrDefault(QString()) : QString());
        } catch (const std::exception& e) {
            LogMessage(ltExcept, QStringLiteral("Measure qualification details: the measures of the file do not read: %1")
                                     .arg(rtl::MessageOf(e)));
        }
        view.layMultipleMeasureScopes->SetVisible(true);
        // Cleared first, so a second filling does not add to the entries of the first.
        view.lbMeasureScopes->Clear();
        if (measure.scopeHandling->allowExistingItems) view.lbMeasureScopes->Add(QStringLiteral("Existing Items"));
        // An id that the helper does not find is left out of the list without a message.
        for (const QString& id : measure.scopeMeasureIDs)
            if (const Measure* scope = helper.GetMeasure(id)) view.lbMeasureScopes->Add(scope->title);
    } else {
        view.layMultipleMeasureScopes->SetVisible(false);
    }
}

void TControllerPopMeasureInfo::BeforeLeaveView() {
    TViewControllerBaseImpl::BeforeLeaveView();
    StoreLeave(false);
}

// Stores whatever the reason for leaving, and always returns true, even when WriteBack found
// nothing to write to. A template is kept out here, before the file is touched.
bool TControllerPopMeasureInfo::StoreLeave(bool quitting) {
    (void)quitting;
    if (!application.currentMeasureJSONIsTemplate) WriteBack();
    return true;
}

// A read-only life field is not checked, because the user could not correct a stored value that
// fails; without that test such a measure could hold the user in the pop-over.
bool TControllerPopMeasureInfo::CanLeaveView() {
    return view.edtExpectedUsefulLifeYears->ReadOnly() ||
           ui::CheckNumberField(QStringLiteral("Expected Useful Life (yrs)"), *view.edtExpectedUsefulLifeYears);
}

// Edits the file's own copy of the measure, not the one the view was filled from. Reading the
// whole list afresh and changing one entry keeps the other measures, and the properties not
// assigned below, as the file has them.
void TControllerPopMeasureInfo::WriteBack() {
    TIBF_File* file = application.CurrentFile();
    if (!file || measureID.isEmpty()) return;
    TMeasureHelper helper;
    try {
        helper.FromJSONString(file->FileMeasures().ValueOrDefault(QString()));
    } catch (const std::exception& e) {
        // What the file holds stays as it is.
        LogMessage(ltExcept, QStringLiteral("Measure qualification details: the measures of the file do not read: %1")
                                 .arg(rtl::MessageOf(e)));
        return;
    }
    // The pointer leads into the helper's list, so the assignments below show up in the helper's
    // ToJSONString. An id no longer in the list ends the method with the file unchanged.
    Measure* measure = helper.GetMeasure(measureID);
    if (!measure) return;
    measure->userRemark = view.memComment->GetText();
    measure->description = view.memDescription->GetText();
    measure->preCondition = view.memPreCondition->GetText();
    measure->postCondition = view.memPostCondition->GetText();
    measure->title = view.edtName->GetText();
    measure->measureType = view.edtMeasureType->GetText();
    measure->uniqueMeasureCode = view.edtUniqueMeasureCode->GetText();
    file->SetFileMeasures(helper.ToJSONString());
    // Both calls come after SetFileMeasures, so they work on a file that already holds the new
    // measures.
    application.UpdateHash(file, false, true);
    application.SaveAnchor();
}

// ---- the frame -----------------------------------------------------------------------------------

TPopMeasureInfo::TPopMeasureInfo(ui::Component* owner, TKOApplication& application) : TScreenFrame(owner) {
    using namespace measureinfopopover;
    SetName(QStringLiteral("PopMeasureInfo"));
    SetSize(kWidth, kHeight);
    SetPadding(ui::Bounds(20, 0, 20, 0));
    // BeforeEnterView centres the pop-over by this size, so it has to agree with the size set on
    // the frame.
    calloutInfo.size.cx = int(kWidth);
    calloutInfo.size.cy = int(kHeight);
    calloutInfo.hideCallout = true;
    calloutInfo.findBestPosition = false;

    // Made before the other controls, so they are drawn over it; it takes no mouse hits of its
    // own.
    auto* background = new ui::Rectangle(this);
    background->SetAlign(ui::AlignLayout::Contents);
    background->SetFillColor(0xFFFFFFFF);
    background->SetStrokeKind(ui::BrushKind::None);
    background->SetHitTest(false);
    background->SetParent(this);

    lblTitle = new ui::Text(this);
    lblTitle->SetName(QStringLiteral("lblTitle"));
    lblTitle->SetAlign(ui::AlignLayout::Top);
    lblTitle->SetHeight(44);
    lblTitle->SetFontSize(18);
    lblTitle->SetHorzTextAlign(ui::TextAlign::Center);
    lblTitle->SetText(QStringLiteral("Measure Qualification Details"));
    lblTitle->SetHitTest(false);
    lblTitle->SetParent(this);

    auto* bottom = new ui::Layout(this);
    bottom->SetAlign(ui::AlignLayout::Bottom);
    bottom->SetHeight(60);
    bottom->SetParent(this);
    btnOk = new TKelvaneButton(this);
    btnOk->SetName(QStringLiteral("btnOk"));
    btnOk->SetAlign(ui::AlignLayout::Center);
    btnOk->SetSize(120, 40);
    btnOk->SetText(QStringLiteral("Done"));
    btnOk->SetBackgroundColor(0xFF287D25);
    btnOk->SetShowFill(true);
    btnOk->SetFontColor(0xFFFFFFFF);
    btnOk->SetTextAlign(ui::TextAlign::Center);
    btnOk->SetParent(bottom);

    // Takes what the title and the button bar leave: 800 - 44 - 60 = 696 high. The rows below may
    // add up to more than that and then scroll.
    sbContent = new ui::VertScrollBox(this);
    sbContent->SetName(QStringLiteral("sbContent"));
    sbContent->SetAlign(ui::AlignLayout::Client);
    sbContent->SetParent(this);

    // The running position shared by both lambdas and the direct ContentRow calls. The Name row
    // starts at 0 and is 54 high, Description starts at 54 and is 64 high, and the next row starts
    // at 118. Moving a statement therefore moves its row on screen.
    float top = 0;
    const auto single = [&](const QString& caption, float height) {
        return Captioned(this, ContentRow(this, sbContent, top, height), caption, height, ui::AlignLayout::Client);
    };
    // The left section is made first with its fixed width; the right one then fills the rest of
    // the row.
    const auto pair = [&](const QString& left, const QString& right, float height) {
        ui::Layout* row = ContentRow(this, sbContent, top, height);
        ui::Layout* first = Captioned(this, row, left, height, ui::AlignLayout::Left);
        ui::Layout* second = Captioned(this, row, right, height, ui::AlignLayout::Client);
        return std::make_pair(first, second);
    };
    edtName = NewEdit(this, single(QStringLiteral("Name"), kEditHeight), QStringLiteral("edtName"), false);
    memDescription =
        NewMemo(this, single(QStringLiteral("Description"), kMemoHeight), QStringLiteral("memDescription"), false);
    auto [code, type] = pair(QStringLiteral("Unique Measure Code"), QStringLiteral("Measure Type"), kEditHeight);
    edtUniqueMeasureCode = NewEdit(this, code, QStringLiteral("edtUniqueMeasureCode"), false);
    edtMeasureType = NewEdit(this, type, QStringLiteral("edtMeasureType"), false);
    memPreCondition =
        NewMemo(this, single(QStringLiteral("Pre Condition"), kMemoHeight), QStringLiteral("memPreCondition"), false);
    memPostCondition =
        NewMemo(this, single(QStringLiteral("Post Condition"), kMemoHeight), QStringLiteral("memPostCondition"), false);
    edtExpectedUsefulLifeYears = NewEdit(this, single(QStringLiteral("Expected Useful Life (yrs)"), kEditHeight),
                                         QStringLiteral("edtExpectedUsefulLifeYears"), false);
    edtExpectedUsefulLifeYears->SetKeyboardType(ui::VirtualKeyboardType::NumberPad);
    // The life is a decimal (it shows one stored with a point): the point is let in too.
    ui::SetNumberFilter(*edtExpectedUsefulLifeYears, QStringLiteral("0123456789."));
    memComment = NewMemo(this, single(QStringLiteral("Comment"), kMemoHeight), QStringLiteral("memComment"), false);

    // The row itself is kept, not just the combo box in it, so that FillMeasure can hide the
    // caption and the control together. The same goes for the scopes row below.
    layMeasureTargetArea = ContentRow(this, sbContent, top, kEditHeight);
    layMeasureTargetArea->SetName(QStringLiteral("layMeasureTargetArea"));
    cbMeasureTargetArea =
        Fill(new ui::ComboBox(this),
             Captioned(this, layMeasureTargetArea, QStringLiteral("Measure Target Area"), kEditHeight,
                       ui::AlignLayout::Client),
             QStringLiteral("cbMeasureTargetArea"));
    layMultipleMeasureScopes = ContentRow(this, sbContent, top, kListHeight);
    layMultipleMeasureScopes->SetName(QStringLiteral("layMultipleMeasureScopes"));
    lbMeasureScopes = Fill(new ui::ListBox(this),
                           Captioned(this, layMultipleMeasureScopes, QStringLiteral("Measure Scope"), kListHeight,
                                     ui::AlignLayout::Client),
                           QStringLiteral("lbMeasureScopes"));
    lbMeasureScopes->SetItemHeight(28);
    lbMeasureScopes->SetAlternatingRowBackground(true);

    // From here down the fields are read-only for every measure: they show what the engines or the
    // stored scopes yield, and WriteBack takes nothing from them.
    lblPreConditionExpression = NewMemo(this, single(QStringLiteral("Pre Condition Expression"), kMemoHeight),
                                        QStringLiteral("lblPreConditionExpression"), true);
    lblPostConditionExpression = NewMemo(this, single(QStringLiteral("Post Condition Expression"), kMemoHeight),
                                         QStringLiteral("lblPostConditionExpression"), true);
    auto [preScope, postScope] = pair(QStringLiteral("Pre Condition Scope"), QStringLiteral("Post Condition Scope"),
                                      kEditHeight);
    lblPreConditionScope = NewEdit(this, preScope, QStringLiteral("lblPreConditionScope"), true);
    lblPostConditionScope = NewEdit(this, postScope, QStringLiteral("lblPostConditionScope"), true);
    auto [preResult, postResult] = pair(QStringLiteral("Pre Condition Result"), QStringLiteral("Post Condition Result"),
                                        kMemoHeight);
    lblPreConditionResult = NewMemo(this, preResult, QStringLiteral("lblPreConditionResult"), true);
    lblPostConditionResult = NewMemo(this, postResult, QStringLiteral("lblPostConditionResult"), true);

    // Made last, when the controls that the controller reaches through its view reference exist.
    controller = std::make_unique<TControllerPopMeasureInfo>(application, *this);
}

TPopMeasureInfo::~TPopMeasureInfo() = default;

// The frame keeps ownership; the pointer is valid for as long as the frame lives.
TViewControllerBaseImpl* TPopMeasureInfo::Controller() { return controller.get(); }
