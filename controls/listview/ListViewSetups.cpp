/*
 * Configures list views for two row layouts, multi-detail rows and home rows. Each public
 * constructor names the appearance classes, fetches the objects that belong to them for normal and
 * edit mode, and then sets heights and styles between BeginUpdate and EndUpdate. The shared Style
 * functions reset an object to its defaults before setting anything, so the StyleRows methods
 * apply their special cases after them. HasCheckedListItem works on the finished rows and reads
 * the glyph that a row's check-box button currently shows.
 */
#include "controls/listview/ListViewSetups.h"

namespace listview {

namespace {
const QString HeaderClassName = QStringLiteral("TKOListHeaderObjects");
}  // namespace

void TGenericListViewSetup::StyleTitle(TKOTextObjectAppearance& text) {
    // The reset has to come first in each of these styles; run later, it would undo the settings
    // made here.
    text.RestoreDefaults();
    text.SetTextColor(0xFF000000);
    text.Font().SetFamily(QString());
    text.SetFontSize(15);
    text.Font().SetStyle(ui::FontBold);
}

void TGenericListViewSetup::StyleDetail(TKOTextObjectAppearance& detail) {
    detail.RestoreDefaults();
    detail.SetVisible(true);
    detail.SetTextColor(0xFF5F5F5F);
    detail.Font().SetFamily(QString());
    detail.Font().SetStyle(0);
    detail.SetFontSize(12);
}

void TGenericListViewSetup::StyleImage(TKOImageObjectAppearance& image) {
    image.RestoreDefaults();
    image.SetHeight(60);
    image.SetWidth(60);
    image.SetVertAlign(TKOListItemAlign::Center);
    image.SetVisible(false);
}

// Not static like the other styles, because the chip's border colours come from the two members
// filled by the constructor.
void TGenericListViewSetup::StyleTag(TKOTagObjectAppearance& tag) const {
    tag.RestoreDefaults();
    tag.SetVisible(true);
    tag.Font().SetSize(10);
    tag.Font().SetStyle(0);
    TKOTagAppearanceData& data = tag.AppearanceData();
    data.TextAlign = ui::TextAlign::Leading;
    data.Trimming = ui::TextTrimming::Character;
    data.BackgroundAppearance = TKOTagObjectBackgroundAppearance::Rectangle;
    data.EdgeRadius = 0;
    data.Gap = 8;
    data.BackgroundLineColor = tagLineColor;
    data.BackgroundLineColorSelected = tagLineColorSelected;
}

// The common base of the action buttons. It also makes the button visible, so StyleRows calls it
// for the wanted buttons and just hides the rest.
void TGenericListViewSetup::StyleActionButton(TKOActionButtonObjectAppearance& button) {
    button.RestoreDefaults();
    button.SetHeight(60);
    button.SetWidth(60);
    button.SetVertAlign(TKOListItemAlign::Center);
    button.SetVisible(true);
    TKOActionButtonAppearanceData& data = button.AppearanceData();
    data.BackgroundColor = 0xFFEEEEEE;
    data.TextColor = 0xFF5F5F5F;
    data.ShowText = true;
    data.BackGroundGlyphSize = 48;
    data.ForeGroundGlyphSize = 28;
    data.GlyphMargins = ui::Bounds(0, -8, 0, 0);
    data.ShowBackground = false;
    data.Shape = TKOActionButtonShape::Round;
    data.TextPosition = TKOActionButtonTextPosition::bottom;
    data.Font.SetFamily(QString());
    data.Font.SetSize(10);
    data.showBorder = true;
    data.borderColor = 0xFF4D4D4D;
    data.borderStrokeDash = ui::StrokeDash::Dot;
}

TGenericListViewSetup::TGenericListViewSetup(TKOListView* listview, TAlphaColor lineColor, TAlphaColor lineColorSelected,
                                             TGenericListViewSetupButtons displayedButtons, bool middleLeftIsGlyph,
                                             bool checkboxIsText)
    : tagLineColor(lineColor), tagLineColorSelected(lineColorSelected) {
    // The class names come before the objects are fetched, so that the casts below look at the
    // objects of these classes.
    listview->SetItemAppearanceClassName(QStringLiteral("TKOMultiDetailItemAppearance"));
    listview->SetItemEditAppearanceClassName(QStringLiteral("TKOMultiDetailItemAppearance"));
    listview->SetHeaderAppearanceClassName(HeaderClassName);
    listview->SetFooterAppearanceClassName(HeaderClassName);
    // The cast gives null when the objects are of another class. That mode then goes without
    // styling, although the heights are still set.
    auto* items = dynamic_cast<TKOMultiDetailItemAppearance*>(listview->ItemAppearanceObjects().ItemObjects());
    auto* edits = dynamic_cast<TKOMultiDetailItemAppearance*>(listview->ItemAppearanceObjects().ItemEditObjects());
    for (TKOMultiDetailItemAppearance* rows : {items, edits})
        if (rows) rows->Image().SetVisible(true);
    listview->SetCanSwipeDelete(false);
    listview->SetEditMode(false);
    listview->BeginUpdate();
    listview->ItemAppearance().SetItemHeight(90);
    listview->ItemAppearance().SetItemEditHeight(90);
    if (items) StyleRows(*items, displayedButtons, middleLeftIsGlyph, checkboxIsText);
    if (edits) {
        StyleRows(*edits, displayedButtons, middleLeftIsGlyph, checkboxIsText);
        // Edit mode moves the contents right and shows the glyph button. An image 60 wide starting
        // at 30 ends at 90, so texts at 95 clear it. The offsets follow StyleRows because its
        // styles reset the objects.
        edits->Image().PlaceOffset().SetX(30);
        edits->Text().PlaceOffset().SetX(95);
        edits->MultiDetail1.PlaceOffset().SetX(95);
        edits->MultiDetail2.PlaceOffset().SetX(95);
        edits->GlyphButton().SetVisible(true);
    }
    listview->SetSelected(nullptr);
    listview->EndUpdate();
}

// Serves both the normal and the edit appearance, so a button chosen in the set appears in both
// modes.
void TGenericListViewSetup::StyleRows(TKOMultiDetailItemAppearance& rows, TGenericListViewSetupButtons displayedButtons,
                                      bool middleLeftIsGlyph, bool checkboxIsText) {
    using B = TGenericListViewSetupButton;
    rows.BeginUpdate();
    StyleTitle(rows.Text());
    StyleDetail(rows.MultiDetail1);
    StyleDetail(rows.MultiDetail2);
    StyleImage(rows.Image());
    StyleTag(rows.Tag);

    if (displayedButtons.Contains(B::Checkbox)) {
        StyleActionButton(rows.Checkbox);
        rows.Checkbox.SetTextVertAlign(ui::TextAlign::Leading);
        TKOActionButtonAppearanceData& data = rows.Checkbox.AppearanceData();
        if (checkboxIsText) {
            // In text form the check box gives up the standard font for its foreground and uses
            // size 18 instead of the 28 set by StyleActionButton.
            data.useStandardFontForForegroundGlyph = false;
            data.ForeGroundGlyphSize = 18;
        } else {
            // In glyph form both sizes are brought close together, 24 behind and 22 in front, in
            // place of 48 and 28.
            data.BackGroundGlyphSize = 24;
            data.ForeGroundGlyphSize = 22;
        }
    } else {
        rows.Checkbox.SetVisible(false);
    }

    if (displayedButtons.Contains(B::ActionButtonLeft)) {
        StyleActionButton(rows.ActionButtonLeft);
        TKOActionButtonAppearanceData& data = rows.ActionButtonLeft.AppearanceData();
        // This button departs from the common style: its text is centred, it has no border, and
        // its foreground glyph grows from 28 to 48. These lines must stay after StyleActionButton,
        // which would set the common values again.
        data.TextPosition = TKOActionButtonTextPosition::center;
        data.Font.SetSize(18);
        data.BackgroundColor = 0xFFEEEEEE;
        data.TextColor = 0xFF000000;
        data.showBorder = false;
        data.ForeGroundGlyphSize = 48;
        data.GlyphMargins = ui::Bounds(0);
        rows.ActionButtonLeft.SetVisible(true);
    } else {
        rows.ActionButtonLeft.SetVisible(false);
    }

    // Both right-hand buttons share one look, so they are handled as pairs of button and set
    // member.
    for (auto [button, which] : {std::pair{&rows.ActionButtonRight, B::ActionButtonRight},
                                 std::pair{&rows.ActionButtonMiddleRight, B::ActionButtonMiddleRight}}) {
        if (displayedButtons.Contains(which)) {
            StyleActionButton(*button);
            button->SetTextVertAlign(ui::TextAlign::Leading);
        } else {
            button->SetVisible(false);
        }
    }

    if (displayedButtons.Contains(B::ActionButtonMiddleLeft)) {
        StyleActionButton(rows.ActionButtonMiddleLeft);
        rows.ActionButtonMiddleLeft.SetTextVertAlign(ui::TextAlign::Leading);
        // A glyph needs no changes, since the common style already fits it.
        if (!middleLeftIsGlyph) {
            // A text in the standard font in place of the glyph.
            rows.ActionButtonMiddleLeft.AppearanceData().useStandardFontForForegroundGlyph = true;
            rows.ActionButtonMiddleLeft.AppearanceData().ForeGroundGlyphSize = 18;
        }
    } else {
        rows.ActionButtonMiddleLeft.SetVisible(false);
    }
    rows.EndUpdate();
}

THomeListViewSetup::THomeListViewSetup(TKOListView* listview, TAlphaColor lineColor, TAlphaColor lineColorSelected)
    : TGenericListViewSetup(lineColor, lineColorSelected) {
    listview->SetItemAppearanceClassName(QStringLiteral("TKOHomeListItemAppearance"));
    listview->SetItemEditAppearanceClassName(QStringLiteral("TKOHomeListItemAppearance"));
    listview->SetHeaderAppearanceClassName(HeaderClassName);
    listview->SetFooterAppearanceClassName(HeaderClassName);
    auto* items = dynamic_cast<TKOHomeListItemAppearance*>(listview->ItemAppearanceObjects().ItemObjects());
    auto* edits = dynamic_cast<TKOHomeListItemAppearance*>(listview->ItemAppearanceObjects().ItemEditObjects());
    for (TKOHomeListItemAppearance* rows : {items, edits})
        if (rows) rows->Image().SetVisible(true);
    listview->SetCanSwipeDelete(false);
    listview->BeginUpdate();
    listview->ItemAppearance().SetItemHeight(120);
    listview->ItemAppearance().SetItemEditHeight(120);
    // Either pointer may be null after its cast, in which case that mode is skipped. Unlike the
    // multi-detail rows, the edit rows get no extra offsets here.
    for (TKOHomeListItemAppearance* rows : {items, edits})
        if (rows) StyleRows(*rows);
    listview->SetSelected(nullptr);
    listview->EndUpdate();
}

// Separate from the base class's StyleRows, which is private and not virtual; the constructor
// above calls this one directly.
void THomeListViewSetup::StyleRows(TKOHomeListItemAppearance& rows) {
    rows.BeginUpdate();
    StyleTitle(rows.Text());
    StyleDetail(rows.MultiDetail1);
    StyleDetail(rows.MultiDetail2);
    StyleDetail(rows.TextBottom);
    // A long summary goes on in a second line of its band rather than off the row.
    rows.TextBottom.SetWordWrap(true);
    rows.TextBottom.SetTrimming(ui::TextTrimming::Character);
    StyleImage(rows.Image());
    StyleTag(rows.Tag);
    // Home rows have no set of buttons to choose from: all three are styled, which also makes them
    // visible.
    for (TKOActionButtonObjectAppearance* button : {&rows.ActionButtonRight, &rows.ActionButtonMiddleRight, &rows.ActionButtonMiddleLeft}) {
        StyleActionButton(*button);
        button->SetTextVertAlign(ui::TextAlign::Leading);
    }
    rows.EndUpdate();
}

bool HasCheckedListItem(TKOCustomListView& listview) {
    for (TKOListViewItem* row : listview.Items()) {
        // The objects are created first so that there is something to search in a row that has not
        // built them yet. The loop stops at the first ticked row, so later rows are not touched.
        row->CreateObjects();
        auto* box = dynamic_cast<TKOListItemActionButton*>(row->Objects().FindObject(TKOMultiDetailAppearanceNames::Checkbox));
        // A row without this button, or with a button that has no instance data, counts as not
        // ticked.
        if (box && box->InstanceData && box->InstanceData->ForegroundGlyph == QLatin1String("U")) return true;
    }
    return false;
}

}  // namespace listview
