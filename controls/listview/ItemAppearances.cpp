/*
 * Implements the row layouts and the list view slots that switch between them. A slot creates a
 * layout from its class record, hooks its change events and tells the list view, while the layout
 * it replaces is muted and cached. A preset layout then builds or restyles a row's objects in
 * ResetObjects, after taking sizes from the style. Object changes climb through Adopt's handler to
 * the layout's OnChange and from there to the slot; clicks and check changes go from the row
 * object straight to its list view. Layouts and slots hold plain pointers to the list view, which
 * has to outlive them.
 */
#include "controls/listview/ItemAppearances.h"

#include "controls/listview/AppearanceRegistry.h"
#include "controls/listview/ListItemControls.h"
#include "controls/listview/ListView.h"
#include "controls/listview/ListViewItems.h"
#include "platform/ui/Style.h"

namespace listview {

bool TAppearanceClass::InheritsFrom(const TAppearanceClass* other) const {
    // The walk starts at the class itself, so a class inherits from itself. A null `other` is
    // never matched and gives false.
    for (const TAppearanceClass* c = this; c; c = c->m_parent)
        if (c == other) return true;
    return false;
}

// --- TKOAppearanceObjects

TKOAppearanceObjects::~TKOAppearanceObjects() {
    // The derived parts are already destroyed here, so the list view may use the pointer only to
    // identify the object, not to call layout methods on it.
    if (m_owner) m_owner->ForgetAppearance(this);
}

TItemAppearanceObjectsClass TKOAppearanceObjects::StaticClass() {
    // The record is a function-local static: its address is the identity of the class, which the
    // registry and the slots compare. The factory is null at this level, so Create must not be
    // called on this record.
    static const TAppearanceClass cls(QStringLiteral("TKOAppearanceObjects"), nullptr, nullptr);
    return &cls;
}

void TKOAppearanceObjects::BeginUpdate() {
    if (m_owner) m_owner->BeginUpdateAppearance();
}

void TKOAppearanceObjects::EndUpdate() {
    if (m_owner) m_owner->EndUpdateAppearance();
}

void TKOAppearanceObjects::AssignTo(TKOAppearanceObjects&) const {}

const std::vector<TKOCommonObjectAppearance*>& TKOAppearanceObjects::GetPublishedObjects() const {
    static const std::vector<TKOCommonObjectAppearance*> none;
    return none;
}

const std::vector<TKOCommonObjectAppearance*>& TKOAppearanceObjects::GetObjects() const {
    static const std::vector<TKOCommonObjectAppearance*> none;
    return none;
}

// --- TKOItemAppearanceObjects

TItemAppearanceObjectsClass TKOItemAppearanceObjects::StaticClass() {
    static const TAppearanceClass cls(QStringLiteral("TKOItemAppearanceObjects"), TKOAppearanceObjects::StaticClass(),
                                      &MakeAppearanceObjects<TKOItemAppearanceObjects>);
    return &cls;
}

// Prepares the six object appearances but adds none of them to the object list. A layout gets row
// objects only for those it passes to AddObject, which is why the empty layout makes none.
TKOItemAppearanceObjects::TKOItemAppearanceObjects()
    : m_text(std::make_unique<TKOTextObjectAppearance>()),
      m_detail(std::make_unique<TKOTextObjectAppearance>()),
      m_image(std::make_unique<TKOImageObjectAppearance>()),
      m_accessory(std::make_unique<TKOAccessoryObjectAppearance>()),
      m_textButton(std::make_unique<TKOTextButtonObjectAppearance>()),
      m_glyphButton(std::make_unique<TKOGlyphButtonObjectAppearance>()) {
    using Names = TKOListViewItem::TObjectNames;
    using Members = TKOListViewItem::TMemberNames;
    m_text->SetName(Names::Text);
    m_text->SetDataMembers({{Members::Text, Members::Text}});
    m_detail->SetName(Names::Detail);
    m_detail->SetDataMembers({{Members::Detail, Members::Detail}});
    m_image->SetName(Names::Image);
    m_image->SetDataMembers({{Members::Bitmap, Members::Bitmap}});
    m_accessory->SetName(Names::Accessory);
    m_textButton->SetName(Names::TextButton);
    m_textButton->SetDataMembers({{Members::ButtonText, Members::ButtonText}});
    m_glyphButton->SetName(Names::GlyphButton);
    for (TKOObjectAppearance* a : std::initializer_list<TKOObjectAppearance*>{m_text.get(), m_detail.get(), m_image.get(),
                                                                               m_accessory.get(), m_textButton.get(),
                                                                               m_glyphButton.get()})
        Adopt(*a);
    m_textButton->OnControlClick = &TKOItemAppearanceObjects::TextButtonClick;
    // Both buttons share one click handler, as it needs only the common control type. Only the
    // glyph button reports a check change as well.
    m_glyphButton->OnControlClick = &TKOItemAppearanceObjects::TextButtonClick;
    m_glyphButton->OnControlChange = &TKOItemAppearanceObjects::GlyphButtonChange;
}

TKOItemAppearanceObjects::~TKOItemAppearanceObjects() = default;

void TKOItemAppearanceObjects::Adopt(TKOObjectAppearance& appearance) {
    appearance.SetOwner(this);
    // The handler captures `this`, so an adopted appearance must not report changes after the
    // layout is gone.
    appearance.OnChange = [this](rtl::TObject* sender) { ObjectChanged(sender); };
}

void TKOItemAppearanceObjects::ObjectChanged(rtl::TObject* sender) {
    // OnChange is null until a slot has hooked it and again once the slot has cached this layout,
    // so changes made then go no further.
    if (OnChange) OnChange(sender);
}

// Can't be done in the constructor, where the virtual GetDefaultHeight would not yet reach the
// derived class. Writing the field directly also avoids a height notification.
void TKOItemAppearanceObjects::AfterConstruction() { m_height = GetDefaultHeight(); }

void TKOItemAppearanceObjects::SetHeight(int height) {
    // Setting the same height again notifies nobody. The value is not limited here; the slot's
    // Height() raises anything below 1 to 1.
    if (height == m_height) return;
    m_height = height;
    if (OnChangeHeight) OnChangeHeight(this);
}

void TKOItemAppearanceObjects::AddObject(TKOCommonObjectAppearance* object, bool published) {
    // Only the pointer is stored, so the object appearance must live as long as the layout. The
    // order of the calls is the order in which ResetObjects creates the row's objects.
    m_objects.push_back(object);
    if (published) m_publishedObjects.push_back(object);
}

void TKOItemAppearanceObjects::AssignTo(TKOAppearanceObjects& dest) const {
    // A destination that is not an item layout is left untouched. Otherwise only the six
    // appearances are copied: the height and the object lists of the destination stay as they are.
    auto* d = dynamic_cast<TKOItemAppearanceObjects*>(&dest);
    if (!d) return;
    // The update brackets join the six copies into one change for the rows.
    d->BeginUpdate();
    d->m_text->Assign(*m_text);
    d->m_detail->Assign(*m_detail);
    d->m_image->Assign(*m_image);
    d->m_accessory->Assign(*m_accessory);
    d->m_textButton->Assign(*m_textButton);
    d->m_glyphButton->Assign(*m_glyphButton);
    d->EndUpdate();
}

namespace {

// Goes from a row object to its owning row and on to the list view. Null at any step, or an owner
// that is not a row, gives null, so the handlers below need no check of their own.
TKOCustomListView* ListViewOf(const TKOListItemObject* object) {
    auto* row = object ? dynamic_cast<TKOListViewItem*>(object->Owner()) : nullptr;
    return row ? row->ListView() : nullptr;
}

}  // namespace

void TKOItemAppearanceObjects::TextButtonClick(rtl::TObject* sender) {
    // A sender of another type becomes null in the cast, and the event is then dropped.
    auto* control = dynamic_cast<TKOListItemSimpleControl*>(sender);
    if (TKOCustomListView* list = ListViewOf(control)) list->DoControlClick(control);
}

void TKOItemAppearanceObjects::GlyphButtonChange(rtl::TObject* sender) {
    auto* glyph = dynamic_cast<TKOListItemGlyphButton*>(sender);
    if (TKOCustomListView* list = ListViewOf(glyph)) list->DoControlChange(glyph);
}

// --- empty, null, custom and preset layouts

TItemAppearanceObjectsClass TKOEmptyItemObjects::StaticClass() {
    static const TAppearanceClass cls(QStringLiteral("TKOEmptyItemObjects"), TKOItemAppearanceObjects::StaticClass(),
                                      &MakeAppearanceObjects<TKOEmptyItemObjects>);
    return &cls;
}

TItemAppearanceObjectsClass TKONullItemObjects::StaticClass() {
    // Derived from the empty layout, so InheritsFrom with the empty class is also true for this
    // one.
    static const TAppearanceClass cls(QStringLiteral("TKONullItemObjects"), TKOEmptyItemObjects::StaticClass(),
                                      &MakeAppearanceObjects<TKONullItemObjects>);
    return &cls;
}

TItemAppearanceObjectsClass TKOCustomItemObjects::StaticClass() {
    static const TAppearanceClass cls(QStringLiteral("TKOCustomItemObjects"), TKOItemAppearanceObjects::StaticClass(),
                                      &MakeAppearanceObjects<TKOCustomItemObjects>);
    return &cls;
}

// Sets the starting look by writing each appearance's default values and then calling
// RestoreDefaults on it. Only Text starts visible; a derived layout turns on the other objects it
// wants.
TKOCustomItemObjects::TKOCustomItemObjects() {
    auto* glyph = GlyphButton().DefaultValues();
    glyph->SetAlign(TKOListItemAlign::Leading);
    glyph->SetVertAlign(TKOListItemAlign::Center);
    glyph->SetButtonType(TKOGlyphButtonType::Checkbox);
    glyph->SetVisible(false);
    GlyphButton().RestoreDefaults();

    for (TKOTextObjectAppearance* text : {&Text(), &Detail()}) {
        auto* d = text->DefaultValues();
        d->SetAlign(TKOListItemAlign::Leading);
        d->SetTextAlign(ui::TextAlign::Leading);
        d->SetTextVertAlign(ui::TextAlign::Center);
        d->SetTrimming(ui::TextTrimming::Character);
        // Text and Detail share the defaults above and differ in these two: Text is visible and
        // not a detail text, Detail is hidden and marked as one.
        d->SetVisible(text == &Text());
        d->SetIsDetailText(text == &Detail());
        text->RestoreDefaults();
    }

    auto* button = TextButton().DefaultValues();
    button->SetAlign(TKOListItemAlign::Trailing);
    button->SetVertAlign(TKOListItemAlign::Center);
    button->SetButtonType(TKOTextButtonType::Normal);
    button->SetTrimming(ui::TextTrimming::Character);
    // Only the width is a default; UpdateSizes sets the internal height of the button.
    button->SetWidth(64);
    button->SetVisible(false);
    TextButton().RestoreDefaults();

    auto* accessory = Accessory().DefaultValues();
    accessory->SetAlign(TKOListItemAlign::Trailing);
    accessory->SetVertAlign(TKOListItemAlign::Center);
    accessory->SetAccessoryType(TKOAccessoryType::More);
    accessory->SetVisible(false);
    Accessory().RestoreDefaults();

    auto* image = Image().DefaultValues();
    image->SetWidth(29);
    image->SetHeight(29);
    image->SetVertAlign(TKOListItemAlign::Center);
    image->SetVisible(false);
    Image().RestoreDefaults();
}

void TKOCustomItemObjects::UpdateSizes() {
    // Without an owner or its style resources every image counts as missing and measures 30 by 30.
    TKOListItemStyleResources* res = Owner() ? Owner()->GetStyleResources() : nullptr;
    auto sizeOf = [](const ui::StyleImage* image) {
        return image ? image->ImageSize() : SizeF(FallbackImageSize, FallbackImageSize);
    };
    // Keeps the size changes together, so they are reported once when the outermost update ends.
    BeginUpdate();
    const SizeF accessory = sizeOf(res ? res->AccessoryImage(Accessory().AccessoryType()).Normal : nullptr);
    Accessory().SetInternalWidth(accessory.width);
    Accessory().SetInternalHeight(accessory.height);

    // Stays null without resources, and sizeOf then supplies the fallback size.
    const ui::StyleImage* glyphImage = nullptr;
    if (res) {
        switch (GlyphButton().ButtonType()) {
        case TKOGlyphButtonType::Add: glyphImage = res->ButtonAddItemStyleImage.Normal; break;
        case TKOGlyphButtonType::Delete: glyphImage = res->ButtonDeleteItemStyleImage.Normal; break;
        case TKOGlyphButtonType::Checkbox: glyphImage = res->ButtonCheckboxStyleImage.Normal; break;
        }
    }
    const SizeF glyph = sizeOf(glyphImage);
    GlyphButton().SetInternalWidth(glyph.width);
    GlyphButton().SetInternalHeight(glyph.height);
    // Moves a glyph button at the leading edge 6 units towards negative X.
    if (GlyphButton().Align() == TKOListItemAlign::Leading) GlyphButton().InternalPlaceOffset().SetX(-6);
    TextButton().SetInternalHeight(31);
    EndUpdate();
}

TItemAppearanceObjectsClass TKOPresetItemObjects::StaticClass() {
    static const TAppearanceClass cls(QStringLiteral("TKOPresetItemObjects"), TKOCustomItemObjects::StaticClass(),
                                      &MakeAppearanceObjects<TKOPresetItemObjects>);
    return &cls;
}

bool TKOPresetItemObjects::GetIsItemEdit() const {
    // ClassType() is virtual, so the most derived class is looked up. A class that is not
    // registered is not an item-edit layout.
    const TRegisterAppearanceValue* entry = registry::Find(ClassType());
    return entry && entry->Options.Contains(TRegisterAppearanceOption::ItemEdit);
}

// Brings one row to this layout. Sizes are updated first, since the objects are created or reset
// from the object appearances that carry them.
void TKOPresetItemObjects::ResetObjects(TKOListViewItem* item) {
    BeginUpdate();
    UpdateSizes();
    const TItemAppearanceObjectsClass group = GetGroupClass();
    const TKOItemAppearanceObjects* current = item->Objects().Appearance();
    // Compares the layout the row has now with this layout's family. If the group is G and the
    // row's layout derives from G, its objects are kept and only reset; a row without a layout, or
    // a layout without a group, takes the other branch.
    if (group && current && current->ClassType()->InheritsFrom(group)) {
        for (TKOCommonObjectAppearance* a : GetObjects()) a->ResetObject(item);
    } else {
        // The old objects go before new ones are made, otherwise the row would hold both sets.
        item->Objects().Clear();
        for (TKOCommonObjectAppearance* a : GetObjects()) a->CreateObject(item);
    }
    EndUpdate();
    // Recorded last, because the family test above needs the previous layout. The next reset of
    // this row will compare against this one.
    item->Objects().SetAppearance(this);
}

// No transition at this level: entering edit mode does a plain reset.
void TKOPresetItemObjects::ResetEditModeObjects(TKOListViewItem* item) { ResetObjects(item); }

// --- TKOItemAppearanceProperties

TKOItemAppearanceProperties::TKOItemAppearanceProperties(TKOCustomListView* listView, TAppearanceType type)
    : m_owner(listView), m_type(type) {
    // Both item slots have the purpose None, so code that must tell them apart has to look at the
    // type, as Active() does.
    switch (type) {
    case TAppearanceType::Item:
    case TAppearanceType::ItemEdit: m_purpose = TKOListItemPurpose::None; break;
    case TAppearanceType::Header: m_purpose = TKOListItemPurpose::Header; break;
    case TAppearanceType::Footer: m_purpose = TKOListItemPurpose::Footer; break;
    }
}

TKOItemAppearanceProperties::~TKOItemAppearanceProperties() {
    // Destroying a layout calls ForgetAppearance on the list view, so the list view must still be
    // usable here. reset() clears the pointer before it deletes, so Objects() already returns null
    // during that call.
    m_cache.clear();
    m_appearance.reset();
}

void TKOItemAppearanceProperties::SetAppearanceClass(TItemAppearanceObjectsClass cls) {
    // Choosing the current class again keeps the instance with its changes and notifies nobody.
    if (cls == m_appearanceClass) return;
    m_name.clear();
    if (m_appearance) {
        // Unhooked before caching, so a later change to the old layout is not taken for a change
        // of this slot.
        m_appearance->OnChange = nullptr;
        m_appearance->OnChangeHeight = nullptr;
        // One instance per class: an earlier one of this class goes.
        m_cache[m_appearanceClass] = std::move(m_appearance);
    }
    m_appearanceClass = cls;
    // A new instance is made even if the cache holds one of this class. Switching A, B, A, B makes
    // four instances, and the last switch caches the second A and destroys the first. With a null
    // class the slot is left without a layout.
    if (cls) {
        const TRegisterAppearanceValue* entry = registry::Find(cls);
        // The name is copied, so later changes in the registry don't alter it. A class that is not
        // registered can still be used, with an empty name.
        m_name = entry ? entry->Name : QString();
        m_appearance = cls->Create();
        m_appearance->SetOwner(m_owner);
        // Hooked only after creation, so setting up the layout raises no events; the call at the
        // end reports the whole switch once.
        m_appearance->OnChange = [this](rtl::TObject*) { m_owner->AppearanceObjectsChanged(this); };
        m_appearance->OnChangeHeight = [this](rtl::TObject*) { m_owner->AppearanceHeightChanged(this); };
    }
    m_owner->AppearanceObjectsChanged(this);
}

QString TKOItemAppearanceProperties::AppearanceClassName() const {
    return m_appearanceClass ? m_appearanceClass->ClassName() : QString();
}

void TKOItemAppearanceProperties::SetAppearanceClassName(const QString& name) {
    TItemAppearanceObjectsClass cls = registry::FindByClassName(name);
    SetAppearanceClass(cls ? cls : TKOEmptyItemObjects::StaticClass());
}

void TKOItemAppearanceProperties::SetName(const QString& name) {
    TItemAppearanceObjectsClass cls = nullptr;
    // The comparison with "Null" is exact, unlike the registry search: "null" is looked up as an
    // ordinary display name.
    if (name.isEmpty()) cls = TKOEmptyItemObjects::StaticClass();
    else if (name == QLatin1String("Null")) cls = TKONullItemObjects::StaticClass();
    else cls = registry::FindByName(name);
    SetAppearanceClass(cls ? cls : TKOEmptyItemObjects::StaticClass());
}

int TKOItemAppearanceProperties::Height() const {
    if (!m_appearance) return 44;
    const int height = m_appearance->Height();
    // Only the returned value is raised. A stored height of 0 reads as 1 here, while
    // IsHeightStored still compares the 0 with the default.
    return height > 0 ? height : 1;
}

void TKOItemAppearanceProperties::SetHeight(int height) {
    // Without a layout the height is dropped, and a class chosen later starts at its own default.
    // Set the class first, then the height.
    if (m_appearance) m_appearance->SetHeight(height);
}

bool TKOItemAppearanceProperties::IsHeightStored() const {
    return m_appearance && m_appearance->Height() != m_appearance->GetDefaultHeight();
}

void TKOItemAppearanceProperties::SetObjects(const TKOItemAppearanceObjects* value) {
    if (!value) {
        SetAppearanceClass(TKOEmptyItemObjects::StaticClass());
        return;
    }
    // The class is found through the registry, so a value of an unregistered class leaves the slot
    // with the empty layout, which then receives the six appearances. The pointer test skips
    // copying the slot's own layout onto itself.
    SetAppearanceClassName(value->ClassName());
    if (m_appearance && m_appearance.get() != value) m_appearance->Assign(*value);
}

bool TKOItemAppearanceProperties::Active() const {
    if (!m_appearance) return false;
    const bool editMode = m_owner->EditMode();
    if (m_type == TAppearanceType::ItemEdit && !editMode) return false;
    // The item slot gives way in edit mode only if the item-edit slot has a layout; otherwise it
    // goes on serving the rows. Header and footer slots ignore edit mode and are active whenever
    // they have a layout.
    if (m_type == TAppearanceType::Item && editMode && m_owner->AppearanceProperties(TAppearanceType::ItemEdit).Objects())
        return false;
    return true;
}

}  // namespace listview
