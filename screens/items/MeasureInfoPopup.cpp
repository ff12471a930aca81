/*
 * Shows one measure and what a qualification engine, created just for this call, says about it.
 * The frame's constructor creates the controls and notes a column, top and height for each in
 * `placed`; PlaceFields turns those notes into bounds for a given width and can run again at any
 * time. FillView first makes the pop-up usable and closable, then reads the measure from its JSON
 * text, evaluates it, and copies texts and results into the frame. The post-condition is evaluated
 * only after the pre-condition has passed, because its result text depends on that.
 */
#include "screens/items/MeasureInfoPopup.h"

#include "app/ApplicationObject.h"
#include "app/StyledButtons.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/expression/ExpressionEngine.h"
#include "engine/proposal/MeasureQualification.h"
#include "engine/proposal/MeasuresEngine.h"
#include "platform/json/JsonObjectText.h"
#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Memo.h"
#include "platform/ui/ScrollBox.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TextControl.h"
#include "screens/items/PopupParts.h"

#include <algorithm>
#include <vector>

namespace {

// The margin is kept left and right of the fields and the gap lies between the two columns. The
// caption height is also the distance from a caption's top to the top of its field, so both move
// together when it changes.
constexpr float kInfoMargin = 16;
constexpr float kInfoGap = 10;
constexpr float kInfoCaptionHeight = 22;
constexpr float kInfoNarrowWidth = 200;

// An empty scope stands for no restriction, so it is given a text of its own instead of leaving
// the label blank.
QString MeasureScopeText(const QString& scope) { return scope.isEmpty() ? QStringLiteral("All Items") : scope; }

// A null result counts as level 1 not met and gives one of the "no matching items" texts. With
// level 1 true and level 2 false the items exist but the condition fails; with level 1 false the
// value of level 2 plays no part.
QString PreConditionResultText(const TMeasureQualificationResult* result, const QString& scope) {
    if (result && result->level1Qualified && result->level2Qualified)
        return QStringLiteral("Qualified items are present in the file.");
    // Level 2 must have failed here, since the test above has returned for both levels met.
    if (result && result->level1Qualified)
        return QStringLiteral("Applicable Items are present in File but precondition does not match.");
    if (!scope.isEmpty()) return rtl::Format(QStringLiteral("There are no matching (%s) items in the File."), {scope});
    return QStringLiteral("There are no matching items in the File.");
}

// The pre-qualification test has to come first: for a measure that is not pre-qualified the caller
// passes both levels as false without evaluating them, and the last two texts would then claim a
// search that did not take place.
QString PostConditionResultText(bool preQualified, bool level1, bool level2, const QString& scope) {
    if (!preQualified) return QStringLiteral("Measure is not pre qualified.");
    if (level1 && level2) return QStringLiteral("Measure is post qualified.");
    if (level1) return QStringLiteral("Recommended Items are present in File but postcondition does not match.");
    if (!scope.isEmpty())
        return rtl::Format(QStringLiteral("There are no matching (%s) recommended items in the File."), {scope});
    return QStringLiteral("There are no matching recommended items in the File.");
}

}  // namespace

// ---- frame ---------------------------------------------------------------------------------------

template <class Field>
Field* TSubViewFrmMeasureInfo::AddField(Field* field, const QString& name, const QString& caption, TColumn column,
                                        float top, float height) {
    // The caption is created at x 0 and gets its real x and width from PlaceFields, as the field
    // does. Both are recorded, so a row takes 22 plus the field's height: Name at top 8 has its
    // caption from 8 to 30 and its field from 30 to 64.
    ui::Label* label = itempopups::AddCaption(this, sbFields, caption, 0, top);
    placed.push_back({label, column, top, kInfoCaptionHeight});
    field->SetName(name);
    field->SetParent(sbFields);
    placed.push_back({field, column, top + kInfoCaptionHeight, height});
    return field;
}

