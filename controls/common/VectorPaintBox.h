#pragma once
// The drawing surface on which a user sketches the areas of a building: free-hand
// strokes, rectangles and ellipses as vector entries, and area links (labelled
// squares that tie a spot of the sketch to an area of the project file). The sketch
// is rendered into an off-screen bitmap of the surface's size, which the control
// paints; a running rectangle or ellipse is previewed on top. Finished steps and
// taps on links are reported through events; ToDTO and FromDTO convert the sketch to
// and from one drawing of the drawing document.
//
// A drawing keeps the units of the surface it was made on (its target size): one made
// on a larger surface is shown whole, scaled down with its aspect kept, and what is
// drawn on it goes into the drawing in its own units. A drawing without a size is in
// the surface's units, as is a drawing begun on this surface (it takes the surface's
// size when it is converted).
//
// Input is a step: a press starts it, moves extend it, the release finishes it (a
// pen stroke is simplified then, a tap leaves a short mark); leaving the control
// abandons it.

#include "platform/ui/Bitmap.h"
#include "platform/ui/Control.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/PathData.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class TDrawingDTO;
enum class TPathDataEntryType : int32_t;  // path, line, rect, ellipse, text

// The tool.
enum class TFunctionDraw {
    fdNone,         // no drawing; a tap reports the area link under it
    fdPen,          // free-hand strokes
    fdRectangle,
    fdEllipse,
    fdBitmapStamp,  // each press adds an empty path entry
    fdLinkArea,     // a tap asks for a new area link (OnAddAreaLinkClick)
    fdMoveArea,     // drag an area link
};

// One vector entry. The path holds the points of a path entry (a move-to followed by
// line-tos); the bounding rectangle is the extent of a line, rectangle or ellipse:
// top-left the press point, bottom-right the release point, not normalised.
class TPathDataEntry {
public:
    explicit TPathDataEntry(TPathDataEntryType type);
    TPathDataEntry();  // a path entry

    TPathDataEntryType pathType() const { return FPathDataEntryType; }
    const ui::PathData& pathData() const { return FPathData; }
    ui::PathData& pathData() { return FPathData; }
    ui::TAlphaColor ForeGroundColor() const { return FForeGroundColor; }
    void SetForeGroundColor(ui::TAlphaColor color) { FForeGroundColor = color; }
    ui::TAlphaColor BackGroundColor() const { return FBackGroundColor; }
    void SetBackGroundColor(ui::TAlphaColor color) { FBackGroundColor = color; }
    float LineThickness() const { return FLineThickness; }
    void SetLineThickness(float thickness) { FLineThickness = thickness; }
    bool NoFill() const { return FNoFill; }
    void SetNoFill(bool on) { FNoFill = on; }
    const ui::RectF& BoundingRectangle() const { return FBoundingRectangle; }
    void SetBoundingRectangle(const ui::RectF& rect) { FBoundingRectangle = rect; }

    // The path from its stored text. Text that does not read to its end keeps the
    // commands before the fault, and the text itself is what PathText gives back as
    // long as the path stays as read, so a damaged stroke is not cut short in the
    // document by opening and saving it. False (logged by the caller) then.
    bool SetPathText(const QString& text);
    QString PathText() const;

private:
    TPathDataEntryType FPathDataEntryType;
    ui::PathData FPathData;
    float FLineThickness = 1;
    ui::TAlphaColor FForeGroundColor = ui::Colors::Black;
    ui::TAlphaColor FBackGroundColor = ui::Colors::White;
    bool FNoFill = false;
    ui::RectF FBoundingRectangle;
    // The stored text of a path that did not read to its end, and the path as read.
    QString FUnreadPathText;
    ui::PathData FReadPath;
};

// One area link: a square of 60 by 60 centred on `position`, labelled with `name`.
struct TAreaLinkEntry {
    QString areaCompareID;  // the compare id of the linked area; empty until it exists
    QString name;
    ui::PointF position;
    ui::SizeF scale;        // carried through the document, not used for drawing
};

using TAreaLinkEvent = std::function<void(rtl::TObject* sender, TAreaLinkEntry* linkObject)>;

