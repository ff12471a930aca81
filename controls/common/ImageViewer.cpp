/*
 * Opens and closes the platform's list picker on alternate left presses, and holds the items and
 * index itself so that they work without a picker too.
 */
#include "controls/common/ImageViewer.h"

namespace {
IPickerService* g_pickerService = nullptr;
}

IPickerService* PickerService() { return g_pickerService; }
void SetPickerService(IPickerService* service) { g_pickerService = service; }

TKelvaneImageViewer::TKelvaneImageViewer(ui::Component* owner) : ui::Image(owner) {
    // Asked for once, here: a service installed later gives no picker to viewers already made.
    if (IPickerService* service = PickerService()) FListPicker = service->CreateListPicker();
}

TKelvaneImageViewer::~TKelvaneImageViewer() = default;

void TKelvaneImageViewer::SetItemIndex(int index) {
    if (FListPicker) FListPicker->SetItemIndex(index);
    FItemIndex = index;
}

void TKelvaneImageViewer::MouseDown(ui::MouseButton button, ui::ShiftState shift, float x, float y) {
    ui::Image::MouseDown(button, shift, x, y);
    if (button != ui::MouseButton::Left || !FUseListPicker || !FListPicker) return;
    if (FDroppedDown) {
        FListPicker->Hide();
        FDroppedDown = false;
    } else if (!FItems.isEmpty()) {
        // Handed over at each opening, because SetItems and SetDropDownCount do not reach the
        // picker.
        FListPicker->SetValues(FItems);
        FListPicker->SetItemIndex(FItemIndex);
        FListPicker->SetCountVisibleItems(FDropDownCount);
        FListPicker->Show();
        FDroppedDown = true;
    }
}
