/*
 * Renders the logo into a fresh bitmap in painting order: disc, leaf, vein, then the two lines of
 * text, each layer covering the one before.
 */
#include "app/ProductLogo.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/PathData.h"

#include <cmath>

namespace {

constexpr ui::TAlphaColor kGreen = 0xFF3E943B;
constexpr ui::TAlphaColor kDarkGreen = 0xFF1F5E1D;

}  // namespace

ui::Bitmap DrawProductLogo(float points, float scale) {
    // The bitmap holds whole pixels, so the product is rounded to the nearest: 100.3 points at
    // scale 2 give 201.
    const int pixels = int(std::lround(points * scale));
    ui::Bitmap bitmap(pixels, pixels);
    bitmap.SetBitmapScale(scale);
    bitmap.Clear(0);
    ui::Canvas& canvas = bitmap.GetCanvas();
    // Everything below is laid out for a square of 550 points and scaled to `points`.
    const float u = points / 550.f;
    // Multiplying by the matrix already on the canvas keeps it in force instead of replacing it.
    // For 110 points u is 0.2, so the disc, 280 units wide, comes out 56 points wide.
    canvas.SetMatrix(ui::Matrix::Scaling(u, u) * canvas.GetMatrix());

    const ui::RectF disc{135, 40, 415, 320};
    canvas.FillEllipse(disc, 1, ui::Brush::Solid(kGreen));
    // The leaf: two arcs from its stem to its tip, and its vein.
    ui::PathData leaf;
    leaf.MoveTo({205, 255});
    leaf.CurveTo({200, 150}, {260, 95}, {355, 95});
    leaf.CurveTo({355, 190}, {300, 250}, {205, 255});
    leaf.ClosePath();
    canvas.FillPath(leaf, 1, ui::Brush::Solid(ui::Colors::White));
    ui::PathData vein;
    vein.MoveTo({190, 275});
    vein.QuadCurveTo({250, 190}, {330, 125});
    // The vein has the disc's colour, so it shows only where it crosses the white leaf.
    ui::Stroke stroke = ui::Stroke::Solid(kGreen, 9);
    stroke.cap = ui::StrokeCap::Round;
    canvas.DrawPath(vein, 1, stroke);

    canvas.FillText({0, 350, 550, 440}, QStringLiteral("Kelvane"), false, 1, {QString(), 76, ui::FontBold}, kDarkGreen,
                    ui::TextAlign::Center, ui::TextAlign::Center);
    canvas.FillText({0, 440, 550, 500}, QStringLiteral("O N E"), false, 1, {QString(), 40, 0}, kGreen,
                    ui::TextAlign::Center, ui::TextAlign::Center);
    return bitmap;
}
