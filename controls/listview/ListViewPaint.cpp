// The list view's look: its style resources, and painting the background, the selection,
// the rows and the pinned section header.

#include "controls/listview/ListView.h"

#include "controls/listview/internal/ListViewShared.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Edit.h"

#include <algorithm>
#include <cmath>

namespace listview {

using detail::Epsilon;
using detail::TFlagScope;

// --- style

TKOListItemStyleResources* TKOCustomListView::GetStyleResources() {
    // The style lookup runs before the pointer is handed out, so a caller doesn't read resources
    // the style has yet to fill. The control keeps ownership; the pointer is only borrowed.
    ApplyStyleLookup();
    return m_styleResources.get();
}

// Copies the named style values into the shared resources. StyleResourcesChanged() has to stay
// last: it resets the row objects, which must then see the complete new set and not a mix of old
// and new.
void TKOCustomListView::ApplyStyle() {
    ui::StyledControl::ApplyStyle();
    const ui::Control* style = ResourceLink();
    auto color = [style](const char* name, TAlphaColor fallback) {
        return ui::FindStyleColor(style, QLatin1String(name)).value_or(fallback);
    };
    // Fonts have no fallback, unlike colours: a name the style lacks leaves the target font as it
    // was.
    auto font = [style](const char* name, TFont& target) {
        if (const std::optional<ui::Font> f = ui::FindStyleFont(style, QLatin1String(name))) target.AssignFont(*f);
    };
    auto images = [style](const char* normal, const char* other) {
        return TKOListItemStyleResources::TButtonStyleObject{ui::FindStyleImage(style, QLatin1String(normal)),
                                                              ui::FindStyleImage(style, QLatin1String(other))};
    };
    TKOListItemStyleResources& r = *m_styleResources;
    m_backgroundStyleColor = color("background", 0xFFFFFFFF);
    r.DefaultTextColor = color("foreground", 0xFF000000);
    r.DefaultTextSelectedColor = color("selectiontext", 0xFF000000);
    r.DetailTextColor = color("detailtext", 0xFF000000);
    r.HeaderTextColor = color("headertext", 0xFFFFFFFF);
    r.HeaderTextShadowColor = color("headertextshadow", 0xFFFFFFFF);
    r.ButtonTextColor = color("buttontext", 0xFFFFFFFF);
    r.ButtonTextPressedColor = color("buttontextpressed", 0xFF000000);
    r.DeleteButtonTextColor = color("deletebuttontext", 0xFFFFFFFF);
    r.DeleteButtonTextPressedColor = color("deletebuttontextpressed", 0xFFFFFFFF);
    font("font", r.DefaultTextFont);
    font("detailfont", r.DetailTextFont);
    font("headerfont", r.HeaderTextFont);
    font("buttonfont", r.ButtonTextFont);
    font("deletebuttonfont", r.DeleteButtonTextFont);
    // An image takes precedence over the colour. The colour is looked up only when there is no
    // image, so m_selectionStyleColor may hold an older value while an image is set;
    // DrawItemSelection() makes the same choice.
    m_selectionStyleImage = ui::FindStyleImage(style, QStringLiteral("selection"));
    if (!m_selectionStyleImage) m_selectionStyleColor = color("selection", 0xFF0000FF);
    m_headerStyleImage = ui::FindStyleImage(style, QStringLiteral("header"));
    r.ButtonAddItemStyleImage = images("additembutton", "additembuttonpressed");
    r.ButtonDeleteItemStyleImage = images("deleteitembutton", "deleteitembuttonglyph");
    r.ButtonNormalStyleImage = images("button", "buttonpressed");
    r.ButtonDeleteStyleImage = images("deletebutton", "deletebuttonpressed");
    r.ButtonCheckboxStyleImage = images("checkboxunchecked", "checkboxchecked");
    r.AccessoryImage(TKOAccessoryType::More) = images("accessorymore", "accessorymoreselected");
    r.AccessoryImage(TKOAccessoryType::Checkmark) = images("accessorycheckmark", "accessorycheckmarkselected");
    r.AccessoryImage(TKOAccessoryType::Detail) = images("accessorydetail", "accessorydetailselected");
    r.ScrollingStretchGlowColor = color("glow", 0xFF87C3DC);
    r.PullRefreshIndicatorColor = color("indicator", 0xFF686F7B);
    r.PullRefreshStrokeColor = color("pullrefreshstroke", 0xFF008CBB);
    StyleResourcesChanged();
}

void TKOCustomListView::StyleResourcesChanged() {
    // The flag is held while the objects are reset, so a call that comes back here during that
    // work returns at once instead of resetting again.
    if (m_updateStyleResources) return;
    TFlagScope updating(m_updateStyleResources);
    ResetObjects({});
    MarkHeightsChanged();
}

void TKOCustomListView::Resize() {
    ui::StyledControl::Resize();
    // The base class is resized even when there are no items yet; the rest needs them.
    if (!m_items) return;
    BeginUpdate();
    ResetObjects({});
    EndUpdate();
    // Comes after the update has closed, so the limits are worked out from the rows as they stand
    // after the reset.
    UpdateScrollingLimits();
}

// --- painting

void TKOCustomListView::Paint(ui::Canvas& canvas) {
    ui::StyledControl::Paint(canvas);
    // A nested paint stops here: it would otherwise walk and lay out the rows while the outer
    // paint is still using them.
    if (m_painting) return;
    TFlagScope painting(m_painting);
    // Kept for DrawItemSelection(), which sizes the separator and aligns its edges by the scale of
    // the canvas last painted on.
    m_scrollScale = canvas.Scale();
    const float opacity = AbsoluteOpacity();
    if (!m_transparent) {
        const ui::Brush brush = ui::Brush::Solid(m_backgroundStyleColor);
        // At full opacity the fill simply replaces what is on the canvas, so blending is switched
        // off for it. It must be on again before the rows are drawn, as selections and fades rely
        // on it.
        if (std::fabs(opacity - 1) <= Epsilon) {
            canvas.SetBlending(false);
            canvas.FillRect(LocalRect(), 0, 0, 0, 1, brush);
            canvas.SetBlending(true);
        } else {
            canvas.FillRect(LocalRect(), 0, 0, 0, opacity, brush);
        }
    }
    // DrawListItems() reads the first visible row without a check, so it must not be called for an
    // empty list.
    if (m_items->Count() > 0) DrawListItems(canvas, opacity);
    // The repaint report follows the last paint after a change (also of an empty list,
    // so that it never waits for rows to come).
    TriggerIncidents(TDelayedIncident::ChangeRepainted, true);
}

namespace {

// One device pixel, two on screens of twice the density or more.
float SeparatorThickness(float scale) {
    // Scale 1 gives 1 unit, 1.5 gives about 0.67, 2 gives 1 (two pixels) and 3 gives about 0.67. A
    // scale near zero counts as 1 and avoids the division.
    const float s = scale > Epsilon ? 1 / scale : 1;
    return scale >= 2 ? 2 * s : s;
}

// Truncates towards zero to a whole device pixel: 10.3 at scale 2 is 20.6 pixels, cut to 20, which
// gives 10. Without a usable scale the value passes unchanged.
float PixelAligned(float x, float scale) { return scale > Epsilon ? std::trunc(x * scale) / scale : x; }

}  // namespace

void TKOCustomListView::DrawItemSelection(ui::Canvas& canvas, int index, float opacity) {
    RectF r = GetItemRelativeRect(index, LocalRect(), 0);
    // The last row has no successor, so the index is compared with the count before the next item
    // is read.
    const int count = m_items->Count();
    // The separator under the row stays uncovered when a regular row follows.
    if (index == count - 1 || m_items->GetItem(index + 1)->Purpose() == TKOListItemPurpose::None)
        r.bottom -= SeparatorThickness(m_scrollScale);
    if (!m_selectionStyleImage) {
        canvas.FillRect(r, 0, 0, 0, opacity, ui::Brush::Solid(m_selectionStyleColor));
        return;
    }
    const float s = SeparatorThickness(m_scrollScale);
    // The edge is aligned at the separator above the row and then moved back down. At scale 2 the
    // separator is 1 unit, so a top of 10.3 becomes 9.3, is cut to 9 and ends at 10.
    r.top = PixelAligned(r.top - s, m_scrollScale) + s;
    r.bottom = PixelAligned(r.bottom, m_scrollScale);
    m_selectionStyleImage->DrawToCanvas(canvas, r, opacity);
}

// Places the pinned header in two steps: down to the top of the view if it has scrolled above it,
// then up again if its section is running out. `first` is the first visible row and `header` the
// index of that row's header.
RectF TKOCustomListView::GetStickyHeaderRect(int first, int header, const RectF& view, float indent) {
    RectF r = GetItemRelativeRect(header, view, indent);
    if (r.top < view.top) r = r.Offset(0, view.top - r.top);
    // A different HeaderRef on the next row means `first` ends its section. With the view's top at
    // 0, a header 30 high and that row ending at 20, the header moves from 0..30 to -10..20.
    if (first != m_items->Count() - 1 && m_items->GetItem(first + 1)->HeaderRef != header) {
        // The next section pushes the header out.
        const float bottom = GetItemRelativeRect(first, view, indent).bottom;
        if (r.bottom > bottom) r = r.Offset(0, bottom - r.bottom);
    }
    return r;
}

// Paints from back to front: spinner, selections, row objects, pinned header, then glow or bar.
// Needs at least one row.
void TKOCustomListView::DrawListItems(ui::Canvas& canvas, float opacity) {
    // Rows make their objects when first drawn: only the visible ones, below.
    m_items->ClearNewItems();
    // The row tops below are read from m_heightSums, so the sums must be current before anything
    // is placed.
    UpdateHeightSums();

    const bool spinner = m_listingService && m_listingService->GetTransitionFeatures().Contains(TTransitionFeature::PullToRefresh);
    // The animation counts as pulling too, so the indicator stays on screen after the list has
    // sprung back and the strength is 0.
    const bool pulling = GetPullRefreshStrength() > 0 || m_pullRefreshAnimation == TPullRefreshAnimation::Playing;
    if (pulling && spinner) DrawPullRefreshIndicator(canvas, opacity);

    // Rows are clipped below the part of the search box that is on screen.
    RectF clip = LocalRect();
    if (m_searchEdit && m_searchEdit->Visible() && m_listingService) {
        // A box 40 high that scrolls away leaves 25 to clip at scroll position 15 and nothing from
        // 40 on. A box that stays on top takes its full height.
        const float h = m_searchEdit->Height();
        clip.top += SearchScrollsAway() ? std::max(0.f, h - m_scrollViewPos) : h;
    }
    const int state = canvas.SaveState();
    canvas.IntersectClipRect(clip);
    // Both ends are inclusive, as the loops below expect.
    const auto [first, last] = VisibleRange();
    // The visible rows make their objects first: a row shows its selection only with them.
    for (int i = first; i <= last; ++i) m_items->GetItem(i)->CreateObjects();
    const bool sticky = m_listingService && m_listingService->GetHeaderBehaviors().Contains(THeaderBehavior::Sticky);
    // With -1 there is no pinned header: the row loop skips nothing and the header block below is
    // passed over.
    const int header = sticky ? m_items->GetItem(first)->HeaderRef : -1;
    const RectF margins = GetFinalItemSpaces(false);

    // Selections go under the row objects. The current row is painted here at full strength only
    // while no selection alphas are held; otherwise the loop below paints it with its own alpha,
    // and doing both would paint it twice.
    if (!m_editMode && m_itemIndex >= first && m_itemIndex <= last && m_selectionAlphas.empty() &&
        IsItemSelected(m_itemIndex, false, false))
        DrawItemSelection(canvas, m_itemIndex, opacity);
    if (!HasTouchTracking() && m_editMode && m_itemIndex >= first && m_itemIndex <= last)
        DrawItemSelection(canvas, m_itemIndex, opacity * 0.5f);
    if (ShowsCheckSelection() || !m_selectionAlphas.empty())
        for (int i = first; i <= last; ++i)
            if (IsItemSelected(i, true, true)) DrawItemSelection(canvas, i, opacity * GetItemSelectionAlpha(i));

    const RectF local = LocalRect();
    const float side = float(m_sideSpace);
    const float x = local.left + side + margins.left;
    const float y = local.top + side + margins.top;
    const float right = local.right - (side + margins.right);

    // The largest object and pass counts of the visible rows bound the loops below. An object with
    // fewer passes than the maximum still gets Render() calls with the higher pass numbers.
    int objectCount = 0, passCount = 1;
    for (int i = first; i <= last; ++i) {
        TKOListViewItem* row = m_items->GetItem(i);
        row->CreateObjects();
        objectCount = std::max(objectCount, row->Count());
        for (int j = 0; j < row->Count(); ++j) passCount = std::max(passCount, row->Objects().GetObject(j)->GetRenderPassCount());
    }
    const float scale = canvas.Scale();
    // Index-major: every row's first object in all its passes, then every row's second.
    for (int j = 0; j < objectCount; ++j)
        for (int pass = 0; pass < passCount; ++pass)
            for (int i = first; i <= last; ++i) {
                // The pinned header is left out here and drawn after the rows, so that they pass
                // beneath it.
                if (i == header) continue;
                TKOListViewItem* row = m_items->GetItem(i);
                if (j >= row->Count()) continue;
                TKOListItemObject* object = row->Objects().GetObject(j);
                if (!object->Visible()) continue;
                TKOListItemDrawStates states;
                if (i == m_deleteButtonIndex || i == m_prevDeleteButtonIndex) states.Include(TKOListItemDrawState::Deleting);
                if (IsItemSelected(i, true, true) && GetItemSelectionAlpha(i) > Epsilon) states.Include(TKOListItemDrawState::Selected);
                // Only regular rows get the edit state; headers and other special rows keep their
                // layout while the transition runs.
                if (m_editModeTransitionAlpha > 0 && row->Purpose() == TKOListItemPurpose::None)
                    states.Include(TKOListItemDrawState::EditMode);
                // The layout is done once, in the first pass, and the later passes reuse it. It
                // must therefore come before any Render() of the object.
                if (pass == 0) {
                    // Turns a position in the content into one in the view: with y at 4, a height
                    // sum of 200 and a scroll position of 150, the row's top is 54.
                    const float top = y + float(m_heightSums[size_t(i)]) - m_scrollViewPos;
                    const float height = float(GetItemHeight(i)) - (margins.top + margins.bottom);
                    object->CalculateLocalRect(RectF(x, top, right, top + height), states, scale);
                }
                object->Render(canvas, i, states, pass);
            }

    if (header != -1) {
        const RectF rect = GetStickyHeaderRect(first, header, local, 0);
        if (m_headerStyleImage) m_headerStyleImage->DrawToCanvas(canvas, rect, opacity);
        TKOListViewItem* row = m_items->GetItem(header);
        row->CreateObjects();
        for (int j = 0; j < row->Count(); ++j)
            for (int pass = 0; pass < passCount; ++pass) {
                TKOListItemObject* object = row->Objects().GetObject(j);
                if (!object->Visible()) continue;
                // The header takes the side margins but the full height of its rectangle, and no
                // states: a pinned header is drawn neither selected nor in edit mode.
                if (pass == 0) object->CalculateLocalRect(RectF(x, rect.top, right, rect.bottom), {}, scale);
                object->Render(canvas, header, {}, pass);
            }
    }
    canvas.RestoreState(state);

    const bool glow = m_listingService && m_listingService->GetTransitionFeatures().Contains(TTransitionFeature::ScrollGlow) &&
                      m_scrollStretchStrength != 0;
    // The bar stands in for the spinner on platforms without that feature. It is drawn over the
    // rows, while the spinner lies behind them.
    const bool bar = !spinner && pulling && m_pullToRefresh;
    if (glow || bar) {
        const int around = canvas.SaveState();
        canvas.IntersectClipRect(clip);
        if (glow) DrawScrollStretchGlow(canvas, opacity);
        if (bar) DrawPullRefreshStroke(canvas, opacity);
        canvas.RestoreState(around);
    }
}

}  // namespace listview
