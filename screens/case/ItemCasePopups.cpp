#include "screens/case/ItemCasePopups.h"

#include "model/ApplicationServices.h"
#include "screens/case/CasePopups.h"
#include "screens/items/DateTimePopups.h"
#include "screens/items/InspectionPopup.h"
#include "screens/items/MaterialListPopup.h"

void RegisterItemCasePopups() {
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
