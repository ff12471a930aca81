#pragma once
// The two styled push buttons of the screens. TKelvaneButton is a flat button whose
// style rectangle ("normalbackground" of "buttonstyle") is outlined and optionally
// filled in one colour. TKelvaneImageButton is a tile whose picture is three glyph
// layers of the icon font stacked on one another (back, middle, front) with a caption
// at the bottom ("imagebuttonstyle": "text", "normalbackground", "backgroundtext",
// "middletext", "foregroundtext", "glyphlayout").
//
// Both pick the named parts when their style is applied and forget them when it is
// freed; a missing part (or one of another kind) is skipped. Each property setter
// stores a value only when it differs, applies it to its part when the part is at
// hand, and repaints.

#include "platform/ui/Button.h"
#include "platform/ui/Geometry.h"

namespace ui {
class Layout;
class Rectangle;
class Text;
}  // namespace ui

class TKelvaneButton : public ui::Button {
public:
    static constexpr ui::TAlphaColor kDefaultBackgroundColor = 0xFF287D25;

    explicit TKelvaneButton(ui::Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TKelvaneButton"); }

    ui::TAlphaColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(ui::TAlphaColor color);
    bool ShowBorder() const { return FShowBorder; }
    void SetShowBorder(bool on);
    bool ShowFill() const { return FShowFill; }
    void SetShowFill(bool on);

    // The style's rectangle while the style is applied.
    ui::Rectangle* Background() const { return FBackground; }

protected:
    void ApplyStyle() override;
    void FreeStyle() override;

private:
    ui::Rectangle* FBackground = nullptr;
    ui::TAlphaColor FBackgroundColor = kDefaultBackgroundColor;
    bool FShowBorder = true;
    bool FShowFill = false;
};

class TKelvaneImageButton : public ui::Button {
public:
    explicit TKelvaneImageButton(ui::Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TKelvaneImageButton"); }

    ui::TextAlign TextAlign() const { return FTextAlign; }
    void SetTextAlign(ui::TextAlign align);
    ui::TAlphaColor TextColor() const { return FTextColor; }
    void SetTextColor(ui::TAlphaColor color);
    ui::TAlphaColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(ui::TAlphaColor color);
    ui::TAlphaColor BackgroundGlyphColor() const { return FBackgroundGlyphColor; }
    void SetBackgroundGlyphColor(ui::TAlphaColor color);
    ui::TAlphaColor MiddleGlyphColor() const { return FMiddleGlyphColor; }
    void SetMiddleGlyphColor(ui::TAlphaColor color);
    ui::TAlphaColor ForegroundColor() const { return FForegroundColor; }
    void SetForegroundColor(ui::TAlphaColor color);
    // The glyph texts keep the spelling the screens use.
    const QString& BackGroundGlyph() const { return FBackgroundGlyph; }
    void SetBackGroundGlyph(const QString& glyph);
    const QString& MiddleGlyph() const { return FMiddleGlyph; }
    void SetMiddleGlyph(const QString& glyph);
    const QString& ForegoundGlyph() const { return FForegroundGlyph; }
    void SetForegoundGlyph(const QString& glyph);
    float BackgroundGlyphSize() const { return FBackgroundGlyphSize; }
    void SetBackgroundGlyphSize(float size);
    float MiddleGlyphSize() const { return FMiddleGlyphSize; }
    void SetMiddleGlyphSize(float size);
    float ForegroundGlyphSize() const { return FForegroundGlyphSize; }
    void SetForegroundGlyphSize(float size);
    const ui::Bounds& GlyphMargins() const { return FGlyphMargins; }
    void SetGlyphMargins(const ui::Bounds& margins);

    // The style's parts while the style is applied, else null.
    ui::Text* CaptionPart() const { return FText; }
    ui::Text* BackgroundTextPart() const { return FBackgroundText; }
    ui::Text* MiddleTextPart() const { return FMiddleText; }
    ui::Text* ForegroundTextPart() const { return FForegroundText; }
    ui::Rectangle* BackgroundPart() const { return FBackground; }
    ui::Layout* GlyphLayoutPart() const { return FGlyphLayout; }

protected:
    void ApplyStyle() override;
    void FreeStyle() override;
    void Resize() override;

private:
    void ApplyCaption();
    void ApplyGlyph(ui::Text* part, float size, ui::TAlphaColor color, const QString& glyph);
    // Stores `value` into `field` when it differs; true when it did.
    template <class T>
    bool Change(T& field, const T& value) {
        if (field == value) return false;
        field = value;
        return true;
    }

    ui::TextAlign FTextAlign = ui::TextAlign::Trailing;
    ui::Text* FText = nullptr;
    ui::Text* FBackgroundText = nullptr;
    ui::Text* FMiddleText = nullptr;
    ui::Text* FForegroundText = nullptr;
    ui::Rectangle* FBackground = nullptr;
    ui::Layout* FGlyphLayout = nullptr;
    QString FBackgroundGlyph = QStringLiteral("p");
    QString FForegroundGlyph = QStringLiteral("q");
    ui::TAlphaColor FBackgroundColor = 0xFFD3D3D3;
    ui::TAlphaColor FForegroundColor = 0xFF000000;
    float FBackgroundGlyphSize = 48;
    float FForegroundGlyphSize = 36;
    ui::TAlphaColor FBackgroundGlyphColor = 0xFFFFFFFF;
    ui::Bounds FGlyphMargins;
    ui::TAlphaColor FTextColor = 0xFFFFFFFF;
    ui::TAlphaColor FMiddleGlyphColor = 0xFF000000;
    QString FMiddleGlyph = QStringLiteral("h");
    float FMiddleGlyphSize = 48;
};
