#pragma once
// The operating schedules of the open project file: the list (OperatingSchedules),
// the new schedule (NewOperatingSchedule) and the view and edit screen
// (ViewEditOperatingSchedule).
//
// A schedule is a name and hours per year; area items carry a copy of the hours, and
// the file keeps default hours. A schedule is the default when its hours equal the
// file's default exactly (a null default counts as 0; a schedule without hours never
// is); several can be. Make Default moves the file's default to a schedule's hours
// and, after a Yes, every item of the old default's hours to the new ones; changing a
// schedule's hours on the view and edit screen asks the same for the items of its old
// hours (the file's default stays). Removing checked rows asks nothing.

#include "app/ScreenRegistry.h"
#include "app/ViewControllerBase.h"
#include "casefile/ItemLookup.h"
#include "platform/rtl/Nullable.h"

#include <QString>
#include <memory>

class TContentHeader;
class TControllerPartToolHeader;
class TIBF_File;
class TIBF_OperatingSchedule;
class TKelvaneButton;
class TKOApplication;
class TNavigationHeader;
class TNewOperatingSchedule;
class TOperatingSchedules;
class TPlainDetail;
class TSearchHeader;
class TSideBarAddRemove;
class TSidebar;
class TToolHeader;
class TViewEditOperatingSchedule;
namespace listview {
class TKOListView;
class TKOListViewItem;
class TKOListItemSimpleControl;
}  // namespace listview
namespace ui {
class Edit;
class Label;
class Layout;
class Rectangle;
class Timer;
}  // namespace ui

// The question asked before items move from one schedule's hours to another's
// (formatted with the old and the new hours, general number format).
QString OperatingScheduleChangeQuestion(double oldHours, double newHours);
// Every area item of the file whose hours (null as 0) equal `oldHours` gets `newHours`.
void MoveItemsToOperatingSchedule(TIBF_File& file, double oldHours, const rtl::Nullable<double>& newHours);
// The schedule's hours equal the file's default hours (null as 0).
bool IsDefaultOperatingSchedule(const TIBF_File& file, const TIBF_OperatingSchedule& schedule);

class TControllerOperatingSchedules : public TViewControllerBaseImpl {
public:
    static constexpr const char* kWaitMessage = "Processing...\r\nThis may take a few moments.";
    static constexpr int kDeferMs = 10;

    TControllerOperatingSchedules(TKOApplication& application, TOperatingSchedules& view);
    ~TControllerOperatingSchedules() override;

    void PrepareView() override;
    void BeforeEnterView() override;
    void AfterEnterView() override;
    void AfterLeaveView() override;
    bool CanLeaveView() override { return true; }

    void LoadSchedules();
    void RefreshList();
    void UpdateCounts();
    void FilterAction();
    void DoOnButtonClick(listview::TKOListViewItem* item, listview::TKOListItemSimpleControl* object);
    void MakeDefault(TIBF_OperatingSchedule* schedule);
    void RemoveChecked();

    std::unique_ptr<TControllerPartToolHeader> cpToolHeader;
    TItemLookup itemLookup;
    std::unique_ptr<ui::Timer> deferTimer;

private:
    void UpdateRemoveButton();

    TKOApplication& application;
    TOperatingSchedules& view;
};

class TOperatingSchedules : public TScreenFrame {
public:
    TOperatingSchedules(ui::Component* owner, TKOApplication& application);
    ~TOperatingSchedules() override;
    QString ClassName() const override { return QStringLiteral("TOperatingSchedules"); }
    TViewControllerBaseImpl* Controller() override;
    TControllerOperatingSchedules& SchedulesController() const { return *controller; }

    TToolHeader* ToolHeader1 = nullptr;
    TNavigationHeader* NavigationHeader1 = nullptr;
    TSideBarAddRemove* SideBarAddRemove1 = nullptr;
    ui::Layout* Layout1 = nullptr;
    TPlainDetail* PlainDetail1 = nullptr;
    TSearchHeader* TSearchHeader1 = nullptr;
    ui::Label* lblNoSchedules = nullptr;
    listview::TKOListView* KOListView1 = nullptr;

private:
    std::unique_ptr<TControllerOperatingSchedules> controller;
};

