// The drawing surface driven through the form as a user's finger would: pen strokes
// stored simplified (the simplification as a table of point lists and tolerances), a
// tap's short mark, rectangles and ellipses with their press and release corners and
// the live shape, a step abandoned by leaving, area links added, hit, moved and
// overlapping in their order, what each kind of entry renders, the bitmap, and the
// conversion to and from one drawing of the drawing document. A window on the
// offscreen platform takes strokes from Qt's mouse and touch events; its grab is kept
// in the screenshot folder.

#include "controls/common/VectorPaintBox.h"

#include "controls/common/DrawingDocumentJson.h"
#include "platform/ui/Form.h"
#include "platform/ui/Host.h"
#include "platform/ui/RecordingCanvas.h"
#include "documents/DrawingDocument.h"
#include "documents/DocumentsRegistration.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QWidget>

using namespace ui;

namespace {

std::vector<PointF> Points(std::initializer_list<PointF> list) { return list; }

TEST(SimplifyStroke, KeepsWhatLiesFartherThanTheToleranceFromTheKeptLine) {
    std::vector<PointF> collinear;
    for (int i = 0; i < 100; ++i) collinear.push_back({10.f + 2.f * float(i), 20.f + float(i)});
    struct Case {
        const char* what;
        std::vector<PointF> points;
        double tolerance;
        std::vector<PointF> kept;
    };
    const Case cases[] = {
        {"no point", {}, 1, {}},
        {"a tap", Points({{5, 5}}), 1, {}},
        {"two points", Points({{0, 0}, {3, 4}}), 1, Points({{0, 0}, {3, 4}})},
        {"a hundred collinear points", collinear, 1, Points({{10, 20}, {208, 119}})},
        {"exactly the tolerance away", Points({{0, 0}, {5, 1}, {10, 0}}), 1, Points({{0, 0}, {10, 0}})},
        {"slightly farther", Points({{0, 0}, {5, 1.01f}, {10, 0}}), 1, Points({{0, 0}, {5, 1.01f}, {10, 0}})},
        {"a smaller tolerance", Points({{0, 0}, {5, 0.6f}, {10, 0}}), 0.5, Points({{0, 0}, {5, 0.6f}, {10, 0}})},
        // Beyond an end of the segment the distance is to that end, not to the line.
        {"a spike past the end", Points({{0, 0}, {10, 0}, {-3, 0}}), 1, Points({{0, 0}, {10, 0}, {-3, 0}})},
        {"a closed loop", Points({{0, 0}, {5, 5}, {0, 0}}), 1, Points({{0, 0}, {5, 5}, {0, 0}})},
        // Two points equally far: the first is kept, and the second then lies within
        // the tolerance of the new segment.
        {"equal maxima", Points({{0, 0}, {3, 2}, {6, 2}, {9, 0}}), 1, Points({{0, 0}, {3, 2}, {9, 0}})},
        {"a corner splits twice", Points({{0, 0}, {5, 0.2f}, {10, 0}, {10, 5}, {10.3f, 10}}), 1,
         Points({{0, 0}, {10, 0}, {10.3f, 10}})},
    };
    for (const Case& c : cases) EXPECT_EQ(SimplifyStroke(c.points, c.tolerance), c.kept) << c.what;
}

// A surface of 400 by 300 at (20, 80) on a form; input in the surface's coordinates
// goes through the form's dispatch.
struct Surface : ::testing::Test {
    static void SetUpTestSuite() { RegisterDocumentsTypes(); }

    Form form;
    TVectorPaintBox* box = new TVectorPaintBox(&form);
    QStringList events;

