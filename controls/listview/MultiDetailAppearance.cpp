/*
 * Builds the list rows in two phases: constructors fill in default values and add the object
 * appearances, and UpdateSizes later computes positions and widths from the list's current width.
 * Object appearances are set up in the order Begin, change the defaults, Finish, and many copy the
 * defaults of an object set up earlier, so the order of statements in a constructor decides what
 * is inherited. UpdateSizes works as a chain too, since an object's place is derived from
 * neighbours already placed in the same pass. The registration function at the end ties the
 * finished classes to the names they are registered under.
 */
#include "controls/listview/MultiDetailAppearance.h"

#include "controls/listview/AppearanceRegistry.h"
#include "controls/listview/ListView.h"

#include <algorithm>

namespace listview {

namespace {

using Names = TKOMultiDetailAppearanceNames;

// The layout sums read actual values through these two helpers, while results are written as
// internal widths and offsets. An X taken in a layout is therefore meaningful once the object it
// refers to has been placed in that pass.
float W(const TKOCommonObjectAppearance& a) { return a.ActualWidth(); }
float X(const TKOCommonObjectAppearance& a) { return a.ActualPlaceOffset().x; }

// The static local exists once per T, so repeated calls give the same pointer, and it stays valid
// until the program ends. The name is used on the first call for a given T and ignored afterwards.
// The parent class is fixed to TKOPresetItemObjects, so a class derived from another row layout
// has to build its own TAppearanceClass.
template <class T>
TItemAppearanceObjectsClass RowClass(const char* name) {
    static const TAppearanceClass cls(QLatin1String(name), TKOPresetItemObjects::StaticClass(), &MakeAppearanceObjects<T>);
    return &cls;
}

}  // namespace

// --- shared

void TKOApplicationRowObjects::HandleItemData(TKOListViewItem* item, const QString&, const meta::TValue&, bool&) {
    // Only the row is remembered here. The value is not read and the handled flag is left as the
    // caller set it.
    m_listViewItem = item;
}

// Must come before the object's own default settings, because the copy from `from` would overwrite
// them. The copy is a snapshot: later changes to the source's defaults do not reach this object.
void TKOApplicationRowObjects::Begin(TKOCustomTextObjectAppearance& appearance, const QString& name,
                                     const TKOCustomTextObjectAppearance* from, const QString& member) {
    appearance.SetName(name);
    // From an appearance its default values; a default-values instance is itself.
    if (from) appearance.DefaultValues()->Assign(from->DefaultValues() ? *from->DefaultValues() : *from);
    // Links a member to an entry in the row's data. Name "det1" with member "Detail1" gives
    // Detail1 -> Data["det1"]; without a member the name serves for both, as in ButtonLeft ->
    // Data["ButtonLeft"].
    appearance.SetDataMembers({{member.isEmpty() ? name : member, QStringLiteral("Data[\"%1\"]").arg(name)}});
}

// Has to follow the last change to the defaults: a default set after this call stays out of the
// live values until the next restore.
void TKOApplicationRowObjects::Finish(TKOCustomTextObjectAppearance& appearance) {
    appearance.RestoreDefaults();
    Adopt(appearance);
}

// The overload is picked by the static type, so the setup loops must hold their buttons as
// TKOActionButtonObjectAppearance pointers; through a base reference the click handler would not
// be set.
void TKOApplicationRowObjects::Finish(TKOActionButtonObjectAppearance& appearance) {
    // The cast selects the text overload. Without it this function would call itself without end.
    Finish(static_cast<TKOCustomTextObjectAppearance&>(appearance));
    appearance.OnClick = &TKOItemAppearanceObjects::TextButtonClick;
}

// On false both outputs keep the caller's values, so callers skip their layout. For example, a
// list 400 wide with left and right spaces of 10 gives a width of 380.
bool TKOApplicationRowObjects::RowSpace(float& width, float& height) const {
    TKOCustomListView* list = Owner();
    if (!list) return false;
    const TBounds& spaces = list->ItemSpaces();
    width = list->Width() - spaces.Left() - spaces.Right();
    height = spaces.Bottom() - spaces.Top();
    return true;
}

// Writes both coordinates, so a y set earlier is lost. Layouts that must keep an object's y call
// SetX on the internal offset instead.
void TKOApplicationRowObjects::Offset(TKOCommonObjectAppearance& appearance, float x, float y) {
    appearance.InternalPlaceOffset().SetPoint({x, y});
}

void TKOApplicationRowObjects::PlaceBackground(TKOBackgroundObjectAppearance& background, float width, float height) {
    Offset(background, 0, 0);
    background.SetInternalWidth(width);
    background.SetInternalHeight(height);
}

// --- "MultiDetailItem"

TKOMultiDetailItemAppearance::TKOMultiDetailItemAppearance() {
    // Taken before the title's defaults are changed below, so the background starts from the
    // preset's text values and not from this row's title settings.
    Begin(Background, Names::Background, Text().DefaultValues());
    Background.DefaultValues()->SetHeight(90);
    Background.DefaultValues()->SetIsDetailText(true);
    Background.DefaultValues()->SetVisible(true);
    Finish(Background);

    // Points at the title's default values, not a copy. The changes become live at
    // RestoreDefaults, and the pointer is used again below as the source for the first detail
    // line.
    auto* text = Text().DefaultValues();
    text->SetVertAlign(TKOListItemAlign::Trailing);
    text->SetTextVertAlign(ui::TextAlign::Leading);
    text->SetHeight(81);
    text->SetInternalHeight(48);
    text->SetVisible(true);
    Text().RestoreDefaults();

    // Inherits the title's alignment and visibility as set just above, then gets its own height.
    // The second detail line copies this one in turn, detail text flag included, and so needs
    // nothing but a height.
    Begin(MultiDetail1, Names::Detail1, text, QStringLiteral("Detail1"));
    MultiDetail1.DefaultValues()->SetHeight(43);
    MultiDetail1.DefaultValues()->SetIsDetailText(true);
    Finish(MultiDetail1);
    Begin(MultiDetail2, Names::Detail2, &MultiDetail1, QStringLiteral("Detail2"));
    MultiDetail2.DefaultValues()->SetHeight(29);
    Finish(MultiDetail2);

    // The title wraps from the next restore on.
    text->SetWordWrap(true);
    // Wrapping and trimming are set after the detail line has copied the title, and the remaining
    // objects copy from the detail line, so none of them inherits these two settings. Moving them
    // above that copy would make the details wrap as well.
    text->SetTrimming(ui::TextTrimming::Character);

    Begin(Tag, Names::Tag, &MultiDetail1);
    Tag.DefaultValues()->SetHeight(22);
    Finish(Tag);
    Begin(ActionButtonLeft, Names::ButtonLeft, &MultiDetail1);
    ActionButtonLeft.DefaultValues()->SetWidth(69);
    ActionButtonLeft.DefaultValues()->SetHeight(69);
    Finish(ActionButtonLeft);
    // These three buttons share a size of 65 by 65, while the left button is 69 by 69. The pairs
    // hold pointers so that the loop changes the members themselves.
    for (auto [button, name] : {std::pair{&ActionButtonRight, &Names::ButtonRight},
                                std::pair{&ActionButtonMiddleRight, &Names::ButtonMiddleRight},
                                std::pair{&ActionButtonMiddleLeft, &Names::ButtonMiddleLeft}}) {
        Begin(*button, *name, &MultiDetail1);
        button->DefaultValues()->SetWidth(65);
        button->DefaultValues()->SetHeight(65);
        Finish(*button);
    }
    Begin(Checkbox, Names::Checkbox, &MultiDetail1);
    Checkbox.DefaultValues()->SetWidth(36);
    Checkbox.DefaultValues()->SetHeight(36);
    Finish(Checkbox);
    // Set after Finish, because its restore would make the check box visible again. It changes the
    // live value alone: the default remains visible, so a later RestoreDefaults on this object
    // shows it.
    Checkbox.SetVisible(false);

    Image().DefaultValues()->SetWidth(65);
    Image().DefaultValues()->SetHeight(65);
    Image().RestoreDefaults();
    // The glyph button is prepared as a hidden check box. The edit-mode variants run their
    // constructors after this one and change the type or the visibility.
    GlyphButton().DefaultValues()->SetButtonType(TKOGlyphButtonType::Checkbox);
    GlyphButton().DefaultValues()->SetVisible(false);
    GlyphButton().RestoreDefaults();

    for (TKOCommonObjectAppearance* a : std::initializer_list<TKOCommonObjectAppearance*>{
             &Background, &Text(), &MultiDetail1, &MultiDetail2, &ActionButtonLeft, &ActionButtonRight, &ActionButtonMiddleRight,
             &ActionButtonMiddleLeft, &Checkbox, &Image()})
        AddObject(a, true);
}

TItemAppearanceObjectsClass TKOMultiDetailItemAppearance::StaticClass() {
    return RowClass<TKOMultiDetailItemAppearance>("TKOMultiDetailItemAppearance");
}

// The inherited sizing runs first so that the values set here win. BeginUpdate and EndUpdate must
// stay paired, which is why a missing list view skips the block instead of returning early.
void TKOMultiDetailItemAppearance::UpdateSizes() {
    BeginUpdate();
    TKOCustomItemObjects::UpdateSizes();
    float width = 0, height = 0;
    if (RowSpace(width, height)) {
        PlaceBackground(Background, width, height);
        Offset(Checkbox, 0, 5);
        // A left button with a width is drawn 3 points into the check box's space: with a check
        // box 36 wide it starts at 33. Without one the offset is the full 36, which then serves as
        // the base for the text position.
        Offset(ActionButtonLeft, W(ActionButtonLeft) != 0 ? W(Checkbox) - 3 : W(Checkbox), 0);
        // Right to left; each button is placed by its right-hand neighbour's width.
        Offset(ActionButtonRight, width - W(ActionButtonRight), 0);
        // In a row 400 wide with three buttons of 65, the right one starts at 335, this one at 335
        // - 65 - 5 = 265 and the middle-left one at 265 - 65 - 5 = 195.
        Offset(ActionButtonMiddleRight, X(ActionButtonRight) - W(ActionButtonRight) - 5, 0);
        Offset(ActionButtonMiddleLeft, X(ActionButtonMiddleRight) - W(ActionButtonMiddleRight) - 5, 0);
        // With a left button at 33 and 69 wide, the text starts at 33 + 69 + 16 = 118. Without one
        // it starts after the check box and the glyph button.
        const float textX = W(ActionButtonLeft) > 0 ? X(ActionButtonLeft) + W(ActionButtonLeft) + 16 : X(ActionButtonLeft) + W(GlyphButton());
        for (TKOCommonObjectAppearance* t : {static_cast<TKOCommonObjectAppearance*>(&Text()), static_cast<TKOCommonObjectAppearance*>(&MultiDetail1),
                                             static_cast<TKOCommonObjectAppearance*>(&MultiDetail2)})
            t->InternalPlaceOffset().SetX(textX);
        float room = width - X(Text());
        // The 20 covers the two gaps of 5 between the buttons and 10 points before them. In a
        // 400-wide row with text at 118 and three buttons of 65, room is 282 - 215 = 67, so the
        // text ends at 185 and the middle-left button starts at 195. The middle buttons' widths
        // are subtracted only when the right button has a width.
        if (W(ActionButtonRight) > 0) room -= 20 + W(ActionButtonRight) + W(ActionButtonMiddleRight) + W(ActionButtonMiddleLeft);
        // On a narrow list room can be negative: a width of 300 with the same objects gives 182 -
        // 215 = -33. The floor of 1 keeps the width positive.
        for (TKOCommonObjectAppearance* t : {static_cast<TKOCommonObjectAppearance*>(&Text()), static_cast<TKOCommonObjectAppearance*>(&MultiDetail1),
                                             static_cast<TKOCommonObjectAppearance*>(&MultiDetail2)})
            t->SetInternalWidth(std::max(1.f, room));
        Tag.InternalPlaceOffset().SetX(-3);
        Tag.SetInternalWidth(width);
    }
    EndUpdate();
}

// The base constructor has already restored a hidden check box glyph, so the new defaults need a
// restore of their own to become live.
TKOMultiDetailDeleteAppearance::TKOMultiDetailDeleteAppearance() {
    GlyphButton().DefaultValues()->SetButtonType(TKOGlyphButtonType::Delete);
    GlyphButton().DefaultValues()->SetVisible(true);
    GlyphButton().RestoreDefaults();
}
TItemAppearanceObjectsClass TKOMultiDetailDeleteAppearance::StaticClass() {
    // Built directly instead of through RowClass, because the parent here is the general row's
    // class and not the presets' class.
    static const TAppearanceClass cls(QStringLiteral("TKOMultiDetailDeleteAppearance"), TKOMultiDetailItemAppearance::StaticClass(),
                                      &MakeAppearanceObjects<TKOMultiDetailDeleteAppearance>);
    return &cls;
}

// The type repeats what the base constructor set; the visible glyph is what sets this variant
// apart.
TMultiDetailShowCheckAppearance::TMultiDetailShowCheckAppearance() {
    GlyphButton().DefaultValues()->SetButtonType(TKOGlyphButtonType::Checkbox);
    GlyphButton().DefaultValues()->SetVisible(true);
    GlyphButton().RestoreDefaults();
}
TItemAppearanceObjectsClass TMultiDetailShowCheckAppearance::StaticClass() {
    static const TAppearanceClass cls(QStringLiteral("TMultiDetailShowCheckAppearance"), TKOMultiDetailItemAppearance::StaticClass(),
                                      &MakeAppearanceObjects<TMultiDetailShowCheckAppearance>);
    return &cls;
}

// --- "HomeListItem"

TKOHomeListItemAppearance::TKOHomeListItemAppearance() {
    // As in the general row, the background copies the title's defaults before they are changed.
    Begin(Background, Names::Background, Text().DefaultValues());
    Background.DefaultValues()->SetHeight(120);
    Background.DefaultValues()->SetIsDetailText(true);
    Background.DefaultValues()->SetVisible(true);
    Finish(Background);

    // The texts are aligned to the row's bottom with their content at the top of their boxes, so a
    // height decides how far above the bottom a line starts. With 105, 83, 69 and 30, the title
    // has 22 points before the first detail, that one 14 before the second, and the second 39
    // before the bottom line.
    auto* text = Text().DefaultValues();
    text->SetVertAlign(TKOListItemAlign::Trailing);
    text->SetTextVertAlign(ui::TextAlign::Leading);
    text->SetHeight(105);
    text->SetVisible(true);
    Text().RestoreDefaults();

    Begin(MultiDetail1, Names::Detail1, text, QStringLiteral("Detail1"));
    MultiDetail1.DefaultValues()->SetHeight(83);
    MultiDetail1.DefaultValues()->SetIsDetailText(true);
    Finish(MultiDetail1);
    Begin(MultiDetail2, Names::Detail2, &MultiDetail1, QStringLiteral("Detail2"));
    MultiDetail2.DefaultValues()->SetHeight(69);
    Finish(MultiDetail2);
    // Passes no member name, so "TextBottom" is both the member and the data key.
    Begin(TextBottom, Names::TextBottom, &MultiDetail2);
    TextBottom.DefaultValues()->SetHeight(30);
    Finish(TextBottom);
    Begin(Tag, Names::Tag, &MultiDetail1);
    Tag.DefaultValues()->SetHeight(48);
    Finish(Tag);
    for (auto [button, name] : {std::pair{&ActionButtonRight, &Names::ButtonRight},
                                std::pair{&ActionButtonMiddleLeft, &Names::ButtonMiddleLeft},
                                std::pair{&ActionButtonMiddleRight, &Names::ButtonMiddleRight}}) {
        Begin(*button, *name, &MultiDetail1);
        button->DefaultValues()->SetWidth(65);
        button->DefaultValues()->SetHeight(65);
        Finish(*button);
    }
    Image().DefaultValues()->SetWidth(65);
    Image().DefaultValues()->SetHeight(65);
    Image().RestoreDefaults();
    GlyphButton().DefaultValues()->SetVertAlign(TKOListItemAlign::Center);
    GlyphButton().RestoreDefaults();

    for (TKOCommonObjectAppearance* a : std::initializer_list<TKOCommonObjectAppearance*>{
             &Background, &Text(), &MultiDetail1, &MultiDetail2, &TextBottom, &Tag, &ActionButtonRight, &ActionButtonMiddleRight,
             &ActionButtonMiddleLeft, &Image()})
        AddObject(a, true);
    // The edit flag is read once, during construction, whereas the objects above are added with a
    // constant true.
    AddObject(&GlyphButton(), GetIsItemEdit());
}

TItemAppearanceObjectsClass TKOHomeListItemAppearance::StaticClass() {
    return RowClass<TKOHomeListItemAppearance>("TKOHomeListItemAppearance");
}

void TKOHomeListItemAppearance::UpdateSizes() {
    BeginUpdate();
    TKOCustomItemObjects::UpdateSizes();
    float width = 0, height = 0;
    if (RowSpace(width, height)) {
        PlaceBackground(Background, width, height);
        // The buttons sit 12 points above where their alignment puts them.
        Offset(ActionButtonRight, width - W(ActionButtonRight), -12);
        // The same right-to-left chain as in the general row, so the right button must be placed
        // first. The -12 has to be repeated for each button, since Offset replaces y as well.
        Offset(ActionButtonMiddleRight, X(ActionButtonRight) - W(ActionButtonRight) - 5, -12);
        Offset(ActionButtonMiddleLeft, X(ActionButtonMiddleRight) - W(ActionButtonMiddleRight) - 5, -12);
        Text().InternalPlaceOffset().SetX(20);
        // The title's x of 20 is the single source for the left edge of these four objects;
        // changing it moves them all. SetX leaves their vertical offsets alone.
        for (TKOCommonObjectAppearance* t : std::initializer_list<TKOCommonObjectAppearance*>{&MultiDetail1, &MultiDetail2, &TextBottom, &Tag})
            t->InternalPlaceOffset().SetX(Text().InternalPlaceOffset().X());
        float room = width - X(Text());
        // The middle-right button is not counted.
        if (W(ActionButtonRight) > 0) room -= 8 + W(ActionButtonRight) + W(ActionButtonMiddleLeft);
        for (TKOCommonObjectAppearance* t : std::initializer_list<TKOCommonObjectAppearance*>{&Text(), &MultiDetail1, &MultiDetail2})
            t->SetInternalWidth(std::max(1.f, room));
        // The bottom line runs under the buttons to the row's right edge, not past it.
        TextBottom.SetInternalWidth(std::max(1.f, width - X(Text())));
        Tag.SetInternalWidth(width);
    }
    EndUpdate();
}

// --- "UpdateItemCountListItem"

TKOUpdateItemCountAppearance::TKOUpdateItemCountAppearance() {
    Begin(Background, Names::Background, Text().DefaultValues());
    Background.DefaultValues()->SetHeight(90);
    Background.DefaultValues()->SetIsDetailText(true);
    Background.DefaultValues()->SetVisible(true);
    Finish(Background);

    // These title settings are also the starting point for the count and all five buttons, so a
    // change here reaches them unless they override it.
    auto* text = Text().DefaultValues();
    text->SetHeight(60);
    text->SetInternalHeight(60);
    text->SetVertAlign(TKOListItemAlign::Center);
    text->SetTextVertAlign(ui::TextAlign::Center);
    text->SetVisible(true);
    Text().RestoreDefaults();

    // Copies the title directly, with no detail text flag set in between, and then centres the
    // number in a box of 50 by 29.
    Begin(ItemCount, TKOUpdateItemCountAppearanceNames::ItemCount, text);
    ItemCount.DefaultValues()->SetHeight(29);
    ItemCount.DefaultValues()->SetWidth(50);
    ItemCount.DefaultValues()->SetVertAlign(TKOListItemAlign::Center);
    ItemCount.DefaultValues()->SetTextVertAlign(ui::TextAlign::Center);
    ItemCount.DefaultValues()->SetTextAlign(ui::TextAlign::Center);
    Finish(ItemCount);
    // A table is used because the widths differ: the outer buttons are 29 wide, the others 19. The
    // height of 29 is common to all of them.
    const struct {
        TKOActionButtonObjectAppearance* button;
        const QString* name;
        float width;
    } buttons[] = {
        {&ActionButtonMultiplicity, &TKOUpdateItemCountAppearanceNames::ButtonMultiplicity, 19},
        {&ActionButtonLeft, &Names::ButtonLeft, 29},
        {&ActionButtonMiddleLeft, &Names::ButtonMiddleLeft, 19},
        {&ActionButtonMiddleRight, &Names::ButtonMiddleRight, 19},
        {&ActionButtonRight, &Names::ButtonRight, 29},
    };
    for (const auto& b : buttons) {
        Begin(*b.button, *b.name, text);
        b.button->DefaultValues()->SetWidth(b.width);
        b.button->DefaultValues()->SetHeight(29);
        Finish(*b.button);
    }
    for (TKOCommonObjectAppearance* a : std::initializer_list<TKOCommonObjectAppearance*>{
             &Background, &Text(), &ItemCount, &ActionButtonMultiplicity, &ActionButtonLeft, &ActionButtonMiddleLeft,
             &ActionButtonMiddleRight, &ActionButtonRight})
        AddObject(a, true);
}

TItemAppearanceObjectsClass TKOUpdateItemCountAppearance::StaticClass() {
    return RowClass<TKOUpdateItemCountAppearance>("TKOUpdateItemCountAppearance");
}

void TKOUpdateItemCountAppearance::UpdateSizes() {
    BeginUpdate();
    TKOCustomItemObjects::UpdateSizes();
    float width = 0, height = 0;
    if (RowSpace(width, height)) {
        PlaceBackground(Background, width, height);
        Offset(ActionButtonMultiplicity, 0, 0);
        Offset(ActionButtonRight, width - W(ActionButtonRight), 0);
        // In a row 400 wide the right button starts at 371 and this one at 371 - 29 - 5 = 337. The
        // count then starts at 337 - 50 = 287, the middle-left button at 287 - 50 - 10 = 227 and
        // the left one at 227 - 19 - 5 = 203.
        Offset(ActionButtonMiddleRight, X(ActionButtonRight) - W(ActionButtonRight) - 5, 0);
        // The count ends where the middle-right button begins.
        ItemCount.InternalPlaceOffset().SetX(X(ActionButtonMiddleRight) - W(ItemCount));
        // Placed by the count's width, so it overlaps the left button by 5 points.
        Offset(ActionButtonMiddleLeft, X(ItemCount) - W(ItemCount) - 10, 0);
        Offset(ActionButtonLeft, X(ActionButtonMiddleLeft) - W(ActionButtonMiddleLeft) - 5, 0);
        Offset(Text(), W(ActionButtonMultiplicity) + 5, 0);
        // Replaces the 60 given in the constructor, which stays in force while there is no list
        // view.
        Text().SetInternalHeight(height);
        // The title starts at W + 5 and loses the same amount here, so it ends exactly where the
        // left button begins: with a left button at 203 and a first button of 19, it runs from 24
        // for 179 points, up to 203.
        Text().SetInternalWidth(std::max(1.f, X(ActionButtonLeft) - 5 - W(ActionButtonMultiplicity)));
        // Stores the width the count actually has at this point as its internal width, after the
        // positions above have been worked out from it.
        ItemCount.SetInternalWidth(W(ItemCount));
    }
    EndUpdate();
}

// --- "AssignToAreaItem"

TKOAssignToAreaAppearance::TKOAssignToAreaAppearance() {
    Begin(Background, Names::Background, Text().DefaultValues());
    Background.DefaultValues()->SetHeight(90);
    Background.DefaultValues()->SetIsDetailText(true);
    Background.DefaultValues()->SetVisible(true);
    Finish(Background);

    auto* text = Text().DefaultValues();
    text->SetHeight(60);
    text->SetInternalHeight(60);
    text->SetVertAlign(TKOListItemAlign::Center);
    text->SetTextVertAlign(ui::TextAlign::Center);
    text->SetVisible(true);
    Text().RestoreDefaults();

    // Both this button and the check box copy the title's centred defaults, so they need no
    // alignment of their own.
    Begin(ActionButtonMultiplicity, TKOAssignToAreaAppearanceNames::ButtonMultiplicity, text);
    ActionButtonMultiplicity.DefaultValues()->SetWidth(19);
    ActionButtonMultiplicity.DefaultValues()->SetHeight(29);
    Finish(ActionButtonMultiplicity);
    Begin(Checkbox, TKOAssignToAreaAppearanceNames::Checkbox, text);
    Checkbox.DefaultValues()->SetWidth(36);
    Checkbox.DefaultValues()->SetHeight(36);
    Finish(Checkbox);
    // Hidden after Finish for the same reason as in the general row: the restore inside Finish
    // would undo it.
    Checkbox.SetVisible(false);

    for (TKOCommonObjectAppearance* a :
         std::initializer_list<TKOCommonObjectAppearance*>{&Background, &Text(), &Checkbox, &ActionButtonMultiplicity})
        AddObject(a, true);
}

TItemAppearanceObjectsClass TKOAssignToAreaAppearance::StaticClass() {
    return RowClass<TKOAssignToAreaAppearance>("TKOAssignToAreaAppearance");
}

// Unlike the other rows, this one is laid out from left to right, so the check box and the button
// must be placed before the title.
void TKOAssignToAreaAppearance::UpdateSizes() {
    BeginUpdate();
    TKOCustomItemObjects::UpdateSizes();
    float width = 0, height = 0;
    if (RowSpace(width, height)) {
        PlaceBackground(Background, width, height);
        Offset(Checkbox, 0, 0);
        // With a check box of 36 and a button of 19, the button starts at 41 and the title at 41 +
        // 19 + 5 = 65.
        Offset(ActionButtonMultiplicity, W(Checkbox) + 5, 0);
        Offset(Text(), X(ActionButtonMultiplicity) + W(ActionButtonMultiplicity) + 5, 0);
        Text().SetInternalHeight(height);
        // Leaves 5 points free at the right edge: in a row 400 wide with the title at 65, the
        // width is 330 and the title ends at 395.
        Text().SetInternalWidth(std::max(1.f, width - 5 - X(Text())));
    }
    EndUpdate();
}

// --- registration

void registry::RegisterApplicationAppearances() {
    using O = TRegisterAppearanceOption;
    const QString unit = QStringLiteral("MultiDetailAppearanceU");
    RegisterAppearance(TKOMultiDetailItemAppearance::StaticClass(), QStringLiteral("MultiDetailItem"), {O::Item}, unit);
    // The two variants are registered for item editing, while the other four layouts are
    // registered as plain item appearances.
    RegisterAppearance(TKOMultiDetailDeleteAppearance::StaticClass(), QStringLiteral("MultiDetailItemDelete"), {O::ItemEdit}, unit);
    RegisterAppearance(TMultiDetailShowCheckAppearance::StaticClass(), QStringLiteral("MultiDetailItemShowCheck"), {O::ItemEdit}, unit);
    RegisterAppearance(TKOHomeListItemAppearance::StaticClass(), QStringLiteral("HomeListItem"), {O::Item}, unit);
    RegisterAppearance(TKOUpdateItemCountAppearance::StaticClass(), QStringLiteral("UpdateItemCountListItem"), {O::Item}, unit);
    RegisterAppearance(TKOAssignToAreaAppearance::StaticClass(), QStringLiteral("AssignToAreaItem"), {O::Item}, unit);
}

}  // namespace listview
