#include "screens/case/CaseScreens.h"

#include "app/ScreenRegistry.h"
#include "screens/case/CaseDataScreen.h"
#include "screens/case/CasePopups.h"
#include "screens/case/FileNotesPopup.h"
#include "screens/case/HomeScreen.h"
#include "screens/case/ItemCasePopups.h"
#include "screens/case/NewFileWithProgramScreen.h"
#include "screens/case/NotesSummaryScreen.h"

namespace {

// The file notes pop-up as the overview opens it: the request's title goes to the
// pop-up, its close is reported as the case pop-up's.
class TFileNotesCasePopup : public TCasePopup {
public:
    void Present(ui::Control* host) override {
        popup = std::make_unique<TSubControllerFileNotes>();
        popup->dto->title = request.title;
        popup->SetOnClose([this](rtl::TObject*) {
            if (OnClose) OnClose(this);
        });
        popup->Present(host);
    }

private:
    std::unique_ptr<TSubControllerFileNotes> popup;
};

}  // namespace

void RegisterCaseScreens(TScreenRegistry& screens, TKOApplication& application) {
    screens.Register(TViewEnum::Home, HomeScreen(application));
    screens.Register(TViewEnum::CaseData, CaseDataScreen(application));
    screens.Register(TViewEnum::NewFileWithProgram, NewFileWithProgramScreen(application));
    screens.Register(TViewEnum::MeasuresAndNotes, NotesSummaryScreen(application));
    RegisterCasePopup(TCasePopupKind::FileNotes, [] { return std::make_unique<TFileNotesCasePopup>(); });
    RegisterItemCasePopups();
}
