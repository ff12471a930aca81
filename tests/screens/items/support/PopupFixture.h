#pragma once
// The item list screen of a fixture file with one of its pop-ups over it, held and
// released as the screen holds its pop-ups (tempSubControllerUsesARC, released 100 ms
// after OnClose). The test's close handler reads the DTO's results when the pop-up
// closes, before the release.

#include "screens/frames/SubController.h"
#include "screens/items/ItemListController.h"
#include "tests/screens/items/support/ItemListFixture.h"

namespace ui {
class Grid;
}

#include <functional>
#include <memory>

namespace itemlisttest {

class PopupFixture : public ItemListFixture {
protected:
    // Presents `popup` over the item list's frame; OnClose counts the close, calls
    // `onClose` and releases the pop-up as the screen does.
    template <class P>
    P* Show(std::unique_ptr<P> popup, std::function<void(P&)> onClose = {}) {
        P* raw = popup.get();
        raw->SetOnClose([this, raw, onClose](rtl::TObject* sender) {
            EXPECT_EQ(sender, raw);
            ++closes;
            if (onClose) onClose(*raw);
            Controller().ReleasePopupDeferred();
        });
        Controller().tempSubControllerUsesARC = std::move(popup);
        raw->Present(HostFrame());
        return raw;
    }
    ui::Control* HostFrame() const;
    // The pop-up still held by the screen (null once closed and released).
    TSubController* Held() const { return Controller().tempSubControllerUsesARC.get(); }
    // A tap in the middle of a grid's cell, through the window.
    void TapCell(ui::Grid* grid, int col, int row);
    // A tap on the grey layer left of the frame.
    void TapOverlay(const TSubController& popup);
    // The texts of the dialogs shown since the test began.
    QStringList DialogTexts() const;

    int closes = 0;
};

}  // namespace itemlisttest
