#pragma once
// The looks the standard controls share: colours, the field frame of edits and
// drop-downs, the focus ring, the check mark and the drop-down arrow.

#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Graphics.h"

namespace ui {
class Canvas;
}

namespace ui::look {

constexpr TAlphaColor Accent = 0xFF007AFF;          // focus, selection, switched on
constexpr TAlphaColor FocusRing = 0xFF3B8EEA;
constexpr TAlphaColor FieldFill = Colors::White;
constexpr TAlphaColor FieldBorder = 0xFFB4B4B4;
constexpr TAlphaColor PromptText = 0xFF9E9E9E;
constexpr TAlphaColor SelectionFill = 0x603B8EEA;   // selected text
constexpr TAlphaColor RowSelection = 0xFFCFE3FA;    // selected row or item
constexpr TAlphaColor AlternateRow = 0xFFF4F4F4;
constexpr TAlphaColor GridLine = 0xFFDDDDDD;
constexpr TAlphaColor HeaderFill = 0xFFEDEDED;
constexpr TAlphaColor PressedShade = 0x30000000;
constexpr TAlphaColor ScrollBar = 0x80808080;
constexpr TAlphaColor CheckOff = 0xFF8E8E93;
constexpr TAlphaColor SwitchOff = 0xFFE5E5EA;
constexpr TAlphaColor SwitchOn = 0xFF4CD964;
constexpr float FieldRadius = 4;

// White rounded field with a grey border.
void DrawField(Canvas& canvas, const RectF& rect, float opacity);
// A ring of two points just inside `rect`.
void DrawFocusRing(Canvas& canvas, const RectF& rect, float radius, float opacity);
// A tick in `rect`.
void DrawCheckMark(Canvas& canvas, const RectF& rect, TAlphaColor color, float opacity);
// A check box square (ticked: filled with the accent and a white tick).
void DrawCheckBox(Canvas& canvas, const RectF& box, bool checked, float opacity);
// A chevron pointing down, centred in `rect`.
void DrawDownArrow(Canvas& canvas, const RectF& rect, TAlphaColor color, float opacity);
// A chevron pointing left (`left`) or right, centred in `rect`.
void DrawSideArrow(Canvas& canvas, const RectF& rect, bool left, TAlphaColor color, float opacity);
// One line of text in `rect`, vertically centred, cut with an ellipsis when too long.
void DrawTextLine(Canvas& canvas, const RectF& rect, const QString& text, const Font& font, TAlphaColor color,
                  TextAlign align, float opacity);
// A square of `size` centred in `rect`.
RectF CenteredSquare(const RectF& rect, float size);

}  // namespace ui::look
