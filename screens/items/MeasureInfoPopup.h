#pragma once
// The measure info: a read-only pop-up showing one measure of the program (given as
// JSON text) with whether and how it qualifies for the open project file: the
// pre-condition result (do the items the measure applies to exist, and does the
// pre-condition hold for them) and, for a pre-qualified measure, the post-condition
// result on the inventory as the file's measures change it. It evaluates on an
// engine of its own and changes nothing. Done, or a tap on the grey overlay, closes
// it; the opener frees it later.

#include "screens/frames/SubController.h"

#include <QString>
#include <memory>
#include <vector>

class TKOApplication;
class TKelvaneButton;
namespace ui {
class ComboBox;
class Edit;
class Label;
class Layout;
class ListBox;
class Memo;
class VertScrollBox;
}  // namespace ui

class TSubControllerMeasureInfoDTO {
public:
    // The measure as JSON text (the measure model's form).
    QString currentMeasureJSON;
};

class TSubViewFrmMeasureInfo : public TSubViewFrame {
public:
    explicit TSubViewFrmMeasureInfo(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TSubViewFrmMeasureInfo"); }

    // Places the fields in one or two columns across the frame's width (the frame
    // takes its size from the host it is shown on).
    void PlaceFields(float width);

    ui::Label* lblTitle = nullptr;
    TKelvaneButton* btnDone = nullptr;
    // The fields, scrolled when the frame is lower than they need.
    ui::VertScrollBox* sbFields = nullptr;
    ui::Edit* edtName = nullptr;
    ui::Memo* memDescription = nullptr;
    ui::Edit* edtUniqueMeasureCode = nullptr;
    ui::Edit* edtMeasureType = nullptr;
    ui::Memo* memPreCondition = nullptr;
    ui::Memo* memPostCondition = nullptr;
    ui::Label* lblPreConditionExpression = nullptr;
    ui::Label* lblPostConditionExpression = nullptr;
    ui::Label* lblPreConditionScope = nullptr;
    ui::Label* lblPostConditionScope = nullptr;
    ui::Label* lblPreConditionResult = nullptr;
    ui::Label* lblPostConditionResult = nullptr;
    ui::Edit* edtExpectedUsefulLifeYears = nullptr;
    ui::Memo* memComment = nullptr;
    ui::Layout* layMeasureTargetArea = nullptr;
    ui::ComboBox* cbMeasureTargetArea = nullptr;
    ui::Layout* layMultipleMeasureScopes = nullptr;
    ui::ListBox* lbMeasureScopes = nullptr;

private:
    enum class TColumn { Full, Left, Right, LeftNarrow };
    struct TPlaced {
        ui::Control* control;
        TColumn column;
        float top;
        float height;
    };
    // A caption at `top` and the field under it.
    template <class Field>
    Field* AddField(Field* field, const QString& name, const QString& caption, TColumn column, float top, float height);
    std::vector<TPlaced> placed;
};

class TSubControllerMeasureInfo : public TSubController {
public:
    explicit TSubControllerMeasureInfo(TKOApplication& application);
    ~TSubControllerMeasureInfo() override;

    TSubViewFrmMeasureInfo* Frame() const { return static_cast<TSubViewFrmMeasureInfo*>(view); }
    // DoDone: the overlay disabled, then OnClose.
    void Done() override;

    std::unique_ptr<TSubControllerMeasureInfoDTO> dto;

protected:
    TSubViewFrame* CreateView(ui::Component* owner) override;
    void FillView() override;

private:
    TKOApplication& application;
};