    Surface() {
        box->SetBounds(20, 80, 400, 300);
        box->SetParent(&form);
        box->ResizeBitmap();
        box->OnChanged = [this](rtl::TObject* sender) { events << (sender == box ? "changed" : "changed by another"); };
        box->OnAddAreaLinkClick = [this](rtl::TObject*, MouseButton b, ShiftState s, float x, float y) {
            events << QStringLiteral("add %1 %2 %3,%4").arg(int(b)).arg(s).arg(x).arg(y);
        };
        box->OnAreaLinkClick = [this](rtl::TObject*, TAreaLinkEntry* link) { events << "link " + link->name; };
    }
    PointF OnForm(PointF p) const { return p + PointF(20, 80); }
    void Down(PointF p) { form.DispatchMouseDown(MouseButton::Left, ssLeft, OnForm(p).x, OnForm(p).y); }
    void Move(PointF p) { form.DispatchMouseMove(ssLeft, OnForm(p).x, OnForm(p).y); }
    void Up(PointF p) { form.DispatchMouseUp(MouseButton::Left, 0, OnForm(p).x, OnForm(p).y); }
    void Drag(const std::vector<PointF>& points) {
        Down(points.front());
        for (size_t i = 1; i < points.size(); ++i) Move(points[i]);
        Up(points.back());
    }
    void Tap(PointF p) { Drag({p}); }
    const TPathDataEntry& Entry(int i) const { return *box->PathDataEntries().at(size_t(i)); }
    QString PathText(int i) const { return Entry(i).pathData().Data(); }
    QStringList Rendered() const {
        RecordingCanvas canvas;
        box->RenderSketch(canvas);
        return canvas.Lines();
    }
};

TEST_F(Surface, APenStrokeIsStoredSimplifiedWithThePen) {
    box->SetForegroundColor(Colors::Red);
    box->SetBackgroundColor(0xFF808080);
    box->SetThickness(3);
    std::vector<PointF> line;
    for (int i = 0; i < 100; ++i) line.push_back({10.f + 2.f * float(i), 20.f + float(i)});
    Drag(line);
    ASSERT_EQ(box->PathDataEntries().size(), 1u);
    EXPECT_EQ(Entry(0).pathType(), TPathDataEntryType::path);
    EXPECT_EQ(PathText(0), "M10,20 L208,119 ");
    EXPECT_EQ(Entry(0).ForeGroundColor(), Colors::Red);
    EXPECT_EQ(Entry(0).BackGroundColor(), 0xFF808080);
    EXPECT_EQ(Entry(0).LineThickness(), 3);
    EXPECT_EQ(events, QStringList({"changed"}));

    // A corner stays; the tolerance is the surface's at the release.
    box->SetFlatteningTolerance(5);
    Drag({{10, 10}, {30, 12}, {50, 10}, {50, 60}});
    EXPECT_EQ(PathText(1), "M10,10 L50,10 L50,60 ");
    EXPECT_FALSE(box->IsDrawing());
}

TEST_F(Surface, ATapWithThePenLeavesAMarkOfTwiceTheThickness) {
    box->SetThickness(2);
    Tap({50, 60});
    box->SetThickness(0.5f);
    Tap({100.5f, 20});
    EXPECT_EQ(PathText(0), "M50,60 L54,64 ");
    EXPECT_EQ(PathText(1), "M100.5,20 L101.5,21 ");
    EXPECT_EQ(events, QStringList({"changed", "changed"}));
}

TEST_F(Surface, RectanglesAndEllipsesKeepTheirPressAndReleaseCorners) {
    struct Case {
        TFunctionDraw tool;
        TPathDataEntryType type;
        const char* fill;
        const char* outline;
    };
    const Case cases[] = {
        {TFunctionDraw::fdRectangle, TPathDataEntryType::rect, "FillRect 100,50,200,150 op=1 fill=#FFFFFF00",
         "DrawRect 100,50,200,150 op=1 stroke=#FFFF0000 4"},
        {TFunctionDraw::fdEllipse, TPathDataEntryType::ellipse, "FillEllipse 100,50,200,150 op=1 fill=#FFFFFF00",
         "DrawEllipse 100,50,200,150 op=1 stroke=#FFFF0000 4"},
    };
    for (const Case& c : cases) {
        box->FromDTO(nullptr);
        box->SetFuncDraw(c.tool);
        box->SetForegroundColor(Colors::Red);
        box->SetBackgroundColor(0xFFFFFF00);
        box->SetThickness(4);
        box->SetNoFill(false);
        // Dragged up and to the left.
        Drag({{200, 150}, {170, 120}, {100, 50}});
        ASSERT_EQ(box->PathDataEntries().size(), 1u) << c.fill;
        EXPECT_EQ(Entry(0).pathType(), c.type);
        EXPECT_EQ(Entry(0).BoundingRectangle(), RectF(200, 150, 100, 50));
        EXPECT_TRUE(Entry(0).pathData().IsEmpty());
        EXPECT_EQ(Rendered(), QStringList({"Clear #FFFFFFFF", c.fill, c.outline}));

        // The no-fill flag applies to the shapes begun afterwards.
        box->SetNoFill(true);
        EXPECT_FALSE(Entry(0).NoFill());
        Drag({{10, 10}, {30, 40}});
        EXPECT_TRUE(Entry(1).NoFill());
        const QStringList lines = Rendered();
        ASSERT_EQ(lines.size(), 4);
        EXPECT_TRUE(lines[3].startsWith(QString(c.outline).section(' ', 0, 0) + " 10,10,30,40")) << lines[3].toStdString();
    }
}

TEST_F(Surface, TheLiveShapeFollowsThePointerUntilTheRelease) {
    box->SetFuncDraw(TFunctionDraw::fdRectangle);
    box->SetForegroundColor(Colors::Blue);
    box->SetBackgroundColor(0xFFFFFF00);
    Down({100, 50});
    Move({150, 100});
    RecordingCanvas during;
    form.PaintTo(during);
    const QStringList drawn = during.Lines();
    ASSERT_GE(drawn.size(), 3);
    // The bitmap at the surface's place, then the live shape over it.
    EXPECT_EQ(drawn.mid(drawn.size() - 3),
              QStringList({"DrawBitmap 0,0,400,300 to 20,80,420,380 op=1", "FillRect 120,130,170,180 op=1 fill=#FFFFFF00",
                           "DrawRect 120,130,170,180 op=1 stroke=#FF0000FF 1"}));
    EXPECT_EQ(Entry(0).BoundingRectangle(), RectF(100, 50, 150, 100));
    Up({160, 110});
    RecordingCanvas after;
    form.PaintTo(after);
    EXPECT_EQ(after.Lines().last(), "DrawBitmap 0,0,400,300 to 20,80,420,380 op=1");
    EXPECT_EQ(Entry(0).BoundingRectangle(), RectF(100, 50, 160, 110));
}

TEST_F(Surface, LeavingTheSurfaceAbandonsTheStep) {
    box->SetFuncDraw(TFunctionDraw::fdRectangle);
    Down({50, 50});
    Move({100, 100});
    Move({600, 500});  // off the surface
    EXPECT_FALSE(box->IsDrawing());
    Up({600, 500});  // the release outside is not a tap of the surface
    ASSERT_EQ(box->PathDataEntries().size(), 1u);
    EXPECT_EQ(Entry(0).BoundingRectangle(), RectF(50, 50, 100, 100));
    EXPECT_TRUE(events.isEmpty());

    // Abandoned before any move: an empty shape at the press point.
    Down({70, 80});
    box->MouseLeave();
    EXPECT_EQ(Entry(1).BoundingRectangle(), RectF(70, 80, 70, 80));

    // A pen that leaves and comes back: the stroke stays as it was, and the release
    // without a press of its own is a tap.
    box->SetFuncDraw(TFunctionDraw::fdPen);
    Down({10, 10});
    Move({20, 20});
    Move({-5, 20});
    Move({30, 30});
    Up({40, 40});
    ASSERT_EQ(box->PathDataEntries().size(), 4u);
    EXPECT_EQ(PathText(2), "M10,10 L20,20 ");
    EXPECT_EQ(PathText(3), "M40,40 L42,42 ");
    EXPECT_EQ(events, QStringList({"changed"}));
}

TEST_F(Surface, AreaLinksAreHitLastAddedFirst) {
    box->AddAreaLink("{A}", "Kitchen", {100, 100}, {1, 1});
    box->AddAreaLink("{B}", "Bath", {130, 100}, {1, 1});
    box->SetFuncDraw(TFunctionDraw::fdNone);
    struct Case {
        PointF tap;
        const char* link;
    };
    // Each square is 60 by 60 around its position; its left and top edges belong to
    // it, its right and bottom edges do not.
    const Case cases[] = {
        {{115, 100}, "Bath"}, {{75, 100}, "Kitchen"}, {{70, 70}, "Kitchen"}, {{159.5f, 129.5f}, "Bath"},
        {{160, 100}, nullptr}, {{100, 130}, nullptr}, {{69.9f, 100}, nullptr}, {{300, 250}, nullptr},
    };
    for (const Case& c : cases) {
        events.clear();
        Tap(c.tap);
        EXPECT_EQ(events, c.link ? QStringList({QStringLiteral("link ") + c.link}) : QStringList())
            << c.tap.x << ',' << c.tap.y;
    }
    EXPECT_TRUE(box->PathDataEntries().empty());

    EXPECT_FALSE(box->IsAreaNameUnique("kitchen"));
    EXPECT_FALSE(box->IsAreaNameUnique("BATH"));
    EXPECT_TRUE(box->IsAreaNameUnique("Kitchen 2"));
}

TEST_F(Surface, MovingALinkDragsTheLastOneUnderThePress) {
    box->AddAreaLink("{A}", "Kitchen", {100, 100}, {1, 1});
    box->AddAreaLink("{B}", "Bath", {130, 100}, {1, 1});
    box->SetFuncDraw(TFunctionDraw::fdMoveArea);
    Drag({{115, 105}, {200, 150}, {215, 155}});
    EXPECT_EQ(box->LinkAreaEntries()[1]->position, PointF(230, 150));  // kept its offset to the finger
    EXPECT_EQ(box->LinkAreaEntries()[0]->position, PointF(100, 100));
    EXPECT_EQ(events, QStringList({"changed"}));

    events.clear();
    Drag({{300, 250}, {310, 260}});  // outside every square: nothing starts
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(box->LinkAreaEntries()[0]->position, PointF(100, 100));
    EXPECT_EQ(box->LinkAreaEntries()[1]->position, PointF(230, 150));

    // Undo takes the newest link; a drag under way ends with it.
    Down({100, 100});
    Move({101, 101});
    EXPECT_TRUE(box->RemoveLastAreaLink());
    EXPECT_FALSE(box->IsDrawing());
    Move({150, 150});
    EXPECT_EQ(box->LinkAreaEntries().size(), 1u);
    EXPECT_EQ(box->LinkAreaEntries()[0]->position, PointF(101, 101));
}

TEST_F(Surface, TheAreaToolAsksForALinkWhereTheTapEnds) {
    box->SetFuncDraw(TFunctionDraw::fdLinkArea);
    Drag({{50, 60}, {55, 62}});
    EXPECT_EQ(events, QStringList({"add 0 0 55,62", "changed"}));
    EXPECT_TRUE(box->LinkAreaEntries().empty());  // the handler adds it
    EXPECT_TRUE(box->PathDataEntries().empty());
}

TEST_F(Surface, ResizeBitmapBringsThePenBackToBlackOnWhite) {
    box->SetForegroundColor(Colors::Red);
    box->SetBackgroundColor(0xFF808080);
    box->SetThickness(4);
    box->SetFuncDraw(TFunctionDraw::fdEllipse);
    Drag({{10, 10}, {50, 50}});
    box->SetSize(300.7f, 200.2f);
    box->ResizeBitmap();
    EXPECT_EQ(box->ForegroundColor(), Colors::Black);
    EXPECT_EQ(box->BackgroundColor(), Colors::White);
    EXPECT_EQ(box->Thickness(), 4);
    EXPECT_EQ(box->FuncDraw(), TFunctionDraw::fdEllipse);
    EXPECT_EQ(box->PathDataEntries().size(), 1u);
    EXPECT_EQ(box->GetWidth(), 300);
    EXPECT_EQ(box->GetHeight(), 200);
    Bitmap copy;
    box->SaveToBitmap(copy);
    EXPECT_EQ(copy.Pixel(30, 30), Colors::White);  // cleared; the sketch comes back with DrawPathes
    box->DrawPathes();
    box->SaveToBitmap(copy);
    EXPECT_EQ(copy.Pixel(30, 30), 0xFF808080);
}

TEST_F(Surface, EachKindOfEntryRendersInOrderAndTheLinksOnTop) {
    auto drawing = std::make_unique<TDrawingDTO>();
    auto add = [&](TPathDataEntryType type, const QString& path, RectF r, bool noFill) {
        auto* e = new TPathDataDTO();
        e->pathType = type;
        e->pathData = path;
        e->foreGroundColor = Colors::Black;
        e->BackGroundColor = 0xFF00FF00;
        e->LineThickness = 2;
        e->NoFill = noFill;
        e->BoundingRectangle = std::make_unique<TDrawingRect>();
        e->BoundingRectangle->left = r.left;
        e->BoundingRectangle->top = r.top;
        e->BoundingRectangle->right = r.right;
        e->BoundingRectangle->bottom = r.bottom;
        drawing->data.Add(e);
    };
    add(TPathDataEntryType::line, "", {50, 40, 10, 10}, false);
    add(TPathDataEntryType::path, "M5,5 ", {}, false);  // one point: nothing to stroke
    add(TPathDataEntryType::path, "M0,0 L30,20 L10,5 ", {}, false);
    add(TPathDataEntryType::rect, "", {60, 60, 90, 80}, true);
    add(TPathDataEntryType::ellipse, "", {100, 90, 140, 60}, false);
    add(TPathDataEntryType::text, "", {0, 0, 100, 100}, false);  // never drawn
    auto* link = new TLinkAreaDTO();
    link->name = "Kitchen";
    link->position = std::make_unique<TDrawingPoint>();
    link->position->x = 100;
    link->position->y = 200;
    drawing->areaLinks.Add(link);
    box->FromDTO(drawing.get());
    const QStringList lines = Rendered();
    ASSERT_EQ(lines.size(), 9) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.mid(0, 8), QStringList({"Clear #FFFFFFFF", "DrawLine 50,40 to 10,10 op=1 stroke=#FF000000 2",
                                            "DrawPath 0,0,30,20 op=1 stroke=#FF000000 2",
                                            "DrawRect 60,60,90,80 op=1 stroke=#FF000000 2",
                                            "FillEllipse 100,60,140,90 op=1 fill=#FF00FF00",
                                            "DrawEllipse 100,60,140,90 op=1 stroke=#FF000000 2",
                                            "FillRect 70,170,130,230 op=1 fill=#8FFFA500",
                                            "DrawRect 70,170,130,230 op=1 stroke=#8F6495ED 3"}));
    // The label from the top-left corner of the square inset by 3, in black.
    EXPECT_TRUE(lines[8].startsWith("Text \"Kitchen\" at 73,173 op=1 color=#FF000000")) << lines[8].toStdString();

