/*
 * Builds the proposal workspace's controls in code and then creates the controller over them. The
 * helpers in the unnamed namespace each make one kind of control with its look; they take the
 * frame as owner and a separate parent that decides where the control is laid out. The constructor
 * works from the top of the screen downwards and then tab by tab, setting neither event handlers
 * nor business data. The controller comes last because its constructor receives the frame and
 * should find the controls in place. The factory at the end makes such a frame for a given tab.
 */
#include "screens/proposal/ProposalViewNew.h"

#include "app/NavigationHeader.h"
#include "app/StyledButtons.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DesignText.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Image.h"
#include "platform/ui/NumberText.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/TextControl.h"
#include "screens/proposal/ControllerProposalNew.h"

#include <QImage>
#include <algorithm>
#include <QPainter>
#include <QPainterPath>

namespace {

// The grids' glyphs, drawn at twice the point size: a red minus, a green plus, a
// green check mark, a light grey check mark (3 and 4 are empty).
ui::Bitmap Glyph(int index) {
    // The drawing below uses a 24-point square, while the image has 24 * 2 = 48 pixels a side. The
    // painter's scale turns points into pixels, and the bitmap scale set at the end makes the 48
    // pixels count as 24 points again, so both must use kScale.
    constexpr int kSize = 24, kScale = 2;
    QImage image(kSize * kScale, kSize * kScale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(kScale, kScale);
    // Fills a disc 20 points across (24 less 2 on each side) and leaves a white pen set, so the
    // lines a case draws afterwards come out white. Drawn the other way round, the disc would
    // cover them.
    const auto circle = [&](QColor color) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(2, 2, kSize - 4, kSize - 4));
        painter.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    };
    // The check marks are drawn without a disc, so the painter still has its default empty brush
    // and the open path is stroked, not filled.
    const auto check = [&](QColor color) {
        painter.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath path;
        path.moveTo(5, 12.5);
        path.lineTo(10, 17.5);
        path.lineTo(19, 6.5);
        painter.drawPath(path);
    };
    switch (index) {
    case TProposalViewNew::kGlyphRemove:
        circle(QColor(0xCC, 0x00, 0x00));
        painter.drawLine(QPointF(7, 12), QPointF(17, 12));
        break;
    case TProposalViewNew::kGlyphAdd:
        circle(QColor(0x00, 0x99, 0x00));
        painter.drawLine(QPointF(7, 12), QPointF(17, 12));
        painter.drawLine(QPointF(12, 7), QPointF(12, 17));
        break;
    case TProposalViewNew::kGlyphCheck: check(QColor(0x00, 0x99, 0x00)); break;
    case TProposalViewNew::kGlyphLightCheck: check(QColor(0xC8, 0xC8, 0xC8)); break;
    // Indices 3 and 4 end up here and give a fully transparent bitmap of the same size as the
    // others.
    default: break;
    }
    // Painting ends before the image is handed over, so the bitmap is made from the complete
    // drawing with no painter active on it.
    painter.end();
    ui::Bitmap bitmap(image);
    bitmap.SetBitmapScale(kScale);
    return bitmap;
}

// Left-aligned controls line up by their x position: a control placed after the
// others of its row starts right of them.
void PlaceAfterOthers(ui::Control* control, ui::Control* parent) {
    // Takes the furthest right edge among the parent's left-aligned children and adds 1: a label
    // at x 0 that is 180 wide puts the next control at 181. Without such a child the result is 0.
    // Margins are left out, as the x only has to give the right order. Call it before SetParent:
    // once parented, the control would find itself in the list and be moved past its own right
    // edge.
    float x = 0;
    for (const ui::Control* other : parent->Controls())
        if (other->Align() == ui::AlignLayout::Left) x = std::max(x, other->Position().x + other->Width() + 1);
    control->SetPosition({x, control->Position().y});
}

