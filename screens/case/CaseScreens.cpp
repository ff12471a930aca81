/*
 * Fills the screen registry with one factory per case screen and puts the file notes pop-up into
 * the pop-up registry, where the overview finds it by kind.
 */
#include "screens/case/CaseScreens.h"

#include "app/ScreenRegistry.h"
#include "screens/case/CaseDataScreen.h"
#include "screens/case/CasePopups.h"
#include "screens/case/FileNotesPopup.h"
#include "screens/case/HomeScreen.h"
#include "screens/case/ItemCasePopups.h"
#include "screens/case/NewFileWithProgramScreen.h"
#include "screens/case/NotesSummaryScreen.h"

void RegisterCaseScreens(TScreenRegistry& screens, TKOApplication& application) {
    screens.Register(TViewEnum::Home, HomeScreen(application));
    screens.Register(TViewEnum::CaseData, CaseDataScreen(application));
    screens.Register(TViewEnum::NewFileWithProgram, NewFileWithProgramScreen(application));
    screens.Register(TViewEnum::MeasuresAndNotes, NotesSummaryScreen(application));
    // Only the title is copied from the request; its file is not passed on, because the pop-up
    // works on the application's current file.
    RegisterCasePopup(TCasePopupKind::FileNotes, [] {
        return std::make_unique<TSubControllerCasePopup<TSubControllerFileNotes>>(
            [](TSubControllerFileNotes& popup, const TCasePopupRequest& request) { popup.dto->title = request.title; });
    });
    RegisterItemCasePopups(application);
}
