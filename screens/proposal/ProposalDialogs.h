#pragma once
// The pop-ups of the proposal workspace's item tab: the item cost dialog, in which a
// user edits one proposed item's unit costs, prices and taxes (a margin turns costs
// into prices, a tax turns prices into taxes), and the class type filter dialog, in
// which a user picks the item classes the grid shows.
//
// Each lays a half-transparent grey rectangle over its host with its frame centred on
// it at 80 % of the host's width and height, and reports its closing through OnClose
// (Done, Cancel, or a tap on the grey around the frame). Its owner reads the DTO back
// and frees it later, never inside OnClose. Main thread only.

#include "platform/rtl/Object.h"
#include "platform/ui/Component.h"
#include "platform/ui/NumberBox.h"
#include "platform/ui/Shapes.h"

#include <QString>
#include <initializer_list>
#include <memory>
#include <utility>

class TKOApplication;
class TKelvaneButton;
namespace ui {
class ComboBox;
class Label;
class ListBox;
class Text;
}  // namespace ui

// A number box of the dialogs: an emptied box reads as its minimum (0). A text that is
// no number, or a number outside the box's range, stays as typed when the focus leaves:
// the dialog refuses it at Done, naming it, instead of taking a value nobody typed.
class TProposalNumberBox : public ui::NumberBox {
public:
    explicit TProposalNumberBox(ui::Component* owner = nullptr);

    // The box's text as a number ("." as decimal separator; empty reads as the
    // minimum). False with `message` saying why, naming the field ("Labor Price:
    // \"1-2\" is not a number.", or that the number is outside the range) when it does
    // not read so.
    bool ReadValue(double& value, QString& message) const;
    // The first of the boxes whose text does not read: its message is shown and the
    // focus goes to it. True when every box reads.
    static bool ReadAll(std::initializer_list<std::pair<TProposalNumberBox*, double*>> boxes);
    // Shows the value a dialog was given. While the box shows the text it showed for it,
    // it reads as that value exactly (not as the rounded value the text shows).
    void ShowGiven(double value);

protected:
    void Commit() override;

private:
    double m_given = 0;
    QString m_givenText;
    bool m_hasGiven = false;
};

// The grey overlay with a frame on it, shared by the dialogs.
class TProposalDialog : public rtl::TObject {
public:
    ~TProposalDialog() override;
    ui::TNotifyEvent OnClose;
    void SetOnClose(ui::TNotifyEvent handler) { OnClose = std::move(handler); }
    // The overlay over the host (null before Present); the frame lies on it.
    ui::Rectangle* background = nullptr;

protected:
    // Lays the overlay over `host` (the owner of the frame made next), then places
    // the frame on it, centred at 80 % of the host.
    ui::Rectangle* LayOverlay(ui::Control* host, const QString& overlayName);
    void PlaceFrame(ui::Control* host, ui::Control* frame);
    void RaiseClose();

public:
    // Done took values other than those the dialog was given. Cancel, a tap beside the
    // frame and a Done on the given values leave the DTO as given and this false: the
    // owner then writes and stamps nothing.
    bool TookNewValues() const { return tookNewValues; }

protected:
    bool tookNewValues = false;
};

// ---- the item cost dialog -----------------------------------------------------------------

class TSubControllerProposalItemCostDTO : public rtl::TObject {
public:
    QString title;
    double priceMaterial = 0;
    double priceLabor = 0;
    double costMaterial = 0;
    double costLabor = 0;
    double taxMaterial = 0;
    double taxInstallation = 0;
    int row = 0;  // the caller's grid row
};

class TSubViewFrmProposalItemCost : public ui::Rectangle {
public:
    explicit TSubViewFrmProposalItemCost(ui::Component* owner);
    ui::Text* lblTitle = nullptr;
    TProposalNumberBox* edtCostMaterial = nullptr;
    TProposalNumberBox* edtCostLabor = nullptr;
    TProposalNumberBox* edtPriceMargin = nullptr;
    ui::ComboBox* cbMarginSelector = nullptr;
    TKelvaneButton* btnApplyMargin = nullptr;
    TProposalNumberBox* edtPriceMaterial = nullptr;
    TProposalNumberBox* edtPriceLabor = nullptr;
    TProposalNumberBox* edtTax = nullptr;
    ui::ComboBox* cbTaxSelector = nullptr;
    TKelvaneButton* btnApplyTax = nullptr;
    TProposalNumberBox* edtTaxMaterial = nullptr;
    TProposalNumberBox* edtTaxInstallation = nullptr;
    TKelvaneButton* btnCancel = nullptr;
    TKelvaneButton* btnDone = nullptr;
};

class TSubControllerProposalItemCost : public TProposalDialog {
public:
    explicit TSubControllerProposalItemCost(TKOApplication& application);
    ~TSubControllerProposalItemCost() override;

    void Present(ui::Control* host);
    void ApplyMargin();
    void ApplyTax();
    void DoDone();
    void DoClose();

    std::unique_ptr<TSubControllerProposalItemCostDTO> dto;
    TSubViewFrmProposalItemCost* view = nullptr;

private:
    TKOApplication& application;
};

// ---- the class type filter dialog ------------------------------------------------------------

class TSubControllerProposalFilterDTO : public rtl::TObject {
public:
    // Comma text of class identifiers; empty: no filtering.
    QString filterString;
};

class TSubViewFrmProposalFilter : public ui::Rectangle {
public:
    explicit TSubViewFrmProposalFilter(ui::Component* owner);
    ui::Text* lblTitle = nullptr;
    ui::Text* lblHint = nullptr;
    ui::ListBox* lbCheckListBox = nullptr;
    TKelvaneButton* btnCancel = nullptr;
    TKelvaneButton* btnDone = nullptr;
};

class TSubControllerProposalFilter : public TProposalDialog {
public:
    explicit TSubControllerProposalFilter(TKOApplication& application);
    ~TSubControllerProposalFilter() override;

    void Present(ui::Control* host);
    void DoDone();
    void DoClose();

    std::unique_ptr<TSubControllerProposalFilterDTO> dto;
    TSubViewFrmProposalFilter* view = nullptr;

private:
    TKOApplication& application;
};
