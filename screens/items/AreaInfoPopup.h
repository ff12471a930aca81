#pragma once
// The area info pop-up: edits one area of the current file, or creates a new one, with
// its type, name, sizes, default operating schedule and allowed measure group. Done
// refuses a name another area of the file already has (letter case ignored, as the
// add-items tab finds areas by name ignoring case), creates the area when it is new,
// writes the values, offers to move the area's items from the old default schedule
// to the new one, rehashes and saves. Cancel, or a tap on the grey overlay, closes it
// without writing.

#include "platform/rtl/Nullable.h"
#include "screens/frames/SubController.h"

#include <QString>
#include <memory>

class TKOApplication;
class TKelvaneButton;
class TIBF_Area;
class TMeasuresEngine;
namespace ui {
class ComboBox;
class Edit;
class Text;
}  // namespace ui

struct TSubControllerLVAreaInfoDTO {
    TIBF_Area* area = nullptr;  // the area to edit; null for a new one (Done stores it here)
    QString areaName;           // the name proposed for a new area
    // The opener's measures engine, written back into the file before each save.
    TMeasuresEngine* measureEngine = nullptr;
};

class TSubViewFrmLVAreaInfo : public TSubViewFrame {
public:
    explicit TSubViewFrmLVAreaInfo(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TSubViewFrmLVAreaInfo"); }

    ui::Text* lblTitle = nullptr;
    ui::ComboBox* cbAreaType = nullptr;
    ui::Edit* edtAreaName = nullptr;
    ui::Edit* edtWidth = nullptr;
    ui::Text* lblSquareFootage = nullptr;
    ui::Edit* edtHeight = nullptr;
    ui::Edit* edtDepth = nullptr;
    ui::ComboBox* cbOperatingSchedules = nullptr;
    ui::Edit* edtHoursPerYear = nullptr;
    ui::Text* lblAreaCount = nullptr;
    ui::ComboBox* cbMeasureGroup = nullptr;
    TKelvaneButton* btnDone = nullptr;
    TKelvaneButton* btnCancel = nullptr;
};

class TSubControllerLVAreaInfo : public TSubController {
public:
    static constexpr const char* kNotUnique = "The Area name is not unique. Please enter a different name.";

    explicit TSubControllerLVAreaInfo(TKOApplication& application);

    TSubViewFrmLVAreaInfo* Frame() const { return static_cast<TSubViewFrmLVAreaInfo*>(view); }
    void Done() override;

    TSubControllerLVAreaInfoDTO dto;

protected:
    TSubViewFrame* CreateView(ui::Component* owner) override;
    void FillView() override;

private:
    // The file rehashed and saved, then OnClose.
    void Finish();
    void SaveFile();

    TKOApplication& application;
    // Held by the pop-up only: the question's answer does nothing once it is gone.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    QString oldOperatingScheduleName;
    rtl::Nullable<double> oldOperatingScheduleValue;
};
