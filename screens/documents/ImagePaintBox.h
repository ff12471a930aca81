#pragma once
// The drawing control of the image document pop-up: one page image shown at its own
// pixel size from the control's top-left corner. The user draws on it with a pen, or
// pans it when it is larger than the control, and the whole image is written out as
// JPEG with the strokes.
//
// Two bitmaps: the full page image, and a drawing bitmap of the visible part (at most
// the control's size, at most the image's) that receives the strokes. Strokes are
// copied into the full image before the view moves and before the image is written;
// a stroke beyond the drawing bitmap (outside a small image) is not kept.
//
// Input: a press starts a pen stroke or a pan, moves extend it, the release ends it;
// leaving the control ends it too. Main thread only.

#include "platform/ui/Bitmap.h"
#include "platform/ui/Control.h"
#include "platform/ui/Graphics.h"

#include <QByteArray>
#include <QPoint>
#include <QRect>

class QIODevice;

class TImagePaintBox : public ui::Control {
public:
    // The tool.
    enum class TFunctionDraw { fdNone, fdMove, fdPen };

    explicit TImagePaintBox(ui::Component* owner = nullptr);
    ~TImagePaintBox() override;
    QString ClassName() const override { return QStringLiteral("TImagePaintBox"); }

    // --- the pen
    ui::TAlphaColor ForegroundColor() const { return ffgColor; }
    void SetForegroundColor(ui::TAlphaColor color) { ffgColor = color; }
    ui::TAlphaColor BackgroundColor() const { return fbgColor; }
    void SetBackgroundColor(ui::TAlphaColor color) { fbgColor = color; }
    float Thickness() const { return fThickness; }
    void SetThickness(float thickness) { fThickness = thickness; }
    // Takes effect at the next press.
    TFunctionDraw FuncDraw() const { return ffDraw; }
    void SetFuncDraw(TFunctionDraw tool) { ffDraw = tool; }
    // A pen stroke was drawn since the last LoadFromBitmap.
    bool IsModified() const { return FIsModified; }

    // --- the page
    // A new drawing bitmap of the control's size, cleared to white; the pen black.
    void ResizeBitmap();
    // Shows the bitmap as the new page at 1:1 from the top-left, pan offset (0, 0);
    // clears IsModified.
    void LoadFromBitmap(const ui::Bitmap& bitmap);
    // The full image with every stroke.
    const ui::Bitmap& FullImage();
    // The full image with every stroke as JPEG at quality 93.
    QByteArray SaveToJpeg();
    void SaveToJPEGStream(QIODevice& stream);
    // The drawing bitmap (the visible part with its strokes) and the part of the full
    // image it shows (its top-left is the pan offset).
    const ui::Bitmap& DrawingBitmap() const { return fdrawbmp; }
    QRect VisibleRect() const { return fFullBmpVisibleRect; }
    int GetWidth() const { return fdrawbmp.Width(); }
    int GetHeight() const { return fdrawbmp.Height(); }

    // --- input
    void MouseDown(ui::MouseButton button, ui::ShiftState shift, float x, float y) override;
    void MouseMove(ui::ShiftState shift, float x, float y) override;
    void MouseUp(ui::MouseButton button, ui::ShiftState shift, float x, float y) override;
    // Ends a running press.
    void MouseLeave();
    bool IsDrawing() const { return fDrawing; }

protected:
    void Paint(ui::Canvas& canvas) override;
    void DoMouseLeave() override;

private:
    void BeginPress(ui::PointF p);
    void EndPress(ui::PointF p);
    void DrawPenSegment();
    // Moves the view to the pan of the running press and copies that part of the
    // full image into the drawing bitmap.
    void ApplyPan();
    // Copies the drawing bitmap into the full image at the pan offset.
    void CopyStrokesToFullImage();

    bool fDrawing = false;
    TFunctionDraw ffDraw = TFunctionDraw::fdPen;
    ui::Bitmap fdrawbmp;
    ui::RectF fdrawbmprect;
    ui::RectF fdrawrect;
    ui::PointF pFrom{-1, -1};
    ui::PointF pTo{-1, -1};
    float fThickness = 1;
    ui::TAlphaColor ffgColor = ui::Colors::Black;
    ui::TAlphaColor fbgColor = ui::Colors::White;
    bool MouseMoved = false;
    bool MouseDowned = false;
    bool FIsModified = false;
    ui::Bitmap fFullBmp;
    QRect fFullBmpRect;
    QRect fFullBmpVisibleRect;
    QPoint ffullStartPt;
};
