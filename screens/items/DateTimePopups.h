#pragma once
// Two date-and-time pop-ups (the pop-up pattern of screens/frames/SubController.h):
//
// - TSubControllerInstallationDateTime asks when an item (or a recommended item's
//   target) was installed. It writes nothing: Done returns the picked date plus the
//   picked time of day (device local time, no conversion) with doChange true; Cancel
//   (the button or a tap on the grey layer) returns doChange false. Frame at 0.9.
// - TSubControllerAssessmentDateTime edits the assessment date and time of the
//   current file, kept in UTC in the file's configuration at its last stage. It shows
//   the DTO's UTC value in local time; Done converts the picked local time to UTC,
//   stores it (creating the stage entry, or the configuration, when missing), marks
//   the file changed and saves the anchor. A tap on the grey layer closes it without
//   saving. Frame at 0.5 of the host.
//
// A local time that does not exist in the device's time zone (skipped at the start of
// daylight-saving time) is refused with a message: nothing is stored and the pop-up
// stays open. It is found by converting to UTC and back.
// A configuration that is stored but does not read is not written over: Done says so
// and stores nothing; the grey layer closes the pop-up.
//
// No date yet (0): both show empty pickers (the date picker opens at today), and Done
// with the date still empty stores nothing (doChange false; the assessment date stays
// 0). A date picked without a time comes with midnight.

#include "platform/rtl/DateTime.h"
#include "screens/frames/SubController.h"

#include <QString>
#include <memory>

class TKelvaneButton;
namespace ui {
class DateEdit;
class Label;
class TimeEdit;
}  // namespace ui

struct TSubControllerInstallationDateTimeDTO {
    rtl::TDateTime installationDateTime = 0;  // in: current; out: picked (local time)
    QString caption;                          // what was installed
    bool doChange = false;                    // out
};

struct TSubControllerAssessmentDateTimeDTO {
    rtl::TDateTime assessmentDateTime = 0;  // in: the value shown, UTC
};

class TSubViewFrmInstallationDateTime : public TSubViewFrame {
public:
    explicit TSubViewFrmInstallationDateTime(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TSubViewFrmInstallationDateTime"); }

    ui::Label* lblTitle = nullptr;
    ui::DateEdit* DEInstallationDate = nullptr;
    ui::TimeEdit* TEInstallationTime = nullptr;
    TKelvaneButton* btnNow = nullptr;
    TKelvaneButton* btnDone = nullptr;
    TKelvaneButton* btnCancel = nullptr;
};

class TSubViewFrmFileAssessmentDateTime : public TSubViewFrame {
public:
    explicit TSubViewFrmFileAssessmentDateTime(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TSubViewFrmFileAssessmentDateTime"); }

    ui::Label* lblTitle = nullptr;
    ui::DateEdit* DateEdit1 = nullptr;
    ui::TimeEdit* TimeEdit1 = nullptr;
    TKelvaneButton* btnDone = nullptr;
};

class TSubControllerInstallationDateTime : public TSubController {
public:
    TSubControllerInstallationDateTime();

    void Done() override;
    void Cancel() override;
    // Both pickers to the current local date and time (the Now button).
    void SetNow();

    TSubViewFrmInstallationDateTime* Frame() const { return static_cast<TSubViewFrmInstallationDateTime*>(view); }

    std::unique_ptr<TSubControllerInstallationDateTimeDTO> dto;

protected:
    TSubViewFrame* CreateView(ui::Component* owner) override;
    void FillView() override;
};

class TSubControllerAssessmentDateTime : public TSubController {
public:
    static constexpr double kAssessmentSizeFactor = 0.5;

    TSubControllerAssessmentDateTime();

    // Stores the picked time in the current file (see above) and closes; a local time
    // that does not exist leaves everything as it was and the pop-up open.
    void Done() override;

    TSubViewFrmFileAssessmentDateTime* Frame() const { return static_cast<TSubViewFrmFileAssessmentDateTime*>(view); }

    std::unique_ptr<TSubControllerAssessmentDateTimeDTO> dto;

protected:
    TSubViewFrame* CreateView(ui::Component* owner) override;
    void FillView() override;
};

// The local date and time as UTC; false when that local time does not exist in the
// system's time zone (a daylight-saving gap), found by the round trip back.
bool TryLocalTimeToUtc(rtl::TDateTime local, rtl::TDateTime& utc);
