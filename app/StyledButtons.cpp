/*
 * Turns the buttons' stored properties into the look of their style parts. The fields hold the
 * lasting values, while the part pointers are filled by ApplyStyle and nulled by FreeStyle. A
 * setter called while its part is absent only stores the value, and the next ApplyStyle carries it
 * over. With the part present, the setter changes that part directly and repaints. Any new
 * property therefore needs both paths, or it is lost when the style is applied again.
 */
#include "app/StyledButtons.h"

#include "platform/ui/Font.h"
#include "platform/ui/Shapes.h"

// ---- TKelvaneButton --------------------------------------------------------------------

TKelvaneButton::TKelvaneButton(ui::Component* owner) : ui::Button(owner) {
    SetStyleLookup(QStringLiteral("buttonstyle"));
}

void TKelvaneButton::ApplyStyle() {
    ui::Button::ApplyStyle();
    FBackground = FindStyleResource<ui::Rectangle>(QStringLiteral("normalbackground"));
    if (!FBackground) return;
    // Both colours are set even when a kind below is None, so SetShowFill and SetShowBorder only
    // have to switch the kind. With the defaults the outline is drawn in 0xFF287D25 and the inside
    // stays empty.
    FBackground->SetFillColor(FBackgroundColor);
    FBackground->SetStrokeColor(FBackgroundColor);
    FBackground->SetStrokeKind(FShowBorder ? ui::BrushKind::Solid : ui::BrushKind::None);
    FBackground->SetFillKind(FShowFill ? ui::BrushKind::Solid : ui::BrushKind::None);
}

void TKelvaneButton::FreeStyle() {
    // Dropped before the base class runs, so no setter can reach the rectangle through this
    // pointer once the style is being freed.
    FBackground = nullptr;
    ui::Button::FreeStyle();
}

void TKelvaneButton::SetBackgroundColor(ui::TAlphaColor color) {
    if (color == FBackgroundColor) return;
    FBackgroundColor = color;
    // The field is already updated here, so returning without a rectangle loses nothing:
    // ApplyStyle reads the field.
    if (!FBackground) return;
    FBackground->SetFillColor(color);
    FBackground->SetStrokeColor(color);
    Repaint();
}

void TKelvaneButton::SetShowBorder(bool on) {
    if (on == FShowBorder) return;
    FShowBorder = on;
    if (!FBackground) return;
    FBackground->SetStrokeKind(on ? ui::BrushKind::Solid : ui::BrushKind::None);
    Repaint();
}

void TKelvaneButton::SetShowFill(bool on) {
    if (on == FShowFill) return;
    FShowFill = on;
    if (!FBackground) return;
    FBackground->SetFillKind(on ? ui::BrushKind::Solid : ui::BrushKind::None);
    Repaint();
}

// ---- TKelvaneImageButton -----------------------------------------------------------------

TKelvaneImageButton::TKelvaneImageButton(ui::Component* owner) : ui::Button(owner) {
    SetStyleLookup(QStringLiteral("imagebuttonstyle"));
}

// Needs FText from the current style, so ApplyStyle calls it right after looking the part up.
void TKelvaneImageButton::ApplyCaption() {
    if (!FText) return;
    // Through the text control's own settings, so later text changes keep them.
    ui::TextControl::SetFontColor(FTextColor);
    ui::TextControl::SetWordWrap(true);
    ui::TextControl::SetTextAlign(ui::TextAlign::Center);
    ui::TextControl::SetVertTextAlign(ui::TextAlign::Trailing);
    FText->SetAlign(ui::AlignLayout::MostBottom);
    // Room for about three lines of wrapped caption, measured from the font size: a size of 12
    // gives a height of 36.
    FText->SetHeight(3 * FText->Font().size);
    FText->SetWidth(Width());
}

// Brings one glyph layer fully up to date from the values passed in. A style without that layer
// gives a null part, which is skipped while the other layers are still set.
void TKelvaneImageButton::ApplyGlyph(ui::Text* part, float size, ui::TAlphaColor color, const QString& glyph) {
    if (!part) return;
    part->SetAutoSize(false);
    part->SetFontFamily(ui::IconFontFamily());
    part->SetFontSize(size);
    part->SetColor(color);
    part->SetText(glyph);
}

