/*
 * Implements list rows and the passive objects in them: text, images and accessories. A row keeps
 * its objects in m_itemList, calls CreateObjects before it searches them or passes on input, and
 * deletes those left when it dies. Each object turns the destination it is given into LocalRect,
 * shifted or cut for edit and delete mode, and Render then draws into that rectangle, so the
 * calculation has to come first. Changes travel from object to row to parent as repaint requests,
 * held back while either level is inside an update. Objects reach the list's controller and styles
 * through the row's parent and have to cope with its absence.
 */
#include "controls/listview/ListItemObjects.h"

#include "controls/listview/ListItemControls.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Control.h"
#include "platform/ui/Style.h"
#include "platform/ui/TextLayout.h"

#include <algorithm>

namespace listview {

namespace {

// One axis of the placement: the object's extent [first, second) inside [start, end).
std::pair<float, float> PlaceAlong(float start, float end, float size, TKOListItemAlign align, float offset) {
    // A size that fits is placed by its alignment. From 0 to 100 with size 20 and offset 5,
    // Leading gives 5 to 25, Center 45 to 65 and Trailing 85 to 105.
    if (size > 0 && size < end - start) {
        float first = start + offset;
        switch (align) {
        case TKOListItemAlign::Leading: first = start + offset; break;
        case TKOListItemAlign::Center: first = offset + (start + end - size) / 2; break;
        case TKOListItemAlign::Trailing: first = end + offset - size; break;
        }
        return {first, first + size};
    }
    // A size of 0, or one that does not fit, takes the whole extent. The offset moves both ends
    // and does not shrink it, so 0 to 100 becomes 5 to 105.
    return {start + offset, end + offset};
}

}  // namespace

// --- TKOListItemObject

TKOListItemObject::TKOListItemObject(TKOListItem* owner) {
    m_placeOffset.OnChange = [this] { Invalidate(); };
    SetOwner(owner);
}

TKOListItemObject::~TKOListItemObject() {
    // Tells code further up the call stack that holds the token that this object is gone. There is
    // no token to update if nobody asked for one.
    if (m_alive) *m_alive = false;
    // A dying row clears m_owner first, so this branch runs only when the object is deleted while
    // its row lives on. It leaves the list before the row is told, so the row no longer finds it
    // there.
    if (m_owner) {
        auto& list = m_owner->m_itemList;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        m_owner->ObjectDestroyed(this);
    }
}

void TKOListItemObject::SetOwner(TKOListItem* owner) {
    if (owner == m_owner) return;
    if (m_owner) {
        auto& list = m_owner->m_itemList;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    // An object added to a row that has not made its own objects yet comes after
    // them, as it would had the row made them when its content was set.
    if (owner) owner->CreateObjects();
    m_owner = owner;
    // CreateObjects has just run and may have changed the list, so the search ensures that the
    // object is entered only once.
    if (m_owner && std::find(m_owner->m_itemList.begin(), m_owner->m_itemList.end(), this) == m_owner->m_itemList.end())
        m_owner->m_itemList.push_back(this);
}

void TKOListItemObject::SetWidth(float width) {
    // Negative widths become 0, which PlaceAlong reads as "fill the available width".
    width = std::max(0.f, width);
    if (width == m_width) return;
    m_width = width;
    DoResize();
}

void TKOListItemObject::SetHeight(float height) {
    height = std::max(0.f, height);
    if (height == m_height) return;
    m_height = height;
    DoResize();
}

void TKOListItemObject::SetAlign(TKOListItemAlign align) {
    if (align == m_align) return;
    m_align = align;
    Invalidate();
}

void TKOListItemObject::SetVertAlign(TKOListItemAlign align) {
    if (align == m_vertAlign) return;
    m_vertAlign = align;
    Invalidate();
}

void TKOListItemObject::SetVisible(bool visible) {
    if (visible == m_visible) return;
    m_visible = visible;
    Invalidate();
}

void TKOListItemObject::SetOpacity(float opacity) {
    // Clamped before the comparison, so setting 2 on an object that is already at 1 counts as no
    // change.
    opacity = std::clamp(opacity, 0.f, 1.f);
    if (opacity == m_opacity) return;
    m_opacity = opacity;
    DoOpacityChange();
}

// During an update the request is only noted, and EndUpdate passes it on once.
void TKOListItemObject::Invalidate() {
    if (m_updating > 0) {
        NeedRepaint = true;
        return;
    }
    if (m_owner) m_owner->Invalidate();
}

void TKOListItemObject::EndUpdate() {
    // An EndUpdate without a matching begin is ignored, which keeps the counter from going below
    // zero. In nested updates only the outermost one repaints.
    if (m_updating == 0) return;
    if (--m_updating > 0 || !NeedRepaint) return;
    NeedRepaint = false;
    Invalidate();
}

meta::TValue TKOListItemObject::GetData() const { return {}; }

void TKOListItemObject::SetData(const meta::TValue&) {}

// Created on first use, so objects that never run handlers carry no token. Callers must take it
// before the risky call and keep their own copy, since the member dies with the object.
std::shared_ptr<bool> TKOListItemObject::AliveToken() {
    if (!m_alive) m_alive = std::make_shared<bool>(true);
    return m_alive;
}

// Null when the object has no row, the row has no parent, or the parent does not implement the
// interface. Callers have to test the result.
IKOListViewController* TKOListItemObject::Controller() const {
    return m_owner ? dynamic_cast<IKOListViewController*>(m_owner->Parent()) : nullptr;
}

// Null until the row belongs to a parent that provides styles, so an object built earlier keeps
// its default values.
TKOListItemStyleResources* TKOListItemObject::GetStyleResources() const {
    auto* provider = m_owner ? dynamic_cast<IKOListItemStyleResources*>(m_owner->Parent()) : nullptr;
    return provider ? provider->GetStyleResources() : nullptr;
}

void TKOListItemObject::DoResize() { Invalidate(); }

void TKOListItemObject::DoOpacityChange() { Invalidate(); }

void TKOListItemObject::DoSelect() {
    if (OnSelect) OnSelect(this);
}

void TKOListItemObject::CalculateLocalRect(const RectF& destination, TKOListItemDrawStates, float) {
    const auto [left, right] = PlaceAlong(destination.left, destination.right, m_width, m_align, m_placeOffset.X());
    const auto [top, bottom] = PlaceAlong(destination.top, destination.bottom, m_height, m_vertAlign, m_placeOffset.Y());
    LocalRect = {left, top, right, bottom};
}

ui::Control* TKOListItemObject::ObjectAtPoint(PointF) { return nullptr; }

// The object's opacity is multiplied by that of the list: 0.5 in a list at 0.5 draws at 0.25.
float TKOListItemObject::GetAbsoluteOpacity() const {
    if (m_owner && m_owner->Parent()) return m_owner->Parent()->AbsoluteOpacity() * m_opacity;
    return m_opacity;
}

// False means the touch was not taken, and the row goes on to its next object.
bool TKOListItemObject::MouseDown(ui::MouseButton, ui::ShiftState, PointF) { return false; }

void TKOListItemObject::MouseMove(ui::ShiftState, PointF) {}

void TKOListItemObject::MouseUp(ui::MouseButton, ui::ShiftState, PointF) {}

// --- TKOListItemText

TKOListItemText::TKOListItemText(TKOListItem* owner) : TKOListItemObject(owner), m_font(QStringLiteral("Helvetica"), 14) {
    // Changes made to the font or the shadow offset directly, without a setter of this class,
    // still have to mark the layout as stale.
    m_font.OnChanged = [this] { TextChanged(); };
    m_textShadowOffset.OnChange = [this] { TextChanged(); };
    UpdateValuesFromResources();
}

TKOListItemText::~TKOListItemText() = default;

void TKOListItemText::TextChanged() {
    LayoutChanged = true;
    Invalidate();
}

void TKOListItemText::SetText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    TextChanged();
}

void TKOListItemText::SetFontSize(float size) {
    if (size == m_fontSize) return;
    m_fontSize = size;
    TextChanged();
}

void TKOListItemText::SetTextAlign(ui::TextAlign align) {
    if (align == m_textAlign) return;
    m_textAlign = align;
    TextChanged();
}

void TKOListItemText::SetTextVertAlign(ui::TextAlign align) {
    if (align == m_textVertAlign) return;
    m_textVertAlign = align;
    TextChanged();
}

void TKOListItemText::SetWordWrap(bool on) {
    if (on == m_wordWrap) return;
    m_wordWrap = on;
    TextChanged();
}

void TKOListItemText::SetTextColor(TAlphaColor color) {
    if (color == m_textColor) return;
    m_textColor = color;
    TextChanged();
}

void TKOListItemText::SetSelectedTextColor(TAlphaColor color) {
    if (color == m_selectedTextColor) return;
    m_selectedTextColor = color;
    TextChanged();
}

void TKOListItemText::SetTextShadowColor(TAlphaColor color) {
    if (color == m_textShadowColor) return;
    m_textShadowColor = color;
    // Render applies the shadow colour just before drawing, so the layout need not be rebuilt.
    Invalidate();
}

void TKOListItemText::SetTrimming(ui::TextTrimming trimming) {
    if (trimming == m_trimming) return;
    m_trimming = trimming;
    TextChanged();
}

void TKOListItemText::SetIsDetailText(bool on) {
    if (on == m_isDetailText) return;
    m_isDetailText = on;
    TextChanged();
    // Detail and default text have separate style fonts and colours. Switching loads the other set
    // and replaces values set by hand where the style defines them.
    UpdateValuesFromResources();
}

// A font size of 0 or less means "use the font's own size".
float TKOListItemText::EffectiveFontSize() const { return m_fontSize > 0 ? m_fontSize : m_font.Size(); }

meta::TValue TKOListItemText::GetData() const { return meta::TValue(m_text); }

void TKOListItemText::SetData(const meta::TValue& value) {
    // An Empty value clears the text and is handled here without asking it for a string.
    SetText(value.GetTag() == meta::TValue::Tag::Empty ? QString() : value.AsString());
}

void TKOListItemText::DoResize() {
    LayoutChanged = true;
    TKOListItemObject::DoResize();
}

void TKOListItemText::CalculateLocalRect(const RectF& destination, TKOListItemDrawStates states, float sceneScale) {
    IKOListViewController* controller = Controller();
    RectF dest = destination;
    if (controller && states.Contains(TKOListItemDrawState::EditMode)) {
        const float shift = controller->GetItemEditOffset(Owner()) * controller->GetEditModeTransitionAlpha();
        // Moving only the left edge narrows the text to make room for the edit button. With an
        // offset of 40 at an alpha of 0.5, text from 10 to 200 becomes 30 to 200.
        dest.left += shift;
        // Detail text moves as a whole instead, so 100 to 200 becomes 120 to 220. The max keeps
        // the right edge from ending up left of the left one.
        if (m_isDetailText) dest.right = std::max(dest.right + shift, dest.left);
    }
    TKOListItemObject::CalculateLocalRect(dest, states, sceneScale);
    if (!controller) return;
    // Cuts off what the shift pushed past the visible width of the list, so that trimming and
    // alignment work within what can be seen.
    if (states.Contains(TKOListItemDrawState::EditMode))
        LocalRect.right = std::min(LocalRect.right, controller->GetClientRect().right);
    if (states.Contains(TKOListItemDrawState::Deleting)) {
        // Rows without a delete layout report no cutoff: nothing to cut.
        const float cutoff = controller->GetItemDeleteCutoff(Owner());
        if (cutoff > 0) LocalRect.right = std::min(LocalRect.right, cutoff);
    }
}

void TKOListItemText::UpdateValuesFromResources() {
    TKOListItemStyleResources* res = GetStyleResources();
    if (!res) return;
    // Groups the setters below into one repaint request at EndUpdate.
    BeginUpdate();
    const TKOListItemPurpose purpose = Owner() ? Owner()->Purpose() : TKOListItemPurpose::None;
    // Rows with a purpose take the header style, including a shadow and vertical centring; the
    // detail flag plays no part for them.
    if (purpose != TKOListItemPurpose::None) {
        if (res->HeaderTextFont.IsAnySet()) m_font.Assign(res->HeaderTextFont);
        if (res->HeaderTextColor) SetTextColor(res->HeaderTextColor);
        if (res->HeaderTextShadowColor) SetTextShadowColor(res->HeaderTextShadowColor);
        SetTextVertAlign(ui::TextAlign::Center);
    } else {
        const TFont& font = m_isDetailText ? res->DetailTextFont : res->DefaultTextFont;
        const TAlphaColor color = m_isDetailText ? res->DetailTextColor : res->DefaultTextColor;
        // Unset fonts and zero colours are skipped, so a sparse style leaves the present values in
        // place.
        if (font.IsAnySet()) m_font.Assign(font);
        if (color) SetTextColor(color);
        if (res->DefaultTextSelectedColor) SetSelectedTextColor(res->DefaultTextSelectedColor);
    }
    EndUpdate();
}

void TKOListItemText::Render(ui::Canvas& canvas, int, TKOListItemDrawStates states, int subPassNo) {
    if (subPassNo != 0) return;
    if (!m_layout) m_layout = std::make_unique<ui::TextLayout>();
    const float size = EffectiveFontSize();
    // The height is limited to three times the font size: at size 14 in a rectangle 60 high, the
    // layout gets 42.
    const SizeF maxSize(LocalRect.Width(), std::min(3 * size, LocalRect.Height()));
    bool changed = LayoutChanged || !(m_layout->MaxSize() == maxSize);

    TAlphaColor color = m_textColor;
    if (states.Contains(TKOListItemDrawState::Selected)) {
        IKOListViewController* controller = Controller();
        // The selection may be fading in, so the colour is blended by its alpha: 0 gives the plain
        // colour, 1 the selected one, and 0.5 lies halfway. Without a controller a selected row is
        // fully selected.
        const float a = controller ? controller->GetItemSelectionAlpha(Owner()) : 1;
        if (a >= 1) color = m_selectedTextColor;
        else if (a > 0) color = ui::BlendColor(m_textColor, m_selectedTextColor, a);
    }
    // While the selection fades the blended colour can differ in each frame, and the layout has to
    // follow it.
    if (color != m_layout->Color()) changed = true;

    if (changed) {
        m_layout->BeginUpdate();
        m_layout->SetHorizontalAlign(m_textAlign);
        m_layout->SetVerticalAlign(m_textVertAlign);
        ui::Font font = m_font.ToFont();
        // Only the local copy gets the effective size. Writing it to m_font would lose the font's
        // own size, to which a font size of 0 returns.
        font.size = size;
        m_layout->SetFont(font);
        m_layout->SetColor(color);
        m_layout->SetRightToLeft(false);
        m_layout->SetMaxSize(maxSize);
        m_layout->SetText(m_text);
        m_layout->SetTrimming(m_trimming);
        m_layout->SetWordWrap(m_wordWrap);
        m_layout->EndUpdate();
        LayoutChanged = false;
    }

    const float opacity = GetAbsoluteOpacity();
    // Tested after the layout was brought up to date, so text that is still transparent already
    // has a current layout when it fades in.
    if (opacity < MinVisibleOpacity) return;
    if (ui::AlphaOf(m_textShadowColor) != 0) {
        m_layout->SetColor(m_textShadowColor);
        canvas.DrawTextLayout(*m_layout, LocalRect.TopLeft() + m_textShadowOffset.Point(), opacity);
        // Puts the text colour back for the main draw and for the colour comparison in the next
        // frame.
        m_layout->SetColor(color);
    }
    canvas.DrawTextLayout(*m_layout, LocalRect.TopLeft(), opacity);
}

// --- TKOListItemImage

TKOListItemImage::TKOListItemImage(TKOListItem* owner) : TKOListItemObject(owner) {}

TKOListItemImage::~TKOListItemImage() = default;

// Two storage modes: an owned copy in m_staticBitmap, or a plain pointer in m_referBitmap to a
// bitmap that belongs to someone else.
const ui::Bitmap* TKOListItemImage::Bitmap() const { return m_ownsBitmap ? m_staticBitmap.get() : m_referBitmap; }

void TKOListItemImage::SetBitmap(const ui::Bitmap* bitmap) {
    if (m_ownsBitmap) {
        // An owning image copies the pixels, so the caller may drop its bitmap afterwards.
        if (bitmap) m_staticBitmap = std::make_unique<ui::Bitmap>(*bitmap);
        else m_staticBitmap.reset();
    } else {
        // Only the pointer is kept, so the caller's bitmap must outlive its use here or be
        // replaced first.
        m_referBitmap = bitmap;
    }
    Invalidate();
}

void TKOListItemImage::SetOwnsBitmap(bool owns) {
    if (owns == m_ownsBitmap) return;
    if (owns) {
        // Copies a foreign bitmap. If the pointer already leads to the copy kept from an earlier
        // owning phase, that copy is simply used again; with no bitmap referenced, an old copy is
        // dropped so that it does not reappear.
        if (m_referBitmap && m_referBitmap != m_staticBitmap.get()) m_staticBitmap = std::make_unique<ui::Bitmap>(*m_referBitmap);
        else if (!m_referBitmap) m_staticBitmap.reset();
        m_referBitmap = nullptr;
    } else {
        // The own copy stays alive as the referenced bitmap until it is replaced.
        m_referBitmap = m_staticBitmap.get();
    }
    m_ownsBitmap = owns;
}

void TKOListItemImage::SetSrcRect(const RectF& rect) {
    if (rect == m_srcRect) return;
    m_srcRect = rect;
    Invalidate();
}

void TKOListItemImage::SetScalingMode(TKOImageScalingMode mode) {
    if (mode == m_scalingMode) return;
    m_scalingMode = mode;
    Invalidate();
}

void TKOListItemImage::CalculateLocalRect(const RectF& destination, TKOListItemDrawStates states, float sceneScale) {
    RectF dest = destination;
    IKOListViewController* controller = Controller();
    // Only the left edge moves, so an image without a fixed width gets narrower while its right
    // edge stays put.
    if (controller && states.Contains(TKOListItemDrawState::EditMode))
        dest.left += controller->GetItemEditOffset(Owner()) * controller->GetEditModeTransitionAlpha();
    TKOListItemObject::CalculateLocalRect(dest, states, sceneScale);
}

void TKOListItemImage::FitBitmap(const ui::Bitmap& bitmap, RectF& source, RectF& target) const {
    source = m_srcRect;
    // A source less than 1 wide stands for the full bitmap width. Height is tested separately, so
    // a rectangle may restrict one axis only.
    if (source.Width() < 1) {
        source.left = 0;
        source.right = float(bitmap.Width());
    }
    if (source.Height() < 1) {
        source.top = 0;
        source.bottom = float(bitmap.Height());
    }
    const RectF& r = LocalRect;
    const float sw = source.Width(), sh = source.Height();
    auto centred = [&r](float w, float h) {
        const float left = r.left + (r.Width() - w) / 2, top = r.top + (r.Height() - h) / 2;
        return RectF(left, top, left + w, top + h);
    };
    switch (m_scalingMode) {
    case TKOImageScalingMode::Stretch:
        target = r;
        break;
    case TKOImageScalingMode::StretchWithAspect: {
        // The fallback of 1 avoids dividing by an empty source.
        const float fx = sw > 0 ? r.Width() / sw : 1;
        const float fy = sh > 0 ? r.Height() / sh : 1;
        // The smaller factor makes both sides fit. A source of 200 by 100 in a 50 by 50 rectangle
        // has factors 0.25 and 0.5, so it is drawn 50 by 25 with 12.5 free above and below.
        const float f = std::min(fx, fy);
        target = centred(sw * f, sh * f);
        break;
    }
    // Never scales: a smaller source is centred, a larger one is cropped. A source 100 wide in a
    // rectangle 40 wide shows its left 40 units, and height keeps the top part in the same way.
    case TKOImageScalingMode::Original: {
        float w = sw, h = sh;
        if (w > r.Width()) {
            source.right = source.left + sw * (r.Width() / w);
            w = r.Width();
        }
        if (h > r.Height()) {
            source.bottom = source.top + sh * (r.Height() / h);
            h = r.Height();
        }
        target = centred(w, h);
        break;
    }
    }
}

void TKOListItemImage::Render(ui::Canvas& canvas, int, TKOListItemDrawStates, int subPassNo) {
    if (subPassNo != 0) return;
    const ui::Bitmap* bitmap = Bitmap();
    // FitBitmap takes missing source sizes from the bitmap, so there must be one with content
    // before it is called.
    if (!bitmap || bitmap->IsEmpty()) return;
    const float opacity = GetAbsoluteOpacity();
    if (opacity < MinVisibleOpacity) return;
    RectF source, target;
    FitBitmap(*bitmap, source, target);
    canvas.DrawBitmap(*bitmap, source, target, opacity, false);
}

// --- TKOListItemAccessory

TKOListItemAccessory::TKOListItemAccessory(TKOListItem* owner) : TKOListItemObject(owner) {}

void TKOListItemAccessory::SetAccessoryType(TKOAccessoryType type) {
    if (type == m_accessoryType) return;
    m_accessoryType = type;
    Invalidate();
}

void TKOListItemAccessory::CalculateLocalRect(const RectF& destination, TKOListItemDrawStates states, float sceneScale) {
    RectF dest = destination;
    IKOListViewController* controller = Controller();
    if (controller && states.Contains(TKOListItemDrawState::EditMode)) {
        const float shift = controller->GetItemEditOffset(Owner()) * controller->GetEditModeTransitionAlpha();
        // The accessory keeps its size and slides to the right as a whole while Render fades it
        // out.
        dest = dest.Offset(shift, 0);
    }
    TKOListItemObject::CalculateLocalRect(dest, states, sceneScale);
}

void TKOListItemAccessory::Render(ui::Canvas& canvas, int, TKOListItemDrawStates states, int subPassNo) {
    // Accessories are not drawn at all while the row is being deleted.
    if (subPassNo != 0 || states.Contains(TKOListItemDrawState::Deleting)) return;
    IKOListViewController* controller = Controller();
    float opacity = GetAbsoluteOpacity();
    if (controller && states.Contains(TKOListItemDrawState::EditMode))
        opacity *= std::max(0.f, 1 - 2 * controller->GetEditModeTransitionAlpha());
    if (opacity < MinVisibleOpacity) return;
    TKOListItemStyleResources* res = GetStyleResources();
    if (!res) return;
    // The fade is complete by the middle of the edit transition: an alpha of 0.25 leaves half the
    // opacity, and 0.5 leaves none.
    const auto& images = res->AccessoryImage(m_accessoryType);
    if (states.Contains(TKOListItemDrawState::Selected)) {
        const float s = controller ? controller->GetItemSelectionAlpha(Owner()) : 1;
        // Cross-fades the two images: at a selection alpha of 0.25, Normal is drawn at 0.75 and
        // Pressed at 0.25 of the opacity. At either end just one of them is drawn.
        if (s < 1 && images.Normal) images.Normal->DrawToCanvas(canvas, LocalRect, opacity * (1 - s));
        if (s > 0 && images.Pressed) images.Pressed->DrawToCanvas(canvas, LocalRect, opacity * s);
    } else if (images.Normal) {
        images.Normal->DrawToCanvas(canvas, LocalRect, opacity);
    }
}

// --- TKOListItemObjects

void TKOListItemObjects::Clear() {
    std::vector<TKOListItemObject*> objects;
    // Each destructor removes its object from m_itemList. Moving the pointers to a local vector
    // first keeps the loop's iterators valid.
    objects.swap(m_owner->m_itemList);
    for (TKOListItemObject* o : objects) delete o;
}

int TKOListItemObjects::Add(TKOListItemObject* object) {
    // SetOwner lets the row make its own objects first, so the index can be higher than the size
    // of the list before the call. An object already in this row keeps its place.
    object->SetOwner(m_owner);
    const auto& list = m_owner->m_itemList;
    return int(std::find(list.begin(), list.end(), object) - list.begin());
}

// GetObject throws for a bad index, so nothing is deleted then. The object's destructor takes it
// out of the list, and later objects move down by one.
void TKOListItemObjects::Delete(int index) { delete GetObject(index); }

// Returns the first match in list order, so of two objects with the same name the later one is not
// found. An unknown name gives null, while ObjectByName throws.
TKOListItemObject* TKOListItemObjects::FindObject(const QString& name) const {
    m_owner->CreateObjects();
    for (TKOListItemObject* o : m_owner->m_itemList)
        if (o && o->Name() == name) return o;
    return nullptr;
}

TKOListItemObject* TKOListItemObjects::ObjectByName(const QString& name) const {
    if (TKOListItemObject* o = FindObject(name)) return o;
    throw rtl::EListError(QStringLiteral("Item not found"));
}

TKOListItemObject* TKOListItemObjects::GetObject(int index) const {
    // Objects may not exist before first use, so they are made before the index is checked against
    // the size.
    m_owner->CreateObjects();
    if (index < 0 || index >= int(m_owner->m_itemList.size()))
        throw rtl::EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_owner->m_itemList[size_t(index)];
}

int TKOListItemObjects::Count() {
    m_owner->CreateObjects();
    return int(m_owner->m_itemList.size());
}

// --- TKOListItem

namespace {
std::unique_ptr<TKOListItemObjects> MakeObjects(TKOListItem* owner) { return std::make_unique<TKOListItemObjects>(owner); }
}  // namespace

TKOListItem::TKOListItem() : TKOListItem(&MakeObjects) {}

// The maker is called while the row is still being constructed, so it should do no more with the
// pointer than store it.
TKOListItem::TKOListItem(TObjectsMaker makeObjects) : m_objects(makeObjects(this)) {}

TKOListItem::~TKOListItem() {
    *m_alive = false;
    // The list is emptied and each owner cleared before deletion. Otherwise every destructor would
    // edit the list and call ObjectDestroyed on a row that is itself being destroyed.
    std::vector<TKOListItemObject*> objects;
    objects.swap(m_itemList);
    for (TKOListItemObject* o : objects) {
        o->m_owner = nullptr;
        delete o;
    }
}

void TKOListItem::SetHeight(int height) {
    // Negative heights become 0 before the comparison, so -5 on a row of height 0 changes nothing.
    height = std::max(0, height);
    if (height == m_height) return;
    m_height = height;
    if (m_parent) InvalidateHeights();
}

void TKOListItem::SetPurpose(TKOListItemPurpose purpose) {
    if (purpose == m_purpose) return;
    m_purpose = purpose;
    // The purpose affects more than the look of the row, so the heights are invalidated and not
    // just the picture.
    InvalidateHeights();
}

void TKOListItem::Repaint() {
    // A row outside a list has nothing to repaint.
    if (m_parent) m_parent->Repaint();
}

void TKOListItem::Invalidate() {
    if (m_updating > 0) {
        NeedRepaint = true;
        return;
    }
    Repaint();
}

// Works like the object's counter: surplus calls are ignored, and the outermost end sends one
// repaint if any was requested.
void TKOListItem::EndUpdate() {
    if (m_updating == 0) return;
    if (--m_updating > 0 || !NeedRepaint) return;
    NeedRepaint = false;
    Repaint();
}

ui::Control* TKOListItem::ObjectAtPoint(PointF point) {
    CreateObjects();
    // Objects are asked in list order and the first hit wins; hidden ones are passed over.
    for (TKOListItemObject* o : m_itemList)
        if (o && o->Visible())
            if (ui::Control* c = o->ObjectAtPoint(point)) return c;
    return nullptr;
}

bool TKOListItem::MouseDown(ui::MouseButton button, ui::ShiftState shift, PointF point) {
    CreateObjects();
    // A handler may delete the row. The local copy keeps the flag readable after the member is
    // gone, and the loop tests it before it looks at m_itemList again.
    const std::shared_ptr<bool> alive = m_alive;
    // Runs by index and reads the size anew each time, because handlers may add or remove objects
    // and would invalidate iterators.
    for (size_t i = 0; *alive && i < m_itemList.size(); ++i) {
        TKOListItemObject* o = m_itemList[i];
        // The first object to take the press ends the search, so overlapping controls do not both
        // become pressed.
        if (o && o->Visible() && o->MouseDown(button, shift, point)) return true;
    }
    return false;
}

void TKOListItem::MouseMove(ui::ShiftState shift, PointF point) {
    CreateObjects();
    const std::shared_ptr<bool> alive = m_alive;
    for (size_t i = 0; *alive && i < m_itemList.size(); ++i) {
        TKOListItemObject* o = m_itemList[i];
        // Every visible object is told, not just the pressed one; objects sort out for themselves
        // whether the move concerns them.
        if (o && o->Visible()) o->MouseMove(shift, point);
    }
}

void TKOListItem::MouseUp(ui::MouseButton button, ui::ShiftState shift, PointF point) {
    CreateObjects();
    const std::shared_ptr<bool> alive = m_alive;
    for (size_t i = 0; *alive && i < m_itemList.size(); ++i) {
        TKOListItemObject* o = m_itemList[i];
        // Release goes to all visible objects as well, and a simple control ignores it unless it
        // holds the press. A click here may run a handler that deletes the row, hence the token.
        if (o && o->Visible()) o->MouseUp(button, shift, point);
    }
}

void TKOListItem::MouseSelect() {
    CreateObjects();
    const std::shared_ptr<bool> alive = m_alive;
    for (size_t i = 0; *alive && i < m_itemList.size(); ++i) {
        TKOListItemObject* o = m_itemList[i];
        // Fires OnSelect and, for glyph buttons with ClickOnSelect, also performs the click.
        if (o && o->Visible()) o->DoSelect();
    }
}

bool TKOListItem::HasClickOnSelectItems() {
    CreateObjects();
    for (TKOListItemObject* o : m_itemList) {
        auto* glyph = dynamic_cast<TKOListItemGlyphButton*>(o);
        // A hidden button does not count, in line with MouseSelect, which would not click it
        // either.
        if (glyph && glyph->Visible() && glyph->ClickOnSelect()) return true;
    }
    return false;
}

}  // namespace listview
