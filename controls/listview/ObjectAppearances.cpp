/*
 * Holds the settings for the objects of a list row and writes them to other appearances or to the
 * row objects. A setter stores a differing value and calls Changed, which reports it through
 * OnChange unless the appearance is being initialised, is a defaults instance or is not ready.
 * AssignTo goes by the target's class: the same kind of appearance, the matching row object, or
 * else the base class's common part. CreateObject builds a row's object and ResetObject reapplies
 * the settings to it later; the name links the two, so it has to be set before rows are built.
 */
#include "controls/listview/ObjectAppearances.h"

#include "controls/listview/ItemAppearances.h"
#include "controls/listview/ListItemControls.h"
#include "controls/listview/ListView.h"
#include "controls/listview/ListViewItems.h"

#include <algorithm>

namespace listview {

namespace {

// The parts of `from` that were set go to `to`.
void ApplyFontParts(const TFont& from, TFont& to) {
    // A part not set in the source leaves the target's alone: a source with just a size of 14
    // changes the size and keeps the target's family and style.
    if (from.IsFamilySet()) to.SetFamily(from.Family());
    if (from.IsSizeSet()) to.SetSize(from.Size());
    if (from.IsStyleSet()) to.SetStyle(from.Style());
}

}  // namespace

// --- TKOObjectAppearance

TKOObjectAppearance::TKOObjectAppearance(bool isDefaultValues) : m_isDefaultValues(isDefaultValues) {}

// The flag is shared with handlers that took AliveToken. They can outlive this object and test the
// flag before they use it.
TKOObjectAppearance::~TKOObjectAppearance() { *m_alive = false; }

// Changes what RestoreDefaults goes back to, not the current settings. An instance without
// defaults of its own ignores the call.
void TKOObjectAppearance::SetDefaultValues(const TKOObjectAppearance& values) {
    if (m_defaultValues) m_defaultValues->Assign(values);
}

void TKOObjectAppearance::SetVisible(bool visible) {
    // Without this test, and its like in the other setters, copying equal settings from one
    // appearance to another would report a change for each property.
    if (visible == m_visible) return;
    m_visible = visible;
    Changed();
}

// The bracket belongs to the owner: Changed still fires OnChange inside it, and without an owner
// the pair does nothing.
void TKOObjectAppearance::BeginUpdate() {
    if (m_owner) m_owner->BeginUpdate();
}

void TKOObjectAppearance::EndUpdate() {
    if (m_owner) m_owner->EndUpdate();
}

// Last stop of the AssignTo chain: visibility is the one property passed on here, and a target
// that is no appearance is ignored.
void TKOObjectAppearance::AssignTo(rtl::TObject* dest) const {
    if (auto* a = dynamic_cast<TKOObjectAppearance*>(dest)) a->SetVisible(m_visible);
}

void TKOObjectAppearance::RestoreDefaults() {
    if (!m_defaultValues) return;
    BeginUpdate();
    Assign(*m_defaultValues);
    EndUpdate();
}

// Silent in three cases: while the constructor copies the defaults in, on a defaults instance, and
// while IsReady says no. The setter has stored its value by then, so the value holds although
// nobody is told.
void TKOObjectAppearance::Changed() {
    if (m_initializing || m_isDefaultValues || !IsReady()) return;
    if (OnChange) OnChange(this);
}

// Takes ownership of the defaults and copies them in, so a new appearance starts out equal to
// them. The flag keeps that copy from firing OnChange during construction.
void TKOObjectAppearance::InitializeDefaults(std::unique_ptr<TKOObjectAppearance> defaults) {
    m_defaultValues = std::move(defaults);
    m_initializing = true;
    Assign(*m_defaultValues);
    m_initializing = false;
}

TKOCustomListView* TKOObjectAppearance::ListView() const { return m_owner ? m_owner->Owner() : nullptr; }

// The owner's hook sees the value first, and SetData runs only if the hook leaves handled false.
// Without keyed data neither happens, and the object keeps its initial content.
void TKOObjectAppearance::FeedKeyedData(TKOListViewItem* item, TKOListItemObject* object) const {
    if (!item->GetHasData(m_name)) return;
    const meta::TValue value = item->GetData(m_name);
    bool handled = false;
    if (m_owner) m_owner->HandleItemData(item, m_name, value, handled);
    if (!handled) object->SetData(value);
}

// CreateObjects comes before the search so that the row has objects to find. The result can still
// be null when the row has nothing under this name; the ResetObject methods then do nothing, since
// their dynamic_cast passes the null on.
TKOListItemObject* TKOObjectAppearance::RowObject(TKOListViewItem* item) const {
    item->CreateObjects();
    return item->Objects().FindObject(m_name);
}

// --- TKOCommonObjectAppearance

TKOCommonObjectAppearance::TKOCommonObjectAppearance(bool isDefaultValues) : TKOObjectAppearance(isDefaultValues) {
    // The offsets are objects of their own and can change without a setter of this class being
    // called; these hooks turn such a change into one of the appearance.
    m_placeOffset.OnChange = [this] { Changed(); };
    m_internalPlaceOffset.OnChange = [this] { Changed(); };
}

void TKOCommonObjectAppearance::SetWidth(float width) {
    // Clamped before the comparison, so setting -5 on a width of 0 counts as no change.
    width = std::max(0.f, width);
    if (width == m_width) return;
    m_width = width;
    Changed();
}

void TKOCommonObjectAppearance::SetHeight(float height) {
    height = std::max(0.f, height);
    if (height == m_height) return;
    m_height = height;
    Changed();
}

void TKOCommonObjectAppearance::SetAlign(TKOListItemAlign align) {
    if (align == m_align) return;
    m_align = align;
    Changed();
}

void TKOCommonObjectAppearance::SetVertAlign(TKOListItemAlign align) {
    if (align == m_vertAlign) return;
    m_vertAlign = align;
    Changed();
}

void TKOCommonObjectAppearance::SetOpacity(float opacity) {
    if (opacity == m_opacity) return;
    m_opacity = opacity;
    Changed();
}

// Unlike SetWidth, this stores a negative value as given.
void TKOCommonObjectAppearance::SetInternalWidth(float width) {
    if (width == m_internalWidth) return;
    m_internalWidth = width;
    Changed();
}

void TKOCommonObjectAppearance::SetInternalHeight(float height) {
    if (height == m_internalHeight) return;
    m_internalHeight = height;
    Changed();
}

PointF TKOCommonObjectAppearance::ActualPlaceOffset() const {
    // Each axis is chosen separately, with 0 meaning not set: a place offset of (0, 5) and an
    // internal one of (3, 9) give (3, 5). A place offset of 0 therefore cannot cancel an internal
    // one.
    return {m_placeOffset.X() != 0 ? m_placeOffset.X() : m_internalPlaceOffset.X(),
            m_placeOffset.Y() != 0 ? m_placeOffset.Y() : m_internalPlaceOffset.Y()};
}

// Goes through the target's setters, so properties that already match stay silent. The name is not
// copied. Both offsets are passed on separately rather than combined, which lets the target
// resolve them by the same rule.
void TKOCommonObjectAppearance::CopyCommonTo(TKOCommonObjectAppearance& dest) const {
    dest.SetWidth(m_width);
    dest.SetHeight(m_height);
    dest.SetAlign(m_align);
    dest.SetVertAlign(m_vertAlign);
    dest.SetVisible(Visible());
    dest.SetOpacity(m_opacity);
    dest.SetInternalWidth(m_internalWidth);
    dest.SetInternalHeight(m_internalHeight);
    if (m_placeOffset.Differs(dest.m_placeOffset)) dest.m_placeOffset.SetPoint(m_placeOffset.Point());
    if (m_internalPlaceOffset.Differs(dest.m_internalPlaceOffset)) dest.m_internalPlaceOffset.SetPoint(m_internalPlaceOffset.Point());
}

void TKOCommonObjectAppearance::ApplyCommonTo(TKOListItemObject& dest) const {
    const TKOCustomListView* list = ListView();
    // Resource values are taken first so that the settings written below have the last word; in
    // the reverse order a style update could replace the appearance's size or opacity.
    if (list && list->IsUpdatingStyleResources()) dest.UpdateValuesFromResources();
    dest.SetHeight(HeightWhenVisible());
    dest.SetWidth(WidthWhenVisible());
    dest.SetAlign(m_align);
    dest.SetVertAlign(m_vertAlign);
    dest.SetVisible(Visible());
    dest.SetOpacity(m_opacity);
    // A row object has a single offset, so it gets the combined one.
    const PointF offset = ActualPlaceOffset();
    if (!(dest.PlaceOffset().Point() == offset)) dest.PlaceOffset().SetPoint(offset);
}

void TKOCommonObjectAppearance::AssignTo(rtl::TObject* dest) const {
    // Derived classes also end up here when the target is of another kind: an image appearance
    // assigned to a text appearance passes on size, alignment, visibility, opacity and offsets,
    // and leaves font and colour as they were.
    if (auto* a = dynamic_cast<TKOCommonObjectAppearance*>(dest)) {
        a->BeginUpdate();
        CopyCommonTo(*a);
        a->EndUpdate();
        return;
    }
    if (auto* o = dynamic_cast<TKOListItemObject*>(dest)) {
        o->BeginUpdate();
        ApplyCommonTo(*o);
        o->EndUpdate();
        return;
    }
    TKOObjectAppearance::AssignTo(dest);
}

// --- text

TKOCustomTextObjectAppearance::TKOCustomTextObjectAppearance(bool isDefaultValues) : TKOCommonObjectAppearance(isDefaultValues) {
    // Derived classes start under this name as well, until they are given another.
    SetName(TKOListViewItem::TObjectNames::Text);
    m_font.OnChanged = [this] { Changed(); };
    // Passing true ends the recursion, since a defaults instance makes no defaults of its own. For
    // a derived class this runs before the derived part is constructed, so the defaults hold the
    // text settings and none of the derived class's own data.
    if (!isDefaultValues) InitializeDefaults(std::make_unique<TKOCustomTextObjectAppearance>(true));
}

TKOCustomTextObjectAppearance* TKOCustomTextObjectAppearance::DefaultValues() const {
    return static_cast<TKOCustomTextObjectAppearance*>(DefaultValuesInstance());
}

void TKOCustomTextObjectAppearance::SetTextAlign(ui::TextAlign align) {
    if (align == m_textAlign) return;
    m_textAlign = align;
    Changed();
}

void TKOCustomTextObjectAppearance::SetTextVertAlign(ui::TextAlign align) {
    if (align == m_textVertAlign) return;
    m_textVertAlign = align;
    Changed();
}

void TKOCustomTextObjectAppearance::SetWordWrap(bool on) {
    if (on == m_wordWrap) return;
    m_wordWrap = on;
    Changed();
}

// Colour 0 means no colour of its own: AssignTo then does not write one to the row's object.
void TKOCustomTextObjectAppearance::SetTextColor(TAlphaColor color) {
    if (color == m_textColor) return;
    m_textColor = color;
    Changed();
}

void TKOCustomTextObjectAppearance::SetTrimming(ui::TextTrimming trimming) {
    if (trimming == m_trimming) return;
    m_trimming = trimming;
    Changed();
}

void TKOCustomTextObjectAppearance::SetIsDetailText(bool on) {
    if (on == m_isDetailText) return;
    m_isDetailText = on;
    Changed();
}

void TKOCustomTextObjectAppearance::SetFontSize(float size) {
    if (size == m_fontSize) return;
    m_fontSize = size;
    Changed();
}

void TKOCustomTextObjectAppearance::AssignTo(rtl::TObject* dest) const {
    if (auto* a = dynamic_cast<TKOCustomTextObjectAppearance*>(dest)) {
        a->BeginUpdate();
        CopyCommonTo(*a);
        a->m_font.Assign(m_font);
        a->SetTextColor(m_textColor);
        a->SetTextAlign(m_textAlign);
        a->SetTextVertAlign(m_textVertAlign);
        a->SetWordWrap(m_wordWrap);
        a->SetTrimming(m_trimming);
        a->SetIsDetailText(m_isDetailText);
        a->SetFontSize(m_fontSize);
        a->EndUpdate();
        return;
    }
    if (auto* o = dynamic_cast<TKOListItemText*>(dest)) {
        o->BeginUpdate();
        ApplyCommonTo(*o);
        // First: becoming detail text takes the style's detail font and colour, which the
        // appearance's own font parts and colour then override.
        o->SetIsDetailText(m_isDetailText);
        ApplyFontParts(m_font, o->Font());
        if (m_textColor) o->SetTextColor(m_textColor);
        o->SetTextAlign(m_textAlign);
        o->SetTextVertAlign(m_textVertAlign);
        o->SetWordWrap(m_wordWrap);
        o->SetTrimming(m_trimming);
        o->SetFontSize(m_fontSize);
        o->EndUpdate();
        return;
    }
    TKOCommonObjectAppearance::AssignTo(dest);
}

void TKOCustomTextObjectAppearance::CreateObject(TKOListViewItem* item) {
    auto* object = new TKOListItemText(item);
    object->BeginUpdate();
    object->SetName(Name());
    object->SetFontSize(m_fontSize);
    // The name picks the source. Detail and Text come straight from the row and bypass the owner's
    // hook; another name is looked up in the keyed data, where the hook can step in.
    if (Name() == TKOListViewItem::TObjectNames::Detail) object->SetText(item->Detail());
    else if (Name() == TKOListViewItem::TObjectNames::Text) object->SetText(item->Text());
    else FeedKeyedData(item, object);
    AssignTo(object);
    object->EndUpdate();
}

void TKOCustomTextObjectAppearance::ResetObject(TKOListViewItem* item) {
    // Renews the look alone; the text is not fetched from the row again.
    if (auto* o = dynamic_cast<TKOListItemText*>(RowObject(item))) AssignTo(o);
}

// --- image

TKOCustomImageObjectAppearance::TKOCustomImageObjectAppearance(bool isDefaultValues) : TKOCommonObjectAppearance(isDefaultValues) {
    SetName(TKOListViewItem::TObjectNames::Image);
    if (!isDefaultValues) InitializeDefaults(std::make_unique<TKOCustomImageObjectAppearance>(true));
}

TKOCustomImageObjectAppearance* TKOCustomImageObjectAppearance::DefaultValues() const {
    return static_cast<TKOCustomImageObjectAppearance*>(DefaultValuesInstance());
}

void TKOCustomImageObjectAppearance::SetScalingMode(TKOImageScalingMode mode) {
    if (mode == m_scalingMode) return;
    m_scalingMode = mode;
    Changed();
}

void TKOCustomImageObjectAppearance::AssignTo(rtl::TObject* dest) const {
    if (auto* a = dynamic_cast<TKOCustomImageObjectAppearance*>(dest)) {
        a->BeginUpdate();
        CopyCommonTo(*a);
        a->SetScalingMode(m_scalingMode);
        a->EndUpdate();
        return;
    }
    if (auto* o = dynamic_cast<TKOListItemImage*>(dest)) {
        o->BeginUpdate();
        ApplyCommonTo(*o);
        o->SetScalingMode(m_scalingMode);
        o->EndUpdate();
        return;
    }
    TKOCommonObjectAppearance::AssignTo(dest);
}

void TKOCustomImageObjectAppearance::CreateObject(TKOListViewItem* item) {
    auto* object = new TKOListItemImage(item);
    object->BeginUpdate();
    object->SetName(Name());
    // The bitmaps handed over below belong elsewhere, so the object must not delete them.
    object->SetOwnsBitmap(false);
    if (Name() == TKOListViewItem::TObjectNames::Image) {
        // A referenced bitmap takes precedence over the row's own. Either way the object gets a
        // pointer, so the bitmap has to outlive its use there.
        object->SetBitmap(item->BitmapRef() ? item->BitmapRef() : &item->Bitmap());
        AssignTo(object);
    } else if (item->GetHasData(Name())) {
        // Keyed bitmaps are kept by the row apart from its values: only a value that
        // is itself a bitmap object shows here.
        const meta::TValue value = item->GetData(Name());
        // Read directly rather than through FeedKeyedData, so the owner's hook is not asked. A
        // value that is no bitmap object sets nothing.
        if (value.IsObject())
            if (auto* bitmap = dynamic_cast<const ui::Bitmap*>(value.AsObject())) object->SetBitmap(bitmap);
    }
    object->EndUpdate();
}

void TKOCustomImageObjectAppearance::ResetObject(TKOListViewItem* item) {
    if (auto* o = dynamic_cast<TKOListItemImage*>(RowObject(item))) AssignTo(o);
}

// --- accessory

TKOCustomAccessoryObjectAppearance::TKOCustomAccessoryObjectAppearance(bool isDefaultValues)
    : TKOCommonObjectAppearance(isDefaultValues) {
    SetName(TKOListViewItem::TObjectNames::Accessory);
    if (!isDefaultValues) InitializeDefaults(std::make_unique<TKOCustomAccessoryObjectAppearance>(true));
}

TKOCustomAccessoryObjectAppearance* TKOCustomAccessoryObjectAppearance::DefaultValues() const {
    return static_cast<TKOCustomAccessoryObjectAppearance*>(DefaultValuesInstance());
}

void TKOCustomAccessoryObjectAppearance::SetAccessoryType(TKOAccessoryType type) {
    if (type == m_accessoryType) return;
    m_accessoryType = type;
    Changed();
}

void TKOCustomAccessoryObjectAppearance::AssignTo(rtl::TObject* dest) const {
    if (auto* a = dynamic_cast<TKOCustomAccessoryObjectAppearance*>(dest)) {
        a->BeginUpdate();
        CopyCommonTo(*a);
        a->SetAccessoryType(m_accessoryType);
        a->EndUpdate();
        return;
    }
    if (auto* o = dynamic_cast<TKOListItemAccessory*>(dest)) {
        o->BeginUpdate();
        ApplyCommonTo(*o);
        o->SetAccessoryType(m_accessoryType);
        o->EndUpdate();
        return;
    }
    TKOCommonObjectAppearance::AssignTo(dest);
}

// Takes nothing from the row's data: the accessory type and the common settings are all it is
// given.
void TKOCustomAccessoryObjectAppearance::CreateObject(TKOListViewItem* item) {
    auto* object = new TKOListItemAccessory(item);
    object->BeginUpdate();
    object->SetName(Name());
    AssignTo(object);
    object->EndUpdate();
}

void TKOCustomAccessoryObjectAppearance::ResetObject(TKOListViewItem* item) {
    if (auto* o = dynamic_cast<TKOListItemAccessory*>(RowObject(item))) AssignTo(o);
}

// --- text button

TKOCustomTextButtonObjectAppearance::TKOCustomTextButtonObjectAppearance(bool isDefaultValues)
    : TKOCommonObjectAppearance(isDefaultValues) {
    SetName(TKOListViewItem::TObjectNames::TextButton);
    m_font.OnChanged = [this] { Changed(); };
    if (!isDefaultValues) InitializeDefaults(std::make_unique<TKOCustomTextButtonObjectAppearance>(true));
}

TKOCustomTextButtonObjectAppearance* TKOCustomTextButtonObjectAppearance::DefaultValues() const {
    return static_cast<TKOCustomTextButtonObjectAppearance*>(DefaultValuesInstance());
}

void TKOCustomTextButtonObjectAppearance::SetButtonType(TKOTextButtonType type) {
    if (type == m_buttonType) return;
    m_buttonType = type;
    Changed();
}

void TKOCustomTextButtonObjectAppearance::SetText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    Changed();
}