TSubViewFrmMeasureInfo::TSubViewFrmMeasureInfo(ui::Component* owner) : TSubViewFrame(owner) {
    SetName(QStringLiteral("SubViewFrmMeasureInfo"));
    SetSize(690, 920);
    itempopups::TopBar top = itempopups::AddTopBar(this, this);
    lblTitle = top.title;
    lblTitle->SetText(QStringLiteral("Measure Qualification Details for ..."));
    btnDone = itempopups::AddBarButton(this, top.bar, QStringLiteral("btnDone"), QStringLiteral("Done"));
    sbFields = new ui::VertScrollBox(this);
    sbFields->SetName(QStringLiteral("sbFields"));
    sbFields->SetAlign(ui::AlignLayout::Client);
    sbFields->SetParent(this);

    // Each call of one of these lambdas makes a new control owned by the frame; AddField then
    // names it, gives it its parent and records its place.
    const auto edit = [this] {
        auto* field = new ui::Edit(this);
        field->SetFontSize(15);
        return field;
    };
    const auto memo = [this] {
        auto* field = new ui::Memo(this);
        field->SetFontSize(15);
        field->SetWordWrap(true);
        return field;
    };
    // A value shown as text.
    const auto text = [this] {
        auto* field = new ui::Label(this);
        field->SetFontSize(15);
        field->SetFontColor(0xFF000000);
        field->SetTextAlign(ui::TextAlign::Leading);
        field->SetVertTextAlign(ui::TextAlign::Leading);
        field->SetWordWrap(true);
        return field;
    };
    // The tops are fixed numbers inside the scroll box, each following from the row above: 8 + 22
    // + 34 ends at 64, and the next row starts at 72. Making a field higher therefore means moving
    // every row below it. Left and right fields of one row share the same top and height.
    edtName = AddField(edit(), QStringLiteral("edtName"), QStringLiteral("Name"), TColumn::Full, 8, 34);
    memDescription =
        AddField(memo(), QStringLiteral("memDescription"), QStringLiteral("Description"), TColumn::Full, 72, 60);
    edtUniqueMeasureCode = AddField(edit(), QStringLiteral("edtUniqueMeasureCode"),
                                    QStringLiteral("Unique Measure Code"), TColumn::Left, 162, 34);
    edtMeasureType =
        AddField(edit(), QStringLiteral("edtMeasureType"), QStringLiteral("Measure Type"), TColumn::Right, 162, 34);
    memPreCondition =
        AddField(memo(), QStringLiteral("memPreCondition"), QStringLiteral("Pre Condition"), TColumn::Left, 226, 60);
    memPostCondition =
        AddField(memo(), QStringLiteral("memPostCondition"), QStringLiteral("Post Condition"), TColumn::Right, 226, 60);
    lblPreConditionExpression = AddField(text(), QStringLiteral("lblPreConditionExpression"),
                                         QStringLiteral("Pre Condition Expression"), TColumn::Left, 316, 44);
    lblPostConditionExpression = AddField(text(), QStringLiteral("lblPostConditionExpression"),
                                          QStringLiteral("Post Condition Expression"), TColumn::Right, 316, 44);
    lblPreConditionScope = AddField(text(), QStringLiteral("lblPreConditionScope"),
                                    QStringLiteral("Pre Condition Scope"), TColumn::Left, 390, 26);
    lblPostConditionScope = AddField(text(), QStringLiteral("lblPostConditionScope"),
                                     QStringLiteral("Post Condition Scope"), TColumn::Right, 390, 26);
    lblPreConditionResult = AddField(text(), QStringLiteral("lblPreConditionResult"),
                                     QStringLiteral("Pre Condition Result"), TColumn::Left, 446, 52);
    lblPostConditionResult = AddField(text(), QStringLiteral("lblPostConditionResult"),
                                      QStringLiteral("Post Condition Result"), TColumn::Right, 446, 52);
    edtExpectedUsefulLifeYears = AddField(edit(), QStringLiteral("edtExpectedUsefulLifeYears"),
                                          QStringLiteral("Expected Useful Life (yrs)"), TColumn::LeftNarrow, 528, 34);
    memComment = AddField(memo(), QStringLiteral("memComment"), QStringLiteral("Comment"), TColumn::Full, 592, 80);

    // Caption and combo box sit in a layout of their own, so that hiding the layout hides both. Of
    // its height of 60 the combo box takes the lower 34, which leaves 26 for the caption.
    layMeasureTargetArea = new ui::Layout(this);
    layMeasureTargetArea->SetName(QStringLiteral("layMeasureTargetArea"));
    layMeasureTargetArea->SetParent(sbFields);
    placed.push_back({layMeasureTargetArea, TColumn::Left, 704, 60});
    itempopups::AddCaption(this, layMeasureTargetArea, QStringLiteral("Measure Target Area"), 0, 0);
    cbMeasureTargetArea = new ui::ComboBox(this);
    cbMeasureTargetArea->SetName(QStringLiteral("cbMeasureTargetArea"));
    cbMeasureTargetArea->SetAlign(ui::AlignLayout::Bottom);
    cbMeasureTargetArea->SetHeight(34);
    cbMeasureTargetArea->SetParent(layMeasureTargetArea);

    layMultipleMeasureScopes = new ui::Layout(this);
    layMultipleMeasureScopes->SetName(QStringLiteral("layMultipleMeasureScopes"));
    layMultipleMeasureScopes->SetParent(sbFields);
    // Only the layout is recorded in `placed`; the list box aligns itself to the bottom of it, 110
    // of the 140 high.
    placed.push_back({layMultipleMeasureScopes, TColumn::Right, 704, 140});
    itempopups::AddCaption(this, layMultipleMeasureScopes, QStringLiteral("Measure Scope"), 0, 0);
    lbMeasureScopes = new ui::ListBox(this);
    lbMeasureScopes->SetName(QStringLiteral("lbMeasureScopes"));
    lbMeasureScopes->SetAlign(ui::AlignLayout::Bottom);
    lbMeasureScopes->SetHeight(110);
    lbMeasureScopes->SetParent(layMultipleMeasureScopes);
    PlaceFields(Width());
}