// The free-hand simplification (Ramer-Douglas-Peucker on squared distances): the
// points that stay when every dropped point lies within `tolerance` of the kept
// line. The first and the last point always stay; fewer than two points give none.
std::vector<ui::PointF> SimplifyStroke(const std::vector<ui::PointF>& points, double tolerance);

class TVectorPaintBox : public ui::Control {
public:
    // Half the side of an area link's square.
    static constexpr float AreaLinkHalfSize = 30;

    explicit TVectorPaintBox(ui::Component* owner = nullptr);
    ~TVectorPaintBox() override;
    QString ClassName() const override { return QStringLiteral("TVectorPaintBox"); }

    // --- the pen: applies to entries started afterwards
    ui::TAlphaColor ForegroundColor() const { return ffgColor; }
    void SetForegroundColor(ui::TAlphaColor color);
    ui::TAlphaColor BackgroundColor() const { return fbgColor; }
    void SetBackgroundColor(ui::TAlphaColor color);
    float Thickness() const { return fThickness; }
    void SetThickness(float thickness);
    bool NoFill() const { return fnofill; }
    void SetNoFill(bool on) { fnofill = on; }
    TFunctionDraw FuncDraw() const { return ffDraw; }
    void SetFuncDraw(TFunctionDraw tool) { ffDraw = tool; }
    double FlatteningTolerance() const { return FFlatteningTolerance; }
    void SetFlatteningTolerance(double tolerance) { FFlatteningTolerance = tolerance; }
    // Keeps a copy of the bitmap; null is ignored.
    void SetBitmapStamp(const ui::Bitmap* bitmap);
    const ui::Bitmap& BitmapStamp() const { return fbmpstamp; }

    // --- the sketch
    // The entries are read here and changed only through the surface: the rendering
    // keeps the entries it has drawn (see DrawPathes).
    const std::vector<std::unique_ptr<TPathDataEntry>>& PathDataEntries() const { return FPathDataEntries; }
    const std::vector<std::unique_ptr<TAreaLinkEntry>>& LinkAreaEntries() const { return FLinkAreaEntries; }
    // Undo: removes the most recent entry or link (false when there is none). The
    // caller redraws.
    bool RemoveLastPathDataEntry();
    bool RemoveLastAreaLink();
    // Appends a link and redraws.
    void AddAreaLink(const QString& compareID, const QString& name, ui::PointF position, ui::SizeF scale);
    // False when a link carries the name, letter case ignored.
    bool IsAreaNameUnique(const QString& name) const;
    // The link whose square holds `p` (in the drawing's units), the last one added
    // first; null when none.
    TAreaLinkEntry* AreaLinkAt(ui::PointF p) const;

    // --- the drawing's units
    // The size of the surface the drawing was made on; empty while the drawing is in
    // the surface's own units (none read).
    ui::SizeF DrawingSize() const { return ui::SizeF(float(FDrawingWidth), float(FDrawingHeight)); }
    // How much smaller the drawing is shown: 1 when it fits the surface, else the
    // largest factor that fits it whole.
    float ViewScale() const;
    // A point of the surface in the drawing's units.
    ui::PointF ToDrawing(ui::PointF p) const;

    // --- the drawing bitmap
    // Renders every entry and link into the bitmap (on white) and repaints. The
    // entries rendered before are kept in a bitmap of their own (the links go on
    // top), so a pen move draws only the stroke under way over them and the links:
    // the pixels are those of rendering everything again.
    void DrawPathes();
    // What DrawPathes renders, onto any canvas: white, the entries in order (later
    // ones over earlier ones), then the area links.
    void RenderSketch(ui::Canvas& canvas) const;
    // A new bitmap of the control's size, cleared; the pen goes back to black on
    // white (thickness, tool and entries stay). The sketch is drawn by DrawPathes.
    void ResizeBitmap();
    void FillColor(ui::TAlphaColor color);
    int GetWidth() const { return fdrawbmp.Width(); }
    int GetHeight() const { return fdrawbmp.Height(); }
    void SaveToBitmap(ui::Bitmap& bitmap) const;
    // A thumbnail of that size; nothing when the given bitmap's width is 0.
    void SaveToBitmap(ui::Bitmap& bitmap, int width, int height) const;
    void SaveToJPEGStream(QIODevice& stream) const;
    // Draws the bitmap at its size at the origin of the drawing bitmap.
    void LoadFromBitmap(const ui::Bitmap& bitmap);
    // Draws the bitmap at its size with its top-left at `p`; null only repaints.
    void StampBitmap(const ui::Bitmap* bitmap, ui::PointF p);

