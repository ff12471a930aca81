#pragma once
// The pop-over screen PopMeasureInfo, "Measure Qualification Details": one measure (a
// template of the program's measure library or a measure of the current file) with
// its texts, conditions and scopes, and whether it qualifies for the current file:
// items fitting its precondition are present (pre qualification) and, after applying
// it, the recommended items fit its postcondition (post qualification).
//
// No screen presents it: a host sets TKOApplication::currentMeasureJSON (the measure
// as JSON text) and currentMeasureJSONIsTemplate and presents the screen. It sits in
// the main form's pop-over layer, centred on the form. An empty or "null" measure
// text leaves the pop-over as it was.
//
// A template is shown read-only. For a measure of the file its texts are editable
// (only the comment when the measure locks its key aspects) and are written back into
// the file's measures on every way out, changed or not; a measure no longer in the file
// is not written. The expected useful life is shown, not written back.
//
// Main thread only; the qualification runs on entry.

#include "app/ScreenRegistry.h"
#include "app/ViewControllerBase.h"
#include "screens/items/PopOverPlacement.h"

#include <QString>
#include <memory>

class Measure;
class TKelvaneButton;
class TKOApplication;
class TPopMeasureInfo;
namespace ui {
class ComboBox;
class Edit;
class Layout;
class ListBox;
class Memo;
class Text;
class VertScrollBox;
}  // namespace ui

class TControllerPopMeasureInfo : public TViewControllerBaseImpl {
public:
    static constexpr const char* kWaitMessage = "Processing... This may take a few moments.";

    TControllerPopMeasureInfo(TKOApplication& application, TPopMeasureInfo& view);
    ~TControllerPopMeasureInfo() override;

    void PrepareView() override;
    void BeforeEnterView() override;
    void AfterEnterView() override;
    void BeforeLeaveView() override;
    // The write-back of the measure's texts (not for a template), with the save.
    bool StoreLeave(bool quitting) override;
    // Not while the useful life holds a number written with a comma (refused by name).
    bool CanLeaveView() override;

    // The id of the measure shown (kept until another is shown).
    QString measureID;

private:
    void FillMeasure(const Measure& measure);
    void ShowQualification(const Measure& measure);
    void WriteBack();

    TKOApplication& application;
    TPopMeasureInfo& view;
};

class TPopMeasureInfo : public TScreenFrame {
public:
    TPopMeasureInfo(ui::Component* owner, TKOApplication& application);
    ~TPopMeasureInfo() override;
    QString ClassName() const override { return QStringLiteral("TPopMeasureInfo"); }
    TViewControllerBaseImpl* Controller() override;
    TControllerPopMeasureInfo& PopOverController() const { return *controller; }

    ui::Text* lblTitle = nullptr;
    ui::VertScrollBox* sbContent = nullptr;
    ui::Edit* edtName = nullptr;
    ui::Memo* memDescription = nullptr;
    ui::Edit* edtUniqueMeasureCode = nullptr;
    ui::Edit* edtMeasureType = nullptr;
    ui::Memo* memPreCondition = nullptr;
    ui::Memo* memPostCondition = nullptr;
    ui::Edit* edtExpectedUsefulLifeYears = nullptr;
    ui::Memo* memComment = nullptr;
    ui::Layout* layMeasureTargetArea = nullptr;
    ui::ComboBox* cbMeasureTargetArea = nullptr;
    ui::Layout* layMultipleMeasureScopes = nullptr;
    ui::ListBox* lbMeasureScopes = nullptr;
    ui::Memo* lblPreConditionExpression = nullptr;
    ui::Memo* lblPostConditionExpression = nullptr;
    ui::Edit* lblPreConditionScope = nullptr;
    ui::Edit* lblPostConditionScope = nullptr;
    ui::Memo* lblPreConditionResult = nullptr;
    ui::Memo* lblPostConditionResult = nullptr;
    TKelvaneButton* btnOk = nullptr;
    // Size 600 by 800, no callout, placed where asked.
    TPopOverInfo calloutInfo;

private:
    std::unique_ptr<TControllerPopMeasureInfo> controller;
};
