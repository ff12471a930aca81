#pragma once
// How the note pop-ups of the case screens lie over their host: a grey,
// half-transparent layer (0x80808080) without owner that covers the host above its
// own children and follows its resizes, and the pop-up's frame, owned by the layer,
// centred on it at a share of the host's size computed once. The pop-up frees the
// layer (and the frame with it) when it is freed, never in its own handlers.

#include "screens/frames/LayerRectangle.h"

namespace casepopup {

constexpr ui::TAlphaColor kOverlayColor = 0x80808080;

// The layer on `host`; the caller makes its frame with the layer as owner. The layer
// clears `background` and `view` when it is freed (also by the host, freed first).
template <class Frame>
frames::TLayerRectangle* CreatePopupOverlay(ui::Control* host, ui::Rectangle*& background, Frame*& view);
// Centres `frame` on the layer at `factor` of the host's width and height.
void PlacePopupFrame(ui::Rectangle* background, ui::Control* frame, const ui::Control* host, float factor);
// Detaches the layer from its host and frees it with the frame; the pointer is cleared.
void FreePopupOverlay(ui::Rectangle*& background);

frames::TLayerRectangle* NewPopupLayer(ui::Control* host);

template <class Frame>
frames::TLayerRectangle* CreatePopupOverlay(ui::Control* host, ui::Rectangle*& background, Frame*& view) {
    frames::TLayerRectangle* layer = NewPopupLayer(host);
    layer->OnDestroying = [&background, &view] {
        background = nullptr;
        view = nullptr;
    };
    background = layer;
    return layer;
}

}  // namespace casepopup