void TKOCustomTextButtonObjectAppearance::SetTrimming(ui::TextTrimming trimming) {
    if (trimming == m_trimming) return;
    m_trimming = trimming;
    Changed();
}

void TKOCustomTextButtonObjectAppearance::SetTextAlign(ui::TextAlign align) {
    if (align == m_textAlign) return;
    m_textAlign = align;
    Changed();
}

void TKOCustomTextButtonObjectAppearance::SetTextVertAlign(ui::TextAlign align) {
    if (align == m_textVertAlign) return;
    m_textVertAlign = align;
    Changed();
}

void TKOCustomTextButtonObjectAppearance::SetWordWrap(bool on) {
    if (on == m_wordWrap) return;
    m_wordWrap = on;
    Changed();
}

void TKOCustomTextButtonObjectAppearance::SetTextColor(TAlphaColor color) {
    if (color == m_textColor) return;
    m_textColor = color;
    Changed();
}

void TKOCustomTextButtonObjectAppearance::SetTintColor(TAlphaColor color) {
    if (color == m_tintColor) return;
    m_tintColor = color;
    Changed();
}

void TKOCustomTextButtonObjectAppearance::SetPressedTextColor(TAlphaColor color) {
    if (color == m_pressedTextColor) return;
    m_pressedTextColor = color;
    Changed();
}

