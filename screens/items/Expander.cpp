/*
 * Draws a collapsible panel: a header bar with title, arrow, optional check box and optional
 * badges, above a content area that holds the children added to the panel. A click on the header
 * flips the expanded state, and ApplyState turns that state into a height and the content's
 * visibility. The remembered height in FOldHeight links the two states. The title, arrow and
 * badges are painted directly, so their setters store the value and repaint, while the check box
 * and the click area are real child controls placed on realign.
 */
#include "screens/items/Expander.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/PathData.h"

namespace {

// The header's tappable area: toggles its expander.
class ExpanderButton : public ui::Control {
public:
    explicit ExpanderButton(TKelvaneExpander* owner) : ui::Control(owner), expander(owner) {
        SetHitTest(true);
        SetCanFocus(false);
    }
    QString ClassName() const override { return QStringLiteral("TExpanderButton"); }
    void Click() override {
        ui::Control::Click();
        // Goes through the setter, so a click remembers and restores the height just as a call
        // from code does.
        expander->SetIsExpanded(!expander->IsExpanded());
    }

private:
    TKelvaneExpander* expander;
};

}  // namespace

TKelvaneExpander::TKelvaneExpander(ui::Component* owner) : ui::Control(owner) {
    // While this flag is set, DoAddObject attaches children to the expander itself; without it the
    // button and check box would land inside the content and be hidden on collapse.
    FAddingParts = true;
    FContent = new ui::Content(this);
    // PlaceParts reads this top margin back as the content's offset, which keeps the content below
    // the header.
    FContent->SetMargins(ui::Bounds(0, HeaderHeight, 0, 0));
    FContent->SetClipChildren(false);
    FContent->SetLocked(true);
    AddObject(FContent);
    FButton = new ExpanderButton(this);
    AddObject(FButton);
    FCheck = new ui::CheckBox(this);
    FCheck->SetVisible(false);
    // Set before OnChange is assigned, so this first tick does not run the handler below.
    FCheck->SetIsChecked(true);
    FCheck->OnChange = [this](rtl::TObject*) {
        FIsChecked = FCheck->IsChecked();
        // Unticking disables the content but leaves it visible; the state is already updated when
        // OnCheckChange runs.
        FContent->SetEnabled(FIsChecked);
        if (OnCheckChange) OnCheckChange(this);
    };
    AddObject(FCheck);
    FAddingParts = false;
    SetSize(200, 200);
}

void TKelvaneExpander::DoAddObject(ui::Control* child) {
    // Children added after construction are redirected to the content. The null test covers a
    // child arriving before the content exists.
    if (FAddingParts || child == FContent || !FContent) ui::Control::DoAddObject(child);
    else FContent->AddObject(child);
}

void TKelvaneExpander::SetText(const QString& text) {
    if (text == FText) return;
    FText = text;
    Repaint();
}

void TKelvaneExpander::SetFontColor(ui::TAlphaColor color) {
    if (color == FFontColor) return;
    FFontColor = color;
    Repaint();
}

void TKelvaneExpander::SetIsExpanded(bool expanded) {
    if (expanded == FIsExpanded) return;
    FIsExpanded = expanded;
    ApplyState(false);
}

// Skips the equality test in SetIsExpanded, so the state is applied again even though the flag has
// not changed.
void TKelvaneExpander::RestoreExpanded() { ApplyState(true); }

void TKelvaneExpander::ApplyState(bool restore) {
    if (!FIsExpanded) {
        // The height must be read before the header height replaces it. A panel 200 high stores
        // 200 here, shrinks to HeaderHeight, and gets 200 back when the user expands it.
        FOldHeight = Height();
        FContent->SetVisible(false);
        SetHeight(HeaderHeight);
    } else {
        FContent->SetVisible(true);
        // A restore follows a height set from outside: that height is the expanded
        // one. Expanding by the user brings back the height the collapse remembered.
        if (restore) FOldHeight = Height();
        else if (FOldHeight != 0) SetHeight(FOldHeight);
    }
    Realign();
    Repaint();
}

void TKelvaneExpander::SetShowCheck(bool show) {
    if (show == FShowCheck) return;
    FShowCheck = show;
    // Only the box's visibility changes; the checked state and the content's enabled state stay as
    // they were.
    FCheck->SetVisible(show);
    Repaint();
}

void TKelvaneExpander::SetIsChecked(bool checked) {
    if (checked == FIsChecked) return;
    FIsChecked = checked;
    FContent->SetEnabled(checked);
    // The handler is set aside during the change and then put back, so a change from code is not
    // reported through OnCheckChange as a user's tick is. That is why the content is enabled or
    // disabled directly above.
    const auto handler = std::move(FCheck->OnChange);
    FCheck->SetIsChecked(checked);
    FCheck->OnChange = handler;
}

