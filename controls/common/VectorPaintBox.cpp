/*
 * Turns pointer steps into vector entries and area links, renders them into an off-screen bitmap
 * and converts them to and from a drawing document. A press may append an entry, moves extend it
 * or drag a link, and FinishStep settles the step, redraws and raises the events. DrawPathes works
 * with two bitmaps: one keeps the settled entries, the other starts from it, takes the running
 * entry and the links, and is what Paint shows. Entries and links are held in the drawing's units,
 * so input passes through ToDrawing and rendering through BeginDrawingUnits. Code that removes or
 * alters an entry already kept must also drop the kept bitmap, or its old pixels stay.
 */
#include "controls/common/VectorPaintBox.h"

#include "platform/log/Log.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Canvas.h"
#include "documents/DrawingDocument.h"

#include <QIODevice>
#include <algorithm>
#include <cmath>

using namespace ui;

namespace {

// The marker of an area link: a half-transparent orange square with a blue outline.
constexpr TAlphaColor LinkStrokeColor = 0x8F6495ED;
constexpr TAlphaColor LinkFillColor = 0x8FFFA500;
constexpr float LinkStrokeThickness = 3;
constexpr float LinkLabelInset = 3;

// Drawing and hit testing both take the square from here, so a tap matches what is seen. A link at
// (100, 50) covers 70 to 130 across and 20 to 80 down.
RectF LinkSquare(PointF position) {
    const float h = TVectorPaintBox::AreaLinkHalfSize;
    return RectF::FromSize(position.x - h, position.y - h, 2 * h, 2 * h);
}

// Rectangles and ellipses keep their press and release corners; drawing needs the
// corners in order.
RectF Normalized(const RectF& r) {
    // A shape dragged from (30, 40) up to (10, 5) becomes left 10, top 5, right 30, bottom 40.
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

// Entries, links and the live preview share this stroke style, so a shape keeps its look when the
// preview gives way to the rendered entry.
Stroke RoundStroke(TAlphaColor color, float thickness) {
    Stroke s = Stroke::Solid(color, thickness);
    s.cap = StrokeCap::Round;
    s.join = StrokeJoin::Round;
    return s;
}

bool IsShapeTool(TFunctionDraw tool) { return tool == TFunctionDraw::fdRectangle || tool == TFunctionDraw::fdEllipse; }

// Squared distance of `p` to the segment from `a` to `b`: differences in single
// precision, products, ratios and distances in double precision.
double SquaredSegmentDistance(PointF p, PointF a, PointF b) {
    const PointF ab = b - a;
    const PointF ap = p - a;
    const double l = double(ab.x) * ab.x + double(ab.y) * ab.y;
    const double s = double(ap.x) * ab.x + double(ap.y) * ab.y;
    // The foot of the perpendicular lies before `a`, so `a` is the nearest point. A segment of no
    // length ends here too, since s is then 0.
    if (s <= 0) return double(ap.x) * ap.x + double(ap.y) * ap.y;
    // Past the far end `b` is the nearest point; s and l carry the same factor, so they compare
    // without a division.
    if (s > l) {
        const PointF bp = p - b;
        return double(bp.x) * bp.x + double(bp.y) * bp.y;
    }
    // The foot lies within the segment. For a (0, 0), b (10, 0) and p (4, 3), l is 100 and s is
    // 40, so t is 0.4, the foot is (4, 0) and the result is 9.
    const double t = l == 0 ? 0 : s / l;
    const double dx = double(p.x) - (double(a.x) + t * ab.x);
    const double dy = double(p.y) - (double(a.y) + t * ab.y);
    return dx * dx + dy * dy;
}

}  // namespace

// ---- simplification ------------------------------------------------------------------

std::vector<PointF> SimplifyStroke(const std::vector<PointF>& points, double tolerance) {
    const size_t n = points.size();
    // SimplifyLastStroke relies on this empty result to recognise a tap.
    if (n < 2) return {};
    // The distances are squared, so the tolerance is squared once here instead of taking a root
    // for each point.
    const double limit = tolerance * tolerance;
    std::vector<bool> kept(n, false);
    kept[0] = kept[n - 1] = true;
    // The split steps on a stack instead of recursion: a long stroke would nest deeply.
    // Which points are kept does not depend on the order the ranges are taken in.
    std::vector<std::pair<size_t, size_t>> ranges{{0, n - 1}};
    while (!ranges.empty()) {
        const auto [i, k] = ranges.back();
        ranges.pop_back();
        // Neighbouring points have nothing between them to drop or keep.
        if (k <= i + 1) continue;
        double best = 0;
        size_t bestIndex = i;
        for (size_t j = i + 1; j < k; ++j) {
            const double d = SquaredSegmentDistance(points[j], points[i], points[k]);
            if (d > best) {  // the first of equal maxima wins
                best = d;
                bestIndex = j;
            }
        }
        // A point exactly at the tolerance is dropped. With (0, 0), (5, 3), (10, 0) and tolerance
        // 1, the middle point has 9 against a limit of 1 and stays. Passing this test also means
        // that bestIndex lies strictly between i and k, so both new ranges are shorter and the
        // loop ends.
        if (best > limit) {
            kept[bestIndex] = true;
            ranges.push_back({bestIndex, k});
            ranges.push_back({i, bestIndex});
        }
    }
    std::vector<PointF> out;
    // Collecting by index restores the stroke's order, whatever order the ranges were split in.
    for (size_t j = 0; j < n; ++j)
        if (kept[j]) out.push_back(points[j]);
    return out;
}

// ---- entries ---------------------------------------------------------------------------

TPathDataEntry::TPathDataEntry(TPathDataEntryType type) : FPathDataEntryType(type) {}
TPathDataEntry::TPathDataEntry() : FPathDataEntryType(TPathDataEntryType::path) {}

bool TPathDataEntry::SetPathText(const QString& text) {
    const bool read = FPathData.SetData(text);
    // A null string marks a path that was read to its end; both fields are reset then, so an
    // earlier faulty text cannot come back.
    FUnreadPathText = read ? QString() : text;
    FReadPath = read ? ui::PathData() : FPathData;
    return read;
}

QString TPathDataEntry::PathText() const {
    // Once the path is edited it differs from FReadPath, and the text is made from the path
    // instead, so edits are not lost behind the stored text.
    if (!FUnreadPathText.isNull() && FPathData == FReadPath) return FUnreadPathText;
    return FPathData.Data();
}

// ---- the surface -----------------------------------------------------------------------

TVectorPaintBox::TVectorPaintBox(Component* owner) : Control(owner) {
    // The bitmap of the size at creation, cleared to the background colour.
    fdrawbmp.SetSize(int(Width()), int(Height()));
    // The bitmap's size is cut to whole pixels while fdrawrect keeps the control's exact size: a
    // width of 100.7 gives a bitmap 100 wide, which Paint stretches over the full 100.7.
    fdrawbmprect = RectF(0, 0, float(fdrawbmp.Width()), float(fdrawbmp.Height()));
    fdrawrect = LocalRect();
    fdrawbmp.Clear(fbgColor);
}

TVectorPaintBox::~TVectorPaintBox() = default;

void TVectorPaintBox::SetForegroundColor(TAlphaColor color) { ffgColor = color; }
void TVectorPaintBox::SetBackgroundColor(TAlphaColor color) { fbgColor = color; }
void TVectorPaintBox::SetThickness(float thickness) { fThickness = thickness; }

void TVectorPaintBox::SetBitmapStamp(const Bitmap* bitmap) {
    // Null leaves the earlier stamp in place.
    if (bitmap) fbmpstamp = *bitmap;
}

// ---- the sketch

bool TVectorPaintBox::RemoveLastPathDataEntry() {
    if (FPathDataEntries.empty()) return false;
    // The running step worked on the entries: it ends with them.
    MouseLeave();
    FPathDataEntries.pop_back();
    // The kept bitmap may still show the removed entry. If another entry were added before the
    // next DrawPathes, the count would match again and the stale pixels would pass as current.
    ForgetRenderedEntries();
    return true;
}

bool TVectorPaintBox::RemoveLastAreaLink() {
    if (FLinkAreaEntries.empty()) return false;
    // Ends a drag that may hold a pointer to the link about to be destroyed. The kept bitmap can
    // stay, because links are not part of it.
    MouseLeave();
    FLinkAreaEntries.pop_back();
    return true;
}

void TVectorPaintBox::AddAreaLink(const QString& compareID, const QString& name, PointF position, SizeF scale) {
    // Each link has its own allocation, so pointers from AreaLinkAt, including the one held during
    // a drag, survive growth of the list. The name is taken as given; checking it with
    // IsAreaNameUnique is up to the caller.
    FLinkAreaEntries.push_back(std::make_unique<TAreaLinkEntry>(TAreaLinkEntry{compareID, name, position, scale}));
    DrawPathes();
}

bool TVectorPaintBox::IsAreaNameUnique(const QString& name) const {
    return std::none_of(FLinkAreaEntries.begin(), FLinkAreaEntries.end(),
                        [&](const auto& link) { return rtl::SameText(link->name, name); });
}

TAreaLinkEntry* TVectorPaintBox::AreaLinkAt(PointF p) const {
    // Later links are drawn over earlier ones, so searching backwards finds the one visible on
    // top.
    for (auto it = FLinkAreaEntries.rbegin(); it != FLinkAreaEntries.rend(); ++it)
        if (LinkSquare((*it)->position).Contains(p)) return it->get();
    return nullptr;
}

// ---- the drawing's units

float TVectorPaintBox::ViewScale() const {
    // Without a drawing size, or on a surface without area, there is nothing to fit. This also
    // keeps zero out of the divisions below and in ToDrawing.
    if (!(FDrawingWidth > 0) || !(FDrawingHeight > 0) || Width() <= 0 || Height() <= 0) return 1;
    // The tighter direction decides: a drawing of 1600 by 900 on a surface of 800 by 600 gives the
    // smaller of 0.5 and 0.667, so 0.5. A smaller drawing is not enlarged.
    const double fit = std::min(double(Width()) / FDrawingWidth, double(Height()) / FDrawingHeight);
    return fit < 1 ? float(fit) : 1;
}

PointF TVectorPaintBox::ToDrawing(PointF p) const {
    const float s = ViewScale();
    // The inverse of the scaling in BeginDrawingUnits: at scale 0.5 the surface point (100, 50) is
    // (200, 100) in the drawing.
    return s == 1 ? p : PointF(p.x / s, p.y / s);
}

int TVectorPaintBox::BeginDrawingUnits(Canvas& canvas) const {
    // The state is saved even at scale 1, so callers can restore the token in every case.
    const int token = canvas.SaveState();
    const float s = ViewScale();
    if (s != 1) canvas.MultiplyMatrix(Matrix::Scaling(s, s));
    return token;
}

// ---- rendering

void TVectorPaintBox::RenderSketch(Canvas& canvas) const {
    canvas.Clear(Colors::White);  // whatever the background colour
    const int token = BeginDrawingUnits(canvas);
    RenderEntries(canvas, 0, FPathDataEntries.size());
    RenderAreaLinks(canvas);
    canvas.RestoreState(token);
}

void TVectorPaintBox::RenderEntries(Canvas& canvas, size_t from, size_t to) const {
    for (size_t i = from; i < to; ++i) {
        const TPathDataEntry* entry = FPathDataEntries[i].get();
        const Stroke stroke = RoundStroke(entry->ForeGroundColor(), entry->LineThickness());
        const Brush fill = Brush::Solid(entry->BackGroundColor());
        const RectF& r = entry->BoundingRectangle();
        switch (entry->pathType()) {
        // The corners go in as stored: normalising a line from (0, 10) to (10, 0) would flip it
        // onto the other diagonal.
        case TPathDataEntryType::line: canvas.DrawLine(r.TopLeft(), r.BottomRight(), 1, stroke); break;
        case TPathDataEntryType::path:
            // A lone move-to or the empty path of a stamp press has no segment to draw.
            if (entry->pathData().Count() > 1) canvas.DrawPath(entry->pathData(), 1, stroke);
            break;
        case TPathDataEntryType::rect:
            // The fill comes first so that it does not cover the inner half of the outline.
            if (!entry->NoFill()) canvas.FillRect(Normalized(r), 0, 0, 0, 1, fill);
            canvas.DrawRect(Normalized(r), 0, 0, 0, 1, stroke);
            break;
        case TPathDataEntryType::ellipse:
            if (!entry->NoFill()) canvas.FillEllipse(Normalized(r), 1, fill);
            canvas.DrawEllipse(Normalized(r), 1, stroke);
            break;
        case TPathDataEntryType::text: break;  // never drawn
        }
    }
}

void TVectorPaintBox::RenderAreaLinks(Canvas& canvas) const {
    const Stroke linkStroke = RoundStroke(LinkStrokeColor, LinkStrokeThickness);
    const Brush linkFill = Brush::Solid(LinkFillColor);
    for (const auto& link : FLinkAreaEntries) {
        const RectF square = LinkSquare(link->position);
        canvas.FillRect(square, 0, 0, 0, 1, linkFill);
        canvas.DrawRect(square, 0, 0, 0, 1, linkStroke);
        // The label wraps inside the inset square, from its top-left corner (the
        // right-to-left flag mirrors the trailing alignment to the left); what does
        // not fit is cut off.
        const RectF label = square.Inflate(-LinkLabelInset, -LinkLabelInset);
        // The clip is undone after each label; otherwise the next link would be clipped to this
        // one's square as well.
        const int token = canvas.SaveState();
        canvas.IntersectClipRect(label);
        canvas.FillText(label, link->name, true, 1, Font{}, Colors::Black, TextAlign::Trailing, TextAlign::Leading, true);
        canvas.RestoreState(token);
    }
}

void TVectorPaintBox::DrawPathes() {
    if (fdrawbmp.IsEmpty()) {
        Repaint();
        return;
    }
    // The entries go onto the kept ones, up to the entry of a running step, which
    // still changes; then the bitmap takes them, the running entry and the links.
    const size_t count = FPathDataEntries.size();
    // fstepEntry stays set after a step ends, so it counts only together with fDrawing. With five
    // entries and a pen stroke running, four are settled; after the release all five are.
    const bool entryUnderWay = fDrawing && fstepEntry && count > 0;
    const size_t settled = entryUnderWay ? count - 1 : count;
    const float scale = ViewScale();
    // The kept pixels are of use only if they hold no entry beyond the settled ones and were made
    // at the present size and scale. The scale can change while the size stays, when a drawing of
    // another target size is loaded.
    if (fentriesDrawn > settled || fentriesbmp.Width() != fdrawbmp.Width() || fentriesbmp.Height() != fdrawbmp.Height() ||
        fentriesScale != scale)
        ForgetRenderedEntries();
    if (fentriesbmp.IsEmpty()) {
        fentriesbmp.SetSize(fdrawbmp.Width(), fdrawbmp.Height());
        fentriesbmp.Clear(Colors::White);  // whatever the background colour
        fentriesScale = scale;
    }
    // Only the newly settled entries are added: with three kept and four settled, just the entry
    // at index 3 is drawn. Their order is unchanged, so later entries still cover earlier ones.
    if (fentriesDrawn < settled) {
        Canvas& kept = fentriesbmp.GetCanvas();
        const int token = BeginDrawingUnits(kept);
        RenderEntries(kept, fentriesDrawn, settled);
        kept.RestoreState(token);
        kept.EndScene();
        fentriesDrawn = settled;
    }
    // Starting over from the kept bitmap removes the previous state of the running entry and the
    // old link positions. It also replaces whatever FillColor or StampBitmap put there, as those
    // pixels belong to no entry.
    fdrawbmp = fentriesbmp;
    Canvas& canvas = fdrawbmp.GetCanvas();
    const int token = BeginDrawingUnits(canvas);
    RenderEntries(canvas, settled, count);
    RenderAreaLinks(canvas);
    canvas.RestoreState(token);
    canvas.EndScene();
    Repaint();
}

void TVectorPaintBox::ResizeBitmap() {
    fdrawrect = LocalRect();
    fdrawbmp.SetSize(int(Width()), int(Height()));
    fdrawbmprect = RectF(0, 0, float(fdrawbmp.Width()), float(fdrawbmp.Height()));
    ForgetRenderedEntries();
    // The colours are reset before the clear below, which uses fbgColor; in the other order the
    // new bitmap would take the old pen's background.
    SetBackgroundColor(Colors::White);
    SetForegroundColor(Colors::Black);
    fdrawbmp.Clear(fbgColor);
    Repaint();
}

void TVectorPaintBox::FillColor(TAlphaColor color) {
    fdrawbmp.Clear(color);
    Repaint();
}

// Gives the pixels as last rendered; a rectangle or ellipse being dragged is shown by Paint alone
// and is not among them.
void TVectorPaintBox::SaveToBitmap(Bitmap& bitmap) const { bitmap = fdrawbmp; }

void TVectorPaintBox::SaveToBitmap(Bitmap& bitmap, int width, int height) const {
    if (bitmap.Width() == 0) return;
    bitmap = fdrawbmp.CreateThumbnail(width, height);
}

void TVectorPaintBox::SaveToJPEGStream(QIODevice& stream) const { stream.write(fdrawbmp.SaveToJpeg()); }

void TVectorPaintBox::LoadFromBitmap(const Bitmap& bitmap) { StampBitmap(&bitmap, {0, 0}); }

// Works in bitmap pixels: unlike the entries, neither `p` nor the size goes through the view
// scale.
void TVectorPaintBox::StampBitmap(const Bitmap* bitmap, PointF p) {
    if (bitmap && !bitmap->IsEmpty() && !fdrawbmp.IsEmpty()) {
        Canvas& canvas = fdrawbmp.GetCanvas();
        const float w = float(bitmap->Width()), h = float(bitmap->Height());
        canvas.DrawBitmap(*bitmap, RectF(0, 0, w, h), RectF::FromSize(p.x, p.y, w, h), 1);
        canvas.EndScene();
    }
    Repaint();
}

void TVectorPaintBox::Paint(Canvas& canvas) {
    const float opacity = AbsoluteOpacity();
    if (!fdrawbmp.IsEmpty()) canvas.DrawBitmap(fdrawbmp, fdrawbmprect, fdrawrect, opacity);
    // A pen stroke needs no preview, because MouseMove renders it into the bitmap with DrawPathes.
    // The shape tools only repaint on a move and are drawn here over the bitmap.
    if (!fDrawing || !IsShapeTool(ffDraw)) return;
    // The live rectangle or ellipse of the running step, in the pen's colours.
    const int token = BeginDrawingUnits(canvas);
    const RectF live = Normalized(RectF(pFrom.x, pFrom.y, pTo.x, pTo.y));
    const Brush fill = Brush::Solid(fbgColor);
    const Stroke stroke = RoundStroke(ffgColor, fThickness);
    if (ffDraw == TFunctionDraw::fdRectangle) {
        if (!fnofill) canvas.FillRect(live, 0, 0, 0, opacity, fill);
        canvas.DrawRect(live, 0, 0, 0, opacity, stroke);
    } else {
        if (!fnofill) canvas.FillEllipse(live, opacity, fill);
        canvas.DrawEllipse(live, opacity, stroke);
    }
    canvas.RestoreState(token);
}

// ---- the drawing document

std::unique_ptr<TDrawingDTO> TVectorPaintBox::ToDTO() const {
    auto drawing = std::make_unique<TDrawingDTO>();
    drawing->targetSize = std::make_unique<TDrawingSize>();
    // Entries are stored unscaled, so the size written must be the one their coordinates refer to:
    // the loaded drawing's, or else the control's.
    const bool ownUnits = FDrawingWidth > 0 && FDrawingHeight > 0;
    drawing->targetSize->cx = ownUnits ? FDrawingWidth : double(Width());
    drawing->targetSize->cy = ownUnits ? FDrawingHeight : double(Height());
    for (const auto& entry : FPathDataEntries) {
        auto dto = new TPathDataDTO();
        drawing->data.Add(dto);
        dto->pathType = entry->pathType();
        dto->pathData = entry->PathText();
        dto->foreGroundColor = entry->ForeGroundColor();
        dto->BackGroundColor = entry->BackGroundColor();
        dto->LineThickness = entry->LineThickness();
        dto->NoFill = entry->NoFill();
        const RectF& r = entry->BoundingRectangle();
        dto->BoundingRectangle = std::make_unique<TDrawingRect>();
        dto->BoundingRectangle->left = r.left;
        dto->BoundingRectangle->top = r.top;
        dto->BoundingRectangle->right = r.right;
        dto->BoundingRectangle->bottom = r.bottom;
    }
    for (const auto& link : FLinkAreaEntries) {
        auto dto = new TLinkAreaDTO();
        drawing->areaLinks.Add(dto);
        dto->areaCompareID = link->areaCompareID;
        dto->name = link->name;
        dto->position = std::make_unique<TDrawingPoint>();
        dto->position->x = link->position.x;
        dto->position->y = link->position.y;
        dto->scale = std::make_unique<TDrawingSize>();
        dto->scale->cx = link->scale.width;
        dto->scale->cy = link->scale.height;
    }
    return drawing;
}

void TVectorPaintBox::FromDTO(const TDrawingDTO* drawing) {
    // The running step belonged to the sketch being replaced.
    MouseLeave();
    FPathDataEntries.clear();
    FLinkAreaEntries.clear();
    ForgetRenderedEntries();
    // Cleared before the early return, so a null drawing or one without a usable size does not
    // inherit the previous drawing's units.
    FDrawingWidth = FDrawingHeight = 0;
    if (!drawing) return;
    if (const TDrawingSize* size = drawing->targetSize.get()) {
        // An infinite size would make ViewScale 0 and ToDrawing divide by it.
        if (std::isfinite(size->cx) && std::isfinite(size->cy) && size->cx > 0 && size->cy > 0) {
            FDrawingWidth = size->cx;
            FDrawingHeight = size->cy;
        }
    }
    // A value the document leaves out (null) reads as zero.
    for (const TPathDataDTO* dto : drawing->data) {
        if (!dto) continue;
        auto entry = std::make_unique<TPathDataEntry>(dto->pathType);
        // A faulty path is logged but its entry is still added, so the drawing keeps its number
        // and order of entries when it is converted back.
        if (!entry->SetPathText(dto->pathData))
            LogFormat(ltExcept, "Drawing: path data not readable, drawn up to the fault and kept as stored: %s",
                      {dto->pathData});
        entry->SetLineThickness(float(dto->LineThickness));
        entry->SetForeGroundColor(dto->foreGroundColor);
        entry->SetBackGroundColor(dto->BackGroundColor);
        entry->SetNoFill(dto->NoFill);
        if (const TDrawingRect* r = dto->BoundingRectangle.get())
            entry->SetBoundingRectangle(RectF(float(r->left), float(r->top), float(r->right), float(r->bottom)));
        FPathDataEntries.push_back(std::move(entry));
    }
    for (const TLinkAreaDTO* dto : drawing->areaLinks) {
        if (!dto) continue;
        auto link = std::make_unique<TAreaLinkEntry>();
        link->areaCompareID = dto->areaCompareID;
        link->name = dto->name;
        if (dto->position) link->position = PointF(float(dto->position->x), float(dto->position->y));
        if (dto->scale) link->scale = SizeF(float(dto->scale->cx), float(dto->scale->cy));
        FLinkAreaEntries.push_back(std::move(link));
    }
}

// ---- input

void TVectorPaintBox::Press(PointF p) {
    if (fDrawing || ffDraw == TFunctionDraw::fdNone) return;
    // Steps that add or move a link begin no entry. Were the flag left over from an earlier step,
    // DrawPathes would treat the last finished entry as still changing.
    fstepEntry = false;
    switch (ffDraw) {
    case TFunctionDraw::fdNone: return;
    case TFunctionDraw::fdLinkArea:
        // Nothing is added yet; the link comes from the OnAddAreaLinkClick handler after the
        // release.
        pFrom = pTo = p;
        fDrawing = true;
        return;
    case TFunctionDraw::fdMoveArea:
        areaLinkForMove = AreaLinkAt(p);
        if (!areaLinkForMove) return;  // outside every square: nothing starts
        pFrom = pTo = p;
        // Keeps the grabbed spot under the pointer. A link at (100, 100) pressed at (110, 95) has
        // the offset (10, -5), so moving to (150, 150) puts it at (140, 155).
        pMoveOffset = p - areaLinkForMove->position;
        fDrawing = true;
        return;
    case TFunctionDraw::fdPen:
    case TFunctionDraw::fdRectangle:
    case TFunctionDraw::fdEllipse:
    case TFunctionDraw::fdBitmapStamp: break;
    }
    pFrom = pTo = p;
    // A stamp press adds an empty path entry.
    const TPathDataEntryType type = ffDraw == TFunctionDraw::fdRectangle ? TPathDataEntryType::rect
                                    : ffDraw == TFunctionDraw::fdEllipse ? TPathDataEntryType::ellipse
                                                                         : TPathDataEntryType::path;
    auto entry = std::make_unique<TPathDataEntry>(type);
    entry->SetForeGroundColor(ffgColor);
    entry->SetBackGroundColor(fbgColor);
    entry->SetLineThickness(fThickness);
    entry->SetNoFill(fnofill);
    // Only the pen gets a starting point; the moves append line-tos to it.
    if (ffDraw == TFunctionDraw::fdPen) entry->pathData().MoveTo(p);
    // Both corners at the press point until the pointer moves: a step abandoned
    // before any move leaves an empty shape, not one reaching to the origin.
    if (IsShapeTool(ffDraw)) entry->SetBoundingRectangle(RectF(p.x, p.y, p.x, p.y));
    FPathDataEntries.push_back(std::move(entry));
    fDrawing = true;
    fstepEntry = true;
}

void TVectorPaintBox::MouseDown(MouseButton button, ShiftState shift, float x, float y) {
    Control::MouseDown(button, shift, x, y);
    if (!fDrawing) Press(ToDrawing({x, y}));
    // Set even when Press started nothing, such as a move press outside every square, so that
    // MouseUp does not take the release for a tap of its own.
    MouseDowned = true;
}

void TVectorPaintBox::MouseMove(ShiftState shift, float x, float y) {
    Control::MouseMove(shift, x, y);
    if (!fDrawing) return;
    const PointF p = ToDrawing({x, y});
    pTo = p;
    Repaint();
    switch (ffDraw) {
    case TFunctionDraw::fdPen:
        if (!FPathDataEntries.empty()) {
            // Must come before the change, while the count still tells whether the entry was kept.
            // In a running step DrawPathes leaves the last entry out, so the kept bitmap normally
            // survives and a move stays cheap.
            LastEntryChanges();
            FPathDataEntries.back()->pathData().LineTo(p);
            DrawPathes();
        }
        pFrom = pTo;
        break;
    case TFunctionDraw::fdRectangle:
    case TFunctionDraw::fdEllipse:
        // The shape follows the pointer (the live preview shows it).
        if (!FPathDataEntries.empty()) {
            LastEntryChanges();
            RectF r = FPathDataEntries.back()->BoundingRectangle();
            // Only the right and bottom follow the pointer; the left and top stay at the press
            // point, so right may be less than left.
            r.right = p.x;
            r.bottom = p.y;
            FPathDataEntries.back()->SetBoundingRectangle(r);
        }
        break;
    case TFunctionDraw::fdMoveArea:
        if (areaLinkForMove) {
            areaLinkForMove->position = p - pMoveOffset;
            DrawPathes();
        }
        break;
    default: break;
    }
    MouseMoved = true;
}

void TVectorPaintBox::MouseUp(MouseButton button, ShiftState shift, float x, float y) {
    Control::MouseUp(button, shift, x, y);
    const PointF p = ToDrawing({x, y});
    // The window hands the release to the pressed control even when it lies outside
    // it; only a release on the surface is a tap of its own.
    const bool onSurface = PointInObject({x, y});
    // A release without a press before it (the pointer came back after leaving) is
    // a tap of its own.
    if (!MouseDowned && !fDrawing && onSurface) Press(p);
    MouseMoved = false;
    MouseDowned = false;
    FinishStep(p);
    Repaint();
    if (ffDraw == TFunctionDraw::fdNone && OnAreaLinkClick && onSurface) {
        if (TAreaLinkEntry* link = AreaLinkAt(p)) OnAreaLinkClick(this, link);
    }
}

void TVectorPaintBox::FinishStep(PointF p) {
    // Stops releases that belong to no step, for instance after the pointer left the control.
    if (!fDrawing) return;
    pTo = p;
    if (IsShapeTool(ffDraw) && !FPathDataEntries.empty()) {
        LastEntryChanges();
        RectF r = FPathDataEntries.back()->BoundingRectangle();
        r.right = p.x;
        r.bottom = p.y;
        FPathDataEntries.back()->SetBoundingRectangle(r);
    }
    // Cleared before DrawPathes, so the finished entry counts as settled, and before the handlers,
    // so a redraw from AddAreaLink sees no running step.
    fDrawing = false;
    pFrom = pTo = PointF(-1, -1);
    areaLinkForMove = nullptr;
    if (ffDraw == TFunctionDraw::fdPen && !FPathDataEntries.empty() &&
        FPathDataEntries.back()->pathType() == TPathDataEntryType::path)
        SimplifyLastStroke();
    DrawPathes();
    // Raised before OnChanged, so a link that the handler adds at once is already in the sketch
    // when the change is reported. Here `p` is used because pFrom and pTo have been reset.
    if (ffDraw == TFunctionDraw::fdLinkArea && OnAddAreaLinkClick) OnAddAreaLinkClick(this, MouseButton::Left, 0, p.x, p.y);
    if (OnChanged) OnChanged(this);
}

void TVectorPaintBox::SimplifyLastStroke() {
    LastEntryChanges();
    TPathDataEntry& entry = *FPathDataEntries.back();
    std::vector<PointF> points;
    points.reserve(size_t(entry.pathData().Count()));
    // The points are copied out because the path is cleared below, and the tap branch still needs
    // the first one.
    for (const PathPoint& pp : entry.pathData().Points()) points.push_back(pp.point);
    if (points.empty()) return;
    // The stroke ends at the last move; the release point is not added to it. A press without a
    // move has one point and gives an empty result.
    const std::vector<PointF> kept = SimplifyStroke(points, FFlatteningTolerance);
    PathData& path = entry.pathData();
    path.Clear();
    if (kept.size() >= 2) {
        path.MoveTo(kept.front());
        for (size_t i = 1; i < kept.size(); ++i) path.LineTo(kept[i]);
    } else {
        // A tap leaves a short mark, twice the thickness down and to the right.
        const float t = entry.LineThickness();
        path.MoveTo(points.front());
        path.LineTo(points.front() + PointF(2 * t, 2 * t));
    }
}

// Neither simplifies the entry nor raises OnChanged. With fDrawing off, the next DrawPathes counts
// the abandoned entry as settled. Calling it without a running step only resets the state and
// repaints.
void TVectorPaintBox::MouseLeave() {
    MouseMoved = false;
    MouseDowned = false;
    fDrawing = false;
    pFrom = pTo = PointF(-1, -1);
    areaLinkForMove = nullptr;
    Repaint();
}

void TVectorPaintBox::DoMouseLeave() {
    Control::DoMouseLeave();
    MouseLeave();
}
