#pragma once
// New File Setup (screen NewFileWithProgram): creates a project file on the device.
// The user picks the program, optionally some of its funding sources ("Allocations",
// which limit the searchable items) and the default operating schedule (12 or 24 hours
// a day, or a custom number of hours per year, digits only). Create File builds the
// file (site assessment, new) with its program, funding sources, one operating
// schedule, empty client and building records stamped with the program's class
// identifiers and start expressions, its configuration and history (stage 1, the
// assessment date now, in UTC), links it to the signed-in user, makes it the current
// file and saves it with its state row (new and local) in one flush; then the screen
// returns to the one below it (BackFromModalView, no data). Cancel discards the file;
// nothing of it was saved.
//
// A save the store refuses leaves nothing behind (no file, no state row, no current
// file) and is reported by the shell's handler; the screen then starts over with a
// fresh file and the choices as they were. Without any stored program Create File is
// disabled.

#include "app/ScreenRegistry.h"
#include "app/ViewControllerBase.h"

#include <memory>
#include <vector>

class TKelvaneButton;
class TKOApplication;
class TIBF_File;
class TIBF_ClientInfo;
class TIBF_Program;
class TRadioButton;
class TToolHeaderSimple;
class TControllerPartToolHeaderSimple;
class TNewFileWithProgram;
namespace ui {
class ComboBox;
class Edit;
class Label;
class ListBox;
class Text;
}  // namespace ui

class TControllerNewFileWithProgram : public TViewControllerBaseImpl {
public:
    static constexpr const char* kWaitMessage = "Processing...\r\nThis may take a few moments.";
    static constexpr const char* kDescription =
        "A program limits your available items to only those that fit the program's requirements.\r\n\r\n"
        "Note: Program cannot be changed after the file is created.";
    static constexpr double kHours12 = 4368.0;
    static constexpr double kHours24 = 8736.0;

    TControllerNewFileWithProgram(TKOApplication& application, TNewFileWithProgram& view);
    ~TControllerNewFileWithProgram() override;

    void PrepareView() override;
    void BeforeEnterView() override;
    void AfterEnterView() override;
    // A file still being set up when the screen is left another way than Create File
    // or Cancel is discarded.
    void AfterLeaveView() override;
    bool CanLeaveView() override { return true; }

    // Fills the program choice and selects the first program (or none).
    void FillPrograms();
    // The selected program and its funding sources, one unchecked item each.
    void ProgramChange();
    // The custom hours field is enabled exactly while rbCustom is checked.
    void ScheduleChoiceChange();
    void CreateFile();
    void Cancel();

    std::unique_ptr<TControllerPartToolHeaderSimple> cpToolHeaderSimple;
    std::vector<TIBF_Program*> programs;
    TIBF_Program* selectedProgram = nullptr;
    // The file being set up; the screen owns it (and what it holds) until Create File
    // hands it to the store.
    TIBF_File* newFile = nullptr;

private:
    // A new file with a new, empty client record, of the screen's own.
    void MakeNewFile();
    // Frees the file being set up and what was made for it.
    void DiscardNewFile();
    template <class T>
    T* Own(T* object);
    void Disown(rtl::TObject* object);

    TKOApplication& application;
    TNewFileWithProgram& view;
    // The objects made for the file that the store does not hold yet.
    std::vector<std::unique_ptr<rtl::TObject>> unsaved;
};

class TNewFileWithProgram : public TScreenFrame {
public:
    TNewFileWithProgram(ui::Component* owner, TKOApplication& application);
    ~TNewFileWithProgram() override;
    QString ClassName() const override { return QStringLiteral("TNewFileWithProgram"); }
    TViewControllerBaseImpl* Controller() override { return controller.get(); }
    TControllerNewFileWithProgram& NewFileController() const { return *controller; }

    TToolHeaderSimple* ToolHeaderSimple1 = nullptr;
    ui::Rectangle* rectPanel = nullptr;
    ui::Text* Label1 = nullptr;
    ui::Text* Text1 = nullptr;
    ui::Text* Text2 = nullptr;
    ui::ComboBox* cbProgram = nullptr;
    ui::Text* lblDescription = nullptr;
    ui::Text* Text7 = nullptr;
    ui::Text* Text8 = nullptr;
    ui::ListBox* lbFundingSources = nullptr;
    ui::Text* Text3 = nullptr;
    ui::Text* Text4 = nullptr;
    TRadioButton* rb12 = nullptr;
    TRadioButton* rb24 = nullptr;
    TRadioButton* rbCustom = nullptr;
    ui::Edit* edtHoursPerYear = nullptr;
    ui::Text* Text5 = nullptr;
    ui::Text* Text6 = nullptr;
    TKelvaneButton* btnCancel = nullptr;
    TKelvaneButton* btnContinue = nullptr;

private:
    std::unique_ptr<TControllerNewFileWithProgram> controller;
};

TScreenFactory NewFileWithProgramScreen(TKOApplication& application);
