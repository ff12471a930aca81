#pragma once
// The list view's vertical scroll bar on platforms without touch tracking: a thin
// track with a thumb as long as the viewport's share of the range. Dragging the
// thumb or pressing the track moves the value and fires OnChange; setting the value
// in code does not.

#include "platform/ui/Control.h"

namespace listview {

class TScrollBar : public ui::Control {
public:
    explicit TScrollBar(ui::Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TScrollBar"); }

    float Min() const { return m_min; }
    void SetMin(float v);
    float Max() const { return m_max; }
    void SetMax(float v);
    // Kept within Min..Max - ViewportSize.
    float Value() const { return m_value; }
    void SetValue(float v);
    float ViewportSize() const { return m_viewportSize; }
    void SetViewportSize(float v);
    float SmallChange() const { return m_smallChange; }
    void SetSmallChange(float v) { m_smallChange = v; }
    // The thumb in local coordinates (empty when the whole range is in view).
    ui::RectF ThumbRect() const;

    ui::TNotifyEvent OnChange;

    void MouseDown(ui::MouseButton button, ui::ShiftState shift, float x, float y) override;
    void MouseMove(ui::ShiftState shift, float x, float y) override;
    void MouseUp(ui::MouseButton button, ui::ShiftState shift, float x, float y) override;

protected:
    void Paint(ui::Canvas& canvas) override;

private:
    float Clamped(float v) const;
    void SetValueByUser(float v);

    float m_min = 0;
    float m_max = 100;
    float m_value = 0;
    float m_viewportSize = 0;
    float m_smallChange = 1;
    bool m_dragging = false;
    float m_dragOffset = 0;
};

}  // namespace listview
