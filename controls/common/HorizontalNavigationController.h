#pragma once
// A horizontally scrolling selector bar whose centred entry is the selection. The
// controller builds a strip of text entries (one per object, showing its caption)
// inside a horizontal scroll box, with an empty filler before the first and after
// the last entry so that both can reach the centre of the screen. Dragging the strip
// selects the entry that passes the centre (OnSelected); lifting the finger, or
// CenterItem, scrolls the selected entry to the centre on the next timer tick. The
// selected entry is drawn large and opaque, the others small and faded.
//
// The scroll box is not owned and must outlive the controller (or see FreeView and
// the controller's end first): the controller takes over the box's mouse-down,
// mouse-up and viewport-change events.

#include "platform/ui/Shapes.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {
class CustomScrollBox;
class Layout;
class Timer;
}  // namespace ui

using TKelvaneNotifySelectItem = std::function<void(rtl::TObject* Sender, rtl::TObject* selectedItem)>;

// A text that tells the width of its laid-out text.
class TKelvaneText : public ui::Text {
public:
    explicit TKelvaneText(ui::Component* owner = nullptr) : ui::Text(owner) {}
    QString ClassName() const override { return QStringLiteral("TKelvaneText"); }
    float GetTextWidth() const { return Layout().TextWidth(); }
};

class THorizontalNavigationController : public rtl::TObject {
public:
    // The deferral of centring, in milliseconds.
    static constexpr int DeferIntervalMs = 10;
    // Font sizes and opacities of the selected entry and of the others.
    static constexpr float SelectedFontSize = 16;
    static constexpr float OtherFontSize = 12;
    static constexpr float OtherOpacity = 0.6f;

    THorizontalNavigationController();
    ~THorizontalNavigationController() override;
    THorizontalNavigationController(const THorizontalNavigationController&) = delete;
    THorizontalNavigationController& operator=(const THorizontalNavigationController&) = delete;

    // Remembers the scroll box and takes over its events.
    void SetupView(ui::CustomScrollBox* scrollBox);
    // Builds the strip of `items`, in order (an earlier strip is freed).
    void CreateView(const std::vector<rtl::TObject*>& items);
    // The selected entry's caption is read again and its width fitted; the fillers
    // follow; the selection is centred.
    void UpdateView();
    // Frees the strip and forgets the selection.
    void FreeView();
    // Centres the object's entry on the next tick, unless a finger is on the bar.
    void CenterItem(rtl::TObject* listItem);
    // Selects the object at once and centres it on the next tick, finger or not.
    void ForceCenterItem(rtl::TObject* listItem);
    void Show();
    void Hide();

    rtl::TObject* CurrentItem() const { return currentItem; }
    const std::vector<TKelvaneText*>& NavItems() const { return navItems; }
    // The strip and its fillers (null without a strip).
    ui::Layout* Strip() const { return layoutParent; }
    ui::Layout* FillerLeft() const { return fillerLeft; }
    ui::Layout* FillerRight() const { return fillerRight; }

    TKelvaneNotifySelectItem OnSelected;

private:
    void FreeStrip();
    void Restyle();
    void FitStrip();
    void TimerTick();
    void ViewportChanged();
    float ScreenWidth() const;

    ui::CustomScrollBox* horzScrollBox = nullptr;
    ui::Layout* layoutParent = nullptr;
    rtl::TObject* deferItem = nullptr;
    std::unique_ptr<ui::Timer> animationDeferTimer;
    float leftItemMargin = 5;
    float topItemMargin = 5;
    float bottomItemMargin = 5;
    float rightItemMargin = 5;
    ui::Layout* fillerLeft = nullptr;
    ui::Layout* fillerRight = nullptr;
    rtl::TObject* currentItem = nullptr;
    bool enableOnSelected = false;
    bool isInMouseMove = false;
    std::vector<TKelvaneText*> navItems;
};
