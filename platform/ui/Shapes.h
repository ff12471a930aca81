#pragma once
// The plain controls every screen and style is built from: a layout (an invisible
// container that takes no hits), a rectangle (fill, stroke, the sides drawn, rounded
// corners) and a text (a text layout in the control's rectangle less its padding,
// optionally sized to its text).

#include "platform/ui/Control.h"
#include "platform/ui/Font.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/TextLayout.h"

namespace ui {

class Layout : public Control {
public:
    explicit Layout(Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TLayout"); }
};

class Rectangle : public Control {
public:
    explicit Rectangle(Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TRectangle"); }

    const Brush& Fill() const { return m_fill; }
    void SetFill(const Brush& fill);
    void SetFillColor(TAlphaColor color);
    void SetFillKind(BrushKind kind);
    const ui::Stroke& Stroke() const { return m_stroke; }
    void SetStroke(const ui::Stroke& stroke);
    void SetStrokeColor(TAlphaColor color);
    void SetStrokeKind(BrushKind kind);
    void SetStrokeThickness(float thickness);
    void SetStrokeDash(StrokeDash dash);
    ui::Sides Sides() const { return m_sides; }
    void SetSides(ui::Sides sides);
    ui::Corners Corners() const { return m_corners; }
    void SetCorners(ui::Corners corners);
    float XRadius() const { return m_xRadius; }
    float YRadius() const { return m_yRadius; }
    void SetXRadius(float r);
    void SetYRadius(float r);
    ui::CornerType CornerType() const { return m_cornerType; }
    void SetCornerType(ui::CornerType type);

    // The local rectangle less half the stroke, so the stroke stays inside.
    RectF ShapeRect() const;

protected:
    void Paint(Canvas& canvas) override;

private:
    Brush m_fill = Brush::Solid(0xFFE0E0E0);
    ui::Stroke m_stroke = ui::Stroke::Solid(Colors::Black, 1);
    ui::Sides m_sides = AllSides;
    ui::Corners m_corners = AllCorners;
    float m_xRadius = 0;
    float m_yRadius = 0;
    ui::CornerType m_cornerType = ui::CornerType::Round;
};

class Text : public Control {
public:
    explicit Text(Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TText"); }

    const QString& GetText() const { return m_layout.Text(); }
    void SetText(const QString& text);
    const ui::Font& Font() const { return m_layout.Font(); }
    void SetFont(const ui::Font& font);
    void SetFontSize(float size);
    void SetFontFamily(const QString& family);
    void SetFontStyle(FontStyles style);
    TAlphaColor Color() const { return m_layout.Color(); }
    void SetColor(TAlphaColor color);
    TextAlign HorzTextAlign() const { return m_layout.HorizontalAlign(); }
    void SetHorzTextAlign(TextAlign a);
    TextAlign VertTextAlign() const { return m_layout.VerticalAlign(); }
    void SetVertTextAlign(TextAlign a);
    bool WordWrap() const { return m_layout.WordWrap(); }
    void SetWordWrap(bool on);
    TextTrimming Trimming() const { return m_layout.Trimming(); }
    void SetTrimming(TextTrimming t);
    // Sizes the control to its text (plus padding) at every change.
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool on);

    // The text laid out for the current size.
    const TextLayout& Layout() const;

protected:
    void Paint(Canvas& canvas) override;
    void Resize() override;

private:
    void TextChanged();
    mutable TextLayout m_layout;
    bool m_autoSize = false;
};

}  // namespace ui
