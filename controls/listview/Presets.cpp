/*
 * Builds the built-in row layouts and works out how wide their texts may be. The layout
 * constructors give TPresetBase a family class, set default values where needed and add the
 * objects the layout uses; edit variants call their base layout's constructor with true and then
 * choose a glyph. The UpdateSizes overrides run the inherited pass, ask UsableWidth for the room
 * in the row and share it out, writing an offset before computing the width that reads it back.
 * StaticClass creates a class record on first use, and RegisterPresetAppearances hands the records
 * to the registry.
 */
#include "controls/listview/Presets.h"

#include "controls/listview/AppearanceRegistry.h"
#include "controls/listview/ListView.h"

#include <algorithm>

namespace listview {

namespace {

// The class record of a preset, its parent given.
template <class T>
TItemAppearanceObjectsClass PresetClass(const char* name, TItemAppearanceObjectsClass parent) {
    // Each T instantiates its own function and so its own static record, built on the first call;
    // later calls ignore their arguments and return the same address. That keeps the pointer valid
    // as a class identity for the rest of the run. The parent's StaticClass is evaluated as an
    // argument, so a parent record exists before its child's.
    static const TAppearanceClass cls(QLatin1String(name), parent, &MakeAppearanceObjects<T>);
    return &cls;
}

// The sizes the formulas read: actual width (0 when hidden) and place-offset X.
float AW(const TKOCommonObjectAppearance& a) { return a.ActualWidth(); }
float PX(const TKOCommonObjectAppearance& a) { return a.ActualPlaceOffset().x; }

}  // namespace

// --- TPresetBase

TItemAppearanceObjectsClass TPresetBase::StaticClass() {
    // The maker argument is null here, while PresetClass passes MakeAppearanceObjects<T>: this
    // class has only a protected constructor and serves as a parent for the real layouts.
    static const TAppearanceClass cls(QStringLiteral("TPresetBase"), TKOPresetItemObjects::StaticClass(), nullptr);
    return &cls;
}

// Visibility is written to the default values first and then taken over by the restore. In the
// opposite order the restore would run before the new default exists. Because the default itself
// changes, a later RestoreDefaults keeps the object visible too.
void TPresetBase::Show(TKOCommonObjectAppearance& appearance) {
    appearance.DefaultValuesInstance()->SetVisible(true);
    appearance.RestoreDefaults();
}

// Called from the body of an edit variant's constructor, after the base constructor has added the
// glyph button. Type and visibility are both set before the single restore, so they take effect
// together.
void TPresetBase::ShowGlyph(TKOGlyphButtonType type) {
    GlyphButton().DefaultValues()->SetButtonType(type);
    GlyphButton().DefaultValues()->SetVisible(true);
    GlyphButton().RestoreDefaults();
}

// Without an owner the output is left untouched, so callers must test the result before using the
// width. A list 320 wide with item spaces of 10 on the left and 10 on the right gives 300.
bool TPresetBase::UsableWidth(float& width) const {
    TKOCustomListView* list = Owner();
    if (!list) return false;
    const RectF spaces = list->GetFinalItemSpaces(true);
    width = list->Width() - spaces.left - spaces.right;
    return true;
}

// --- the custom layout

TCustomizeItemObjects::TCustomizeItemObjects() : TPresetBase(StaticClass(), false) {
    // All six objects are added, but nothing is shown through Show and the class has no
    // UpdateSizes override, so no width formula from this unit works on a custom row.
    AddObject(&GlyphButton(), false);
    AddObject(&Text(), true);
    AddObject(&Detail(), true);
    AddObject(&Image(), true);
    AddObject(&Accessory(), false);
    AddObject(&TextButton(), false);
}
TItemAppearanceObjectsClass TCustomizeItemObjects::StaticClass() {
    return PresetClass<TCustomizeItemObjects>("TCustomizeItemObjects", TPresetBase::StaticClass());
}

// --- "ListItem"

TListItemAppearance::TListItemAppearance(bool isItemEdit) : TPresetBase(StaticClass(), isItemEdit) {
    // The family passed to TPresetBase is this class's own StaticClass. The call is static, so it
    // names TListItemAppearance even while a delete or check variant is being built, and all three
    // end up in one family.
    Show(Accessory());
    AddObject(&Text(), true);
    AddObject(&Accessory(), true);
    // GetIsItemEdit is virtual, but inside a constructor it can't reach an override of a class
    // still to be built. It reads the flag TPresetBase has already stored: true for the edit
    // variants, false for the plain layout.
    AddObject(&GlyphButton(), GetIsItemEdit());
}
TItemAppearanceObjectsClass TListItemAppearance::StaticClass() {
    return PresetClass<TListItemAppearance>("TListItemAppearance", TPresetBase::StaticClass());
}

// The inherited pass comes first, so the width set here is the later one. A missing owner skips
// the formula instead of returning early, because EndUpdate must match BeginUpdate on that path as
// well.
void TListItemAppearance::UpdateSizes() {
    BeginUpdate();
    TKOCustomItemObjects::UpdateSizes();
    float w = 0;
    if (UsableWidth(w)) {
        const float a = AW(Accessory());
        // The text gets what its own offset and the accessory leave over, with a gap of 7 only
        // when the accessory takes room. With w 300, offset 0 and an accessory of 20 this is 300 -
        // 0 - 20 - 7 = 273; with the accessory hidden it is 300. The floor of 1 keeps the width
        // positive in a very narrow list.
        Text().SetInternalWidth(std::max(1.f, w - PX(Text()) - a - (a > 0 ? 7 : 0)));
    }
    EndUpdate();
}

// Passing true both marks the layout as one for edit mode and makes the base constructor add the
// glyph button as active; ShowGlyph then only has to pick its look.
TListItemDeleteAppearance::TListItemDeleteAppearance() : TListItemAppearance(true) { ShowGlyph(TKOGlyphButtonType::Delete); }
TItemAppearanceObjectsClass TListItemDeleteAppearance::StaticClass() {
    return PresetClass<TListItemDeleteAppearance>("TListItemDeleteAppearance", TListItemAppearance::StaticClass());
}
TListItemShowCheckAppearance::TListItemShowCheckAppearance() : TListItemAppearance(true) { ShowGlyph(TKOGlyphButtonType::Checkbox); }
TItemAppearanceObjectsClass TListItemShowCheckAppearance::StaticClass() {
    return PresetClass<TListItemShowCheckAppearance>("TListItemShowCheckAppearance", TListItemAppearance::StaticClass());
}

// --- "ListItemRightDetail"

TListItemRightDetailAppearance::TListItemRightDetailAppearance(bool isItemEdit) : TPresetBase(StaticClass(), isItemEdit) {
    // Alignment and visibility go into the defaults together, followed by one restore. UpdateSizes
    // later reads the alignment back to choose its formula, so a detail realigned after
    // construction is laid out differently.
    auto* detail = Detail().DefaultValues();
    detail->SetVisible(true);
    detail->SetAlign(TKOListItemAlign::Trailing);
    detail->SetTextAlign(ui::TextAlign::Trailing);
    Detail().RestoreDefaults();
    Show(Accessory());
    AddObject(&Text(), true);
    AddObject(&Detail(), true);
    AddObject(&Accessory(), true);
    AddObject(&GlyphButton(), GetIsItemEdit());
}
TItemAppearanceObjectsClass TListItemRightDetailAppearance::StaticClass() {
    return PresetClass<TListItemRightDetailAppearance>("TListItemRightDetailAppearance", TPresetBase::StaticClass());
}

// The order of the steps matters: the detail's place and width are derived from the text's width,
// and the detail's width from its own offset.
void TListItemRightDetailAppearance::UpdateSizes() {
    BeginUpdate();
    TKOCustomItemObjects::UpdateSizes();
    float w = 0;
    if (UsableWidth(w)) {
        // The text takes a fixed 60 percent of the row whatever the accessory's size, for example
        // 180 of 300; the detail has to fit into the rest.
        Text().SetInternalWidth(w * 0.6f);
        if (Detail().Align() == TKOListItemAlign::Trailing) {
            // A trailing detail is placed from the right edge, so a negative offset moves it left,
            // past the accessory and a gap of 7. An accessory of 20 gives -27, a hidden one -7.
            Detail().InternalPlaceOffset().SetX(-(AW(Accessory()) + 7));
            // The offset is negative, so adding it takes the room on the right away. With w 300,
            // text 180 and offset -27 this is 300 - 27 - 184 = 89: the detail runs from 184 to
            // 273.
            Detail().SetInternalWidth(std::max(1.f, w + PX(Detail()) - (AW(Text()) + 4)));
        } else {
            // Any other alignment is measured from the left: the detail starts 4 after the text,
            // less the glyph button's width. Text at 0 with width 180 and no glyph gives 184, and
            // with an accessory of 20 the width below becomes 300 - 184 - 20 = 96.
            Detail().InternalPlaceOffset().SetX(PX(Text()) + AW(Text()) - AW(GlyphButton()) + 4);
            Detail().SetInternalWidth(std::max(1.f, w - PX(Detail()) - AW(Accessory())));
        }
    }
    EndUpdate();
}

TListItemRightDetailDeleteAppearance::TListItemRightDetailDeleteAppearance() : TListItemRightDetailAppearance(true) {
    ShowGlyph(TKOGlyphButtonType::Delete);
}
TItemAppearanceObjectsClass TListItemRightDetailDeleteAppearance::StaticClass() {
    return PresetClass<TListItemRightDetailDeleteAppearance>("TListItemRightDetailDeleteAppearance",
                                                             TListItemRightDetailAppearance::StaticClass());
}
TListItemRightDetailShowCheckAppearance::TListItemRightDetailShowCheckAppearance() : TListItemRightDetailAppearance(true) {
    ShowGlyph(TKOGlyphButtonType::Checkbox);
}
TItemAppearanceObjectsClass TListItemRightDetailShowCheckAppearance::StaticClass() {
    return PresetClass<TListItemRightDetailShowCheckAppearance>("TListItemRightDetailShowCheckAppearance",
                                                                TListItemRightDetailAppearance::StaticClass());
}

// --- "ImageListItem"

TImageListItemAppearance::TImageListItemAppearance(bool isItemEdit) : TPresetBase(StaticClass(), isItemEdit) {
    Show(Image());
    Show(Accessory());
    AddObject(&Text(), true);
    AddObject(&Image(), true);
    AddObject(&Accessory(), true);
    AddObject(&GlyphButton(), GetIsItemEdit());
}
TItemAppearanceObjectsClass TImageListItemAppearance::StaticClass() {
    return PresetClass<TImageListItemAppearance>("TImageListItemAppearance", TPresetBase::StaticClass());
}

// Works from left to right: the image is placed first, the text after it, and the text's width
// comes last because it depends on both offsets and on the accessory.
void TImageListItemAppearance::UpdateSizes() {
    BeginUpdate();
    TKOCustomItemObjects::UpdateSizes();
    float w = 0;
    if (UsableWidth(w)) {
        const float image = AW(Image());
        Image().InternalPlaceOffset().SetX(image != 0 ? -3 : 0);
        // The image's offset is read back after being set to -3, so an image 40 wide puts the text
        // at -3 + 40 + 4 = 41. With w 300 and an accessory of 20 the text is then 300 - 41 - 20 -
        // 7 = 232 wide.
        if (image > 0) Text().InternalPlaceOffset().SetX(PX(Image()) + image + 4);
        const float a = AW(Accessory());
        Text().SetInternalWidth(std::max(1.f, w - PX(Text()) - a - (a > 0 ? 7 : 0)));
    }
    EndUpdate();
}

TImageListItemDeleteAppearance::TImageListItemDeleteAppearance() : TImageListItemAppearance(true) {
    ShowGlyph(TKOGlyphButtonType::Delete);
}
TItemAppearanceObjectsClass TImageListItemDeleteAppearance::StaticClass() {
    return PresetClass<TImageListItemDeleteAppearance>("TImageListItemDeleteAppearance", TImageListItemAppearance::StaticClass());
}
TImageListItemShowCheck::TImageListItemShowCheck() : TImageListItemAppearance(true) { ShowGlyph(TKOGlyphButtonType::Checkbox); }
TItemAppearanceObjectsClass TImageListItemShowCheck::StaticClass() {
    return PresetClass<TImageListItemShowCheck>("TImageListItemShowCheck", TImageListItemAppearance::StaticClass());
}

// --- "ImageListItemBottomDetail" and its right-button form

TImageListItemBottomDetailAppearance::TImageListItemBottomDetailAppearance(bool isItemEdit)
    : TImageListItemBottomDetailAppearance(StaticClass(), isItemEdit, false) {}

// Takes the family as a parameter because StaticClass called here would name the two-line layout
// for the right-button form as well. That form passes its own class and so has a family of its
// own, although its class record descends from this one.
TImageListItemBottomDetailAppearance::TImageListItemBottomDetailAppearance(TItemAppearanceObjectsClass groupClass, bool isItemEdit,
                                                                           bool rightButton)
    : TPresetBase(groupClass, isItemEdit), m_rightButton(rightButton) {
    Show(Detail());
    Show(Image());
    // The two objects have different appearance types, so one side is cast to the common base to
    // give the conditional expression a single reference type.
    Show(rightButton ? static_cast<TKOCommonObjectAppearance&>(TextButton()) : Accessory());
    AddObject(&Text(), true);
    AddObject(&Detail(), true);
    AddObject(&Image(), true);
    if (rightButton) AddObject(&TextButton(), true);
    else AddObject(&Accessory(), true);
    AddObject(&GlyphButton(), GetIsItemEdit());
}
TItemAppearanceObjectsClass TImageListItemBottomDetailAppearance::StaticClass() {
    return PresetClass<TImageListItemBottomDetailAppearance>("TImageListItemBottomDetailAppearance", TPresetBase::StaticClass());
}

// Serves both the accessory and the right-button form; m_rightButton only decides whose width is
// kept free on the right.
void TImageListItemBottomDetailAppearance::UpdateSizes() {
    BeginUpdate();
    TKOCustomItemObjects::UpdateSizes();
    float w = 0;
    if (UsableWidth(w)) {
        const float image = AW(Image());
        const float gap = image != 0 ? 10 : 0;
        const float right = m_rightButton ? AW(TextButton()) : AW(Accessory());
        // The gap of 4 belongs to the right-hand object and goes away with it, so a width of 20
        // reserves 24 and a hidden object reserves nothing.
        const float rightRoom = right > 0 ? right + 4 : 0;
        Image().InternalPlaceOffset().SetX(image != 0 ? -3 : 0);
        // With an image 40 wide both lines start at -3 + 40 + 10 = 47, and with 24 reserved on the
        // right their width is 300 - 47 - 24 = 229. The image's offset must already be set, since
        // it is read here.
        Text().InternalPlaceOffset().SetX(PX(Image()) + image + gap);
        Text().SetInternalWidth(std::max(1.f, w - PX(Text()) - rightRoom));
        Text().InternalPlaceOffset().SetY(-9);
        Detail().InternalPlaceOffset().SetX(PX(Image()) + image + gap);
        Detail().InternalPlaceOffset().SetY(9);
        Detail().SetInternalWidth(std::max(1.f, w - PX(Text()) - rightRoom));
    }
    EndUpdate();
}

TImageListItemBottomDetailShowCheckAppearance::TImageListItemBottomDetailShowCheckAppearance()
    : TImageListItemBottomDetailAppearance(true) {
    ShowGlyph(TKOGlyphButtonType::Checkbox);
}
TItemAppearanceObjectsClass TImageListItemBottomDetailShowCheckAppearance::StaticClass() {
    return PresetClass<TImageListItemBottomDetailShowCheckAppearance>("TImageListItemBottomDetailShowCheckAppearance",
                                                                      TImageListItemBottomDetailAppearance::StaticClass());
}

// StaticClass names this class here, which separates its rows' objects from those of the accessory
// form. UpdateSizes is inherited and follows the button through the true passed last.
TImageListItemBottomDetailRightButtonAppearance::TImageListItemBottomDetailRightButtonAppearance(bool isItemEdit)
    : TImageListItemBottomDetailAppearance(StaticClass(), isItemEdit, true) {}
TItemAppearanceObjectsClass TImageListItemBottomDetailRightButtonAppearance::StaticClass() {
    return PresetClass<TImageListItemBottomDetailRightButtonAppearance>("TImageListItemBottomDetailRightButtonAppearance",
                                                                        TImageListItemBottomDetailAppearance::StaticClass());
}

TImageListItemBottomDetailRightButtonShowCheckAppearance::TImageListItemBottomDetailRightButtonShowCheckAppearance()
    : TImageListItemBottomDetailRightButtonAppearance(true) {
    ShowGlyph(TKOGlyphButtonType::Checkbox);
}
TItemAppearanceObjectsClass TImageListItemBottomDetailRightButtonShowCheckAppearance::StaticClass() {
    return PresetClass<TImageListItemBottomDetailRightButtonShowCheckAppearance>(
        "TImageListItemBottomDetailRightButtonShowCheckAppearance", TImageListItemBottomDetailRightButtonAppearance::StaticClass());
}

// --- "ImageListItemRightButton"

TImageListItemRightButtonAppearance::TImageListItemRightButtonAppearance(bool isItemEdit) : TPresetBase(StaticClass(), isItemEdit) {
    Show(Image());
    Show(TextButton());
    AddObject(&Text(), true);
    AddObject(&Image(), true);
    AddObject(&TextButton(), true);
    AddObject(&GlyphButton(), GetIsItemEdit());
}
TItemAppearanceObjectsClass TImageListItemRightButtonAppearance::StaticClass() {
    return PresetClass<TImageListItemRightButtonAppearance>("TImageListItemRightButtonAppearance", TPresetBase::StaticClass());
}

// Same flow as the image layout with an accessory, but the button's gap is 8.
void TImageListItemRightButtonAppearance::UpdateSizes() {
    BeginUpdate();
    TKOCustomItemObjects::UpdateSizes();
    float w = 0;
    if (UsableWidth(w)) {
        const float image = AW(Image());
        Image().InternalPlaceOffset().SetX(image != 0 ? -3 : 0);
        // The gap of 4 is added only beside a visible image. An image of 40 puts the text at 41,
        // and with a button of 60 its width is 300 - 41 - 60 - 8 = 191.
        Text().InternalPlaceOffset().SetX(PX(Image()) + image + (image != 0 ? 4 : 0));
        const float b = AW(TextButton());
        Text().SetInternalWidth(std::max(1.f, w - PX(Text()) - b - (b > 0 ? 8 : 0)));
    }
    EndUpdate();
}

TImageListItemRightButtonDeleteAppearance::TImageListItemRightButtonDeleteAppearance() : TImageListItemRightButtonAppearance(true) {
    ShowGlyph(TKOGlyphButtonType::Delete);
}
TItemAppearanceObjectsClass TImageListItemRightButtonDeleteAppearance::StaticClass() {
    return PresetClass<TImageListItemRightButtonDeleteAppearance>("TImageListItemRightButtonDeleteAppearance",
                                                                  TImageListItemRightButtonAppearance::StaticClass());
}
TImageListItemRightButtonShowCheckAppearance::TImageListItemRightButtonShowCheckAppearance()
    : TImageListItemRightButtonAppearance(true) {
    ShowGlyph(TKOGlyphButtonType::Checkbox);
}
TItemAppearanceObjectsClass TImageListItemRightButtonShowCheckAppearance::StaticClass() {
    return PresetClass<TImageListItemRightButtonShowCheckAppearance>("TImageListItemRightButtonShowCheckAppearance",
                                                                     TImageListItemRightButtonAppearance::StaticClass());
}

// --- "ListHeader"

TListHeaderObjects::TListHeaderObjects() : TPresetBase(StaticClass(), false) { AddObject(&Text(), true); }
TItemAppearanceObjectsClass TListHeaderObjects::StaticClass() {
    return PresetClass<TListHeaderObjects>("TListHeaderObjects", TPresetBase::StaticClass());
}

// The text is the only object, so it gets the whole usable width with nothing subtracted.
void TListHeaderObjects::UpdateSizes() {
    BeginUpdate();
    TKOCustomItemObjects::UpdateSizes();
    float w = 0;
    if (UsableWidth(w)) Text().SetInternalWidth(w);
    EndUpdate();
}

// --- registration

void registry::RegisterPresetAppearances() {
    using O = TRegisterAppearanceOption;
    // Shorthands for the two commonest option sets; entries that also act as a default or serve
    // headers and footers spell theirs out in the table.
    const TRegisterAppearanceOptions item{O::Item}, itemEdit{O::ItemEdit};
    // One row per layout. The Default options mark the layout for rows that name none: ListItem
    // for items, ListItemShowCheck for edit mode, ListHeader for headers and footers. A new
    // default should replace the old mark, not join it.
    const struct {
        TItemAppearanceObjectsClass cls;
        const char* name;
        TRegisterAppearanceOptions options;
    } presets[] = {
        {TCustomizeItemObjects::StaticClass(), "Custom", {O::Footer, O::Header, O::Item, O::ItemEdit}},
        {TListItemAppearance::StaticClass(), "ListItem", {O::Item, O::DefaultItem}},
        {TListItemDeleteAppearance::StaticClass(), "ListItemDelete", itemEdit},
        {TListItemShowCheckAppearance::StaticClass(), "ListItemShowCheck", {O::ItemEdit, O::DefaultItemEdit}},
        {TListItemRightDetailAppearance::StaticClass(), "ListItemRightDetail", item},
        {TListItemRightDetailDeleteAppearance::StaticClass(), "ListItemRightDetailDelete", itemEdit},
        {TListItemRightDetailShowCheckAppearance::StaticClass(), "ListItemRightDetailShowCheck", itemEdit},
        {TImageListItemAppearance::StaticClass(), "ImageListItem", item},
        {TImageListItemDeleteAppearance::StaticClass(), "ImageListItemDelete", itemEdit},
        {TImageListItemShowCheck::StaticClass(), "ImageListItemShowCheck", itemEdit},
        {TImageListItemBottomDetailAppearance::StaticClass(), "ImageListItemBottomDetail", item},
        {TImageListItemBottomDetailShowCheckAppearance::StaticClass(), "ImageListItemBottomDetailShowCheck", itemEdit},
        {TImageListItemBottomDetailRightButtonAppearance::StaticClass(), "ImageListItemBottomDetailRightButton", item},
        {TImageListItemBottomDetailRightButtonShowCheckAppearance::StaticClass(), "ImageListItemBottomDetailRightButtonShowCheck",
         itemEdit},
        {TImageListItemRightButtonAppearance::StaticClass(), "ImageListItemRightButton", item},
        {TImageListItemRightButtonDeleteAppearance::StaticClass(), "ImageListItemRightButtonDelete", itemEdit},
        {TImageListItemRightButtonShowCheckAppearance::StaticClass(), "ImageListItemRightButtonShowCheck", itemEdit},
        {TListHeaderObjects::StaticClass(), "ListHeader", {O::Footer, O::Header, O::DefaultFooter, O::DefaultHeader}},
    };
    // Registers in table order, so moving a row in the table changes the registry's order. Names
    // are read as Latin-1 and should stay plain ASCII.
    for (const auto& p : presets) RegisterAppearance(p.cls, QLatin1String(p.name), p.options);
}

}  // namespace listview
