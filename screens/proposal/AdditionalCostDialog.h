#pragma once
// The dialog of the proposal workspace's other cost and savings tab in which a user
// edits the title and amount of one additional cost item or one additional saving of
// the proposal. The caller fills the DTO (title, amount, its grid row, cost or saving),
// sets OnClose and presents it over the workspace; it lays the grey overlay over the
// host with its frame centred at 80 % of the host's width and height.
//
// Done takes the typed title as it stands and the amount as a number ("." as decimal
// separator; 0 for a text that is no number); Cancel and a tap on the grey around the
// frame leave the DTO as it was given. Either way OnClose reports the closing, and the
// owner reads the DTO back and frees the dialog later, never inside OnClose.
// Main thread only.

#include "screens/proposal/ProposalDialogs.h"

namespace ui {
class Edit;
}

class TSubControllerProposalIncentiveDTO : public rtl::TObject {
public:
    QString title;
    double cost = 0;
    int row = 0;            // the caller's grid row; not used by the dialog
    bool isSaving = false;  // an additional saving, else an additional cost
};

class TSubViewFrmProposalIncentive : public ui::Rectangle {
public:
    explicit TSubViewFrmProposalIncentive(ui::Component* owner);
    ui::Text* lblTitle = nullptr;
    ui::Edit* edtTitle = nullptr;
    TProposalNumberBox* edtIncentive = nullptr;
    TKelvaneButton* btnCancel = nullptr;
    TKelvaneButton* btnDone = nullptr;
};

class TSubControllerProposalIncentive : public TProposalDialog {
public:
    TSubControllerProposalIncentive();
    ~TSubControllerProposalIncentive() override;

    void Present(ui::Control* host);
    void DoDone();
    void DoClose();

    std::unique_ptr<TSubControllerProposalIncentiveDTO> dto;
    TSubViewFrmProposalIncentive* view = nullptr;
};