void TKelvaneExpander::SetShowValidation(bool show) {
    if (show == FShowValidation) return;
    FShowValidation = show;
    Repaint();
}

void TKelvaneExpander::SetValidationColor(ui::TAlphaColor color) {
    if (color == FValidationColor) return;
    FValidationColor = color;
    Repaint();
}

void TKelvaneExpander::SetValidationCount(int count) {
    if (count == FValidationCount) return;
    FValidationCount = count;
    Repaint();
}

void TKelvaneExpander::SetShowListCount(bool show) {
    if (show == FShowListCount) return;
    FShowListCount = show;
    Repaint();
}

void TKelvaneExpander::SetListCountColor(ui::TAlphaColor color) {
    if (color == FListCountColor) return;
    FListCountColor = color;
    Repaint();
}

void TKelvaneExpander::SetListBadgeText(const QString& text) {
    if (text == FListBadgeText) return;
    FListBadgeText = text;
    Repaint();
}

void TKelvaneExpander::PlaceParts() {
    FButton->SetBounds(0, 0, Width(), HeaderHeight);
    FCheck->SetBounds(Width() - 110, (HeaderHeight - 30) / 2, 30, 30);
    // While collapsed, the content is hidden and keeps its last bounds. When expanded, a panel
    // shorter than the header gives a content height of 0, not a negative one.
    if (FIsExpanded)
        FContent->SetBounds(0, FContent->Margins().top, Width(), std::max(0.0f, Height() - FContent->Margins().top));
}

void TKelvaneExpander::DoRealign() {
    PlaceParts();
    // Runs after PlaceParts so that the content lays out its children within its new bounds.
    FContent->Realign();
}

void TKelvaneExpander::Paint(ui::Canvas& canvas) {
    const float w = Width();
    // The bar is painted 6 units shorter than HeaderHeight, which leaves a gap above the content;
    // the click area still spans the full height.
    const ui::RectF header{0, 0, w, HeaderHeight - 6};
    canvas.FillRect(header, 6, 6, ui::AllCorners, AbsoluteOpacity(), ui::Brush::Solid(0xFFF2F2F2));
    canvas.DrawRect(header, 6, 6, ui::AllCorners, AbsoluteOpacity(), ui::Stroke::Solid(0xFFD0D0D0, 1));
    ui::Font font;
    font.size = 18;
    font.style = ui::FontBold;
    canvas.FillText(ui::RectF{16, 0, w - 160, HeaderHeight - 6}, FText, false, AbsoluteOpacity(), font, FFontColor);

    // The arrow: down while expanded, right while collapsed.
    const float cx = w - 30;
    const float cy = (HeaderHeight - 6) / 2;
    ui::PathData arrow;
    if (FIsExpanded) {
        arrow.MoveTo({cx - 8, cy - 4});
        arrow.LineTo({cx + 8, cy - 4});
        arrow.LineTo({cx, cy + 6});
    } else {
        arrow.MoveTo({cx - 4, cy - 8});
        arrow.LineTo({cx + 6, cy});
        arrow.LineTo({cx - 4, cy + 8});
    }
    arrow.ClosePath();
    canvas.FillPath(arrow, AbsoluteOpacity(), ui::Brush::Solid(0xFF808080));

    ui::Font badge;
    badge.size = 13;
    badge.style = ui::FontBold;
    // Badges are laid out from right to left, and this is the right edge of the next one. At width
    // 400 it starts at 340: the validation badge spans 312 to 340, and the list badge then spans
    // 264 to 304.
    float right = w - 60;
    if (FShowValidation) {
        const ui::RectF r{right - 28, cy - 12, right, cy + 12};
        canvas.FillEllipse(r, AbsoluteOpacity(), ui::Brush::Solid(FValidationColor));
        canvas.FillText(r, QString::number(FValidationCount), false, AbsoluteOpacity(), badge, 0xFFFFFFFF,
                        ui::TextAlign::Center, ui::TextAlign::Center);
        // Moves past the 28 wide badge plus a gap of 8. With no validation badge, the list badge
        // takes the rightmost place instead.
        right -= 36;
    }
    if (FShowListCount) {
        const ui::RectF r{right - 40, cy - 12, right, cy + 12};
        canvas.FillRect(r, 12, 12, ui::AllCorners, AbsoluteOpacity(), ui::Brush::Solid(FListCountColor));
        canvas.FillText(r, FListBadgeText, false, AbsoluteOpacity(), badge, 0xFFFFFFFF, ui::TextAlign::Center,
                        ui::TextAlign::Center);
    }
}