// Only x and width depend on the frame's width; tops and heights come unchanged from `placed`. At
// a width of 690, full is 650 and half is 320, so the right column runs from 346 to 666, the same
// right edge as a full field. Below a width of 240 the fields stay 200 wide in all and may reach
// past the frame.
void TSubViewFrmMeasureInfo::PlaceFields(float width) {
    // Room on the right for the scroll bar.
    const float full = std::max(200.0f, width - 2 * kInfoMargin - 8);
    const float half = (full - kInfoGap) / 2;
    for (const TPlaced& p : placed) {
        switch (p.column) {
            case TColumn::Full: p.control->SetBounds(kInfoMargin, p.top, full, p.height); break;
            case TColumn::Left: p.control->SetBounds(kInfoMargin, p.top, half, p.height); break;
            case TColumn::Right: p.control->SetBounds(kInfoMargin + half + kInfoGap, p.top, half, p.height); break;
            case TColumn::LeftNarrow:
                // Half a row is the upper limit, so that a narrow field does not leave the left
                // column: at a width of 440 half is 195, and the field gets 195 instead of 200.
                p.control->SetBounds(kInfoMargin, p.top, std::min(kInfoNarrowWidth, half), p.height);
                break;
        }
    }
}

// ---- pop-up --------------------------------------------------------------------------------------

TSubControllerMeasureInfo::TSubControllerMeasureInfo(TKOApplication& application)
    : TSubController(kSizeFactor, TOverlayTap::Done),
      dto(std::make_unique<TSubControllerMeasureInfoDTO>()),
      application(application) {}

TSubControllerMeasureInfo::~TSubControllerMeasureInfo() = default;

TSubViewFrame* TSubControllerMeasureInfo::CreateView(ui::Component* owner) { return new TSubViewFrmMeasureInfo(owner); }

