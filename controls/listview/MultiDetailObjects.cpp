/*
 * Places and paints three kinds of row object (a strip of chips, a glyph button and a row
 * background) and builds them from their appearances. Creation gives an object a pointer to the
 * appearance's shared look, then the row's keyed value, then the common placement; a reset repeats
 * just the placement. Painting reads LocalRect, so CalculateLocalRect has to run first, and it
 * needs both look and instance data. A caption under the button also asks the background object of
 * its row which colour it shows, so it follows a fading selection.
 */
#include "controls/listview/MultiDetailObjects.h"

#include "controls/listview/ItemAppearances.h"
#include "controls/listview/ListViewItems.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/TextLayout.h"

#include <algorithm>

namespace listview {

namespace {

// The text object's rules without its detail-text rule: in edit mode the left edge
// moves right by the edit offset and the right edge stays inside the list; while the
// delete button shows, the right edge stops at its cutoff.
void PlaceLikeText(TKOListItemObject& object, IKOListViewController* controller, const RectF& destination,
                   TKOListItemDrawStates states, float sceneScale) {
    // An edit offset of 40 at transition alpha 0.5 moves the left edge by 20 before the base class
    // places the object in the narrowed rectangle.
    RectF dest = destination;
    const bool editMode = controller && states.Contains(TKOListItemDrawState::EditMode);
    if (editMode) dest.left += controller->GetItemEditOffset(object.Owner()) * controller->GetEditModeTransitionAlpha();
    // The qualified call skips virtual dispatch. A plain call would land in the override that
    // called this helper and recurse without end.
    object.TKOListItemObject::CalculateLocalRect(dest, states, sceneScale);
    if (!controller) return;
    if (editMode) object.LocalRect.right = std::min(object.LocalRect.right, controller->GetClientRect().right);
    if (states.Contains(TKOListItemDrawState::Deleting)) {
        // A cutoff of 0 or less sets no limit. With a right edge at 300, a cutoff of 240 ends the
        // object at 240 and one of 320 changes nothing.
        const float cutoff = controller->GetItemDeleteCutoff(object.Owner());
        if (cutoff > 0) object.LocalRect.right = std::min(object.LocalRect.right, cutoff);
    }
}

// The value's object when it is of class T, else null.
template <class T>
T* ObjectOf(const meta::TValue& value) {
    return value.IsObject() ? dynamic_cast<T*>(value.AsObject()) : nullptr;
}

// Creates the object of an appearance in a row: named, given the shared look and the
// row's keyed value (through the row appearance's data hook first), then placed by
// the appearance.
template <class TObject, class TData>
TObject* CreateRowObject(const TKOCustomTextObjectAppearance& appearance, TKOListViewItem* item, TData* data, bool needsData,
                         const std::function<void(TObject&)>& prepare = {}) {
    auto* object = new TObject(item);
    object->BeginUpdate();
    object->SetName(appearance.Name());
    // The object keeps this raw pointer. The look belongs to the appearance, which therefore has
    // to live as long as objects paint with it.
    object->SetAppearanceData(data);
    if (prepare) prepare(*object);
    // For a row without a keyed value, needsData true skips the hook and leaves the instance data
    // null. With false, the hook and SetData still run with whatever GetData returns, so the hook
    // can supply instance data on demand.
    if (!needsData || item->GetHasData(appearance.Name())) {
        const meta::TValue value = item->GetData(appearance.Name());
        bool handled = false;
        if (appearance.Owner()) appearance.Owner()->HandleItemData(item, appearance.Name(), value, handled);
        if (!handled) object->SetData(value);
    }
    // Tag and background objects derive straight from TKOListItemObject, so the text appearance's
    // AssignTo falls through to the common part: size, alignment, visibility, opacity and offset.
    // The appearance's font and text colour do not travel this way.
    appearance.AssignTo(object);
    object->EndUpdate();
    return object;
}

// Reapplies the placement to the object found under the appearance's name. Instance data is not
// read again, and an object of another class is skipped.
template <class TObject>
void ResetRowObject(const TKOCustomTextObjectAppearance& appearance, TKOListViewItem* item) {
    item->CreateObjects();
    if (auto* object = dynamic_cast<TObject*>(item->Objects().FindObject(appearance.Name()))) appearance.AssignTo(object);
}

}  // namespace

// --- tags

TKOListItemTag::TKOListItemTag(TKOListItem* owner) : TKOListItemObject(owner) {}

TKOListItemTag::~TKOListItemTag() = default;

void TKOListItemTag::SetData(const meta::TValue& value) {
    if (value.IsEmpty()) m_instanceData = nullptr;
    else if (auto* list = ObjectOf<TKOTagInstanceDataList>(value)) m_instanceData = list;
    else return;
    Invalidate();
}

// With a controller, Width() is an absolute right edge that replaces the one PlaceLikeText worked
// out: a width of 280 ends the strip at 280 wherever it starts. The edit-mode shift of the left
// edge stays.
void TKOListItemTag::CalculateLocalRect(const RectF& destination, TKOListItemDrawStates states, float sceneScale) {
    IKOListViewController* controller = Controller();
    PlaceLikeText(*this, controller, destination, states, sceneScale);
    if (controller) {
        m_totalWidth = controller->GetClientRect().Width();
        // The set-ups give the strip's right edge as the object's width.
        LocalRect.right = Width();
    }
    LocalRect.bottom -= 3;
}

void TKOListItemTag::Render(ui::Canvas& canvas, int, TKOListItemDrawStates, int subPassNo) {
    if (subPassNo != 0 || !m_appearanceData || !m_instanceData) return;
    if (!m_layout) m_layout = std::make_unique<ui::TextLayout>();
    const float opacity = GetAbsoluteOpacity();
    const TKOTagAppearanceData& look = *m_appearanceData;
    const RectF& r = LocalRect;

    // Draws one chip at x for the given room; answers where the next chip starts.
    auto drawChip = [&](const TKOTagInstanceDataBase& chip, float x, float available, bool leading) {
        if (const auto* tag = dynamic_cast<const TKOTagInstanceDataTag*>(&chip)) {
            // The chip's own font wins, then the appearance's, then a default one. This is a local
            // copy, so forcing the size leaves the shared font unchanged.
            ui::Font font = (tag->FontOverride ? *tag->FontOverride : look.Font ? *look.Font : TFont()).ToFont();
            font.size = ChipFontSize;
            m_layout->BeginUpdate();
            m_layout->SetHorizontalAlign(look.TextAlign);
            m_layout->SetVerticalAlign(ui::TextAlign::Leading);
            m_layout->SetFont(font);
            m_layout->SetColor(tag->TextColor);
            m_layout->SetRightToLeft(false);
            m_layout->SetMaxSize({available, r.Height()});
            m_layout->SetText(tag->Text);
            m_layout->SetTrimming(look.Trimming);
            m_layout->SetWordWrap(look.WordWrap);
                m_layout->EndUpdate();
            const SizeF size = m_layout->TextSize();
            const float tw = size.width, th = size.height, radius = look.EdgeRadius;
            RectF rect;
            PointF textAt;
            float next;
            if (leading) {
                // With x = 6, text 40 wide, radius 5 and gap 8, the rectangle runs from 6 to 56,
                // the text starts at 11 and the next chip at 64.
                rect = RectF(x, r.top + 4, x + tw + 2 * radius, r.top + th - 4);
                textAt = {x + radius, r.top};
                next = x + tw + look.Gap + 2 * radius;
            } else {
                // Here x is the chip's right edge. With x = 200 and the same sizes the rectangle
                // runs from 150 to 200, the text starts at 155 and the next chip ends at 142.
                rect = RectF(x - (tw + 2 * radius), r.top + 4, x, r.top + th - 4);
                textAt = {x - (tw + radius), r.top};
                next = x - (tw + look.Gap + 2 * radius);
            }
            // The fill reaches 6 beyond the rectangle at each side, so the first leading chip,
            // whose x is 6 in, is painted from the strip's very edge. Neighbouring fills stand Gap
            // - 12 apart and touch at a gap of 12. Text 14 high in a strip with top 0 gives a
            // rectangle from 4 to 10 and a fill from 0 to 16.
            const RectF fill(rect.left - 6, rect.top - 4, rect.right + 6, rect.bottom + 6);
            canvas.FillRect(fill, radius, radius, ui::AllCorners, opacity, ui::Brush::Solid(tag->BackgroundColor));
            canvas.DrawTextLayout(*m_layout, textAt, opacity);
            return next;
        }
        if (const auto* image = dynamic_cast<const TKOTagInstanceDataImage*>(&chip)) {
            const RectF box(r.left, r.top + 4, r.right, r.bottom - 4);
            const float bw = float(image->Bitmap.Width()), bh = float(image->Bitmap.Height());
            // Fits the image to the strip's full width and its height less 8, enlarging small
            // images too. A 60 by 30 bitmap in a strip 200 wide and 28 high is scaled by 20 / 30
            // to 40 by 20. The factor 1 for a zero side avoids dividing by it.
            const float f = std::min(bw > 0 ? box.Width() / bw : 1.f, bh > 0 ? box.Height() / bh : 1.f);
            const float w = bw * f, h = bh * f;
            const RectF target = leading ? RectF(x, box.top, x + w, box.top + h) : RectF(x - w, box.top, x, box.top + h);
            if (!image->Bitmap.IsEmpty()) canvas.DrawBitmap(image->Bitmap, RectF(0, 0, bw, bh), target, opacity);
            return leading ? target.right + look.Gap : target.left - look.Gap;
        }
        return x;
    };

    // A chip without room (1 point or less) is skipped; x stays, so the rest of that
    // end is skipped too.
    float x = r.left + 6;
    for (const auto& chip : m_instanceData->Items) {
        if (!chip || chip->align != ui::TextAlign::Leading) continue;
        const float available = std::max(1.f, r.right - x);
        if (available > 1) x = drawChip(*chip, x, available, true);
    }
    // Starts afresh at the right edge and measures room back to the strip's left edge, not to
    // where the leading chips stopped. The first trailing chip in the list ends up outermost.
    x = r.right;
    for (const auto& chip : m_instanceData->Items) {
        if (!chip || chip->align != ui::TextAlign::Trailing) continue;
        const float available = std::max(1.f, x - r.left);
        if (available > 1) x = drawChip(*chip, x, available, false);
    }
}

TKOTagObjectAppearance::TKOTagObjectAppearance(bool isDefaultValues)
    : TKOCustomTextObjectAppearance(isDefaultValues), m_data(std::make_unique<TKOTagAppearanceData>()) {
    // A pointer, so later font changes reach the chips. It stays valid because m_data is destroyed
    // before the base class that holds the font.
    m_data->Font = &Font();
}

void TKOTagObjectAppearance::CreateObject(TKOListViewItem* item) {
    // Without data under its name the strip starts empty.
    CreateRowObject<TKOListItemTag>(*this, item, m_data.get(), true);
}

void TKOTagObjectAppearance::ResetObject(TKOListViewItem* item) { ResetRowObject<TKOListItemTag>(*this, item); }

// --- action buttons

TKOListItemActionButton::TKOListItemActionButton(TKOListItem* owner)
    : TKOListItemSimpleControl(owner), m_glyphFont(ui::IconFontFamily(), TFont::DefaultSize) {}

TKOListItemActionButton::~TKOListItemActionButton() = default;

void TKOListItemActionButton::SetData(const meta::TValue& value) {
    if (value.IsEmpty()) InstanceData = nullptr;
    else if (auto* data = ObjectOf<TKOActionButtonInstanceData>(value)) InstanceData = data;
    else return;
    Invalidate();
}

void TKOListItemActionButton::CalculateLocalRect(const RectF& destination, TKOListItemDrawStates states, float sceneScale) {
    PlaceLikeText(*this, Controller(), destination, states, sceneScale);
    LocalRect.bottom -= 3;
}

void TKOListItemActionButton::Render(ui::Canvas& canvas, int, TKOListItemDrawStates states, int subPassNo) {
    if (subPassNo != 0 || !m_appearanceData || !InstanceData || !InstanceData->Visible) return;
    const TKOActionButtonAppearanceData& look = *m_appearanceData;
    const TKOActionButtonInstanceData& data = *InstanceData;
    if (!m_layout) m_layout = std::make_unique<ui::TextLayout>();
    const float opacity = GetAbsoluteOpacity();
    if (opacity < MinVisibleOpacity) return;
    // Rebuilt at each paint so that a changed font is picked up; bold is added to the styles
    // already set.
    m_boldFont.Assign(look.Font);
    m_boldFont.SetStyle(m_boldFont.Style() | ui::FontBold);
    const RectF& r = LocalRect;

    if (look.ShowBackground) {
        const ui::Brush fill = ui::Brush::Solid(look.BackgroundColor);
        ui::Stroke border = ui::Stroke::Solid(look.borderColor);
        border.dash = look.borderStrokeDash;
        if (look.Shape == TKOActionButtonShape::Rect) {
            canvas.FillRect(r, 0, 0, 0, opacity, fill);
            if (look.showBorder) canvas.DrawRect(r, 0, 0, 0, opacity, border);
        } else {
            canvas.FillEllipse(r, opacity, fill);
            if (look.showBorder) canvas.DrawEllipse(r, opacity, border);
        }
    }

    // Margins are added to each edge, so an inset on the right or bottom takes a negative value: a
    // button from 100 to 140 with left 4 and right -4 gives 104 to 136.
    const ui::Bounds& m = look.GlyphMargins;
    const RectF glyphRect(r.left + m.left, r.top + m.top, r.right + m.right, r.bottom + m.bottom);
    auto draw = [&](const QString& text, const TFont& font, float size, TAlphaColor color, ui::TextAlign hAlign,
                    ui::TextAlign vAlign, ui::TextTrimming trimming, bool wordWrap, const RectF& box) {
        if (text.isEmpty()) return;
        ui::Font f = font.ToFont();
        f.size = size;
        m_layout->BeginUpdate();
        m_layout->SetHorizontalAlign(hAlign);
        m_layout->SetVerticalAlign(vAlign);
        m_layout->SetTrimming(trimming);
        m_layout->SetWordWrap(wordWrap);
        m_layout->SetRightToLeft(false);
        m_layout->SetFont(f);
        m_layout->SetColor(color);
        m_layout->SetText(text);
        m_layout->SetMaxSize(box.Size());
        m_layout->EndUpdate();
        canvas.DrawTextLayout(*m_layout, box.TopLeft(), opacity);
    };
    const auto centre = ui::TextAlign::Center;
    // The background glyph goes first so that the foreground glyph, centred in the same box, lands
    // on top of it.
    draw(data.BackgroundGlyph, m_glyphFont, look.BackGroundGlyphSize, data.BackgroundGlyphColor, centre, centre,
         ui::TextTrimming::None, false, glyphRect);
    const float foregroundSize = data.OverrideForegroundGlyphSize > 0 ? data.OverrideForegroundGlyphSize : look.ForeGroundGlyphSize;
    draw(data.ForegroundGlyph, look.useStandardFontForForegroundGlyph ? m_boldFont : m_glyphFont, foregroundSize,
         data.ForegroundGlyphColor, centre, centre, ui::TextTrimming::None, false, glyphRect);

    if (look.ShowText) {
        RectF box = glyphRect;
        TAlphaColor color = data.IsOverrideTextColor ? data.TextColor : look.TextColor;
        if (look.TextPosition == TKOActionButtonTextPosition::center) box = r;
        else if (look.TextPosition == TKOActionButtonTextPosition::bottom) {
            // The box lies below the button: a bottom edge of 50 and a height of 16 give 50 to 66.
            // The button's own background does not reach there, so this position has its colour
            // checked against the row's.
            box = RectF(r.left, r.bottom, r.right, r.bottom + look.CTextHeightBottom);
            color = CaptionColor(color, states);
        }
        draw(data.Text, look.Font, look.Font.Size(), color, look.TextAlign, look.TextVertAlign, look.Trimming, look.WordWrap, box);
    }
}

TAlphaColor TKOListItemActionButton::CaptionColor(TAlphaColor color, TKOListItemDrawStates states) const {
    // The caption under the button lies on the row's background: a colour too close
    // to the background the row shows (a grey caption on the green of a selected row)
    // gives way to black or white.
    TKOListItem* row = Owner();
    if (!row) return color;
    // The first background object with instance data decides; with none, the colour comes back
    // unchanged.
    for (int i = 0; i < row->Count(); ++i) {
        const auto* background = dynamic_cast<const TKOListItemBackground*>(row->Objects().GetObject(i));
        if (!background || !background->InstanceData) continue;
        // The shown colour can be partly transparent, so it is laid over white to get an opaque
        // colour to compare with.
        return ui::ReadableOn(color, ui::CompositeOver(background->ShownColor(states), ui::Colors::White));
    }
    return color;
}

TKOActionButtonObjectAppearance::TKOActionButtonObjectAppearance(bool isDefaultValues)
    : TKOCustomTextObjectAppearance(isDefaultValues), m_data(std::make_unique<TKOActionButtonAppearanceData>()) {
    // Unlike the tag appearance, this one copies the font: later changes have to go to
    // AppearanceData().Font to reach the buttons.
    m_data->CTextHeightBottom = 16;
    m_data->CTextWidthRight = 100;
    m_data->Font.Assign(Font());
}

void TKOActionButtonObjectAppearance::CreateObject(TKOListViewItem* item) {
    // The click reaches the appearance's handler for as long as the appearance lives.
    CreateRowObject<TKOListItemActionButton>(*this, item, m_data.get(), false, [this](TKOListItemActionButton& button) {
        // The flag is tested before anything is reached through this, because the button can
        // outlast the appearance, whose destructor turns the flag false. OnClick is read when the
        // click comes, so a handler assigned after the rows were built is called too.
        button.OnClick = [this, alive = AliveToken()](rtl::TObject* sender) {
            if (*alive && OnClick) OnClick(sender);
        };
    });
}

void TKOActionButtonObjectAppearance::ResetObject(TKOListViewItem* item) { ResetRowObject<TKOListItemActionButton>(*this, item); }

// --- background

TKOListItemBackground::TKOListItemBackground(TKOListItem* owner) : TKOListItemObject(owner) {}

void TKOListItemBackground::SetData(const meta::TValue& value) {
    if (value.IsEmpty()) InstanceData = nullptr;
    else if (auto* data = ObjectOf<TKOBackgroundInstanceData>(value)) InstanceData = data;
    else return;
    Invalidate();
}

// The base class still decides top and bottom; without a controller its sides stand as well.
void TKOListItemBackground::CalculateLocalRect(const RectF& destination, TKOListItemDrawStates states, float sceneScale) {
    TKOListItemObject::CalculateLocalRect(destination, states, sceneScale);
    if (IKOListViewController* controller = Controller()) {
        LocalRect.left = 0;
        LocalRect.right = controller->GetClientRect().Width();
    }
}

TAlphaColor TKOListItemBackground::ShownColor(TKOListItemDrawStates states) const {
    if (!InstanceData) return 0;
    return SelectionShown(InstanceData->Color, InstanceData->SelectedColor, states);
}

// Fill and border both come through here with the same alpha, so they fade together. Without a
// controller a selected row counts as fully selected. An alpha of 0.25 blends with that weight, 1
// or more gives exactly the selected colour, and 0 or less the plain one.
TAlphaColor TKOListItemBackground::SelectionShown(TAlphaColor color, TAlphaColor selected,
                                                  TKOListItemDrawStates states) const {
    if (!states.Contains(TKOListItemDrawState::Selected)) return color;
    IKOListViewController* controller = Controller();
    const float a = controller ? controller->GetItemSelectionAlpha(Owner()) : 1;
    if (a >= 1) return selected;
    if (a > 0) return ui::BlendColor(color, selected, a);
    return color;
}

void TKOListItemBackground::Render(ui::Canvas& canvas, int, TKOListItemDrawStates states, int subPassNo) {
    if (subPassNo != 0 || !m_appearanceData || !InstanceData) return;
    const TAlphaColor fill = ShownColor(states);
    const TAlphaColor border = SelectionShown(InstanceData->borderColor, InstanceData->borderSelectedColor, states);
    const float opacity = GetAbsoluteOpacity();
    canvas.FillRect(LocalRect, 0, 0, 0, opacity, ui::Brush::Solid(fill));
    if (InstanceData->borderSides)
        canvas.DrawRectSides(LocalRect, 0, 0, 0, opacity, InstanceData->borderSides, ui::Stroke::Solid(border));
}

TKOBackgroundObjectAppearance::TKOBackgroundObjectAppearance(bool isDefaultValues)
    : TKOCustomTextObjectAppearance(isDefaultValues), m_data(std::make_unique<TKOBackgroundAppearanceData>()) {}

// Passing false lets the row appearance's hook supply a background for rows that have no keyed
// value.
void TKOBackgroundObjectAppearance::CreateObject(TKOListViewItem* item) {
    CreateRowObject<TKOListItemBackground>(*this, item, m_data.get(), false);
}

void TKOBackgroundObjectAppearance::ResetObject(TKOListViewItem* item) { ResetRowObject<TKOListItemBackground>(*this, item); }

}  // namespace listview
