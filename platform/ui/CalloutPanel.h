#pragma once
// A panel with a pointer: a filled, outlined rounded rectangle with a triangle on one
// side (CalloutPosition) pointing at what the panel is about. The pointer is
// CalloutWidth wide at its base and sticks out CalloutLength; CalloutOffset places it
// along its side (0: centred; above 0: from the left or top end to the pointer's base;
// below 0: from the right or bottom end). The children align inside the panel without
// the pointer's strip.

#include "platform/ui/Control.h"
#include "platform/ui/Graphics.h"

namespace ui {

enum class CalloutPosition { Top, Left, Bottom, Right };

class CalloutPanel : public Control {
public:
    explicit CalloutPanel(Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TCalloutPanel"); }

    ui::CalloutPosition CalloutPosition() const { return m_position; }
    void SetCalloutPosition(ui::CalloutPosition position);
    float CalloutWidth() const { return m_width; }
    void SetCalloutWidth(float width);
    float CalloutLength() const { return m_length; }
    void SetCalloutLength(float length);
    float CalloutOffset() const { return m_offset; }
    void SetCalloutOffset(float offset);
    TAlphaColor FillColor() const { return m_fill; }
    void SetFillColor(TAlphaColor color);
    TAlphaColor StrokeColor() const { return m_stroke; }
    void SetStrokeColor(TAlphaColor color);
    float CornerRadius() const { return m_radius; }
    void SetCornerRadius(float radius);

    // The panel without the pointer's strip.
    RectF BodyRect() const;
    // The pointer's tip in local coordinates.
    PointF CalloutTip() const;
    bool PointInObject(PointF local) const override;

protected:
    void Paint(Canvas& canvas) override;
    void DoRealign() override;

private:
    void Changed();
    ui::CalloutPosition m_position = ui::CalloutPosition::Top;
    float m_width = 23;
    float m_length = 11;
    float m_offset = 0;
    TAlphaColor m_fill = Colors::White;
    TAlphaColor m_stroke = 0xFFB4B4B4;
    float m_radius = 8;
};

}  // namespace ui
