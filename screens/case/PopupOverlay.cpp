/*
 * Makes, places and frees a pop-up's layer; the layer has to exist before the frame is placed,
 * because the frame becomes its child.
 */
#include "screens/case/PopupOverlay.h"

namespace casepopup {

frames::TLayerRectangle* NewPopupLayer(ui::Control* host) {
    auto* background = new frames::TLayerRectangle(nullptr);
    background->SetName(QStringLiteral("rectPopupBackground"));
    background->SetAlign(ui::AlignLayout::Contents);
    background->SetFillColor(kOverlayColor);
    background->SetStrokeKind(ui::BrushKind::None);
    background->SetParent(host);
    background->BringToFront();
    return background;
}

void PlacePopupFrame(ui::Rectangle* background, ui::Control* frame, const ui::Control* host, float factor) {
    frame->SetAlign(ui::AlignLayout::Center);
    frame->SetSize(host->Width() * factor, host->Height() * factor);
    frame->SetParent(background);
}

// Does nothing when the pointer is already null, so a repeated call is harmless. Detaching first
// takes the layer out of the host's children before it is destroyed.
void FreePopupOverlay(ui::Rectangle*& background) {
    if (!background) return;
    background->SetParent(nullptr);
    delete background;
    background = nullptr;
}

}  // namespace casepopup
