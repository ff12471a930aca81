/*
 * Builds the row layouts that the list view tests run on, registers them under fixed names and
 * fills lists with numbered rows. Where a layout departs from the preset settings, its constructor
 * writes to an object's default values first and then calls RestoreDefaults to bring them into
 * effect. StaticClass gives each layout one shared descriptor with its name, parent class and
 * factory, and the address of that descriptor identifies the layout. The registration object
 * enters the four layouts when it is built and withdraws them by the same descriptors when it is
 * destroyed, so they exist as long as it does.
 */
#include "tests/controls/listview/support/ListViewTestSupport.h"

#include "controls/listview/AppearanceRegistry.h"

namespace lvtest {

TTestItemObjects::TTestItemObjects() {
    Detail().DefaultValues()->SetVisible(true);
    Detail().DefaultValues()->SetAlign(TKOListItemAlign::Trailing);
    Detail().DefaultValues()->SetTextAlign(ui::TextAlign::Trailing);
    Detail().DefaultValues()->SetWidth(120);
    Detail().RestoreDefaults();
    Accessory().DefaultValues()->SetVisible(true);
    Accessory().RestoreDefaults();
    // The glyph button is added although nothing here makes it visible: the edit variant adds no
    // objects of its own and relies on finding it.
    AddObject(&GlyphButton(), false);
    AddObject(&Text(), true);
    AddObject(&Detail(), true);
    AddObject(&Image(), true);
    AddObject(&Accessory(), true);
    AddObject(&TextButton(), true);
}

TItemAppearanceObjectsClass TTestItemObjects::StaticClass() {
    // A function-local static is built on the first call and keeps its address, so every caller
    // gets the same pointer and classes can be compared by it.
    static const TAppearanceClass cls(QStringLiteral("TTestItemObjects"), TKOPresetItemObjects::StaticClass(),
                                      &MakeAppearanceObjects<TTestItemObjects>);
    return &cls;
}

// The base constructor has already added all six objects, so only the glyph's defaults change.
// Adding them again here would list them twice.
TTestEditItemObjects::TTestEditItemObjects() {
    GlyphButton().DefaultValues()->SetButtonType(TKOGlyphButtonType::Checkbox);
    GlyphButton().DefaultValues()->SetVisible(true);
    GlyphButton().RestoreDefaults();
}

TItemAppearanceObjectsClass TTestEditItemObjects::StaticClass() {
    // The parent is the normal variant, and GetGroupClass is inherited from it, so both variants
    // report the same group and count as one family.
    static const TAppearanceClass cls(QStringLiteral("TTestEditItemObjects"), TTestItemObjects::StaticClass(),
                                      &MakeAppearanceObjects<TTestEditItemObjects>);
    return &cls;
}

TOtherItemObjects::TOtherItemObjects() { AddObject(&Text(), true); }

TItemAppearanceObjectsClass TOtherItemObjects::StaticClass() {
    static const TAppearanceClass cls(QStringLiteral("TOtherItemObjects"), TKOPresetItemObjects::StaticClass(),
                                      &MakeAppearanceObjects<TOtherItemObjects>);
    return &cls;
}

TDecoratedItemObjects::TDecoratedItemObjects() {
    Background.SetName(QStringLiteral("Background"));
    Tags.SetName(QStringLiteral("Tags"));
    Action.SetName(QStringLiteral("Action"));
    // These three are members of this class, unlike Text() and Detail(), which come from the base,
    // so they need a name and adoption here. The list's type is spelled out because the three
    // addresses have different types.
    for (TKOObjectAppearance* a : std::initializer_list<TKOObjectAppearance*>{&Background, &Tags, &Action}) Adopt(*a);

    Background.DefaultValues()->SetVisible(true);
    Background.RestoreDefaults();

    Tags.DefaultValues()->SetVisible(true);
    Tags.DefaultValues()->SetHeight(24);
    Tags.DefaultValues()->SetVertAlign(TKOListItemAlign::Trailing);
    // The strip's right edge, as the set-ups give it.
    Tags.DefaultValues()->SetWidth(400);
    Tags.RestoreDefaults();
    // These settings go straight to the object's data, without a default value behind them.
    TKOTagAppearanceData& tags = Tags.AppearanceData();
    tags.TextAlign = ui::TextAlign::Leading;
    tags.Trimming = ui::TextTrimming::Character;
    tags.Gap = 8;

    Text().DefaultValues()->SetHeight(24);
    Text().DefaultValues()->SetVertAlign(TKOListItemAlign::Leading);
    Text().DefaultValues()->SetFontSize(15);
    Text().DefaultValues()->Font().SetStyle(ui::FontBold);
    Text().DefaultValues()->SetTextColor(0xFF000000);
    Text().RestoreDefaults();
    Detail().DefaultValues()->SetVisible(true);
    Detail().DefaultValues()->SetHeight(20);
    Detail().DefaultValues()->SetVertAlign(TKOListItemAlign::Leading);
    // Leaving margins aside, in a row 70 high the title covers 0 to 24, the detail 22 to 42 and
    // the tags 46 to 70.
    Detail().DefaultValues()->PlaceOffset().SetY(22);
    Detail().DefaultValues()->SetFontSize(12);
    Detail().DefaultValues()->SetTextColor(0xFF5F5F5F);
    Detail().RestoreDefaults();

    Action.DefaultValues()->SetVisible(true);
    Action.DefaultValues()->SetWidth(48);
    Action.DefaultValues()->SetHeight(48);
    Action.DefaultValues()->SetAlign(TKOListItemAlign::Trailing);
    Action.DefaultValues()->SetVertAlign(TKOListItemAlign::Leading);
    Action.RestoreDefaults();
    // As the application's rows do: the button's click reaches the list view.
    Action.OnClick = &TKOItemAppearanceObjects::TextButtonClick;
    TKOActionButtonAppearanceData& action = Action.AppearanceData();
    action.ShowBackground = true;
    action.BackgroundColor = 0xFFEEEEEE;
    action.showBorder = true;
    action.borderColor = 0xFF4D4D4D;
    action.borderStrokeDash = ui::StrokeDash::Dot;
    action.BackGroundGlyphSize = 40;
    action.ForeGroundGlyphSize = 24;
    action.ShowText = true;
    action.TextPosition = TKOActionButtonTextPosition::bottom;
    action.TextColor = 0xFF5F5F5F;
    action.Font.SetSize(10);

    AddObject(&Background, false);
    AddObject(&Text(), true);
    AddObject(&Detail(), true);
    AddObject(&Tags, false);
    AddObject(&Action, false);
}

TItemAppearanceObjectsClass TDecoratedItemObjects::StaticClass() {
    static const TAppearanceClass cls(QStringLiteral("TDecoratedItemObjects"), TKOPresetItemObjects::StaticClass(),
                                      &MakeAppearanceObjects<TDecoratedItemObjects>);
    return &cls;
}

TRegisteredTestAppearances::TRegisteredTestAppearances() {
    using O = TRegisterAppearanceOption;
    registry::RegisterAppearance(TTestItemObjects::StaticClass(), QStringLiteral("TestItem"), {O::Item});
    // The only one of the four that a query for item-edit layouts returns.
    registry::RegisterAppearance(TTestEditItemObjects::StaticClass(), QStringLiteral("TestEdit"), {O::ItemEdit});
    registry::RegisterAppearance(TOtherItemObjects::StaticClass(), QStringLiteral("Other"), {O::Item});
    registry::RegisterAppearance(TDecoratedItemObjects::StaticClass(), QStringLiteral("Decorated"), {O::Item});
}

TRegisteredTestAppearances::~TRegisteredTestAppearances() {
    // A layout registered above has to be listed here too, or its entry would outlive this object
    // and be met by later tests.
    registry::UnregisterAppearances({TTestItemObjects::StaticClass(), TTestEditItemObjects::StaticClass(),
                                     TOtherItemObjects::StaticClass(), TDecoratedItemObjects::StaticClass()});
}

void AddRows(TKOCustomListView& list, int count) {
    list.Items().BeginUpdate();
    // Numbering starts at 0 on each call, whatever the list already holds: two calls with 2 give
    // "Row 0", "Row 1", "Row 0", "Row 1". A count of 0 adds nothing.
    for (int i = 0; i < count; ++i) {
        TKOListViewItem* row = list.Items().Add();
        row->SetText(QStringLiteral("Row %1").arg(i));
        row->SetDetail(QStringLiteral("Detail %1").arg(i));
    }
    list.Items().EndUpdate();
}

}  // namespace lvtest
