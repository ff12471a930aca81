/*
 * Cancels the pop-ups of a control tree one at a time: each round searches the whole tree, takes
 * the last held pop-up not yet cancelled and cancels it, until a round finds none.
 */
#include "platform/ui/PopupOverlay.h"

#include "platform/ui/Control.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace ui {

void CancelPopupsUnder(Control* root) {
    if (!root) return;
    // Walked afresh after each Cancel: its close handler may free pop-ups or open one.
    std::vector<const PopupOverlay*> cancelled;
    for (;;) {
        PopupOverlay* topmost = nullptr;
        const std::function<void(Control*)> walk = [&](Control* control) {
            auto* overlay = dynamic_cast<PopupOverlay*>(control);
            if (overlay && overlay->HoldsPopup() &&
                std::find(cancelled.begin(), cancelled.end(), overlay) == cancelled.end())
                topmost = overlay;
            // Children come after their parent and in list order, so the last match overwrites
            // earlier ones and counts as topmost.
            for (Control* child : control->Controls()) walk(child);
        };
        walk(root);
        if (!topmost) return;
        cancelled.push_back(topmost);
        topmost->CancelPopup();
    }
}

}  // namespace ui
