// The frame of the drawings screen, built in code: header, tile row, drawing area with
// its title, tool bar and paint box (holding the option callout), and the area dialog
// over everything.

#include "screens/drawings/DrawingsScreen.h"

#include "app/NavigationHeader.h"
#include "app/StyledButtons.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CalloutPanel.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/Font.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ScrollBox.h"
#include "screens/frames/FrameParts.h"

namespace {

// The drawing area and the area dialog both use this colour, so a change here recolours the two
// together.
constexpr ui::TAlphaColor kDrawingAreaColor = 0xFFFFFABD;
constexpr ui::TAlphaColor kCaptionColor = 0xFF333333;
constexpr float kToolWidth = 50;
// The caption takes 20 of these 73 units, which leaves a field 53 high for the glyph or shape
// above it.
constexpr float kToolHeight = 73;
constexpr float kToolCaptionHeight = 20;

// Hit testing is off so that a tap on the text reaches the tile or panel behind it. Only alignment
// is set here, not size: a caller that aligns the text to an edge sets its height or width
// afterwards, as the tool captions do with their height of 20.
ui::Text* AddText(ui::Component* owner, ui::Control* parent, const QString& name, ui::AlignLayout align, float size,
                  ui::TAlphaColor color, const QString& text) {
    auto* t = new ui::Text(owner);
    t->SetName(name);
    t->SetAlign(align);
    t->SetFontSize(size);
    t->SetColor(color);
    t->SetText(text);
    t->SetHitTest(false);
    t->SetParent(parent);
    return t;
}

// The caption's name is built from the tile's, so the tile must be named before this is called:
// tile "pPen" gives "lblpPen".
ui::Text* AddToolCaption(ui::Component* owner, ui::Control* tile, const QString& caption) {
    ui::Text* text = AddText(owner, tile, QStringLiteral("lbl") + tile->Name(), ui::AlignLayout::Bottom, 12, kCaptionColor,
                             caption);
    text->SetHeight(kToolCaptionHeight);
    text->SetWordWrap(false);
    return text;
}

// A tool tile of the tool bar: a rectangle with a glyph of the icon font over its
// caption. `x` orders tiles of one side of the bar.
ui::Rectangle* AddToolTile(ui::Component* owner, ui::Control* bar, const QString& name, ui::AlignLayout align, float x,
                           const QString& glyph, float glyphSize, const QString& caption, ui::Text** glyphText = nullptr) {
    auto* tile = new ui::Rectangle(owner);
    tile->SetName(name);
    tile->SetBounds(x, 0, kToolWidth, kToolHeight);
    tile->SetAlign(align);
    // The gap of 8 goes on the side facing the middle of the bar, so the outermost tile of either
    // group sits flush with the bar's end.
    tile->SetMargins(align == ui::AlignLayout::Left ? ui::Bounds(0, 0, 8, 0) : ui::Bounds(8, 0, 0, 0));
    tile->SetXRadius(6);
    tile->SetYRadius(6);
    tile->SetParent(bar);
    AddToolCaption(owner, tile, caption);
    // The suffix makes the glyph's name, for example "pPen" and "pPendraw", the same name the
    // frame's field for the pen glyph has.
    ui::Text* text = AddText(owner, tile, name + QStringLiteral("draw"), ui::AlignLayout::Client, glyphSize, kCaptionColor,
                             glyph);
    text->SetFontFamily(ui::IconFontFamily());
    text->SetWordWrap(false);
    // Most callers leave the pointer null. The pen passes one to keep its glyph in a field, and
    // Delete passes one to recolour its glyph.
    if (glyphText) *glyphText = text;
    return tile;
}

// A tile of the tool bar whose shape is the button (the circle and rectangle tools).
ui::Layout* AddShapeTile(ui::Component* owner, ui::Control* bar, const QString& name, float x, const QString& caption,
                         ui::Rectangle* shape, const ui::RectF& shapeBounds) {
    // The caller creates and names the shape; this function only places it in the tile. The tile
    // stands on the left side of the bar, so its gap of 8 is on the right.
    auto* tile = new ui::Layout(owner);
    tile->SetName(name);
    tile->SetBounds(x, 0, kToolWidth, kToolHeight);
    tile->SetAlign(ui::AlignLayout::Left);
    tile->SetMargins(ui::Bounds(0, 0, 8, 0));
    // The layout takes the taps for the whole tile, since the caption and the shape both have hit
    // testing turned off. Without this line a tap on the circle or rectangle tool would have no
    // target in the tile.
    tile->SetHitTest(true);
    tile->SetParent(bar);
    AddToolCaption(owner, tile, caption);
    shape->SetBounds(shapeBounds.left, shapeBounds.top, shapeBounds.Width(), shapeBounds.Height());
    shape->SetHitTest(false);
    shape->SetParent(tile);
    return tile;
}

// Makes an empty column for option buttons. Its height of 148 is the callout's 169 less the
// padding of 5 above and below and the pointer length of 11. The x value sets the order of the
// left-aligned columns.
ui::FlowLayout* AddOptionGroup(ui::Component* owner, ui::Control* callout, const QString& name, float x, float width) {
    auto* group = new ui::FlowLayout(owner);
    group->SetName(name);
    group->SetBounds(x, 0, width, 148);
    group->SetAlign(ui::AlignLayout::Left);
    group->SetParent(callout);
    return group;
}

}  // namespace