    // --- the drawing document
    // The sketch as a new drawing: entries, links and the drawing's size (the
    // control's while it has none); title and id empty.
    std::unique_ptr<TDrawingDTO> ToDTO() const;
    // Replaces the sketch by the drawing's (null: empty), in the units of its target
    // size (a missing or empty one: the surface's). Does not redraw.
    void FromDTO(const TDrawingDTO* drawing);

    // --- input
    void MouseDown(ui::MouseButton button, ui::ShiftState shift, float x, float y) override;
    void MouseMove(ui::ShiftState shift, float x, float y) override;
    void MouseUp(ui::MouseButton button, ui::ShiftState shift, float x, float y) override;
    // Abandons a running step; the entry begun by its press stays as it is.
    void MouseLeave();
    // A step (press ... release) is running.
    bool IsDrawing() const { return fDrawing; }

    // A tap ended while the tool is fdLinkArea: the surface, the left button, no
    // shift keys and the point in the drawing's units. The handler adds the link
    // (AddAreaLink).
    ui::TMouseEvent OnAddAreaLinkClick;
    // A tap ended on a link while the tool is fdNone.
    TAreaLinkEvent OnAreaLinkClick;
    // After every finished step.
    ui::TNotifyEvent OnChanged;

protected:
    void Paint(ui::Canvas& canvas) override;
    void DoMouseLeave() override;

private:
    void Press(ui::PointF p);
    void FinishStep(ui::PointF p);
    void SimplifyLastStroke();
    void RenderEntries(ui::Canvas& canvas, size_t from, size_t to) const;
    void RenderAreaLinks(ui::Canvas& canvas) const;
    // The drawing's units mapped onto `canvas` (whose matrix it sets); the state token
    // to restore.
    int BeginDrawingUnits(ui::Canvas& canvas) const;
    // The entries kept rendered no longer show the sketch.
    void ForgetRenderedEntries() { fentriesDrawn = 0; fentriesbmp = ui::Bitmap(); }
    // Before the last entry changes: it is rendered again when it was kept rendered.
    void LastEntryChanges() {
        if (!FPathDataEntries.empty() && FPathDataEntries.size() <= fentriesDrawn) ForgetRenderedEntries();
    }

    bool fDrawing = false;
    ui::Bitmap fbmpstamp;
    TFunctionDraw ffDraw = TFunctionDraw::fdPen;
    ui::Bitmap fdrawbmp;
    // White and the first fentriesDrawn entries, as DrawPathes rendered them; empty
    // when none are kept.
    ui::Bitmap fentriesbmp;
    size_t fentriesDrawn = 0;
    // The view scale they were rendered at.
    float fentriesScale = 1;
    // The running step began an entry (the last one), which changes until it ends.
    bool fstepEntry = false;
    ui::RectF fdrawbmprect;
    ui::RectF fdrawrect;
    // The surface the drawing was made on (0 by 0: the surface's own units); kept as
    // read, so the drawing is stored with the size it came with.
    double FDrawingWidth = 0;
    double FDrawingHeight = 0;
    // In the drawing's units, as the entries.
    ui::PointF pFrom{-1, -1};
    ui::PointF pTo{-1, -1};
    float fThickness = 1;
    ui::TAlphaColor ffgColor = ui::Colors::Black;
    ui::TAlphaColor fbgColor = ui::Colors::White;
    bool fnofill = false;
    bool MouseMoved = false;
    bool MouseDowned = false;
    double FFlatteningTolerance = 1.0;
    ui::PointF pMoveOffset;
    TAreaLinkEntry* areaLinkForMove = nullptr;
    std::vector<std::unique_ptr<TAreaLinkEntry>> FLinkAreaEntries;
    std::vector<std::unique_ptr<TPathDataEntry>> FPathDataEntries;
};