// Placement, the Done handler, the read-only flags and the hidden layouts come before the measure
// is read. The early return further down thus still leaves a pop-up that can be closed and not
// edited.
void TSubControllerMeasureInfo::FillView() {
    TSubViewFrmMeasureInfo& frame = *Frame();
    frame.PlaceFields(frame.Width());
    frame.btnDone->OnClick = [this](rtl::TObject*) { Done(); };
    // Shown only, whatever follows.
    for (ui::Edit* edit : {frame.edtName, frame.edtMeasureType, frame.edtUniqueMeasureCode,
                           frame.edtExpectedUsefulLifeYears})
        edit->SetReadOnly(true);
    for (ui::Memo* memo : {frame.memComment, frame.memDescription, frame.memPreCondition, frame.memPostCondition})
        memo->SetReadOnly(true);
    frame.layMeasureTargetArea->SetVisible(false);
    frame.layMultipleMeasureScopes->SetVisible(false);

    // Text that throws while being read is logged, not passed on. A reader that returns no measure
    // ends at the same check below, and the fields then stay as the constructor left them.
    std::unique_ptr<Measure> measure;
    try {
        measure = json::ReadJsonObjectText<Measure>(dto->currentMeasureJSON);
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("Measure info: the measure does not read: %1").arg(rtl::MessageOf(e)));
    }
    if (!measure) return;

    // The engine needs the open file before it can qualify anything against it.
    TMeasuresEngine engine;
    engine.SetFile(application.CurrentFile());

    // The lists hold plain pointers while `measure` keeps the ownership. `results` owns what `pre`
    // points to, so it must outlive the last use of `pre`.
    std::vector<Measure*> testMeasures{measure.get()};
    std::vector<Measure*> qualified;
    std::vector<std::unique_ptr<TMeasureQualificationResult>> results;
    // One measure goes in, so the first result, if there is one, belongs to it. An empty list
    // leaves `pre` null, which is shown as no matching items.
    engine.GetListOfPrequalifiedMeasures(testMeasures, qualified, results);
    const TMeasureQualificationResult* pre = results.empty() ? nullptr : results.front().get();
    frame.lblPreConditionResult->SetText(PreConditionResultText(pre, measure->preConditionScope));

    const bool preQualified = pre && pre->level1Qualified && pre->level2Qualified;
    bool level1 = false;
    bool level2 = false;
    // The view item data has to be set up and then calculated for this measure before the
    // post-condition is tested on it. When the block is skipped both levels stay false.
    if (preQualified) {
        engine.InitializeViewItemData();
        engine.CalculateViewItemDataForMeasureRecursively(measure->id);
        engine.IsMeasurePostQualified(measure.get(), level1, level2, nullptr, nullptr);
    }
    frame.lblPostConditionResult->SetText(
        PostConditionResultText(preQualified, level1, level2, measure->postConditionScope));

    frame.edtName->SetText(measure->title);
    frame.edtUniqueMeasureCode->SetText(measure->uniqueMeasureCode);
    frame.edtMeasureType->SetText(measure->measureType);
    frame.memPreCondition->SetText(measure->preCondition);
    frame.memPostCondition->SetText(measure->postCondition);
    frame.memDescription->SetText(measure->description);
    frame.edtExpectedUsefulLifeYears->SetText(rtl::FloatToStr(measure->lifeTimeInYears));
    frame.memComment->SetText(measure->userRemark);

    // The expressions are written back to text from the parse trees, separately from the condition
    // texts shown above. The trees stay owned by the measure, and the labels keep only the
    // resulting strings.
    const TExpressionEngine expressions;
    frame.lblPreConditionExpression->SetText(expressions.ExpressionToString(measure->preConditionParseTree.get()));
    frame.lblPostConditionExpression->SetText(expressions.ExpressionToString(measure->postConditionParseTree.get()));
    frame.lblPreConditionScope->SetText(MeasureScopeText(measure->preConditionScope));
    frame.lblPostConditionScope->SetText(MeasureScopeText(measure->postConditionScope));
}

// Runs for the button and for a tap on the overlay, as the constructor asks for with
// TOverlayTap::Done. The button is passed as null when there is no frame.
void TSubControllerMeasureInfo::Done() {
    DisableForClosing({Frame() ? Frame()->btnDone : nullptr});
    Close();
}
