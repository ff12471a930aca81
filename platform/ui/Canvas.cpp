/*
 * Lays text out with a temporary TextLayout and passes it to the virtual DrawTextLayout, so a
 * canvas class that implements that call gets FillText with it.
 */
#include "platform/ui/Canvas.h"

#include "platform/ui/TextLayout.h"

namespace ui {

void Canvas::FillText(const RectF& rect, const QString& text, bool wordWrap, float opacity, const Font& font,
                      TAlphaColor color, TextAlign hAlign, TextAlign vAlign, bool rightToLeft) {
    TextLayout layout;
    layout.BeginUpdate();
    layout.SetFont(font);
    layout.SetColor(color);
    layout.SetText(text);
    layout.SetWordWrap(wordWrap);
    layout.SetHorizontalAlign(hAlign);
    layout.SetVerticalAlign(vAlign);
    layout.SetRightToLeft(rightToLeft);
    layout.SetMaxSize(rect.Size());
    layout.SetTopLeft(rect.TopLeft());
    layout.EndUpdate();
    // Font and colour travel in the layout; only the opacity is given separately.
    DrawTextLayout(layout, rect.TopLeft(), opacity);
}

}  // namespace ui