// Draws an ellipse in the rectangle's own shape area, so it is a true circle only when that area
// is square. The fill goes first and the ring over it. A stroke of kind None or of zero thickness
// draws no ring, which lets an option button show or hide its ring through the stroke alone.
void TCircleShape::Paint(ui::Canvas& canvas) {
    const float opacity = AbsoluteOpacity();
    const ui::RectF r = ShapeRect();
    canvas.FillEllipse(r, opacity, Fill());
    if (Stroke().kind != ui::BrushKind::None && Stroke().thickness > 0) canvas.DrawEllipse(r, opacity, Stroke());
}

// Builds the tile without an id, a glyph or a caption text; whoever adds the tile fills these in.
// Every child has hit testing off, so a tap anywhere in the 90 by 90 square lands on the tile
// itself.
TDrawingTile::TDrawingTile(ui::Component* owner) : ui::Layout(owner) {
    SetSize(TControllerDrawings::kTileSize, TControllerDrawings::kTileSize);
    SetHitTest(true);
    // Added before the two texts so that the selection colour lies behind them.
    rect = new ui::Rectangle(this);
    rect->SetAlign(ui::AlignLayout::Contents);
    rect->SetHitTest(false);
    rect->SetXRadius(6);
    rect->SetYRadius(6);
    rect->SetParent(this);
    glyph = AddText(this, this, QStringLiteral("glyph"), ui::AlignLayout::Top, 40, kCaptionColor, QString());
    glyph->SetHeight(40);
    glyph->SetFontFamily(ui::IconFontFamily());
    glyph->SetWordWrap(false);
    // The glyph's 40 units leave 50 of the tile's 90 for the caption. A long drawing name wraps
    // within that space and is then cut at a character.
    caption = AddText(this, this, QStringLiteral("caption"), ui::AlignLayout::Client, 12, kCaptionColor, QString());
    caption->SetWordWrap(true);
    caption->SetTrimming(ui::TextTrimming::Character);
    caption->SetPadding(ui::Bounds(2, 0, 2, 2));
}

