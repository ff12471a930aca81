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
#include "platform/ui/Shapes.h"
#include "platform/ui/TextControl.h"
#include "screens/items/PopupParts.h"

#include <vector>

namespace {

constexpr float kInfoLeft = 16;
constexpr float kInfoRight = 350;
constexpr float kInfoHalf = 324;
constexpr float kInfoFull = 658;

ui::Edit* AddInfoEdit(ui::Component* owner, ui::Control* parent, const QString& name, const QString& caption, float x,
                      float y, float width) {
    itempopups::AddCaption(owner, parent, caption, x, y, width);
    auto* edit = new ui::Edit(owner);
    edit->SetName(name);
    edit->SetBounds(x, y + 22, width, 34);
    edit->SetFontSize(15);
    edit->SetParent(parent);
    return edit;
}

ui::Memo* AddInfoMemo(ui::Component* owner, ui::Control* parent, const QString& name, const QString& caption, float x,
                      float y, float width, float height) {
    itempopups::AddCaption(owner, parent, caption, x, y, width);
    auto* memo = new ui::Memo(owner);
    memo->SetName(name);
    memo->SetBounds(x, y + 22, width, height);
    memo->SetFontSize(15);
    memo->SetWordWrap(true);
    memo->SetParent(parent);
    return memo;
}

// A caption with the value shown under it as text.
ui::Label* AddInfoText(ui::Component* owner, ui::Control* parent, const QString& name, const QString& caption, float x,
                       float y, float width, float height) {
    itempopups::AddCaption(owner, parent, caption, x, y, width);
    auto* label = new ui::Label(owner);
    label->SetName(name);
    label->SetBounds(x, y + 22, width, height);
    label->SetFontSize(15);
    label->SetFontColor(0xFF000000);
    label->SetTextAlign(ui::TextAlign::Leading);
    label->SetVertTextAlign(ui::TextAlign::Leading);
    label->SetWordWrap(true);
    label->SetParent(parent);
    return label;
}

QString ScopeText(const QString& scope) { return scope.isEmpty() ? QStringLiteral("All Items") : scope; }

QString PreConditionResultText(const TMeasureQualificationResult* result, const QString& scope) {
    if (result && result->level1Qualified && result->level2Qualified)
        return QStringLiteral("Qualified items are present in the file.");
    if (result && result->level1Qualified)
        return QStringLiteral("Applicable Items are present in File but precondition does not match.");
    if (!scope.isEmpty()) return rtl::Format(QStringLiteral("There are no matching (%s) items in the File."), {scope});
    return QStringLiteral("There are no matching items in the File.");
}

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

TSubViewFrmMeasureInfo::TSubViewFrmMeasureInfo(ui::Component* owner) : TSubViewFrame(owner) {
    SetName(QStringLiteral("SubViewFrmMeasureInfo"));
    SetSize(690, 920);
    itempopups::TopBar top = itempopups::AddTopBar(this, this);
    lblTitle = top.title;
    lblTitle->SetText(QStringLiteral("Measure Qualification Details for ..."));
    btnDone = itempopups::AddBarButton(this, top.bar, QStringLiteral("btnDone"), QStringLiteral("Done"));

    edtName = AddInfoEdit(this, this, QStringLiteral("edtName"), QStringLiteral("Name"), kInfoLeft, 64, kInfoFull);
    memDescription = AddInfoMemo(this, this, QStringLiteral("memDescription"), QStringLiteral("Description"), kInfoLeft,
                                 128, kInfoFull, 60);
    edtUniqueMeasureCode = AddInfoEdit(this, this, QStringLiteral("edtUniqueMeasureCode"),
                                       QStringLiteral("Unique Measure Code"), kInfoLeft, 218, kInfoHalf);
    edtMeasureType = AddInfoEdit(this, this, QStringLiteral("edtMeasureType"), QStringLiteral("Measure Type"),
                                 kInfoRight, 218, kInfoHalf);
    memPreCondition = AddInfoMemo(this, this, QStringLiteral("memPreCondition"), QStringLiteral("Pre Condition"),
                                  kInfoLeft, 282, kInfoHalf, 60);
    memPostCondition = AddInfoMemo(this, this, QStringLiteral("memPostCondition"), QStringLiteral("Post Condition"),
                                   kInfoRight, 282, kInfoHalf, 60);
    lblPreConditionExpression =
        AddInfoText(this, this, QStringLiteral("lblPreConditionExpression"), QStringLiteral("Pre Condition Expression"),
                    kInfoLeft, 372, kInfoHalf, 44);
    lblPostConditionExpression =
        AddInfoText(this, this, QStringLiteral("lblPostConditionExpression"),
                    QStringLiteral("Post Condition Expression"), kInfoRight, 372, kInfoHalf, 44);
    lblPreConditionScope = AddInfoText(this, this, QStringLiteral("lblPreConditionScope"),
                                       QStringLiteral("Pre Condition Scope"), kInfoLeft, 446, kInfoHalf, 26);
    lblPostConditionScope = AddInfoText(this, this, QStringLiteral("lblPostConditionScope"),
                                        QStringLiteral("Post Condition Scope"), kInfoRight, 446, kInfoHalf, 26);
    lblPreConditionResult = AddInfoText(this, this, QStringLiteral("lblPreConditionResult"),
                                        QStringLiteral("Pre Condition Result"), kInfoLeft, 502, kInfoHalf, 52);
    lblPostConditionResult = AddInfoText(this, this, QStringLiteral("lblPostConditionResult"),
                                         QStringLiteral("Post Condition Result"), kInfoRight, 502, kInfoHalf, 52);
    edtExpectedUsefulLifeYears =
        AddInfoEdit(this, this, QStringLiteral("edtExpectedUsefulLifeYears"),
                    QStringLiteral("Expected Useful Life (yrs)"), kInfoLeft, 584, 200);
    memComment = AddInfoMemo(this, this, QStringLiteral("memComment"), QStringLiteral("Comment"), kInfoLeft, 648,
                             kInfoFull, 80);

    layMeasureTargetArea = new ui::Layout(this);
    layMeasureTargetArea->SetName(QStringLiteral("layMeasureTargetArea"));
    layMeasureTargetArea->SetBounds(kInfoLeft, 760, kInfoHalf, 60);
    layMeasureTargetArea->SetParent(this);
    itempopups::AddCaption(this, layMeasureTargetArea, QStringLiteral("Measure Target Area"), 0, 0, kInfoHalf);
    cbMeasureTargetArea = new ui::ComboBox(this);
    cbMeasureTargetArea->SetName(QStringLiteral("cbMeasureTargetArea"));
    cbMeasureTargetArea->SetBounds(0, 22, kInfoHalf, 34);
    cbMeasureTargetArea->SetParent(layMeasureTargetArea);

    layMultipleMeasureScopes = new ui::Layout(this);
    layMultipleMeasureScopes->SetName(QStringLiteral("layMultipleMeasureScopes"));
    layMultipleMeasureScopes->SetBounds(kInfoRight, 760, kInfoHalf, 140);
    layMultipleMeasureScopes->SetParent(this);
    itempopups::AddCaption(this, layMultipleMeasureScopes, QStringLiteral("Measure Scope"), 0, 0, kInfoHalf);
    lbMeasureScopes = new ui::ListBox(this);
    lbMeasureScopes->SetName(QStringLiteral("lbMeasureScopes"));
    lbMeasureScopes->SetBounds(0, 22, kInfoHalf, 110);
    lbMeasureScopes->SetParent(layMultipleMeasureScopes);
}

// ---- pop-up --------------------------------------------------------------------------------------

TSubControllerMeasureInfo::TSubControllerMeasureInfo(TKOApplication& application)
    : TSubController(kSizeFactor, TOverlayTap::Done),
      dto(std::make_unique<TSubControllerMeasureInfoDTO>()),
      application(application) {}

TSubControllerMeasureInfo::~TSubControllerMeasureInfo() = default;

TSubViewFrame* TSubControllerMeasureInfo::CreateView(ui::Component* owner) { return new TSubViewFrmMeasureInfo(owner); }

void TSubControllerMeasureInfo::FillView() {
    TSubViewFrmMeasureInfo& frame = *Frame();
    frame.btnDone->OnClick = [this](rtl::TObject*) { Done(); };
    // Shown only, whatever follows.
    for (ui::Edit* edit : {frame.edtName, frame.edtMeasureType, frame.edtUniqueMeasureCode,
                           frame.edtExpectedUsefulLifeYears})
        edit->SetReadOnly(true);
    for (ui::Memo* memo : {frame.memComment, frame.memDescription, frame.memPreCondition, frame.memPostCondition})
        memo->SetReadOnly(true);
    frame.layMeasureTargetArea->SetVisible(false);
    frame.layMultipleMeasureScopes->SetVisible(false);

    std::unique_ptr<Measure> measure;
    try {
        measure = json::ReadJsonObjectText<Measure>(dto->currentMeasureJSON);
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("Measure info: the measure does not read: %1").arg(rtl::MessageOf(e)));
    }
    if (!measure) return;

    TMeasuresEngine engine;
    engine.SetFile(application.CurrentFile());

    std::vector<Measure*> testMeasures{measure.get()};
    std::vector<Measure*> qualified;
    std::vector<std::unique_ptr<TMeasureQualificationResult>> results;
    engine.GetListOfPrequalifiedMeasures(testMeasures, qualified, results);
    const TMeasureQualificationResult* pre = results.empty() ? nullptr : results.front().get();
    frame.lblPreConditionResult->SetText(PreConditionResultText(pre, measure->preConditionScope));

    const bool preQualified = pre && pre->level1Qualified && pre->level2Qualified;
    bool level1 = false;
    bool level2 = false;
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

    const TExpressionEngine expressions;
    frame.lblPreConditionExpression->SetText(expressions.ExpressionToString(measure->preConditionParseTree.get()));
    frame.lblPostConditionExpression->SetText(expressions.ExpressionToString(measure->postConditionParseTree.get()));
    frame.lblPreConditionScope->SetText(ScopeText(measure->preConditionScope));
    frame.lblPostConditionScope->SetText(ScopeText(measure->postConditionScope));
}

void TSubControllerMeasureInfo::Done() {
    DisableForClosing({Frame() ? Frame()->btnDone : nullptr});
    Close();
}