// The height follows the font size, so 18 gives a 28-point line and 13 gives 23. The hit test is
// off so that the text does not take taps, and a text too long for the bar is trimmed at a
// character.
ui::Text* BarText(ui::Component* owner, ui::Control* parent, const QString& name, float size, ui::TAlphaColor color) {
    auto* text = new ui::Text(owner);
    text->SetName(name);
    text->SetAlign(ui::AlignLayout::Top);
    text->SetHeight(size + 10);
    text->SetFontSize(size);
    text->SetColor(color);
    text->SetHorzTextAlign(ui::TextAlign::Center);
    text->SetTrimming(ui::TextTrimming::Character);
    text->SetHitTest(false);
    text->SetParent(parent);
    return text;
}

// Sets a width but no height, since the left or right alignment takes the height from the bar. The
// button leaves here with neither caption nor glyph.
TKelvaneImageButton* BarButton(ui::Component* owner, ui::Control* parent, const QString& name, ui::AlignLayout align) {
    auto* button = new TKelvaneImageButton(owner);
    button->SetName(name);
    button->SetAlign(align);
    button->SetWidth(50);
    button->SetMargins(ui::Bounds(4, 4, 4, 4));
    button->SetText(QString());
    button->SetGlyphMargins(ui::Bounds(0, 0, 0, -20));
    button->SetParent(parent);
    return button;
}

TKelvaneButton* TextButton(ui::Component* owner, ui::Control* parent, const QString& name, const QString& text,
                           ui::AlignLayout align, float width) {
    auto* button = new TKelvaneButton(owner);
    button->SetName(name);
    button->SetAlign(align);
    button->SetWidth(width);
    button->SetMargins(ui::Bounds(4, 6, 4, 6));
    button->SetText(text);
    button->SetFontColor(0xFF287D25);
    button->SetTextAlign(ui::TextAlign::Center);
    // Only a left-aligned button takes part in the ordering by x; a right-aligned one keeps its
    // default position.
    if (align == ui::AlignLayout::Left) PlaceAfterOthers(button, parent);
    button->SetParent(parent);
    return button;
}

// `top` sets the row's place among its siblings: the price editor passes 0, 50, 100 and 150 with a
// height of 50, so its rows stack without gaps in that order.
ui::Layout* Row(ui::Component* owner, ui::Control* parent, float top, float height) {
    auto* row = new ui::Layout(owner);
    row->SetAlign(ui::AlignLayout::Top);
    row->SetBounds(0, top, 700, height);
    row->SetParent(parent);
    return row;
}

// The label gets no name and no margins; a caller that needs them sets them on the returned
// pointer, as the incentive row does.
ui::Text* RowLabel(ui::Component* owner, ui::Control* parent, const QString& text, float width) {
    auto* label = new ui::Text(owner);
    label->SetAlign(ui::AlignLayout::Left);
    label->SetWidth(width);
    label->SetFontSize(14);
    label->SetHorzTextAlign(ui::TextAlign::Leading);
    label->SetText(text);
    label->SetHitTest(false);
    PlaceAfterOthers(label, parent);
    label->SetParent(parent);
    return label;
}

ui::Edit* NumberEdit(ui::Component* owner, ui::Control* parent, const QString& name, float width) {
    auto* edit = new ui::Edit(owner);
    edit->SetName(name);
    edit->SetAlign(ui::AlignLayout::Left);
    edit->SetWidth(width);
    edit->SetMargins(ui::Bounds(0, 6, 6, 6));
    // The accepted characters are the digits and the point. There is no minus sign among them, so
    // a negative percentage cannot be typed, and no comma, so the point is the decimal separator.
    ui::SetNumberFilter(*edit, QStringLiteral("0123456789."));
    edit->SetKeyboardType(ui::VirtualKeyboardType::NumbersAndPunctuation);
    PlaceAfterOthers(edit, parent);
    edit->SetParent(parent);
    return edit;
}

