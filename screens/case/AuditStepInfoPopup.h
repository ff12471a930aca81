#pragma once
// The to-do pop-up of the project overview, over a half-transparent grey layer at 90 %
// of the host's size. In edit mode it edits a plain to-do: its text in the memo and
// its completed mark; Done writes both into the item and saves, Cancel changes
// nothing (and drops a new to-do). In step mode it shows a step's information page in
// the web container, titled with the step's title; it never writes the item.
//
// OnClose is raised once, by Done or Cancel, with the pop-up as sender; the overview
// frees the pop-up later, never inside OnClose.

#include "platform/rtl/Object.h"
#include "platform/ui/Shapes.h"

#include <memory>

class TKelvaneButton;
class TKelvaneWebContainer;
class TIBF_ToDo;
class TKOApplication;
namespace ui {
class CheckBox;
class ComboBox;
class Memo;
class Text;
}  // namespace ui

struct TSubControllerAuditStepInfoDTO {
    TIBF_ToDo* item = nullptr;      // the to-do or step; none for a program step
    bool isNewTodo = false;         // the item is not in the file yet
    bool isDeleteNewToDo = false;   // result: the new item is to be dropped
    bool isAuditStep = false;       // step mode (information page)
    QString auHtml;                 // the page of a program step
    QString auTitle;                // the title of a program step
};

class TUSubViewAuditStepInfo : public ui::Rectangle {
public:
    static constexpr float kWidth = 424;
    static constexpr float kHeight = 536;

    explicit TUSubViewAuditStepInfo(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TUSubViewAuditStepInfo"); }

    ui::Text* lblTitle = nullptr;
    ui::Layout* layoutInfo = nullptr;
    ui::Layout* layWebMemo = nullptr;
    ui::Memo* Memo1 = nullptr;
    ui::Layout* layBottom = nullptr;
    ui::CheckBox* chbCompleted = nullptr;
    TKelvaneButton* btnCancel = nullptr;
    TKelvaneButton* btnDone = nullptr;
    // Blocks of the frame this pop-up keeps hidden.
    ui::Layout* Layout8 = nullptr;
    ui::ComboBox* cbDefaultOperatingSchedule = nullptr;
    ui::Layout* layEnergyReduction = nullptr;
};

class TSubControllerAuditStepInfo : public rtl::TObject {
public:
    static constexpr const char* kCacheFolderName = "EdgeCache_AuditStep";

    explicit TSubControllerAuditStepInfo(TKOApplication& application);
    // Takes the overlay off its host and frees it with the frame and the container.
    ~TSubControllerAuditStepInfo() override;

    // Builds the pop-up over `host` and shows it.
    void Present(ui::Control* host);
    void Done();
    void Cancel();

    ui::TNotifyEvent OnClose;
    std::unique_ptr<TSubControllerAuditStepInfoDTO> dto;
    ui::Rectangle* background = nullptr;
    TUSubViewAuditStepInfo* view = nullptr;
    TKelvaneWebContainer* htmlContainer = nullptr;

private:
    TKOApplication& application;
    bool closed = false;
};