    // A long label wraps and is clipped to the inset square.
    box->FromDTO(nullptr);
    box->AddAreaLink({}, "Living room and hallway upstairs", {200, 150}, {1, 1});
    RecordingCanvas canvas;
    box->RenderSketch(canvas);
    const std::vector<CanvasCall> clips = canvas.CallsOf(CanvasCall::Kind::IntersectClipRect);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].rect, RectF(173, 123, 227, 177));
    const std::vector<CanvasCall> texts = canvas.CallsOf(CanvasCall::Kind::DrawTextLayout);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].text.contains('\n')) << texts[0].text.toStdString();
}

// What the surface's bitmap shows after a run of steps, undos and a replaced
// sketch is, pixel for pixel, the whole sketch rendered at once.
TEST_F(Surface, TheBitmapAlwaysShowsTheWholeSketch) {
    auto wholeSketch = [this] {
        Bitmap full(box->GetWidth(), box->GetHeight());
        Canvas& canvas = full.GetCanvas();
        box->RenderSketch(canvas);
        canvas.EndScene();
        return full;
    };
    auto shown = [this] {
        Bitmap copy;
        box->SaveToBitmap(copy);
        return copy;
    };
    auto same = [&](const char* when) {
        const Bitmap a = shown(), b = wholeSketch();
        ASSERT_EQ(a.Width(), b.Width()) << when;
        int differing = 0;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x) differing += a.Pixel(x, y) != b.Pixel(x, y);
        EXPECT_EQ(differing, 0) << when;
    };
    box->AddAreaLink({}, "Kitchen", {150, 150}, {1, 1});
    box->SetThickness(6);
    box->SetForegroundColor(0x80FF0000);  // half transparent: overdraw would show
    Down({100, 100});
    for (int i = 1; i <= 20; ++i) Move({100.f + 10.f * float(i), 100.f + 40.f * std::sin(float(i) / 3.f)});
    same("a stroke under way, crossing a link");
    Up({300, 120});
    same("the stroke simplified");
    box->SetFuncDraw(TFunctionDraw::fdRectangle);
    box->SetBackgroundColor(0x8000FF00);
    Drag({{50, 50}, {120, 200}, {260, 180}});
    Drag({{180, 20}, {210, 260}});
    same("two rectangles over the stroke");
    box->SetFuncDraw(TFunctionDraw::fdMoveArea);
    Drag({{150, 150}, {200, 200}, {220, 90}});
    same("the link moved");
    ASSERT_TRUE(box->RemoveLastPathDataEntry());
    box->DrawPathes();
    same("after an undo");
    box->SetFuncDraw(TFunctionDraw::fdPen);
    Drag({{20, 280}, {380, 20}});
    same("a stroke after the undo");
    // An undo and a new shape at once, as many entries as before.
    ASSERT_TRUE(box->RemoveLastPathDataEntry());
    box->SetFuncDraw(TFunctionDraw::fdEllipse);
    Drag({{300, 200}, {380, 280}});
    same("an undo and a new shape");
    const std::unique_ptr<TDrawingDTO> drawing = box->ToDTO();
    box->FromDTO(nullptr);
    box->DrawPathes();
    same("an empty sketch");
    box->FromDTO(drawing.get());
    box->SetSize(350, 250);
    box->ResizeBitmap();
    box->DrawPathes();
    same("the sketch back on a smaller bitmap");
    box->MouseLeave();
    Down({30, 30});
    Move({60, 40});
    box->MouseLeave();
    box->DrawPathes();
    same("an abandoned stroke");
    // The tool changes in the middle of steps while the sketch is drawn again: a
    // pen stroke goes on after a link was added, and a step begun with the area tool
    // draws on the last entry.
    box->SetFuncDraw(TFunctionDraw::fdPen);
    Down({40, 200});
    Move({60, 220});
    box->SetFuncDraw(TFunctionDraw::fdLinkArea);
    box->AddAreaLink({}, "Hall", {300, 60}, {1, 1});
    box->SetFuncDraw(TFunctionDraw::fdPen);
    Move({90, 180});
    same("a stroke going on after a link was added");
    Up({120, 230});
    same("that stroke simplified");
    box->SetFuncDraw(TFunctionDraw::fdLinkArea);
    Down({200, 100});
    box->SetFuncDraw(TFunctionDraw::fdPen);
    Move({230, 140});
    same("a line-to on the last entry");
    Up({230, 140});
    same("the last entry simplified");
}