void TKOCustomTextButtonObjectAppearance::SetTextShadowColor(TAlphaColor color) {
    if (color == m_textShadowColor) return;
    m_textShadowColor = color;
    Changed();
}

void TKOCustomTextButtonObjectAppearance::SetEnabled(bool enabled) {
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    Changed();
}

void TKOCustomTextButtonObjectAppearance::DoControlClick() {
    if (OnControlClick) OnControlClick(this);
}

void TKOCustomTextButtonObjectAppearance::DoControlChange() {
    if (OnControlChange) OnControlChange(this);
}

// Between two appearances the event handlers are left out, so the target keeps its own
// OnControlClick and OnControlChange.
void TKOCustomTextButtonObjectAppearance::AssignTo(rtl::TObject* dest) const {
    if (auto* a = dynamic_cast<TKOCustomTextButtonObjectAppearance*>(dest)) {
        a->BeginUpdate();
        CopyCommonTo(*a);
        a->SetButtonType(m_buttonType);
        a->SetText(m_text);
        a->m_font.Assign(m_font);
        a->SetTextAlign(m_textAlign);
        a->SetTextVertAlign(m_textVertAlign);
        a->SetWordWrap(m_wordWrap);
        a->SetTrimming(m_trimming);
        a->SetTextColor(m_textColor);
        a->SetTintColor(m_tintColor);
        a->SetPressedTextColor(m_pressedTextColor);
        a->SetTextShadowColor(m_textShadowColor);
        a->SetEnabled(m_enabled);
        a->EndUpdate();
        return;
    }
    if (auto* o = dynamic_cast<TKOListItemTextButton*>(dest)) {
        o->BeginUpdate();
        ApplyCommonTo(*o);
        o->SetButtonType(m_buttonType);
        // The flag is true just while ResetObject works on a row with its own button text, which
        // the shared caption would otherwise overwrite.
        if (!m_hasButtonText) o->SetText(m_text);
        // The button gets a copy, so a handler assigned to the appearance later reaches existing
        // buttons with the next AssignTo.
        o->OnClick = OnControlClick;
        ApplyFontParts(m_font, o->Font());
        o->SetTextAlign(m_textAlign);
        o->SetTextVertAlign(m_textVertAlign);
        o->SetWordWrap(m_wordWrap);
        o->SetTrimming(m_trimming);
        // For these four colours 0 means not set, and the button keeps the one it has.
        if (m_textColor) o->SetTextColor(m_textColor);
        if (m_tintColor) o->SetTintColor(m_tintColor);
        if (m_pressedTextColor) o->SetPressedTextColor(m_pressedTextColor);
        if (m_textShadowColor) o->SetTextShadowColor(m_textShadowColor);
        o->SetEnabled(m_enabled);
        o->EndUpdate();
        return;
    }
    TKOCommonObjectAppearance::AssignTo(dest);
}