ui::ComboBox* PriceMethodBox(ui::Component* owner, ui::Control* parent, const QString& name) {
    auto* box = new ui::ComboBox(owner);
    box->SetName(name);
    box->SetAlign(ui::AlignLayout::Left);
    box->SetWidth(170);
    box->SetMargins(ui::Bounds(0, 6, 6, 6));
    // The order fixes the item indices: 0 is material and labor, 1 material only, 2 labor only.
    // Code that reads the index depends on it, so a new choice belongs at the end. Index 0 is
    // selected once the items exist, so the box starts with a choice made.
    for (const char* item : {"Material && Labor", "Material Only", "Labor Only"})
        box->Items().Add(ui::DesignText(QString::fromLatin1(item)));
    box->SetItemIndex(0);
    PlaceAfterOthers(box, parent);
    box->SetParent(parent);
    return box;
}

// The grid fills whatever its aligned siblings leave of the parent, so it needs no bounds of its
// own. Editing is off for the grid as a whole; the callers add the columns and mark them read-only
// too.
ui::Grid* CostGrid(ui::Component* owner, ui::Control* parent, const QString& name) {
    auto* grid = new ui::Grid(owner);
    grid->SetName(name);
    grid->SetAlign(ui::AlignLayout::Client);
    grid->SetRowHeight(50);
    grid->SetEditing(false);
    grid->SetParent(parent);
    return grid;
}

}  // namespace