TEST_F(Surface, TheStampToolAddsAnEmptyPathThatDrawsNothing) {
    box->SetFuncDraw(TFunctionDraw::fdBitmapStamp);
    Tap({30, 30});
    Drag({{40, 40}, {60, 60}});
    ASSERT_EQ(box->PathDataEntries().size(), 2u);
    EXPECT_TRUE(Entry(0).pathData().IsEmpty());
    EXPECT_TRUE(Entry(1).pathData().IsEmpty());
    EXPECT_EQ(Rendered(), QStringList({"Clear #FFFFFFFF"}));
}

TEST_F(Surface, TheDrawingBitmapIsCopiedStampedAndWrittenAsJpeg) {
    box->SetFuncDraw(TFunctionDraw::fdRectangle);
    box->SetBackgroundColor(Colors::Red);
    Drag({{10, 10}, {100, 100}});
    Bitmap copy;
    box->SaveToBitmap(copy);
    EXPECT_EQ(copy.Width(), 400);
    EXPECT_EQ(copy.Pixel(50, 50), Colors::Red);
    EXPECT_EQ(copy.Pixel(200, 200), Colors::White);

    Bitmap none;
    box->SaveToBitmap(none, 40, 30);  // a bitmap of no width gets nothing
    EXPECT_TRUE(none.IsEmpty());
    Bitmap thumb(1, 1);
    box->SaveToBitmap(thumb, 40, 30);
    EXPECT_EQ(thumb.Width(), 40);
    EXPECT_EQ(thumb.Height(), 30);

    Bitmap stamp(10, 10);
    stamp.Clear(Colors::Blue);
    box->StampBitmap(&stamp, {200, 200});
    box->StampBitmap(nullptr, {0, 0});
    box->LoadFromBitmap(stamp);
    box->SaveToBitmap(copy);
    EXPECT_EQ(copy.Pixel(205, 205), Colors::Blue);
    EXPECT_EQ(copy.Pixel(5, 5), Colors::Blue);
    EXPECT_EQ(copy.Pixel(50, 50), Colors::Red);
    box->SetBitmapStamp(&stamp);
    box->SetBitmapStamp(nullptr);
    EXPECT_EQ(box->BitmapStamp().Width(), 10);

    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    box->SaveToJPEGStream(buffer);
    ASSERT_GT(jpeg.size(), 2);
    EXPECT_EQ(uint8_t(jpeg[0]), 0xFF);
    EXPECT_EQ(uint8_t(jpeg[1]), 0xD8);
    Bitmap read;
    ASSERT_TRUE(read.LoadFromData(jpeg));
    EXPECT_EQ(read.Width(), 400);
}

