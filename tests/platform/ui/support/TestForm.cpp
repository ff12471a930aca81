/*
 * Builds a fixed scene whose positions and colours a test can compare with rendered pixels. The
 * constructor does all the work: each control is created with the form, given its properties and
 * attached by SetParent as its last step. Header and footer align to the top and bottom edges, the
 * client layout takes the rest, and the painted samples hang under that layout at fixed bounds.
 * The struct deletes none of the controls itself.
 */
#include "tests/platform/ui/support/TestForm.h"

#include "platform/ui/Canvas.h"

using namespace ui;

namespace uitest {

TestForm::TestForm() {
    form.SetCaption("Test form");
    // Paired with the EndUpdate that ends the constructor; anything added to the scene belongs
    // between the two.
    form.BeginUpdate();

    header = new Rectangle(&form);
    header->SetAlign(AlignLayout::Top);
    header->SetHeight(60);
    header->SetFillColor(kHeaderGreen);
    header->SetStrokeKind(BrushKind::None);
    header->SetParent(&form);

    title = new Text(&form);
    title->SetAlign(AlignLayout::Client);
    title->SetMargins(Bounds(20, 0, 20, 0));
    title->SetFont({QString(), 24, FontBold});
    title->SetColor(Colors::White);
    title->SetHorzTextAlign(TextAlign::Leading);
    title->SetText("Kelvane TAVO");
    title->SetParent(header);

    footer = new Rectangle(&form);
    footer->SetAlign(AlignLayout::Bottom);
    footer->SetHeight(40);
    footer->SetFillColor(kFooterGrey);
    footer->SetStrokeColor(kFooterLine);
    footer->SetSides(SideTop);
    footer->SetParent(&form);

    client = new Layout(&form);
    client->SetAlign(AlignLayout::Client);
    client->SetPadding(Bounds(20));
    client->SetParent(&form);

    card = new Rectangle(&form);
    card->SetBounds(20, 20, 200, 120);
    card->SetFillColor(kCardRed);
    card->SetStrokeKind(BrushKind::None);
    card->SetXRadius(12);
    card->SetYRadius(12);
    card->SetParent(client);

    // The card ends at x 220, this square spans 260 to 380 and the disc 420 to 540, which leaves
    // 40 points between neighbours.
    glass = new Rectangle(&form);
    glass->SetBounds(260, 20, 120, 120);
    glass->SetFillColor(kGlassBlue);
    glass->SetStrokeKind(BrushKind::None);
    // Over white, half of 0xFF0000FF keeps blue at 255 and brings red and green to about 128.
    glass->SetOpacity(0.5f);
    glass->SetParent(client);

    disc = new Control(&form);
    disc->SetBounds(420, 20, 120, 120);
    disc->OnPaint = [](rtl::TObject*, Canvas& canvas, const RectF& r) {
        canvas.FillEllipse(r, 1, Brush::Solid(kDiscGreen));
    };
    disc->SetParent(client);

    paragraph = new Text(&form);
    paragraph->SetBounds(20, 180, 400, 60);
    paragraph->SetFont({QString(), 16, 0});
    paragraph->SetColor(Colors::Black);
    paragraph->SetHorzTextAlign(TextAlign::Leading);
    paragraph->SetVertTextAlign(TextAlign::Leading);
    paragraph->SetTrimming(TextTrimming::Word);
    paragraph->SetText(
        "Auditors record a building, its areas and the equipment items in them; installers carry out the recommended "
        "measures; inspectors check them. Everything works offline on a local store and is synchronised later.");
    paragraph->SetParent(client);

    glyphs = new Text(&form);
    glyphs->SetBounds(20, 330, 400, 48);
    glyphs->SetFont({IconFontFamily(), 48, 0});
    glyphs->SetColor(0xFF009900);
    glyphs->SetWordWrap(false);
    glyphs->SetHorzTextAlign(TextAlign::Leading);
    glyphs->SetText("CU#qc$zD");
    glyphs->SetParent(client);

    disabled = new Rectangle(&form);
    disabled->SetBounds(460, 180, 100, 100);
    // The fill is black, so grey in the picture comes from the disabled state below.
    disabled->SetFillColor(0xFF000000);
    disabled->SetStrokeKind(BrushKind::None);
    disabled->SetEnabled(false);
    disabled->SetParent(client);

    form.EndUpdate();
}

}  // namespace uitest
