#include "screens/case/ItemCasePopups.h"

#include "app/ApplicationObject.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ApplicationServices.h"
#include "screens/case/CasePopups.h"
#include "screens/items/DateTimePopups.h"
#include "screens/items/InspectionPopup.h"
#include "screens/items/ItemInfoPopup.h"
#include "screens/items/MaterialListPopup.h"

namespace {

// The item info of one area item, opened from an overview step. The pop-up gets a
// measures engine on the request's file, so that a rename that changes the item's
// hash moves the measures' filters with it, as it does from the item list; Done
// writes the engine back and saves.
class TItemInfoCasePopup : public TCasePopup {
public:
    explicit TItemInfoCasePopup(TKOApplication& application) : application(application) {}

    void Present(ui::Control* host) override {
        popup = std::make_unique<TSubControllerItemInfo>(application);
        if (request.file) {
            engine = std::make_unique<TMeasuresEngine>();
            if (!engine->SetFile(request.file)) engine.reset();
        }
        popup->dto.areaItemHash = request.areaItemHash;
        popup->dto.areaIDs = request.areaIDs;
        popup->dto.measureEngine = engine.get();
        popup->dto.isAllowRecommendation = request.isAllowRecommendation;
        popup->SetOnClose([this](rtl::TObject*) {
            if (OnClose) OnClose(this);
        });
        // A pop-up that cannot be shown counts as closed for the overview.
        if (!PresentItemInfoOrReport(*popup, host) && OnClose) OnClose(this);
    }

    TSubControllerItemInfo* Popup() const { return popup.get(); }

private:
    TKOApplication& application;
    // Declared before the pop-up, which points into it: freed after the pop-up.
    std::unique_ptr<TMeasuresEngine> engine;
    std::unique_ptr<TSubControllerItemInfo> popup;
};

}  // namespace

void RegisterItemCasePopups(TKOApplication& application) {
    RegisterCasePopup(TCasePopupKind::ItemInfo,
                      [&application] { return std::make_unique<TItemInfoCasePopup>(application); });
    RegisterCasePopup(TCasePopupKind::InspectionState, [] {
        return std::make_unique<TSubControllerCasePopup<TSubControllerInspectionState>>(
            [](TSubControllerInspectionState& popup, const TCasePopupRequest& request) {
                popup.dto->selfSustained = request.selfSustained;
                popup.dto->suMeaureID = request.suMeaureID;
                popup.dto->suTransID = request.suTransID;
                popup.dto->suAreaID = request.suAreaID;
                popup.dto->isMonitorInspection = request.isMonitorInspection;
            },
            // The pop-up wrote the measures into the file; the overview keeps it.
            [](TSubControllerInspectionState&) {
                if (IApplicationServices* application = Application()) application->SaveAnchor();
            });
    });
    RegisterCasePopup(TCasePopupKind::MaterialList, [] {
        return std::make_unique<TSubControllerCasePopup<TSubControllerMaterialList>>(
            [](TSubControllerMaterialList& popup, const TCasePopupRequest& request) { popup.dto->currentFile = request.file; },
            nullptr);
    });
    RegisterCasePopup(TCasePopupKind::AssessmentDateTime, [] {
        return std::make_unique<TSubControllerCasePopup<TSubControllerAssessmentDateTime>>(
            [](TSubControllerAssessmentDateTime& popup, const TCasePopupRequest& request) {
                popup.dto->assessmentDateTime = request.assessmentDateTime;
            },
            nullptr);
    });
}