TEST_F(Surface, AnEmptySurfaceGivesAnEmptyDrawingOfItsSize) {
    const std::unique_ptr<TDrawingDTO> drawing = box->ToDTO();
    EXPECT_EQ(drawing->data.Count(), 0);
    EXPECT_EQ(drawing->areaLinks.Count(), 0);
    ASSERT_TRUE(drawing->targetSize);
    EXPECT_EQ(drawing->targetSize->cx, 400);
    EXPECT_EQ(drawing->targetSize->cy, 300);
    EXPECT_TRUE(drawing->title.isEmpty());
    EXPECT_TRUE(drawing->id.isEmpty());
}

TEST_F(Surface, ADrawingComesBackOnAnotherSurfaceAsItWasDrawn) {
    box->SetThickness(2.5f);
    box->SetForegroundColor(0xFF112233);
    Drag({{10.25f, 20}, {40, 60}, {80, 20}});
    box->SetFuncDraw(TFunctionDraw::fdRectangle);
    box->SetBackgroundColor(0x80FF0000);
    Drag({{200, 150}, {120, 90}});
    box->SetFuncDraw(TFunctionDraw::fdEllipse);
    box->SetNoFill(true);
    Drag({{300, 100}, {350, 140}});
    box->AddAreaLink("{6F9619FF-8B86-D011-B42D-00CF4FC964FF}", "Kitchen", {250.5f, 60}, {1, 1});
    box->AddAreaLink({}, "Boiler room", {40, 250}, {2, 0.5f});
    const std::unique_ptr<TDrawingDTO> drawing = box->ToDTO();
    EXPECT_EQ(drawing->data[0]->pathData, "M10.25,20 L40,60 L80,20 ");
    EXPECT_EQ(drawing->data[1]->pathData, "");

    Form other;
    auto* copy = new TVectorPaintBox(&other);
    copy->SetBounds(0, 0, 400, 300);
    copy->SetParent(&other);
    copy->ResizeBitmap();
    copy->AddAreaLink({}, "replaced", {1, 1}, {1, 1});
    copy->FromDTO(drawing.get());
    ASSERT_EQ(copy->PathDataEntries().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const TPathDataEntry& a = *box->PathDataEntries()[i];
        const TPathDataEntry& b = *copy->PathDataEntries()[i];
        EXPECT_EQ(b.pathType(), a.pathType()) << i;
        EXPECT_EQ(b.pathData(), a.pathData()) << i;
        EXPECT_EQ(b.ForeGroundColor(), a.ForeGroundColor()) << i;
        EXPECT_EQ(b.BackGroundColor(), a.BackGroundColor()) << i;
        EXPECT_EQ(b.LineThickness(), a.LineThickness()) << i;
        EXPECT_EQ(b.NoFill(), a.NoFill()) << i;
        EXPECT_EQ(b.BoundingRectangle(), a.BoundingRectangle()) << i;
    }
    ASSERT_EQ(copy->LinkAreaEntries().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const TAreaLinkEntry& a = *box->LinkAreaEntries()[i];
        const TAreaLinkEntry& b = *copy->LinkAreaEntries()[i];
        EXPECT_EQ(b.areaCompareID, a.areaCompareID);
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.position, a.position);
        EXPECT_EQ(b.scale, a.scale);
    }
    // Nothing is lost on the way: the copy writes the same document.
    EXPECT_EQ(DrawingDocumentToJson(*[&] {
                  auto doc = std::make_unique<TDrawingDTOs>();
                  doc->drawings.Add(copy->ToDTO().release());
                  return doc;
              }()),
              DrawingDocumentToJson(*[&] {
                  auto doc = std::make_unique<TDrawingDTOs>();
                  doc->drawings.Add(box->ToDTO().release());
                  return doc;
              }()));

    copy->FromDTO(nullptr);
    EXPECT_TRUE(copy->PathDataEntries().empty());
    EXPECT_TRUE(copy->LinkAreaEntries().empty());
}