// Builds every control at a nominal size of 768 by 1024; alignment then fits them to the real
// size. Among controls aligned to the same edge, the positions given in SetBounds serve as their
// order, and controls added later lie over earlier ones.
TDrawings::TDrawings(ui::Component* owner, TKOApplication& application) : TScreenFrame(owner) {
    SetName(QStringLiteral("Drawings"));
    SetSize(768, 1024);
    SetAlign(ui::AlignLayout::Client);

    auto* background = new ui::Rectangle(this);
    background->SetName(QStringLiteral("rectBackground"));
    background->SetAlign(ui::AlignLayout::Contents);
    background->SetFillColor(0xFFFFFFFF);
    background->SetStrokeKind(ui::BrushKind::None);
    background->SetHitTest(false);
    background->SetParent(this);

    NavigationHeader1 = new TNavigationHeader(this);
    NavigationHeader1->SetAlign(ui::AlignLayout::Top);
    NavigationHeader1->SetBounds(0, 0, 768, TNavigationHeader::kHeight);
    NavigationHeader1->SetParent(this);

    VertScrollBox1 = new ui::VertScrollBox(this);
    VertScrollBox1->SetName(QStringLiteral("VertScrollBox1"));
    VertScrollBox1->SetAlign(ui::AlignLayout::Top);
    // The height of 103 shows one full row of 90-unit tiles; further rows are reached by
    // scrolling.
    VertScrollBox1->SetBounds(0, 100, 768, 103);
    VertScrollBox1->SetMargins(ui::Bounds(0, 10, 0, 0));
    VertScrollBox1->SetParent(this);
    fldrawings = new ui::FlowLayout(this);
    fldrawings->SetName(QStringLiteral("fldrawings"));
    fldrawings->SetAlign(ui::AlignLayout::Top);
    // With these gaps and the left padding of 5, a width of 768 holds seven tiles in a row: 5 + 7
    // * 90 + 6 * 10 = 695. An eighth would need 795 and goes to the next row.
    fldrawings->SetHorizontalGap(10);
    fldrawings->SetVerticalGap(10);
    fldrawings->SetBounds(0, 0, 768, 100);
    fldrawings->SetPadding(ui::Bounds(5, 0, 0, 0));
    fldrawings->SetParent(VertScrollBox1);

    lblUnreadable = AddText(this, this, QStringLiteral("lblUnreadable"), ui::AlignLayout::Top, 16, 0xFFC00000,
                            QString::fromLatin1(TControllerDrawings::kDrawingsUnreadable));
    // The position of 300 puts the message below the tile strip, which starts at 100. It stays
    // hidden unless the stored drawings turn out to be unreadable.
    lblUnreadable->SetBounds(0, 300, 768, 80);
    lblUnreadable->SetMargins(ui::Bounds(30, 20, 30, 0));
    lblUnreadable->SetWordWrap(true);
    lblUnreadable->SetHorzTextAlign(ui::TextAlign::Leading);
    lblUnreadable->SetVisible(false);

    Rectangle1 = new ui::Rectangle(this);
    Rectangle1->SetName(QStringLiteral("Rectangle1"));
    Rectangle1->SetAlign(ui::AlignLayout::Client);
    Rectangle1->SetFillColor(kDrawingAreaColor);
    Rectangle1->SetStrokeKind(ui::BrushKind::None);
    Rectangle1->SetMargins(ui::Bounds(0, 6, 0, 0));
    // The side padding of 10 leaves 748 of the 768 units, the width given to the title row and the
    // tool bar below.
    Rectangle1->SetPadding(ui::Bounds(10, 6, 10, 0));
    Rectangle1->SetParent(this);

    layTitle = new ui::Layout(this);
    layTitle->SetName(QStringLiteral("layTitle"));
    layTitle->SetAlign(ui::AlignLayout::Top);
    layTitle->SetBounds(0, 0, 748, 40);
    layTitle->SetParent(Rectangle1);
    lblTitle = AddText(this, layTitle, QStringLiteral("lblTitle"), ui::AlignLayout::Left, 18, kCaptionColor,
                       QStringLiteral("Drawing"));
    lblTitle->SetFontStyle(ui::FontBold);
    // A left-aligned label needs its own width; the title's edit box takes the remaining 658 of
    // 748.
    lblTitle->SetWidth(90);
    lblTitle->SetWordWrap(false);
    lblTitle->SetHorzTextAlign(ui::TextAlign::Leading);
    edtTitle = new ui::Edit(this);
    edtTitle->SetName(QStringLiteral("edtTitle"));
    edtTitle->SetAlign(ui::AlignLayout::Client);
    edtTitle->SetMargins(ui::Bounds(0, 4, 0, 4));
    edtTitle->SetParent(layTitle);

    Layout6 = new ui::Layout(this);
    Layout6->SetName(QStringLiteral("Layout6"));
    Layout6->SetAlign(ui::AlignLayout::Top);
    Layout6->SetBounds(0, 50, 748, kToolHeight);
    Layout6->SetMargins(ui::Bounds(0, 6, 0, 0));
    Layout6->SetParent(Rectangle1);
    imgSelect = AddToolTile(this, Layout6, QStringLiteral("imgSelect"), ui::AlignLayout::Left, 0, QStringLiteral("["), 36,
                            QStringLiteral("View"));
    pLinkArea = AddToolTile(this, Layout6, QStringLiteral("pLinkArea"), ui::AlignLayout::Left, 60, QStringLiteral("e"), 48,
                            QStringLiteral("Area"));
    // The pen glyph (the form's "&&" is the escaped form of one ampersand).
    pPen = AddToolTile(this, Layout6, QStringLiteral("pPen"), ui::AlignLayout::Left, 120, QStringLiteral("&"), 32,
                       QStringLiteral("Pen"), &pPendraw);
    // The circle and rectangle tools use the shape itself as their picture instead of a glyph, so
    // it can carry the tool's colours.
    pCircle = new TCircleShape(this);
    pCircle->SetName(QStringLiteral("pCircle"));
    // The bounds run from 7 to 43 and from 10 to 46, a square of 36, so the ellipse comes out
    // round. It is centred in the 50-unit tile and ends above the caption, which starts at 53.
    Layout2 = AddShapeTile(this, Layout6, QStringLiteral("Layout2"), 180, QStringLiteral("Circle"), pCircle,
                           ui::RectF(7, 10, 43, 46));
    pRect = new ui::Rectangle(this);
    pRect->SetName(QStringLiteral("pRect"));
    Layout12 = AddShapeTile(this, Layout6, QStringLiteral("Layout12"), 240, QStringLiteral("Rect"), pRect,
                            ui::RectF(5, 12, 45, 44));
    // The x values 600, 660 and 720 only order the three tiles at the right end; the bar's real
    // width decides where they stand.
    pMove = AddToolTile(this, Layout6, QStringLiteral("pMove"), ui::AlignLayout::Right, 600, QStringLiteral("X"), 36,
                        QStringLiteral("Move Area"));
    pUndo = AddToolTile(this, Layout6, QStringLiteral("pUndo"), ui::AlignLayout::Right, 660, QStringLiteral("Q"), 36,
                        QStringLiteral("Undo"));
    ui::Text* deleteGlyph = nullptr;
    pDeleteDrawing = AddToolTile(this, Layout6, QStringLiteral("pDeleteDrawing"), ui::AlignLayout::Right, 720,
                                 QStringLiteral("t"), 36, QStringLiteral("Delete"), &deleteGlyph);
    deleteGlyph->SetColor(0xFFFF0000);
    // "Move Area" needs more room than a tile's width.
    for (ui::Rectangle* tile : {pMove, pUndo, pDeleteDrawing}) tile->SetWidth(60);

    fDrawBox = new TVectorPaintBox(this);
    fDrawBox->SetName(QStringLiteral("fDrawBox"));
    fDrawBox->SetAlign(ui::AlignLayout::Client);
    fDrawBox->SetMargins(ui::Bounds(10, 10, 10, 10));
    fDrawBox->SetParent(Rectangle1);

    // The callout has no alignment, so it floats over the drawing. As a child of the paint box its
    // position is in that box's coordinates, and it disappears whenever the box is hidden.
    cpPen = new ui::CalloutPanel(this);
    cpPen->SetName(QStringLiteral("cpPen"));
    cpPen->SetBounds(0, 0, 505, 169);
    cpPen->SetCalloutPosition(ui::CalloutPosition::Top);
    cpPen->SetCalloutWidth(23);
    cpPen->SetCalloutLength(11);
    cpPen->SetPadding(ui::Bounds(5, 5, 5, 5));
    cpPen->SetVisible(false);
    cpPen->SetParent(fDrawBox);
    // No tool needs all four columns: the pen uses smoothing, thickness and stroke colour, while
    // the shapes use thickness, stroke colour and fill.
    laySmoothing = AddOptionGroup(this, cpPen, QStringLiteral("laySmoothing"), 0, 50);
    layThickness = AddOptionGroup(this, cpPen, QStringLiteral("layThickness"), 50, 150);
    layColor = AddOptionGroup(this, cpPen, QStringLiteral("layColor"), 200, 150);
    LayFill = AddOptionGroup(this, cpPen, QStringLiteral("LayFill"), 350, 150);

    // The area dialog over everything.
    rectDialogBackground = new ui::Rectangle(this);
    rectDialogBackground->SetName(QStringLiteral("rectDialogBackground"));
    rectDialogBackground->SetAlign(ui::AlignLayout::Contents);
    // The dimming layer is a sibling of the dialog, not its parent, so this opacity does not fade
    // the dialog. The two must therefore be shown and hidden together.
    rectDialogBackground->SetOpacity(0.8f);
    rectDialogBackground->SetStrokeKind(ui::BrushKind::None);
    rectDialogBackground->SetVisible(false);
    rectDialogBackground->SetParent(this);

    rectItemSelection = new ui::Rectangle(this);
    rectItemSelection->SetName(QStringLiteral("rectItemSelection"));
    rectItemSelection->SetAlign(ui::AlignLayout::Contents);
    // At the nominal size these margins give a panel of 668 by 724. The side padding of 20 then
    // leaves 628, the width used for the rows inside.
    rectItemSelection->SetMargins(ui::Bounds(50, 50, 50, 250));
    rectItemSelection->SetPadding(ui::Bounds(20, 10, 20, 20));
    rectItemSelection->SetFillColor(kDrawingAreaColor);
    rectItemSelection->SetStrokeColor(0xFFB4B4B4);
    rectItemSelection->SetXRadius(8);
    rectItemSelection->SetYRadius(8);
    rectItemSelection->SetVisible(false);
    rectItemSelection->SetParent(this);
    Text2 = AddText(this, rectItemSelection, QStringLiteral("Text2"), ui::AlignLayout::Top, 16, kCaptionColor,
                    QStringLiteral("Enter new Area or select an existing Area"));
    Text2->SetFontStyle(ui::FontBold);
    Text2->SetBounds(0, 0, 628, 44);
    auto* layAreaButtons = new ui::Layout(this);
    layAreaButtons->SetName(QStringLiteral("layAreaButtons"));
    layAreaButtons->SetAlign(ui::AlignLayout::Top);
    layAreaButtons->SetBounds(0, 50, 628, 44);
    layAreaButtons->SetParent(rectItemSelection);
    btnCancelArea = frames::AddButton(this, layAreaButtons, QStringLiteral("btnCancelArea"), ui::AlignLayout::Left,
                                      QStringLiteral("Cancel"), 16);
    btnCancelArea->SetWidth(110);
    btnCancelArea->SetFontColor(0xFFFF0000);
    btnOkArea = frames::AddButton(this, layAreaButtons, QStringLiteral("btnOkArea"), ui::AlignLayout::Right,
                                  QStringLiteral("Done"), 16);
    btnOkArea->SetWidth(110);
    btnOkArea->SetFontStyle(ui::FontBold);
    // This box serves two purposes: its text narrows the list of existing areas, and it can also
    // be the name of a new area.
    edtFilter = new ui::Edit(this);
    edtFilter->SetName(QStringLiteral("edtFilter"));
    edtFilter->SetAlign(ui::AlignLayout::Top);
    edtFilter->SetBounds(0, 100, 628, 40);
    edtFilter->SetMargins(ui::Bounds(0, 10, 0, 10));
    edtFilter->SetTextPrompt(QStringLiteral("Area"));
    edtFilter->SetParent(rectItemSelection);
    lbItems = new ui::ListBox(this);
    lbItems->SetName(QStringLiteral("lbItems"));
    lbItems->SetAlign(ui::AlignLayout::Client);
    // The list keeps itself in order, so an item's place does not depend on when it was added.
    lbItems->SetSorted(true);
    lbItems->SetAlternatingRowBackground(true);
    lbItems->SetItemHeight(40);
    lbItems->SetParent(rectItemSelection);

    // Created last because the controller receives this frame, whose control pointers are null
    // until the lines above have run.
    controller = std::make_unique<TControllerDrawings>(application, *this);
}

// The controller holds a reference to the frame; as a member it is destroyed before the
// TScreenFrame base.
TDrawings::~TDrawings() = default;

// The frame keeps ownership, so callers must not delete the pointer or use it after the frame is
// gone.
TViewControllerBaseImpl* TDrawings::Controller() { return controller.get(); }

TScreenFactory DrawingsScreen(TKOApplication& application) { return FrameFactory<TDrawings>(application); }
