/*
 * Keeps a page image and a drawing bitmap of its visible part in step while the pointer draws or
 * pans. Mouse events feed BeginPress, a pen or pan step and EndPress, with pFrom, pTo and fDrawing
 * carrying the running press between them. Pen segments go into the drawing bitmap alone, and
 * CopyStrokesToFullImage merges them at fFullBmpVisibleRect. ResizeBitmap has to run after layout
 * and before LoadFromBitmap, which cuts the page to the size recorded there.
 */
#include "screens/documents/ImagePaintBox.h"

#include "platform/ui/Canvas.h"
#include "screens/documents/DocumentPages.h"

#include <QIODevice>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

using namespace ui;

namespace {

Stroke PenStroke(TAlphaColor color, float thickness) {
    Stroke s = Stroke::Solid(color, thickness);
    s.cap = StrokeCap::Round;
    s.join = StrokeJoin::Round;
    return s;
}

}  // namespace

TImagePaintBox::TImagePaintBox(Component* owner) : Control(owner) {
    if (auto* parent = dynamic_cast<Control*>(owner)) SetParent(parent);
    SetAutoCapture(true);
    fdrawrect = LocalRect();
    fdrawbmp.SetSize(int(std::lround(Width())), int(std::lround(Height())));
    fdrawbmprect = RectF(0, 0, float(fdrawbmp.Width()), float(fdrawbmp.Height()));
    fdrawbmp.Clear(fbgColor);
}

TImagePaintBox::~TImagePaintBox() = default;

void TImagePaintBox::ResizeBitmap() {
    MouseLeave();
    fdrawrect = LocalRect();
    fdrawbmp.SetSize(int(std::lround(Width())), int(std::lround(Height())));
    fdrawbmprect = RectF(0, 0, float(fdrawbmp.Width()), float(fdrawbmp.Height()));
    fbgColor = Colors::White;
    ffgColor = Colors::Black;
    fdrawbmp.Clear(fbgColor);
    Repaint();
}

void TImagePaintBox::LoadFromBitmap(const Bitmap& bitmap) {
    MouseLeave();
    // The drawing bitmap covers what the control and the image share.
    const int w = std::min(int(std::lround(fdrawrect.Width())), bitmap.Width());
    const int h = std::min(int(std::lround(fdrawrect.Height())), bitmap.Height());
    // A recorded size of 575 by 500 and an image of 800 by 300 give a drawing bitmap of 575 by
    // 300.
    fdrawbmp.SetSize(std::max(w, 0), std::max(h, 0));
    fdrawbmprect = RectF(0, 0, float(fdrawbmp.Width()), float(fdrawbmp.Height()));
    fFullBmp = bitmap;
    fFullBmp.SetBitmapScale(1);
    fFullBmpRect = QRect(0, 0, bitmap.Width(), bitmap.Height());
    fFullBmpVisibleRect = QRect(0, 0, fdrawbmp.Width(), fdrawbmp.Height());
    if (!fdrawbmp.IsEmpty()) {
        fdrawbmp.Clear(fbgColor);
        Canvas& canvas = fdrawbmp.GetCanvas();
        canvas.DrawBitmap(fFullBmp, fdrawbmprect, fdrawbmprect, 1);
        canvas.EndScene();
    }
    FIsModified = false;
    Repaint();
}

void TImagePaintBox::CopyStrokesToFullImage() {
    if (fdrawbmp.IsEmpty() || fFullBmp.IsEmpty()) return;
    // A plain copy of the pixels: the drawing bitmap is opaque where the image is.
    QPainter painter(&fFullBmp.Image());
    // Source mode replaces pixels instead of blending them, so copying the same strokes again
    // changes nothing and FullImage may be called repeatedly.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(fFullBmpVisibleRect.topLeft(), fdrawbmp.Image());
}

const Bitmap& TImagePaintBox::FullImage() {
    CopyStrokesToFullImage();
    return fFullBmp;
}

QByteArray TImagePaintBox::SaveToJpeg() { return FullImage().SaveToJpeg(documentpages::kJpegQuality); }

void TImagePaintBox::SaveToJPEGStream(QIODevice& stream) { stream.write(SaveToJpeg()); }

// ---- input ------------------------------------------------------------------------------

void TImagePaintBox::BeginPress(PointF p) {
    if (fDrawing || ffDraw == TFunctionDraw::fdNone) return;
    pFrom = pTo = p;
    if (ffDraw == TFunctionDraw::fdMove) {
        // A pan redraws the drawing bitmap from the full image, so strokes not merged before it
        // would vanish.
        CopyStrokesToFullImage();
        // The offset at the press is kept because ApplyPan works from the whole distance since the
        // press, not from the last move.
        ffullStartPt = fFullBmpVisibleRect.topLeft();
    }
    fDrawing = true;
}