TEST_F(Surface, ATextEntrySurvivesTheRoundTripAndMissingValuesReadAsZero) {
    bool readable = false;
    const auto document = DrawingDocumentFromJson(
        R"({"drawings":[{"data":[{"pathType":"text","pathData":"","foreGroundColor":4278190335,"backGroundColor":0,)"
        R"("lineThickness":1.5,"noFill":true,"boundingRectangle":{"left":1.0,"top":2.0,"right":3.0,"bottom":4.0}},)"
        R"({"pathType":"rect"}],"areaLinks":[{"name":"Hall"}]}]})",
        &readable);
    ASSERT_TRUE(readable);
    box->FromDTO(document->drawings[0]);
    ASSERT_EQ(box->PathDataEntries().size(), 2u);
    EXPECT_EQ(Entry(0).pathType(), TPathDataEntryType::text);
    EXPECT_EQ(Entry(0).ForeGroundColor(), 0xFF0000FFu);
    EXPECT_EQ(Entry(0).BoundingRectangle(), RectF(1, 2, 3, 4));
    EXPECT_EQ(Entry(1).BoundingRectangle(), RectF());
    EXPECT_EQ(box->LinkAreaEntries()[0]->position, PointF());
    const auto again = box->ToDTO();
    EXPECT_EQ(again->data[0]->pathType, TPathDataEntryType::text);
    EXPECT_EQ(again->data[0]->LineThickness, 1.5);
    EXPECT_TRUE(again->data[0]->NoFill);
    EXPECT_EQ(Rendered().first(), "Clear #FFFFFFFF");
    EXPECT_FALSE(Rendered().join('\n').contains("1,2,3,4"));
}