void TKOCustomTextButtonObjectAppearance::CreateObject(TKOListViewItem* item) {
    auto* object = new TKOListItemTextButton(item);
    object->BeginUpdate();
    object->SetName(Name());
    // Has to come before the row's text, because AssignTo writes the shared caption. With a
    // caption of Open and a row text of Retry the button ends up with Retry; in the reverse order
    // it would read Open.
    AssignTo(object);
    if (Name() == TKOListViewItem::TObjectNames::TextButton) {
        if (item->Flags().Contains(TKOListViewItem::TFlag::HasButtonText)) object->SetText(item->ButtonText());
    } else {
        FeedKeyedData(item, object);
    }
    object->EndUpdate();
}

void TKOCustomTextButtonObjectAppearance::ResetObject(TKOListViewItem* item) {
    auto* o = dynamic_cast<TKOListItemTextButton*>(RowObject(item));
    if (!o) return;
    // AssignTo sees the button but not the row, so this member tells it that the row has its own
    // text. The test is the one CreateObject uses: the standard name and the HasButtonText flag.
    m_hasButtonText = Name() == TKOListViewItem::TObjectNames::TextButton &&
                      item->Flags().Contains(TKOListViewItem::TFlag::HasButtonText);
    AssignTo(o);
    // Cleared at once because the appearance serves other rows too: left set, it would keep the
    // shared caption from the next button it is assigned to.
    m_hasButtonText = false;
}

