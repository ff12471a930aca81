#include "screens/case/ItemCasePopups.h"

#include "model/ApplicationServices.h"
#include "screens/case/CasePopups.h"
#include "screens/items/DateTimePopups.h"
#include "screens/items/InspectionPopup.h"
#include "screens/items/MaterialListPopup.h"

namespace {

// One item pop-up behind the overview's pop-up interface. `fill` gives the pop-up's
// DTO what the request holds; `closed` runs when it closes, before the overview's
// handler.
template <class Popup>
class TItemCasePopup : public TCasePopup {
public:
    using Fill = void (*)(Popup& popup, const TCasePopupRequest& request);
    using Closed = void (*)(Popup& popup);

    TItemCasePopup(Fill fill, Closed closed) : fill(fill), closed(closed) {}

    void Present(ui::Control* host) override {
        popup = std::make_unique<Popup>();
        fill(*popup, request);
        popup->SetOnClose([this](rtl::TObject*) {
            if (closed) closed(*popup);
            if (OnClose) OnClose(this);
        });
        popup->Present(host);
    }

private:
    std::unique_ptr<Popup> popup;
    Fill fill;
    Closed closed;
};

}  // namespace

void RegisterItemCasePopups() {
    RegisterCasePopup(TCasePopupKind::InspectionState, [] {
        return std::make_unique<TItemCasePopup<TSubControllerInspectionState>>(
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
        return std::make_unique<TItemCasePopup<TSubControllerMaterialList>>(
            [](TSubControllerMaterialList& popup, const TCasePopupRequest& request) { popup.dto->currentFile = request.file; },
            nullptr);
    });
    RegisterCasePopup(TCasePopupKind::AssessmentDateTime, [] {
        return std::make_unique<TItemCasePopup<TSubControllerAssessmentDateTime>>(
            [](TSubControllerAssessmentDateTime& popup, const TCasePopupRequest& request) {
                popup.dto->assessmentDateTime = request.assessmentDateTime;
            },
            nullptr);
    });
}