// A path text that does not read is drawn up to the fault and written back as it
// was stored until the path changes; readable text comes back in the surface's form.
TEST_F(Surface, APathTextThatDoesNotReadIsKeptAsStored) {
    struct Case {
        const char* stored;
        const char* drawn;  // the points read
        const char* written;
        bool logged;
    };
    const Case cases[] = {
        {"M10,20 L30,40 ", "M10,20 L30,40 ", "M10,20 L30,40 ", false},
        {"M10 20 l20 20", "M10,20 L30,40 ", "M10,20 L30,40 ", false},
        {"M10,20 L30,40 L50,x ", "M10,20 L30,40 ", "M10,20 L30,40 L50,x ", true},
        {"garbage", "", "garbage", true},
    };
    for (const Case& c : cases) {
        testsupport::LogCapture log;
        TDrawingDTO drawing;
        auto* dto = new TPathDataDTO();
        dto->pathType = TPathDataEntryType::path;
        dto->pathData = QString::fromUtf8(c.stored);
        drawing.data.Add(dto);
        box->FromDTO(&drawing);
        EXPECT_EQ(PathText(0), c.drawn) << c.stored;
        EXPECT_EQ(box->ToDTO()->data[0]->pathData, c.written) << c.stored;
        EXPECT_EQ(log.LinesWith("Drawing: path data not readable").size(), c.logged ? 1 : 0) << c.stored;
    }
    // Changed after reading (a stroke of the pen goes on the last entry when the tool
    // changes in the middle of a step), the path is written as it now is: here a tap
    // mark of the entry's thickness, which the document left at 0.
    box->SetFuncDraw(TFunctionDraw::fdLinkArea);
    Down({60, 60});
    box->SetFuncDraw(TFunctionDraw::fdPen);
    Move({70, 80});
    Up({70, 80});
    EXPECT_EQ(box->ToDTO()->data[0]->pathData, "M70,80 L70,80 ");
}

// ---- a window on the offscreen platform, drawn on with Qt's mouse and touch events