// --- glyph button

TKOCustomGlyphButtonObjectAppearance::TKOCustomGlyphButtonObjectAppearance(bool isDefaultValues)
    : TKOCommonObjectAppearance(isDefaultValues) {
    SetName(TKOListViewItem::TObjectNames::GlyphButton);
    if (!isDefaultValues) InitializeDefaults(std::make_unique<TKOCustomGlyphButtonObjectAppearance>(true));
}

TKOCustomGlyphButtonObjectAppearance* TKOCustomGlyphButtonObjectAppearance::DefaultValues() const {
    return static_cast<TKOCustomGlyphButtonObjectAppearance*>(DefaultValuesInstance());
}

void TKOCustomGlyphButtonObjectAppearance::SetButtonType(TKOGlyphButtonType type) {
    if (type == m_buttonType) return;
    m_buttonType = type;
    Changed();
}

void TKOCustomGlyphButtonObjectAppearance::SetEnabled(bool enabled) {
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    Changed();
}

void TKOCustomGlyphButtonObjectAppearance::SetClickOnSelect(bool on) {
    if (on == m_clickOnSelect) return;
    m_clickOnSelect = on;
    Changed();
}

void TKOCustomGlyphButtonObjectAppearance::DoControlClick() {
    if (OnControlClick) OnControlClick(this);
}

