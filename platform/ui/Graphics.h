#pragma once
// Colours, brushes, strokes and the small enumerations of drawing: ARGB colours
// (0 means "not set" where a style or a row leaves a colour open), fill brushes
// (none, solid, radial gradient), strokes with dashes, caps and joins, the sides of
// a rectangle that are drawn and the corners that are rounded.

#include "platform/ui/Geometry.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace ui {

// 0xAARRGGBB.
using TAlphaColor = uint32_t;

namespace Colors {
constexpr TAlphaColor Null = 0x00000000;
constexpr TAlphaColor Black = 0xFF000000;
constexpr TAlphaColor White = 0xFFFFFFFF;
constexpr TAlphaColor Red = 0xFFFF0000;
constexpr TAlphaColor Blue = 0xFF0000FF;
}  // namespace Colors

constexpr int AlphaOf(TAlphaColor c) { return int((c >> 24) & 0xFF); }
constexpr int RedOf(TAlphaColor c) { return int((c >> 16) & 0xFF); }
constexpr int GreenOf(TAlphaColor c) { return int((c >> 8) & 0xFF); }
constexpr int BlueOf(TAlphaColor c) { return int(c & 0xFF); }
constexpr TAlphaColor MakeColor(int a, int r, int g, int b) {
    return (TAlphaColor(a & 0xFF) << 24) | (TAlphaColor(r & 0xFF) << 16) | (TAlphaColor(g & 0xFF) << 8) | TAlphaColor(b & 0xFF);
}
// Each of the four 8-bit channels moves from `from` toward `to` by the difference
// times `amount`, rounded to the nearest integer with halves to even.
TAlphaColor BlendColor(TAlphaColor from, TAlphaColor to, float amount);
// "#AARRGGBB", as tests and logs show colours.
QString ColorText(TAlphaColor c);

// `top` laid over the opaque `below` by its alpha: an opaque colour.
TAlphaColor CompositeOver(TAlphaColor top, TAlphaColor below);
// The relative luminance of the colour's sRGB channels (alpha ignored): 0 for black,
// 1 for white.
double RelativeLuminance(TAlphaColor c);
// How far apart two opaque colours are to the eye: (L1 + 0.05) / (L2 + 0.05) with the
// lighter colour's luminance on top; from 1 (the same) to 21 (black and white).
double ContrastRatio(TAlphaColor a, TAlphaColor b);
// Small text reads at a ratio of 4.5, large or bold text (18 points, 14 bold) at 3.
constexpr double kReadableContrast = 4.5;
constexpr double kReadableLargeContrast = 3;
// `text` when it contrasts with the opaque `background` by at least `minRatio`, else
// black or white (whichever contrasts more) with the alpha of `text`.
TAlphaColor ReadableOn(TAlphaColor text, TAlphaColor background, double minRatio = kReadableContrast);

enum class BrushKind { None, Solid, Gradient };
struct GradientStop {
    TAlphaColor color = Colors::Black;
    float offset = 0;  // 0 at the centre, 1 at the rim of a radial gradient
    bool operator==(const GradientStop&) const = default;
};
// A fill. Gradients are radial: centre of the filled shape to its rim.
struct Brush {
    BrushKind kind = BrushKind::Solid;
    TAlphaColor color = Colors::Black;
    std::vector<GradientStop> stops;

    static Brush None() { return Brush{BrushKind::None, Colors::Black, {}}; }
    static Brush Solid(TAlphaColor c) { return Brush{BrushKind::Solid, c, {}}; }
    static Brush RadialGradient(std::vector<GradientStop> stops) { return Brush{BrushKind::Gradient, Colors::Black, std::move(stops)}; }
    bool operator==(const Brush&) const = default;
};

enum class StrokeDash { Solid, Dash, Dot, DashDot, DashDotDot };
enum class StrokeCap { Flat, Round };
enum class StrokeJoin { Miter, Round, Bevel };
struct Stroke {
    BrushKind kind = BrushKind::Solid;
    TAlphaColor color = Colors::Black;
    float thickness = 1;
    StrokeDash dash = StrokeDash::Solid;
    StrokeCap cap = StrokeCap::Flat;
    StrokeJoin join = StrokeJoin::Miter;

    static Stroke Solid(TAlphaColor c, float thickness = 1) { return Stroke{BrushKind::Solid, c, thickness}; }
    bool operator==(const Stroke&) const = default;
};

// Which sides of a rectangle a stroke draws.
enum Side : unsigned { SideTop = 1, SideLeft = 2, SideBottom = 4, SideRight = 8 };
using Sides = unsigned;
constexpr Sides AllSides = SideTop | SideLeft | SideBottom | SideRight;

// Which corners of a rectangle are rounded.
enum Corner : unsigned { CornerTopLeft = 1, CornerTopRight = 2, CornerBottomLeft = 4, CornerBottomRight = 8 };
using Corners = unsigned;
constexpr Corners AllCorners = CornerTopLeft | CornerTopRight | CornerBottomLeft | CornerBottomRight;

// How a rounded corner is drawn.
enum class CornerType { Round, Bevel };

// Text placement along one axis. The ordinals are the platform's.
enum class TextAlign { Center = 0, Leading = 1, Trailing = 2 };
// How text that does not fit ends: cut, or an ellipsis after the last whole
// character or word.
enum class TextTrimming { None, Character, Word };

}  // namespace ui
