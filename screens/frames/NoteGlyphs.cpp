/*
 * Draws the note grids' three pictures in code and collects them in an image list. Each lambda
 * draws in points on a cleared bitmap that DrawGlyph prepares and finishes. The order of the Add
 * calls fixes the image indexes, which must agree with TNoteGlyph and with the numbers the grids
 * put in their glyph cells.
 */
#include "screens/frames/NoteGlyphs.h"

#include "platform/ui/Bitmap.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/PathData.h"

#include <functional>

namespace frames {

namespace {

constexpr int kGlyphPoints = 28;
constexpr int kGlyphScale = 2;

// The bitmap is 28 times 2, so 56 pixels a side. The scale is set before drawing so that the
// lambdas can count in points from 0 to 28.
ui::Bitmap DrawGlyph(const std::function<void(ui::Canvas&)>& draw) {
    ui::Bitmap bitmap(kGlyphPoints * kGlyphScale, kGlyphPoints * kGlyphScale);
    bitmap.Clear(0x00000000);
    bitmap.SetBitmapScale(float(kGlyphScale));
    draw(bitmap.GetCanvas());  // in points: the canvas takes the bitmap's scale
    bitmap.Image();            // ends the canvas, so the copies hold the drawing
    return bitmap;
}

ui::Stroke RoundStroke(ui::TAlphaColor color, float thickness) {
    ui::Stroke stroke = ui::Stroke::Solid(color, thickness);
    stroke.cap = ui::StrokeCap::Round;
    stroke.join = ui::StrokeJoin::Round;
    return stroke;
}

}  // namespace

ui::ImageList* CreateNoteGlyphs(ui::Component* owner) {
    auto* images = new ui::ImageList(owner);
    images->SetName(QStringLiteral("ilNoteGlyphs"));
    images->Add(DrawGlyph([](ui::Canvas& canvas) {
        const ui::Stroke stroke = RoundStroke(0xFFCC0000, 3.5f);
        canvas.DrawLine({8, 8}, {20, 20}, 1, stroke);
        canvas.DrawLine({20, 8}, {8, 20}, 1, stroke);
    }));
    images->Add(DrawGlyph([](ui::Canvas& canvas) {
        // A pencil from the lower left to the upper right: body, tip and eraser band.
        ui::PathData body;
        body.MoveTo({17.5f, 5.5f});
        body.LineTo({22.5f, 10.5f});
        body.LineTo({11, 22});
        body.LineTo({6, 17});
        body.ClosePath();
        canvas.FillPath(body, 1, ui::Brush::Solid(0xFF3A6EA5));
        ui::PathData tip;
        // Shares the edge from (6, 17) to (11, 22) with the body, so no gap shows between them.
        tip.MoveTo({6, 17});
        tip.LineTo({11, 22});
        tip.LineTo({4.5f, 23.5f});
        tip.ClosePath();
        canvas.FillPath(tip, 1, ui::Brush::Solid(0xFF333333));
        // Both ends lie on the body's long edges, 2 points in from its upper end.
        canvas.DrawLine({15.5f, 7.5f}, {20.5f, 12.5f}, 1,
                        ui::Stroke::Solid(0xFFFFFFFF, 1.2f));
    }));
    images->Add(DrawGlyph([](ui::Canvas& canvas) {
        const ui::Stroke stroke = RoundStroke(0xFF009900, 3.5f);
        canvas.DrawLine({14, 6}, {14, 22}, 1, stroke);
        canvas.DrawLine({6, 14}, {22, 14}, 1, stroke);
    }));
    return images;
}

}  // namespace frames
