#pragma once
// Effects on their parent's drawing. An effect is a child of the control it affects;
// it takes no hits and no room (aligned to its parent's contents, its margins out to
// the effect's reach). Its Opacity sets the effect's strength (an animation may pulse
// it); a disabled effect draws nothing.
//
// The glow draws a soft halo in GlowColor around what the parent draws (its text's
// glyphs, its shape), behind the parent; Softness widens it (0 to 9). The inner glow
// draws the halo inside the parent's shape, along its edges, over the parent.

#include "platform/ui/Bitmap.h"
#include "platform/ui/Control.h"

namespace ui {

class Effect : public Control {
public:
    explicit Effect(Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TEffect"); }
    TAlphaColor GlowColor() const { return m_color; }
    void SetGlowColor(TAlphaColor color);
    float Softness() const { return m_softness; }
    void SetSoftness(float softness);
    // How far the glow reaches, in points.
    float Reach() const;

protected:
    // The parent's drawing (children included, effects left out) with `margin` points
    // around it, at `scale` pixels per point.
    Bitmap RenderParent(float margin, float scale) const;
    // The blurred coverage of `source` (`inverse`: of what it leaves uncovered, inside
    // what it covers) in the glow colour; cached while source and settings stay.
    const Bitmap& Glow(const Bitmap& source, float scale, bool inverse);
    static bool Rendering();
    virtual void ReachChanged() {}

private:
    TAlphaColor m_color = 0xFFFFD700;
    float m_softness = 0.4f;
    Bitmap m_cachedSource;
    Bitmap m_cachedGlow;
    float m_cachedScale = 0;
    bool m_cachedInverse = false;
    TAlphaColor m_cachedColor = 0;
    float m_cachedSoftness = -1;
};

class GlowEffect : public Effect {
public:
    explicit GlowEffect(Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TGlowEffect"); }

protected:
    void PaintBehindParent(Canvas& canvas, const Matrix& parentMatrix) override;
    void ReachChanged() override;
};

class InnerGlowEffect : public Effect {
public:
    explicit InnerGlowEffect(Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TInnerGlowEffect"); }

protected:
    void Paint(Canvas& canvas) override;
};

}  // namespace ui
