/*
 * Builds a strip of captions in a scroll box and keeps the selection and the scroll position in
 * step, in both directions. Scrolling by hand goes through ViewportChanged, which selects the
 * entry under the centre and tells OnSelected. Selecting by code goes through CenterItem or
 * ForceCenterItem, which only note the item and start a timer; TimerTick then scrolls to it. The
 * flag enableOnSelected is off from the request until the tick has scrolled, so that the
 * controller's own scrolling is not taken for a choice by the user.
 */
#include "controls/common/HorizontalNavigationController.h"

#include "model/ObjectCaption.h"
#include "platform/ui/Form.h"
#include "platform/ui/ScrollBox.h"
#include "platform/ui/Timer.h"

using namespace ui;

namespace {

constexpr TAlphaColor StripLineColor = 0xFFCCCCCC;
constexpr float EntryFontSize = 16;

}  // namespace

THorizontalNavigationController::THorizontalNavigationController() : animationDeferTimer(std::make_unique<Timer>()) {
    animationDeferTimer->SetEnabled(false);
    animationDeferTimer->SetInterval(DeferIntervalMs);
    animationDeferTimer->OnTimer = [this](rtl::TObject*) { TimerTick(); };
}

THorizontalNavigationController::~THorizontalNavigationController() {
    FreeStrip();
    // The box lives on after the controller, and its handlers hold a pointer to this object, so
    // they are taken off here.
    if (horzScrollBox) {
        horzScrollBox->OnMouseDown = nullptr;
        horzScrollBox->OnMouseUp = nullptr;
        horzScrollBox->OnViewportPositionChange = nullptr;
    }
}

void THorizontalNavigationController::SetupView(CustomScrollBox* scrollBox) {
    horzScrollBox = scrollBox;
    if (!horzScrollBox) return;
    horzScrollBox->OnMouseDown = [this](rtl::TObject*, MouseButton, ShiftState, float, float) { isInMouseMove = true; };
    horzScrollBox->OnMouseUp = [this](rtl::TObject*, MouseButton, ShiftState, float, float) {
        // The flag is cleared first because CenterItem does nothing while it is set.
        isInMouseMove = false;
        CenterItem(currentItem);
    };
    horzScrollBox->OnViewportPositionChange = [this](rtl::TObject*, PointF, PointF, bool) { ViewportChanged(); };
}

// The bar spans the screen: the form the box sits on (the box itself without one).
float THorizontalNavigationController::ScreenWidth() const {
    if (!horzScrollBox) return 0;
    if (const Form* form = horzScrollBox->RootForm()) return form->Width();
    return horzScrollBox->Width();
}

void THorizontalNavigationController::FreeStrip() {
    // The list holds bare pointers to entries that go with the strip, so it is emptied along with
    // it. The null pointers left behind are how the other methods know that there is no strip.
    navItems.clear();
    delete layoutParent;  // with the fillers and the entries
    layoutParent = fillerLeft = fillerRight = nullptr;
}

void THorizontalNavigationController::CreateView(const std::vector<rtl::TObject*>& items) {
    if (!horzScrollBox) return;
    horzScrollBox->BeginUpdate();
    FreeStrip();
    // Adding and sizing the strip can move the viewport, which must not select an entry of a
    // half-built strip.
    enableOnSelected = false;

    layoutParent = new Layout();
    layoutParent->SetAlign(AlignLayout::Left);
    horzScrollBox->AddObject(layoutParent);

    auto* line = new Rectangle();
    line->SetAlign(AlignLayout::Contents);
    line->SetHitTest(false);
    line->SetFillKind(BrushKind::None);
    line->SetStrokeColor(StripLineColor);
    line->SetSides(SideTop | SideBottom);
    line->SetMargins(Bounds(0, topItemMargin, 0, bottomItemMargin));
    line->SetParent(layoutParent);

    fillerLeft = new Layout();
    fillerLeft->SetAlign(AlignLayout::Left);
    fillerLeft->SetHitTest(false);
    // A first width only; FitStrip sets the final one once the width of the first entry is known.
    fillerLeft->SetWidth(ScreenWidth() / 2);
    fillerLeft->SetParent(layoutParent);

    for (rtl::TObject* item : items) {
        auto* entry = new TKelvaneText();
        entry->SetAlign(AlignLayout::Left);
        entry->SetAutoSize(false);
        entry->SetWordWrap(false);
        entry->SetFontSize(EntryFontSize);
        entry->SetVertTextAlign(TextAlign::Center);
        entry->SetMargins(Bounds(leftItemMargin, topItemMargin, rightItemMargin, bottomItemMargin));
        entry->SetHitTest(false);
        entry->SetText(GetObjectCaption(item));
        // The tag ties the entry to its object. Entries are found by comparing this pointer, so an
        // object listed twice is centred at its first entry.
        entry->SetTagObject(item);
        // Measured after the text and font size are set, since both decide the width.
        entry->SetWidth(entry->GetTextWidth());
        entry->SetParent(layoutParent);
        navItems.push_back(entry);
    }

    fillerRight = new Layout();
    fillerRight->SetAlign(AlignLayout::Left);
    fillerRight->SetHitTest(false);
    fillerRight->SetParent(layoutParent);

    FitStrip();
    horzScrollBox->EndUpdate();
    enableOnSelected = true;
}