// Also run by SetTextAlign and SetGlyphMargins on a style already applied, so every step must bear
// repeating: it looks parts up again and sets values, and adds nothing.
void TKelvaneImageButton::ApplyStyle() {
    ui::Button::ApplyStyle();
    FText = FindStyleResource<ui::Text>(QStringLiteral("text"));
    ApplyCaption();
    FBackground = FindStyleResource<ui::Rectangle>(QStringLiteral("normalbackground"));
    if (FBackground) FBackground->SetFillColor(FBackgroundColor);
    FBackgroundText = FindStyleResource<ui::Text>(QStringLiteral("backgroundtext"));
    FMiddleText = FindStyleResource<ui::Text>(QStringLiteral("middletext"));
    FForegroundText = FindStyleResource<ui::Text>(QStringLiteral("foregroundtext"));
    // With the default values this gives "p" at 48, "h" at 48 and "q" at 36, from back to front.
    ApplyGlyph(FBackgroundText, FBackgroundGlyphSize, FBackgroundGlyphColor, FBackgroundGlyph);
    ApplyGlyph(FMiddleText, FMiddleGlyphSize, FMiddleGlyphColor, FMiddleGlyph);
    ApplyGlyph(FForegroundText, FForegroundGlyphSize, FForegroundColor, FForegroundGlyph);
    FGlyphLayout = FindStyleResource<ui::Layout>(QStringLiteral("glyphlayout"));
    if (FGlyphLayout) FGlyphLayout->SetMargins(FGlyphMargins);
}

void TKelvaneImageButton::FreeStyle() {
    FText = nullptr;
    FBackgroundText = nullptr;
    FMiddleText = nullptr;
    FForegroundText = nullptr;
    FBackground = nullptr;
    FGlyphLayout = nullptr;
    ui::Button::FreeStyle();
}

// The caption's width is set explicitly, so it has to follow the button here. Its height depends
// on the font size alone and stays as it is.
void TKelvaneImageButton::Resize() {
    ui::Button::Resize();
    if (FText) FText->SetWidth(Width());
}

void TKelvaneImageButton::SetTextColor(ui::TAlphaColor color) {
    // Change must stand first: it stores the colour even when there is no caption part. With the
    // two tests swapped, a colour set before the style is applied would be lost. The other setters
    // below rely on the same order.
    if (!Change(FTextColor, color) || !FText) return;
    ui::TextControl::SetFontColor(color);
    Repaint();
}

void TKelvaneImageButton::SetBackgroundColor(ui::TAlphaColor color) {
    if (!Change(FBackgroundColor, color) || !FBackground) return;
    FBackground->SetFillColor(color);
    Repaint();
}

void TKelvaneImageButton::SetBackgroundGlyphColor(ui::TAlphaColor color) {
    if (!Change(FBackgroundGlyphColor, color) || !FBackgroundText) return;
    FBackgroundText->SetColor(color);
    Repaint();
}

void TKelvaneImageButton::SetMiddleGlyphColor(ui::TAlphaColor color) {
    if (!Change(FMiddleGlyphColor, color) || !FMiddleText) return;
    FMiddleText->SetColor(color);
    Repaint();
}

void TKelvaneImageButton::SetForegroundColor(ui::TAlphaColor color) {
    if (!Change(FForegroundColor, color) || !FForegroundText) return;
    FForegroundText->SetColor(color);
    Repaint();
}

void TKelvaneImageButton::SetBackGroundGlyph(const QString& glyph) {
    if (!Change(FBackgroundGlyph, glyph) || !FBackgroundText) return;
    FBackgroundText->SetText(glyph);
    Repaint();
}

void TKelvaneImageButton::SetMiddleGlyph(const QString& glyph) {
    if (!Change(FMiddleGlyph, glyph) || !FMiddleText) return;
    FMiddleText->SetText(glyph);
    Repaint();
}

void TKelvaneImageButton::SetForegoundGlyph(const QString& glyph) {
    if (!Change(FForegroundGlyph, glyph) || !FForegroundText) return;
    FForegroundText->SetText(glyph);
    Repaint();
}

void TKelvaneImageButton::SetBackgroundGlyphSize(float size) {
    if (!Change(FBackgroundGlyphSize, size) || !FBackgroundText) return;
    FBackgroundText->SetFontSize(size);
    Repaint();
}

void TKelvaneImageButton::SetMiddleGlyphSize(float size) {
    if (!Change(FMiddleGlyphSize, size) || !FMiddleText) return;
    FMiddleText->SetFontSize(size);
    Repaint();
}

void TKelvaneImageButton::SetForegroundGlyphSize(float size) {
    // Sizes are compared exactly: setting 36 over 36 ends here without a repaint, while the
    // smallest difference counts as a change.
    if (!Change(FForegroundGlyphSize, size) || !FForegroundText) return;
    FForegroundText->SetFontSize(size);
    Repaint();
}

void TKelvaneImageButton::SetTextAlign(ui::TextAlign align) {
    if (!Change(FTextAlign, align) || !FText) return;
    // The caption keeps its own alignment; the style is applied again as a whole.
    ApplyStyle();
    Repaint();
}

void TKelvaneImageButton::SetGlyphMargins(const ui::Bounds& margins) {
    if (!Change(FGlyphMargins, margins) || !FGlyphLayout) return;
    FGlyphLayout->SetMargins(margins);
    // FGlyphMargins already holds the new value, so this pass sets the same margins again along
    // with the other parts.
    ApplyStyle();
    Repaint();
}
