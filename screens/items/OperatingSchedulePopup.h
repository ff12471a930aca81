#pragma once
// The operating schedule pop-up: the annual operating hours and annual peak hours of
// an item (or of a recommended item's target), picked from the file's named
// operating schedules or typed. It writes nothing itself: Done returns both numbers
// with doChange true in its DTO, Cancel (the button or a tap on the grey layer)
// returns doChange false and leaves the input hours; the opener applies them in its
// OnClose handler. The pop-up pattern of screens/frames/SubController.h, frame at 0.9.

#include "screens/frames/SubController.h"

#include <QString>
#include <memory>

class TKelvaneButton;
namespace ui {
class ComboBox;
class Edit;
class Label;
class Memo;
}  // namespace ui

struct TSubControllerOperatingScheduleDTO {
    double operatingHoursPerYear = 0;        // in: current; out: entered
    double operatingHoursPerYearInPeak = 0;  // in: current; out: entered
    QString caption;                         // shown in the title
    bool doChange = false;                   // out
    QString comment;                         // shown under the fields
};

class TSubViewFrmOperatingSchedule : public TSubViewFrame {
public:
    explicit TSubViewFrmOperatingSchedule(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TSubViewFrmOperatingSchedule"); }

    ui::Label* lblTitle = nullptr;
    ui::ComboBox* cbOperatingSchedules = nullptr;
    ui::Edit* edtHoursPerYear = nullptr;
    ui::Edit* edtPeakHoursPerYear = nullptr;
    ui::Memo* memComment = nullptr;
    TKelvaneButton* btnDone = nullptr;
    TKelvaneButton* btnCancel = nullptr;
};

class TSubControllerOperatingSchedule : public TSubController {
public:
    TSubControllerOperatingSchedule();

    void Done() override;
    void Cancel() override;

    TSubViewFrmOperatingSchedule* Frame() const { return static_cast<TSubViewFrmOperatingSchedule*>(view); }

    std::unique_ptr<TSubControllerOperatingScheduleDTO> dto;

protected:
    TSubViewFrame* CreateView(ui::Component* owner) override;
    void FillView() override;
};