// The fillers let the first and the last entry reach the centre of the screen; the
// strip is as wide as the fillers and the entries with their margins.
void THorizontalNavigationController::FitStrip() {
    if (!layoutParent) return;
    const float screen = ScreenWidth();
    const float first = navItems.empty() ? 0 : navItems.front()->Width();
    const float last = navItems.empty() ? 0 : navItems.back()->Width();
    // On a screen 400 wide with two entries of 60 and 100, the fillers become 170 and 150, and
    // with margins of 5 on each side the strip is 170 + 150 + 70 + 110 = 500 wide.
    fillerLeft->SetWidth((screen - first) / 2);
    fillerRight->SetWidth((screen - last) / 2);
    float width = fillerLeft->Width() + fillerRight->Width();
    for (const TKelvaneText* entry : navItems) width += entry->Width() + leftItemMargin + rightItemMargin;
    layoutParent->SetWidth(width);
}

void THorizontalNavigationController::Restyle() {
    for (TKelvaneText* entry : navItems) {
        const bool selected = currentItem && entry->TagObject() == currentItem;
        // Only the font changes, not the width measured at the larger size, so entries keep their
        // places as the selection moves along the strip.
        entry->SetFontSize(selected ? SelectedFontSize : OtherFontSize);
        entry->SetOpacity(selected ? 1.0f : OtherOpacity);
    }
}

void THorizontalNavigationController::UpdateView() {
    if (!layoutParent) return;
    for (TKelvaneText* entry : navItems) {
        if (!currentItem || entry->TagObject() != currentItem) continue;
        entry->SetText(GetObjectCaption(currentItem));
        entry->SetWidth(entry->GetTextWidth());
        break;
    }
    Restyle();
    FitStrip();
    // With a finger on the bar this does nothing; the release centres the selection instead.
    CenterItem(currentItem);
}

void THorizontalNavigationController::FreeView() {
    FreeStrip();
    // A centring still pending would bring back the selection just forgotten.
    animationDeferTimer->SetEnabled(false);
    deferItem = nullptr;
    currentItem = nullptr;
    // The tick just cancelled would have switched selecting back on, so it is done here.
    enableOnSelected = true;
}

void THorizontalNavigationController::CenterItem(rtl::TObject* listItem) {
    if (isInMouseMove) return;
    enableOnSelected = false;
    // A later request before the tick replaces this one, so only the last item asked for is
    // centred.
    deferItem = listItem;
    animationDeferTimer->SetEnabled(true);
    if (horzScrollBox) horzScrollBox->StopInertia();
}

void THorizontalNavigationController::ForceCenterItem(rtl::TObject* listItem) {
    enableOnSelected = false;
    deferItem = listItem;
    animationDeferTimer->SetEnabled(true);
    if (horzScrollBox) horzScrollBox->StopInertia();
    // Set now rather than at the tick, so CurrentItem gives the new object at once. OnSelected is
    // not called, as the caller made the choice.
    currentItem = listItem;
    Restyle();
}

void THorizontalNavigationController::TimerTick() {
    // Stopped first so that one request gives one tick.
    animationDeferTimer->SetEnabled(false);
    // The item may be null or have no entry in the strip; it still becomes the selection, but
    // nothing is scrolled.
    currentItem = deferItem;
    Restyle();
    if (layoutParent && horzScrollBox) {
        float start = fillerLeft->Width();
        for (const TKelvaneText* entry : navItems) {
            if (entry->TagObject() == currentItem) {
                // Takes the middle of the entry, measured from the strip's left edge, less half a
                // screen. With a screen of 400, a left filler of 170 and entries of 60 and 100,
                // the second starts at 170 + 70 = 240 and gives 240 + 50 + 5 - 200 = 95.
                const float x = start + entry->Width() / 2 + leftItemMargin - ScreenWidth() / 2;
                // A release lets the box glide after the release handler: the entry
                // is centred where the glide would have left it.
                horzScrollBox->StopInertia();
                horzScrollBox->SetViewportPosition({x, horzScrollBox->ViewportPosition().y});
                break;
            }
            start += entry->Width() + leftItemMargin + rightItemMargin;
        }
    }
    // Switched on only after the scrolling above, whose viewport change would otherwise come back
    // as a selection.
    enableOnSelected = true;
}

void THorizontalNavigationController::ViewportChanged() {
    if (!layoutParent || !enableOnSelected || navItems.empty()) return;
    const PointF centre = horzScrollBox->AbsoluteRect().Center();
    rtl::TObject* selection = nullptr;
    bool onEntry = false;
    for (const TKelvaneText* entry : navItems) {
        if (!entry->AbsoluteRect().Contains(centre)) continue;
        onEntry = true;
        selection = entry->TagObject();
        break;
    }
    // Off every entry, the nearest end is chosen when the centre lies before the first or after
    // the last. In the margin between two entries nothing is chosen and the selection stays.
    if (!onEntry) {
        if (centre.x < navItems.front()->AbsoluteRect().left) selection = navItems.front()->TagObject();
        else if (centre.x > navItems.back()->AbsoluteRect().right) selection = navItems.back()->TagObject();
    }
    // The viewport moves many times while one entry is at the centre; OnSelected is called only
    // when the entry changes.
    if (!selection || selection == currentItem) return;
    // Updated before OnSelected, so a handler that asks for CurrentItem gets the new one.
    currentItem = selection;
    Restyle();
    if (OnSelected) OnSelected(this, selection);
}

void THorizontalNavigationController::Show() {
    if (horzScrollBox) horzScrollBox->SetVisible(true);
}

void THorizontalNavigationController::Hide() {
    if (horzScrollBox) horzScrollBox->SetVisible(false);
}