class TControllerNewOperatingSchedule : public TViewControllerBaseImpl {
public:
    static constexpr const char* kWaitMessage = "Processing...\r\nThis may take a few moments.";
    static constexpr const char* kDuplicateName =
        "An operating schedule with the same name already exists. Please choose another name.";
    static constexpr const char* kEmptyName = "The operating schedule name must not be empty. Please enter a name.";

    TControllerNewOperatingSchedule(TKOApplication& application, TNewOperatingSchedule& view);
    ~TControllerNewOperatingSchedule() override;

    void PrepareView() override;
    void BeforeEnterView() override;
    bool CanLeaveView() override;

    void Create();
    void CancelClick();

    std::unique_ptr<TControllerPartToolHeader> cpToolHeader;
    bool cancel = false;

private:
    void ShowError(const QString& text);

    TKOApplication& application;
    TNewOperatingSchedule& view;
};

class TNewOperatingSchedule : public TScreenFrame {
public:
    TNewOperatingSchedule(ui::Component* owner, TKOApplication& application);
    ~TNewOperatingSchedule() override;
    QString ClassName() const override { return QStringLiteral("TNewOperatingSchedule"); }
    TViewControllerBaseImpl* Controller() override;
    TControllerNewOperatingSchedule& NewController() const { return *controller; }

    TToolHeader* ToolHeader1 = nullptr;
    ui::Rectangle* rectPanel = nullptr;
    ui::Label* Label1 = nullptr;
    ui::Label* Label2 = nullptr;
    ui::Label* Label4 = nullptr;
    ui::Edit* edtScheduleName = nullptr;
    ui::Label* Label5 = nullptr;
    ui::Edit* edtHoursPerYear = nullptr;
    ui::Layout* layoutError = nullptr;
    ui::Label* Label3 = nullptr;
    ui::Label* lblError = nullptr;
    TKelvaneButton* btnCancel = nullptr;
    TKelvaneButton* btnContinue = nullptr;
    ui::Label* lblBuildNumber = nullptr;

private:
    std::unique_ptr<TControllerNewOperatingSchedule> controller;
};

class TControllerViewEditOperatingSchedule : public TViewControllerBaseImpl {
public:
    static constexpr const char* kWaitMessage = "Processing...\r\nThis may take a few moments.";

    TControllerViewEditOperatingSchedule(TKOApplication& application, TViewEditOperatingSchedule& view);
    ~TControllerViewEditOperatingSchedule() override;

    void PrepareView() override;
    void BeforeEnterView() override;
    void AfterEnterView() override;
    // Saves the schedule; false (the screen stays) when the hours are no number.
    bool CanLeaveView() override;
    // The schedule's name and hours, saved, then the question whether its items follow
    // changed hours. Hours that are no number: a message, and nothing stored, the leave
    // refused; at the program's end the name is stored and the hours stay.
    bool StoreLeave(bool quitting) override;

    std::unique_ptr<TControllerPartToolHeader> cpToolHeader;

private:
    TKOApplication& application;
    TViewEditOperatingSchedule& view;
};

class TViewEditOperatingSchedule : public TScreenFrame {
public:
    TViewEditOperatingSchedule(ui::Component* owner, TKOApplication& application);
    ~TViewEditOperatingSchedule() override;
    QString ClassName() const override { return QStringLiteral("TViewEditOperatingSchedule"); }
    TViewControllerBaseImpl* Controller() override;

    TToolHeader* ToolHeader1 = nullptr;
    TNavigationHeader* NavigationHeader1 = nullptr;
    TContentHeader* ContentHeader1 = nullptr;
    TSidebar* Sidebar1 = nullptr;
    ui::Layout* layFields = nullptr;
    ui::Label* Label4 = nullptr;
    ui::Edit* edtScheduleName = nullptr;
    ui::Label* Label5 = nullptr;
    ui::Edit* edtHoursPerYear = nullptr;

private:
    std::unique_ptr<TControllerViewEditOperatingSchedule> controller;
};

TScreenFactory OperatingSchedulesScreen(TKOApplication& application);
TScreenFactory NewOperatingScheduleScreen(TKOApplication& application);
TScreenFactory ViewEditOperatingScheduleScreen(TKOApplication& application);