void TImagePaintBox::EndPress(PointF p) {
    if (!fDrawing) return;
    pTo = p;
    if (ffDraw == TFunctionDraw::fdMove) ApplyPan();
    fDrawing = false;
    pFrom = pTo = PointF(-1, -1);
}

void TImagePaintBox::ApplyPan() {
    if (fFullBmp.IsEmpty() || fdrawbmp.IsEmpty()) return;
    // Dragging right or down reveals the left or top of the image.
    const float maxX = float(fFullBmpRect.width() - fdrawbmp.Width());
    const float maxY = float(fFullBmpRect.height() - fdrawbmp.Height());
    // With an image 800 wide and a bitmap 575 wide, maxX is 225. From offset 0, a drag from x 300
    // to 250 gives 50, and a drag to 400 gives -100, which is held at 0.
    const float x = std::clamp(pFrom.x - pTo.x + float(ffullStartPt.x()), 0.f, std::max(maxX, 0.f));
    const float y = std::clamp(pFrom.y - pTo.y + float(ffullStartPt.y()), 0.f, std::max(maxY, 0.f));
    const QPoint offset(int(std::lround(x)), int(std::lround(y)));
    if (offset == fFullBmpVisibleRect.topLeft()) return;
    fFullBmpVisibleRect.moveTopLeft(offset);
    QPainter painter(&fdrawbmp.Image());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), fFullBmp.Image(), fFullBmpVisibleRect);
}

void TImagePaintBox::DrawPenSegment() {
    // pFrom is left alone here, so moves too small to change the rounded position add up until
    // they make a segment.
    if (std::lround(pFrom.x) == std::lround(pTo.x) && std::lround(pFrom.y) == std::lround(pTo.y)) return;
    FIsModified = true;
    // The segment starts half a pen width back against the motion, so consecutive
    // segments overlap and the stroke shows no seams.
    const float h = fThickness / 2;
    const float dx = std::abs(pTo.x - pFrom.x);
    const float dy = std::abs(pTo.y - pFrom.y);
    const float sx = pTo.x >= pFrom.x ? -1.f : 1.f;
    const float sy = pTo.y >= pFrom.y ? -1.f : 1.f;
    float ox = 0, oy = 0;
    // The longer axis gets the full half width and the other its share. For a thickness of 2 and a
    // move from (10, 10) to (14, 12), the offset is (-1, -0.5) and the line starts at (9, 9.5).
    // The divisor is the longer distance, which the check at the top keeps above 0.
    if (dy > dx) {
        oy = h * sy;
        ox = std::abs(h / dy * dx) * sx;
    } else {
        ox = h * sx;
        oy = std::abs(h / dx * dy) * sy;
    }
    const PointF from = pFrom + PointF(ox, oy);
    if (!fdrawbmp.IsEmpty()) {
        Canvas& canvas = fdrawbmp.GetCanvas();
        canvas.DrawLine(from, pTo, 1, PenStroke(ffgColor, fThickness));
        canvas.EndScene();
    }
    pFrom = pTo;
}

void TImagePaintBox::MouseDown(MouseButton button, ShiftState shift, float x, float y) {
    Control::MouseDown(button, shift, x, y);
    if (!fDrawing) BeginPress({x, y});
    MouseDowned = true;
}

void TImagePaintBox::MouseMove(ShiftState shift, float x, float y) {
    Control::MouseMove(shift, x, y);
    if (!fDrawing) return;
    pTo = PointF(x, y);
    if (ffDraw == TFunctionDraw::fdPen) DrawPenSegment();
    else if (ffDraw == TFunctionDraw::fdMove) ApplyPan();
    MouseMoved = true;
    Repaint();
}

void TImagePaintBox::MouseUp(MouseButton button, ShiftState shift, float x, float y) {
    Control::MouseUp(button, shift, x, y);
    // A release without a press before it is a tap of its own.
    if (!MouseDowned && !fDrawing) BeginPress({x, y});
    MouseDowned = false;
    MouseMoved = false;
    EndPress({x, y});
    Repaint();
}

// Drops the press without a last pan step, while segments already drawn stay. ResizeBitmap and
// LoadFromBitmap call it so that a press does not run on into another page.
void TImagePaintBox::MouseLeave() {
    MouseDowned = false;
    MouseMoved = false;
    fDrawing = false;
    pFrom = pTo = PointF(-1, -1);
    Repaint();
}

void TImagePaintBox::DoMouseLeave() {
    Control::DoMouseLeave();
    MouseLeave();
}

void TImagePaintBox::Paint(Canvas& canvas) {
    if (fdrawbmp.IsEmpty()) return;
    // Only the drawing bitmap is painted, so strokes show at once, before they are merged into the
    // full image.
    canvas.DrawBitmap(fdrawbmp, fdrawbmprect, fdrawbmprect, AbsoluteOpacity());
}
