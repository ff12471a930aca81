#pragma once
// The sidebar of the project list: Account, New File and Sync from the top (the sidebar
// button style with their front glyphs "a", "w" and "s"), an orange badge on Sync with
// the number of finished projects that wait for upload, and, above the small logo at
// the foot, when the last synchronisation ran. The project list wires the buttons and
// fills the badge and the dates.

#include "screens/frames/CaseSidebars.h"

namespace ui {
class Label;
class Layout;
class Text;
}  // namespace ui

class TSideBarHome : public TCaseSidebarFrame {
public:
    static constexpr float kWidth = 73;
    static constexpr ui::TAlphaColor kBadgeColor = 0xFFF0962C;

    explicit TSideBarHome(ui::Component* owner);
    // The main form sizes every part of this class name.
    QString ClassName() const override { return QStringLiteral("TSideBarHome"); }

    TKelvaneImageButton* btnAccount = nullptr;
    TKelvaneImageButton* btnNewFile = nullptr;
    TKelvaneImageButton* btnSync = nullptr;
    // The badge's disc (the icon font's "C"), with its count on it.
    ui::Text* lblBadgeBackground = nullptr;
    ui::Text* lblBadgeText = nullptr;
    ui::Layout* layLastSync = nullptr;
    ui::Label* Label1 = nullptr;
    ui::Label* lblLastSyncDate = nullptr;
    ui::Label* lblLastSyncTime = nullptr;
};