struct Window : ::testing::Test {
    Form form;
    TVectorPaintBox* box = new TVectorPaintBox(&form);
    WindowHost host{form};
    QPointingDevice screen{"test touch screen", 4712, QInputDevice::DeviceType::TouchScreen,
                           QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 1, 0};

    Window() {
        form.SetFill(0xFFDDDDDD);
        box->SetBounds(20, 20, 728, 984);
        box->SetParent(&form);
        host.Show();
        box->ResizeBitmap();
        box->DrawPathes();
        box->OnAddAreaLinkClick = [this](rtl::TObject*, MouseButton, ShiftState, float x, float y) {
            box->AddAreaLink({}, box->LinkAreaEntries().empty() ? "Kitchen" : "Living room and hallway", {x, y}, {1, 1});
        };
    }
    void Send(QEvent& e) { QApplication::sendEvent(host.Widget(), &e); }
    void Mouse(const std::vector<QPointF>& points) { uitest::StrokeOnWidget(host.Widget(), points); }
    void Touch(const std::vector<QPointF>& points) {
        auto send = [&](QEvent::Type type, QEventPoint::State state, QPointF p) {
            QTouchEvent e(type, &screen, Qt::NoModifier, {QEventPoint(1, state, p, host.Widget()->mapToGlobal(p))});
            Send(e);
        };
        send(QEvent::TouchBegin, QEventPoint::State::Pressed, points.front());
        for (size_t i = 1; i < points.size(); ++i) send(QEvent::TouchUpdate, QEventPoint::State::Updated, points[i]);
        send(QEvent::TouchEnd, QEventPoint::State::Released, points.back());
    }
};

TEST_F(Window, StrokesFromTheMouseAndTheFingerAreRendered) {
    // A free-hand wave with the mouse, in blue.
    box->SetForegroundColor(0xFF1F4FBF);
    box->SetThickness(4);
    std::vector<QPointF> wave;
    for (int i = 0; i <= 120; ++i) wave.push_back({60.0 + 5.0 * i, 150.0 + 60.0 * std::sin(i / 10.0)});
    Mouse(wave);
    // A rectangle dragged with the mouse, red on yellow.
    box->SetFuncDraw(TFunctionDraw::fdRectangle);
    box->SetForegroundColor(0xFFCC0000);
    box->SetBackgroundColor(0xFFFFF3A0);
    box->SetThickness(3);
    Mouse({{420, 620}, {300, 500}, {100, 300}});
    // An ellipse drawn with the finger, green, and an outlined one.
    box->SetFuncDraw(TFunctionDraw::fdEllipse);
    box->SetForegroundColor(0xFF008800);
    box->SetBackgroundColor(0xFFC8F0C8);
    Touch({{480, 300}, {600, 400}, {700, 560}});
    box->SetNoFill(true);
    Touch({{480, 640}, {560, 700}, {700, 760}});
    // Finger strokes and a tap with the pen.
    box->SetFuncDraw(TFunctionDraw::fdPen);
    box->SetForegroundColor(Colors::Black);
    box->SetThickness(2);
    Touch({{100, 700}, {150, 760}, {200, 700}, {250, 760}, {300, 700}});
    box->SetThickness(5);
    Touch({{360, 730}});
    // Two area links, placed with the finger.
    box->SetFuncDraw(TFunctionDraw::fdLinkArea);
    Touch({{200, 880}});
    Touch({{600, 880}});
    host.Flush();
    const QImage shot = host.Grab();
    shot.save(uitest::ScreenshotDir() + "/VectorPaintBox.png");

    ASSERT_EQ(box->PathDataEntries().size(), 6u);
    EXPECT_EQ(box->PathDataEntries()[1]->BoundingRectangle(), RectF(400, 600, 80, 280));
    EXPECT_EQ(box->PathDataEntries()[5]->pathData().Data(), "M340,710 L350,720 ");
    ASSERT_EQ(box->LinkAreaEntries().size(), 2u);
    EXPECT_EQ(box->LinkAreaEntries()[0]->position, PointF(180, 860));
    // Fill of the rectangle and of the filled ellipse; the outlined ellipse is white
    // inside; a link's square is orange over white, half transparent.
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(shot, 150, 550), 0xFFFFF3A0));
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(shot, 590, 430), 0xFFC8F0C8));
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(shot, 590, 700), Colors::White));
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(shot, 220, 900), 0xFFFFCC70, 4));
    // The form's grey around the surface; the stroke's ink where the wave runs.
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(shot, 10, 10), 0xFFDDDDDD));
    EXPECT_FALSE(uitest::InkBox(shot, QRectF(60, 80, 600, 140), Colors::White).isEmpty());
    // The label's ink inside the square.
    EXPECT_FALSE(uitest::InkBox(shot, QRectF(173, 853, 54, 54), 0xFFFFCC70, 90).isEmpty());
}

}  // namespace