void TKOCustomGlyphButtonObjectAppearance::DoControlChange() {
    if (OnControlChange) OnControlChange(this);
}

void TKOCustomGlyphButtonObjectAppearance::AssignTo(rtl::TObject* dest) const {
    if (auto* a = dynamic_cast<TKOCustomGlyphButtonObjectAppearance*>(dest)) {
        a->BeginUpdate();
        CopyCommonTo(*a);
        a->SetButtonType(m_buttonType);
        a->SetClickOnSelect(m_clickOnSelect);
        a->SetEnabled(m_enabled);
        a->EndUpdate();
        return;
    }
    if (auto* o = dynamic_cast<TKOListItemGlyphButton*>(dest)) {
        o->BeginUpdate();
        ApplyCommonTo(*o);
        o->SetButtonType(m_buttonType);
        o->SetClickOnSelect(m_clickOnSelect);
        o->SetEnabled(m_enabled);
        // Both handlers are overwritten even when empty here, so clearing one on the appearance
        // and resetting a row removes it from that row's button.
        o->OnClick = OnControlClick;
        o->OnChange = OnControlChange;
        o->EndUpdate();
        return;
    }
    TKOCommonObjectAppearance::AssignTo(dest);
}

void TKOCustomGlyphButtonObjectAppearance::CreateObject(TKOListViewItem* item) {
    auto* object = new TKOListItemGlyphButton(item);
    object->BeginUpdate();
    object->SetName(Name());
    AssignTo(object);
    if (Name() == TKOListViewItem::TObjectNames::GlyphButton) {
        // The flag tells a row with a check state of its own from one without, whose button keeps
        // the state it was made with. Under another name the state comes from the keyed data.
        if (item->Flags().Contains(TKOListViewItem::TFlag::HasCheck)) object->SetChecked(item->OwnChecked());
    } else {
        FeedKeyedData(item, object);
    }
    object->EndUpdate();
}

void TKOCustomGlyphButtonObjectAppearance::ResetObject(TKOListViewItem* item) {
    // The row's check state is not read again here; a reset renews type, enabling, handlers and
    // placement.
    if (auto* o = dynamic_cast<TKOListItemGlyphButton*>(RowObject(item))) AssignTo(o);
}

}  // namespace listview
