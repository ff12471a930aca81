/*
 * Builds a filter bar in its constructor and turns edits of its search field into one notification
 * for the host. The controls are owned by the header, while their parents and alignment decide
 * where they lie: counts at the left, search field and check box at the right. Both text events of
 * the field run through edtSearchChange, which updates the clear button and then calls OnChange.
 * Clearing takes the same path, by way of the field's own event.
 */
#include "screens/frames/SearchHeader.h"

#include "app/StyledButtons.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Edit.h"
#include "screens/frames/FrameParts.h"

TSearchHeader::TSearchHeader(ui::Component* owner) : ui::Layout(owner) {
    SetName(QStringLiteral("SearchHeader1"));
    SetAlign(ui::AlignLayout::Top);
    SetSize(768, kHeight);

    Rectangle1 = new ui::Rectangle(this);
    Rectangle1->SetName(QStringLiteral("Rectangle1"));
    Rectangle1->SetAlign(ui::AlignLayout::Client);
    Rectangle1->SetFillKind(ui::BrushKind::None);
    // The 10 above and below leave 28 of the bar's height of 48, the height given to the search
    // field.
    Rectangle1->SetPadding(ui::Bounds(0, 10, 20, 10));
    // The bar's lines above and below it.
    Rectangle1->SetStrokeColor(kLineColor);
    Rectangle1->SetSides(ui::SideTop | ui::SideBottom);
    Rectangle1->SetParent(this);

    Layout1 = new ui::Layout(this);
    Layout1->SetName(QStringLiteral("Layout1"));
    Layout1->SetAlign(ui::AlignLayout::Left);
    Layout1->SetWidth(213);
    Layout1->SetMargins(ui::Bounds(20, 0, 0, 0));
    Layout1->SetParent(Rectangle1);

    lblCount = frames::AddLabel(this, Layout1, QStringLiteral("lblCount"), ui::AlignLayout::Left, 15, 0xFF333333);
    lblCount->SetFontStyle(ui::FontBold);
    lblCount->SetAutoSize(true);
    lblAdditionalCount = frames::AddLabel(this, Layout1, QStringLiteral("lblAdditionalCount"), ui::AlignLayout::Left,
                                          15, kAdditionalCountColor);
    // The far-right starting position only sets the order among the left-aligned labels; alignment
    // then places it beside lblCount, whose width follows its text.
    lblAdditionalCount->SetBounds(100000, 0, 120, 28);  // after lblCount
    lblAdditionalCount->SetMargins(ui::Bounds(8, 0, 0, 0));

    Rectangle2 = new ui::Rectangle(this);
    Rectangle2->SetName(QStringLiteral("Rectangle2"));
    Rectangle2->SetAlign(ui::AlignLayout::Right);
    Rectangle2->SetWidth(252);
    Rectangle2->SetFillColor(0xFFFFFFFF);
    Rectangle2->SetStrokeKind(ui::BrushKind::None);
    Rectangle2->SetParent(Rectangle1);

    edtSearch = new ui::Edit(this);
    edtSearch->SetName(QStringLiteral("edtSearch"));
    edtSearch->SetAlign(ui::AlignLayout::Right);
    edtSearch->SetSize(252, 28);
    edtSearch->SetFontSize(14);
    edtSearch->SetTextPrompt(QStringLiteral("Search"));
    // The handler uses btnClear, which is created further down, so the field's text must not be
    // set before that.
    edtSearch->OnChangeTracking = [this](rtl::TObject* sender) { edtSearchChange(sender); };
    edtSearch->OnTyping = [this](rtl::TObject* sender) { edtSearchChange(sender); };
    edtSearch->SetParent(Rectangle2);

    // Inside the field, from its right end: the magnifier, then the clear button.
    btnSearchIcon = frames::AddSearchMagnifier(this, edtSearch, QStringLiteral("btnSearchIcon"));
    btnSearchIcon->SetMiddleGlyph(QStringLiteral("h"));
    // An alpha of zero makes this glyph fully transparent.
    btnSearchIcon->SetMiddleGlyphColor(0x00000000);
    btnSearchIcon->SetMiddleGlyphSize(48);
    btnClear = frames::AddSearchClearButton(this, edtSearch, QStringLiteral("btnClear"));
    btnClear->OnClick = [this](rtl::TObject* sender) { btnClearClick(sender); };

    chbAdditional = new ui::CheckBox(this);
    chbAdditional->SetName(QStringLiteral("chbAdditional"));
    chbAdditional->SetAlign(ui::AlignLayout::Right);
    // Here the far-left position sets the order among the right-aligned controls, with Rectangle2
    // keeping the outer place.
    chbAdditional->SetBounds(-100000, 0, 120, 28);  // left of the search field
    chbAdditional->SetMargins(ui::Bounds(0, 0, 12, 0));
    chbAdditional->SetVisible(false);
    chbAdditional->SetParent(Rectangle1);
}

void TSearchHeader::edtSearchChange(rtl::TObject*) {
    // Updated before the host is told, so OnChange already finds the button matching the text.
    btnClear->SetVisible(!edtSearch->GetText().isEmpty());
    if (OnChange) OnChange(edtSearch);
}

// OnChange is not called here: the emptied field raises its change event, which also hides this
// button.
void TSearchHeader::btnClearClick(rtl::TObject*) { edtSearch->SetText(QString()); }