TProposalViewNew::TProposalViewNew(ui::Component* owner, TKOApplication& application, TReportServerLink& servers)
    : TScreenFrame(owner) {
    SetName(QStringLiteral("ProposalViewNew"));
    SetSize(768, 1024);

    ImageList1 = new ui::ImageList(this);
    ImageList1->SetName(QStringLiteral("ImageList1"));
    // Adds the glyphs in index order, including the empty 3 and 4, so that a position in the list
    // equals its TGlyph value. Skipping the empty ones would move kGlyphLightCheck from 5 to 3.
    for (int i = 0; i <= kGlyphLightCheck; ++i) ImageList1->Add(Glyph(i));

    NavigationHeader1 = new TNavigationHeader(this);
    NavigationHeader1->SetAlign(ui::AlignLayout::Top);
    NavigationHeader1->SetParent(this);

    // The proposal bar: previous, the title and position, next; delete and add at the right.
    Layout6 = new ui::Layout(this);
    Layout6->SetName(QStringLiteral("Layout6"));
    Layout6->SetAlign(ui::AlignLayout::Top);
    Layout6->SetBounds(0, 64, 768, 60);
    Layout6->SetParent(this);
    Rectangle1 = new ui::Rectangle(this);
    Rectangle1->SetName(QStringLiteral("Rectangle1"));
    Rectangle1->SetAlign(ui::AlignLayout::Client);
    Rectangle1->SetFillColor(0xFFF7F7F7);
    Rectangle1->SetStrokeColor(0xFFB3B3B3);
    Rectangle1->SetSides(ui::SideBottom);
    Rectangle1->SetPadding(ui::Bounds(8, 0, 8, 0));
    Rectangle1->SetParent(Layout6);
    btnPreviousProposal = BarButton(this, Rectangle1, QStringLiteral("btnPreviousProposal"), ui::AlignLayout::Left);
    // The right-aligned controls get no x of their own, so the order of creation counts: add is
    // outermost, then delete, then a 40-point gap, then next. The gap keeps next apart from
    // delete.
    btnAddProposal = BarButton(this, Rectangle1, QStringLiteral("btnAddProposal"), ui::AlignLayout::Right);
    btnDeleteProposal = BarButton(this, Rectangle1, QStringLiteral("btnDeleteProposal"), ui::AlignLayout::Right);
    auto* spacer = new ui::Layout(this);
    spacer->SetAlign(ui::AlignLayout::Right);
    spacer->SetWidth(40);
    spacer->SetParent(Rectangle1);
    btnNextProposal = BarButton(this, Rectangle1, QStringLiteral("btnNextProposal"), ui::AlignLayout::Right);
    auto* titles = new ui::Layout(this);
    titles->SetName(QStringLiteral("layProposalTitles"));
    // Takes the width left between the previous and next buttons, so the two title lines are
    // centred in that space and not in the whole bar.
    titles->SetAlign(ui::AlignLayout::Client);
    titles->SetPadding(ui::Bounds(0, 6, 0, 4));
    titles->SetParent(Rectangle1);
    lblTitle = BarText(this, titles, QStringLiteral("lblTitle"), 18, 0xFF222222);
    lblTitle->SetFontStyle(ui::FontBold);
    lblTitle->SetPosition({0, 0});
    lblSubTitle = BarText(this, titles, QStringLiteral("lblSubTitle"), 13, 0xFF555555);
    // A y of 40 only has to be greater than the title's 0 to keep this line below it; the top
    // alignment does the actual placing.
    lblSubTitle->SetPosition({0, 40});

    tcProposalView = new ui::TabControl(this);
    tcProposalView->SetName(QStringLiteral("tcProposalView"));
    tcProposalView->SetAlign(ui::AlignLayout::Client);
    tcProposalView->SetTabHeight(50);
    tcProposalView->SetParent(this);
    tabProposedItemCost = tcProposalView->Add(QStringLiteral("Proposed Item Cost"));
    tabProposedItemCost->SetName(QStringLiteral("tabProposedItemCost"));
    tabOtherCostSavings = tcProposalView->Add(QStringLiteral("Other Cost / Savings"));
    tabOtherCostSavings->SetName(QStringLiteral("tabOtherCostSavings"));
    tabCostSavingAnalysis = tcProposalView->Add(QStringLiteral("Cost Saving Analysis"));
    tabCostSavingAnalysis->SetName(QStringLiteral("tabCostSavingAnalysis"));

    // ---- the item tab
    layFilters = new ui::Layout(this);
    layFilters->SetName(QStringLiteral("layFilters"));
    layFilters->SetAlign(ui::AlignLayout::Top);
    layFilters->SetBounds(0, 0, 768, 50);
    layFilters->SetPadding(ui::Bounds(8, 0, 8, 0));
    layFilters->SetParent(tabProposedItemCost);
    btnEditPrice = TextButton(this, layFilters, QStringLiteral("btnEditPrice"), QStringLiteral("Edit Price"),
                              ui::AlignLayout::Right, 100);
    laySearchFilter = new ui::Layout(this);
    laySearchFilter->SetName(QStringLiteral("laySearchFilter"));
    laySearchFilter->SetAlign(ui::AlignLayout::Left);
    laySearchFilter->SetBounds(0, 0, 300, 50);
    laySearchFilter->SetParent(layFilters);
    edtSearch = new ui::Edit(this);
    edtSearch->SetName(QStringLiteral("edtSearch"));
    edtSearch->SetAlign(ui::AlignLayout::Client);
    edtSearch->SetMargins(ui::Bounds(0, 8, 6, 8));
    edtSearch->SetTextPrompt(QStringLiteral("Filter by Name"));
    edtSearch->SetParent(laySearchFilter);
    auto* clear = new ui::ClearEditButton(this);
    clear->SetParent(edtSearch);
    layClassFilter = new ui::Layout(this);
    layClassFilter->SetName(QStringLiteral("layClassFilter"));
    layClassFilter->SetAlign(ui::AlignLayout::Left);
    // The x of 310 lies beyond the search filter's right edge (0 + 300), which keeps this filter
    // to the right of it.
    layClassFilter->SetBounds(310, 0, 300, 50);
    layClassFilter->SetParent(layFilters);
    btnChangeClassTypeFilter = TextButton(this, layClassFilter, QStringLiteral("btnChangeClassTypeFilter"),
                                          QStringLiteral("..."), ui::AlignLayout::Right, 44);
    edtFilterClassType = new ui::Edit(this);
    edtFilterClassType->SetName(QStringLiteral("edtFilterClassType"));
    edtFilterClassType->SetAlign(ui::AlignLayout::Client);
    edtFilterClassType->SetMargins(ui::Bounds(0, 8, 0, 8));
    // The user cannot type here: the field only displays the chosen types, and the "..." button
    // beside it is there to change them.
    edtFilterClassType->SetReadOnly(true);
    edtFilterClassType->SetTextPrompt(QStringLiteral("Filter by Type"));
    edtFilterClassType->SetParent(layClassFilter);

    layPopupPriceEditor = new ui::Rectangle(this);
    layPopupPriceEditor->SetName(QStringLiteral("layPopupPriceEditor"));
    layPopupPriceEditor->SetAlign(ui::AlignLayout::Top);
    // The height of 200 holds the four 50-point rows made below, and the y of 50 puts the panel
    // right under the filter row. A further row needs a greater height here and a greater y for
    // the grid headline, which starts at 50 + 200 = 250.
    layPopupPriceEditor->SetBounds(0, 50, 768, 200);
    layPopupPriceEditor->SetFillColor(0xFFF4F4F4);
    layPopupPriceEditor->SetStrokeColor(0xFFB3B3B3);
    layPopupPriceEditor->SetSides(ui::SideBottom | ui::SideTop);
    layPopupPriceEditor->SetPadding(ui::Bounds(8, 0, 8, 0));
    // The panel starts hidden, so the tab opens with the filters and the grid only.
    layPopupPriceEditor->SetVisible(false);
    layPopupPriceEditor->SetParent(tabProposedItemCost);
    ui::Layout* fundingRow = Row(this, layPopupPriceEditor, 0, 50);
    cbFundingSource = new ui::ComboBox(this);
    cbFundingSource->SetName(QStringLiteral("cbFundingSource"));
    cbFundingSource->SetAlign(ui::AlignLayout::Left);
    cbFundingSource->SetWidth(360);
    cbFundingSource->SetMargins(ui::Bounds(0, 6, 6, 6));
    cbFundingSource->SetParent(fundingRow);
    lblFundingSourcePrompt = new ui::Text(this);
    lblFundingSourcePrompt->SetName(QStringLiteral("lblFundingSourcePrompt"));
    // Lies over the left part of the funding source box as its placeholder. Its height of 38 is
    // the row's 50 less the box's margins of 6 above and below. With the hit test off, a tap on
    // the words reaches the box beneath.
    lblFundingSourcePrompt->SetBounds(10, 6, 200, 38);
    lblFundingSourcePrompt->SetFontSize(14);
    lblFundingSourcePrompt->SetColor(0xFF8E8E93);
    lblFundingSourcePrompt->SetHorzTextAlign(ui::TextAlign::Leading);
    lblFundingSourcePrompt->SetText(QStringLiteral("Allocation"));
    lblFundingSourcePrompt->SetHitTest(false);
    lblFundingSourcePrompt->SetParent(fundingRow);
    ui::Layout* marginRow = Row(this, layPopupPriceEditor, 50, 50);
    RowLabel(this, marginRow, QStringLiteral("Margin [%]"), 180);
    edtMargin = NumberEdit(this, marginRow, QStringLiteral("edtMargin"), 100);
    cbMarginSelector = PriceMethodBox(this, marginRow, QStringLiteral("cbMarginSelector"));
    btnApplyMargin = TextButton(this, marginRow, QStringLiteral("btnApplyMargin"), QStringLiteral("Apply"),
                                ui::AlignLayout::Left, 80);
    ui::Layout* taxRow = Row(this, layPopupPriceEditor, 100, 50);
    RowLabel(this, taxRow, QStringLiteral("Tax [%]"), 180);
    edtTax = NumberEdit(this, taxRow, QStringLiteral("edtTax"), 100);
    cbTaxSelector = PriceMethodBox(this, taxRow, QStringLiteral("cbTaxSelector"));
    btnApplyTax = TextButton(this, taxRow, QStringLiteral("btnApplyTax"), QStringLiteral("Apply"), ui::AlignLayout::Left, 80);
    ui::Layout* incentiveRow = Row(this, layPopupPriceEditor, 150, 50);
    RowLabel(this, incentiveRow, QStringLiteral("Allocation Incentive [%]"), 180);
    edtFundingSourceIncentivePercentage =
        NumberEdit(this, incentiveRow, QStringLiteral("edtFundingSourceIncentivePercentage"), 100);
    btnApplyFundingSourceIncentivePercentage =
        TextButton(this, incentiveRow, QStringLiteral("btnApplyFundingSourceIncentivePercentage"), QStringLiteral("Apply"),
                   ui::AlignLayout::Left, 80);
    // RowLabel sets no margins, so the 10-point gap after the Apply button is added on the
    // returned label.
    RowLabel(this, incentiveRow, QStringLiteral("-> Incentive amount"), 150)->SetMargins(ui::Bounds(10, 0, 0, 0));
    // Created empty: the amount is a result to be displayed, not a caption, and the label is named
    // so that it can be found.
    lblFundingSourceIncentiveAmkount = RowLabel(this, incentiveRow, QString(), 140);
    lblFundingSourceIncentiveAmkount->SetName(QStringLiteral("lblFundingSourceIncentiveAmkount"));

    layGridHeadline = new ui::Layout(this);
    layGridHeadline->SetName(QStringLiteral("layGridHeadline"));
    layGridHeadline->SetAlign(ui::AlignLayout::Top);
    layGridHeadline->SetBounds(0, 250, 768, 44);
    layGridHeadline->SetParent(tabProposedItemCost);
    cbGrouping = new ui::ComboBox(this);
    cbGrouping->SetName(QStringLiteral("cbGrouping"));
    cbGrouping->SetBounds(8, 6, 170, 32);
    cbGrouping->SetParent(layGridHeadline);
    lblAmbiguous = new ui::Text(this);
    lblAmbiguous->SetName(QStringLiteral("lblAmbiguous"));
    // Starts 8 points right of the grouping box, whose right edge is at 8 + 170 = 178. The label
    // has no text yet, so nothing red shows at first.
    lblAmbiguous->SetBounds(186, 6, 260, 32);
    lblAmbiguous->SetFontSize(13);
    lblAmbiguous->SetColor(0xFFCC0000);
    lblAmbiguous->SetHorzTextAlign(ui::TextAlign::Leading);
    lblAmbiguous->SetHitTest(false);
    lblAmbiguous->SetParent(layGridHeadline);
    // Makes a bold heading for a group of grid columns. Both headings are created at x 0 and would
    // overlap there; the constructor does not give them their final x.
    const auto headline = [&](const QString& name, const QString& text) {
        auto* label = new ui::Text(this);
        label->SetName(name);
        label->SetBounds(0, 14, 120, 30);
        label->SetFontSize(15);
        label->SetFontStyle(ui::FontBold);
        label->SetHorzTextAlign(ui::TextAlign::Leading);
        label->SetText(text);
        label->SetHitTest(false);
        label->SetParent(layGridHeadline);
        return label;
    };
    lblPrice = headline(QStringLiteral("lblPrice"), QStringLiteral("Price"));
    lblCost = headline(QStringLiteral("lblCost"), QStringLiteral("Cost"));

    sgProposedItems = CostGrid(this, tabProposedItemCost, QStringLiteral("sgProposedItems"));
    sgProposedItems->SetImages(ImageList1);
    sgProposedItems->SetFontSize(13);
    // One header per column, in the order of the controller's column constants; the loop reads
    // kColumnCount entries, so the array must have at least that many. Material, Labor and Total
    // occur twice, first for prices and then for costs, and only the Price and Cost headings above
    // the grid tell them apart.
    const char* const headers[] = {"", "Proposed Item", "Qty", "Material", "Labor", "Tax", "Total", "Material", "Labor", "Total"};
    for (int col = 0; col < TControllerProposalNew::kColumnCount; ++col) {
        // The cast gives both branches of the conditional the common type ui::Column*; two
        // unrelated derived pointers would not compile.
        ui::Column* column = col == TControllerProposalNew::colPiCheckbox ? static_cast<ui::Column*>(new ui::GlyphColumn)
                                                                            : new ui::StringColumn;
        column->SetHeader(QString::fromLatin1(headers[col]));
        // From the quantity column on the cells hold numbers, which line up at the right. This
        // relies on the text columns having lower indices than colPiQty.
        if (col >= TControllerProposalNew::colPiQty) column->SetHorzAlign(ui::TextAlign::Trailing);
        column->SetReadOnly(true);
        sgProposedItems->AddColumn(column);
    }

    // ---- the other cost and savings tab: "Costs" over its grid, "Savings" over the other
    auto* costsLayout = new ui::Layout(this);
    costsLayout->SetName(QStringLiteral("layAdditionalCosts"));
    costsLayout->SetAlign(ui::AlignLayout::Top);
    // The costs get a fixed 380 points, caption included, and the savings below take the rest of
    // the tab.
    costsLayout->SetHeight(380);
    costsLayout->SetParent(tabOtherCostSavings);
    // `top` orders the caption among its siblings: 0 heads the costs layout, while 380 puts the
    // savings caption under that layout, which is 380 high and shares the tab with it.
    const auto caption = [&](ui::Control* parent, const QString& name, const QString& text, float top) {
        auto* label = new ui::Text(this);
        label->SetName(name);
        label->SetAlign(ui::AlignLayout::Top);
        label->SetBounds(0, top, 768, 40);
        label->SetMargins(ui::Bounds(8, 0, 8, 0));
        label->SetFontSize(16);
        label->SetFontStyle(ui::FontBold);
        label->SetHorzTextAlign(ui::TextAlign::Leading);
        label->SetText(text);
        label->SetHitTest(false);
        label->SetParent(parent);
    };
    // Both grids come from here, so their columns stay alike: 0 the glyph, 1 the cost type, 2 the
    // cost.
    const auto additionalGrid = [&](ui::Control* parent, const QString& name) {
        ui::Grid* grid = CostGrid(this, parent, name);
        grid->SetImages(ImageList1);
        grid->SetFontSize(14);
        grid->AddColumn(new ui::GlyphColumn);
        for (const char* header : {"Cost Type", "Cost"}) {
            auto* column = new ui::StringColumn;
            column->SetHeader(QString::fromLatin1(header));
            column->SetReadOnly(true);
            grid->AddColumn(column);
        }
        // The loop covers the two text columns only, so the glyph column is made read-only
        // separately. Both calls go by column index and must follow the AddColumn calls.
        grid->Columns(0)->SetReadOnly(true);
        grid->Columns(2)->SetHorzAlign(ui::TextAlign::Trailing);
        return grid;
    };
    caption(costsLayout, QStringLiteral("lblAdditionalCosts"), QStringLiteral("Costs"), 0);
    sgAdditionalCosts = additionalGrid(costsLayout, QStringLiteral("sgAdditionalCosts"));
    caption(tabOtherCostSavings, QStringLiteral("lblAdditionalSavings"), QStringLiteral("Savings"), 380);
    sgAdditionalSavings = additionalGrid(tabOtherCostSavings, QStringLiteral("sgAdditionalSavings"));

    // ---- the analysis tab
    layReportSelection = new ui::Layout(this);
    layReportSelection->SetName(QStringLiteral("layReportSelection"));
    layReportSelection->SetAlign(ui::AlignLayout::Top);
    layReportSelection->SetHeight(50);
    layReportSelection->SetPadding(ui::Bounds(8, 0, 8, 0));
    layReportSelection->SetParent(tabCostSavingAnalysis);
    RowLabel(this, layReportSelection, QStringLiteral("Select a Report from the list"), 220);
    cbReports = new ui::ComboBox(this);
    cbReports->SetName(QStringLiteral("cbReports"));
    cbReports->SetAlign(ui::AlignLayout::Client);
    cbReports->SetMargins(ui::Bounds(0, 8, 0, 8));
    cbReports->SetParent(layReportSelection);
    layUtilityMissing = new ui::Layout(this);
    layUtilityMissing->SetName(QStringLiteral("layUtilityMissing"));
    layUtilityMissing->SetAlign(ui::AlignLayout::Top);
    // The y of 50 places this row directly under the 50-point report selection. It starts hidden,
    // and its button with it.
    layUtilityMissing->SetBounds(0, 50, 768, 50);
    layUtilityMissing->SetVisible(false);
    layUtilityMissing->SetParent(tabCostSavingAnalysis);
    btnEditUtilities = TextButton(this, layUtilityMissing, QStringLiteral("btnEditUtilities"),
                                  QStringLiteral("Edit Utilities"), ui::AlignLayout::Left, 140);
    // TextButton gives a green font meant for an unfilled button; on the filled one the text is
    // switched to white to stay readable.
    btnEditUtilities->SetShowFill(true);
    btnEditUtilities->SetFontColor(0xFFFFFFFF);
    layBrowser = new ui::Layout(this);
    layBrowser->SetName(QStringLiteral("layBrowser"));
    // Fills the tab below the rows above it and is the area meant for the report.
    layBrowser->SetAlign(ui::AlignLayout::Client);
    layBrowser->SetParent(tabCostSavingAnalysis);
    lblReportUnavailable = new ui::Text(this);
    lblReportUnavailable->SetName(QStringLiteral("lblReportUnavailable"));
    lblReportUnavailable->SetAlign(ui::AlignLayout::Top);
    lblReportUnavailable->SetHeight(160);
    lblReportUnavailable->SetMargins(ui::Bounds(24, 24, 24, 0));
    lblReportUnavailable->SetFontSize(18);
    lblReportUnavailable->SetHorzTextAlign(ui::TextAlign::Leading);
    lblReportUnavailable->SetVertTextAlign(ui::TextAlign::Leading);
    lblReportUnavailable->SetWordWrap(true);
    lblReportUnavailable->SetHitTest(false);
    // Hidden at first. As a child of layBrowser it takes the report's place and not that of the
    // report list above it.
    lblReportUnavailable->SetVisible(false);
    lblReportUnavailable->SetParent(layBrowser);

    // Must stay the last step: the controller's constructor gets this frame, and a control made
    // after it would still be null there. The member is assigned only when that constructor
    // returns, so Controller() gives null and ProposalController() must not be called while it
    // runs.
    controller = std::make_unique<TControllerProposalNew>(application, *this, servers);
}

// Defined here because the header only forward-declares the controller, and unique_ptr needs the
// complete type to delete it. As a member, the controller is destroyed before the base class part
// of the frame.
TProposalViewNew::~TProposalViewNew() = default;

// The frame keeps ownership: the pointer is valid only as long as the frame lives and must not be
// deleted by the caller.
TViewControllerBaseImpl* TProposalViewNew::Controller() { return controller.get(); }

// Passes the call on without a null check, so it may only be called on a fully constructed frame.
void TProposalViewNew::ProgramClosing() { controller->ProgramClosing(); }

TScreenFactory ProposalViewNewScreen(TKOApplication& application, TReportServerLink& servers) {
    // The lambda holds references, not copies, so the application and the link must outlive the
    // returned factory as well as the frames it makes. Each call builds a new frame.
    return [&application, &servers](ui::Control* tab) -> TScreenFrame* {
        // The tab is passed as owner and then set as parent, so the caller gets a plain pointer to
        // a frame already in place. The controller's constructor has finished by the time
        // SetParent runs and so cannot count on this parent.
        auto* frame = new TProposalViewNew(tab, application, servers);
        frame->SetParent(tab);
        return frame;
    };
}
