// Where the item list opens the item info pop-up.

#include "app/ApplicationObject.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Timer.h"
#include "screens/items/ItemInfoPopup.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"

namespace {

// The add-items tab after its item info closed: the file stored with its measures,
// the area's rows and the search list refreshed (still for what the search field
// holds), the pop-up released.
void DoAddTabItemInfoClose(TControllerListViewDisplay& list, TKOApplication& application) {
    // UpdateFile is called on an engine that belongs to the open file; one still bound to another
    // file is passed over. The measures go into the file before it is rehashed and SaveAnchor
    // runs, so that the save includes them.
    if (TIBF_File* file = application.CurrentFile()) {
        if (list.measureEngine && list.measureEngine->FileRef() == file) list.measureEngine->UpdateFile();
        application.UpdateHash(file, false, true);
        application.SaveAnchor();
    }
    // The selection is saved before the rows are rebuilt and restored afterwards, because
    // RefreshItemsInArea replaces what it refers to.
    list.SaveAddItemsSelection();
    list.RefreshItemsInArea();
    list.RestoreAddItemsSelection();
    list.FillExistingAndMeasureLookup(false);
    list.FillExistingSearchListForSearchText();
    list.deferredMenuCloseTimer->SetEnabled(true);
    // This runs from the pop-up's own close callback, so its release is deferred: destroying the
    // controller here would free an object whose method is still running.
    list.ReleasePopupDeferred();
}

}  // namespace

// Turns a failed Present into a log line and an error box. False means that nothing is on screen,
// since FillView has already taken the half-built overlay down, and that the caller still has the
// controller to release.
bool PresentItemInfoOrReport(TSubControllerItemInfo& popup, ui::Control* host) {
    try {
        popup.Present(host);
        return true;
    } catch (const std::exception& e) {
        const QString message = rtl::MessageOf(e);
        LogMessage(ltInfo, QStringLiteral("Item info: %1").arg(message));
        ui::Dialogs::MessageDlg(message, ui::MsgDlgType::Error, ui::mbOK, ui::mbOK);
        return false;
    }
}

// The presenter keeps references to both arguments, so the list and the application must live as
// long as it can be called.
void InstallItemInfoPresenter(TControllerListViewDisplay& list, TKOApplication& application) {
    list.itemInfoPresenter = [&list, &application](const TSubControllerItemInfoDTO& request) {
        const TIBF_File* file = application.CurrentFile();
        const TIBF_Program* program = file ? file->_Program() : nullptr;
        const bool usesRecommendations = program && program->UsesRecommendations().ValueOrDefault(false);
        auto popup = std::make_unique<TSubControllerItemInfo>(application);
        popup->dto.aiWithOptions = request.aiWithOptions;
        popup->dto.areaItemHash = request.areaItemHash;
        popup->dto.areaIDs = request.areaIDs;
        popup->dto.measureEngine = request.measureEngine;
        popup->dto.isAllowRecommendation = usesRecommendations;
        // A forced display counts only when the program uses recommendations: a request of true
        // with the program flag false gives false.
        popup->dto.isForceShowRecommendation = request.isForceShowRecommendation && usesRecommendations;
        popup->SetOnClose([&list, &application](rtl::TObject*) { DoAddTabItemInfoClose(list, application); });
        // Taken before the move, which leaves popup null.
        TSubControllerItemInfo* shown = popup.get();
        list.tempSubControllerUsesARC = std::move(popup);
        if (!PresentItemInfoOrReport(*shown, &list.view)) list.tempSubControllerUsesARC.reset();
    };
}

// The maker only builds and fills the controller; presenting it and owning it fall to the caller.
// The engine is read from the list at each request, so a later engine is picked up.
void InstallChecklistItemInfoMaker(TControllerListViewDisplay& list, TKOApplication& application) {
    list.checklistPopupMakers.itemInfo =
        [&list, &application](const TExitChecklistItemInfoRequest& request) -> std::unique_ptr<TSubController> {
        auto popup = std::make_unique<TSubControllerItemInfo>(application);
        popup->dto.aiWithOptions = nullptr;
        popup->dto.areaItemHash = request.areaItemHash;
        popup->dto.areaIDs = request.areaIDs;
        popup->dto.measureEngine = list.measureEngine.get();
        popup->dto.isAllowRecommendation = request.isAllowRecommendation;
        popup->dto.otherObject = request.otherObject;
        return popup;
    };
}
