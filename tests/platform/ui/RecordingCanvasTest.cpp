// The recording canvas: the test form painted into it gives the calls in tree order
// (each control, then its OnPaint, then its children) with their absolute places,
// opacities and brushes; state calls are kept apart.

#include "platform/ui/RecordingCanvas.h"

#include "platform/ui/PathData.h"
#include "tests/platform/ui/support/TestForm.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

TEST(RecordingCanvas, TestFormGivesItsCallsInTreeOrder) {
    uitest::TestForm t;
    RecordingCanvas canvas;
    t.form.PaintTo(canvas);
    const QStringList lines = canvas.Lines();
    // The paragraph's line breaks depend on the font; it is checked on its own below.
    const QString paragraph = QStringLiteral("(paragraph)");
    const QStringList expected = {
        "FillRect 0,0,768,1024 op=1 fill=#FFFFFFFF",
        "FillRect 0,0,768,60 op=1 fill=#FF3E943B",
        "Text \"Kelvane TAVO\" at 20,0 op=1 color=#FFFFFFFF Helvetica 24",
        "FillRect 0.5,984.5,767.5,1023.5 op=1 fill=#FFEEEEEE",
        "DrawRectSides 0.5,984.5,767.5,1023.5 sides=1 op=1 stroke=#FF777777 1",
        "FillRect 20,80,220,200 r=12,12 op=1 fill=#FFCC0000",
        "FillRect 260,80,380,200 op=0.5 fill=#FF0000FF",
        "FillEllipse 420,80,540,200 op=1 fill=#FF00A000",
        paragraph,
        "Text \"CU#qc$zD\" at 20,390 op=1 color=#FF009900 TAVO 48",
        "FillRect 460,240,560,340 op=0.6 fill=#FF000000",
    };
    ASSERT_EQ(lines.size(), expected.size()) << lines.join('\n').toStdString();
    for (int i = 0; i < lines.size(); ++i) {
        if (expected[i] != paragraph) {
            EXPECT_EQ(lines[i], expected[i]);
            continue;
        }
        // Wrapped into the 60-point box: three lines of 16-point text, the last one
        // ending in an ellipsis after a whole word.
        EXPECT_TRUE(lines[i].startsWith("Text \"Auditors record a building,")) << lines[i].toStdString();
        EXPECT_TRUE(lines[i].endsWith(QString(QChar(0x2026)) + "\" at 20,240 op=1 color=#FF000000 Helvetica 16")) << lines[i].toStdString();
        EXPECT_EQ(lines[i].count('\n'), 2);
        EXPECT_FALSE(lines[i].contains(QString(" ") + QChar(0x2026)));
    }
}

TEST(RecordingCanvas, StateCallsAndClippingChildren) {
    uitest::TestForm t;
    t.client->SetClipChildren(true);
    t.header->SetVisible(false);  // a hidden control paints nothing, children included
    RecordingCanvas canvas;
    t.form.PaintTo(canvas);
    const QStringList lines = canvas.Lines(true);
    EXPECT_FALSE(lines.join('\n').contains("Kelvane TAVO"));
    const int save = int(lines.indexOf("SaveState 1"));
    ASSERT_GE(save, 0);
    // The client fills the form between the footer and the (hidden) header.
    EXPECT_EQ(lines[save + 1], "Clip 0,0,768,984");
    EXPECT_EQ(lines.last(), "RestoreState 1");
}

TEST(RecordingCanvas, KeepsTheMatrixAndBlendingOfEachCall) {
    RecordingCanvas canvas;
    canvas.SetMatrix(Matrix::Translation(10, 20));
    const int token = canvas.SaveState();
    canvas.SetMatrix(Matrix::RotationAbout(float(M_PI / 2), {5, 5}) * canvas.GetMatrix());
    canvas.SetBlending(false);
    canvas.FillRect({0, 0, 10, 4}, 0, 0, 0, 1, Brush::Solid(Colors::Red));
    canvas.RestoreState(token);
    canvas.DrawLine({0, 0}, {10, 0}, 0.5f, Stroke::Solid(Colors::Black, 2));
    PathData p;
    p.SetData("M0,0 L10,10");
    canvas.DrawPath(p, 1, Stroke::Solid(Colors::Blue));
    const auto& calls = canvas.Calls();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[1].Describe(), "Blending off");
    EXPECT_FALSE(calls[2].blending);
    EXPECT_EQ(calls[2].Describe(), "FillRect 16,20,20,30 op=1 fill=#FFFF0000");  // rotated about (5,5), then moved
    EXPECT_EQ(calls[3].Describe(), "RestoreState 1");
    EXPECT_TRUE(calls[4].blending);
    EXPECT_EQ(calls[4].Describe(), "DrawLine 10,20 to 20,20 op=0.5 stroke=#FF000000 2");
    EXPECT_EQ(calls[5].Describe(), "DrawPath 10,20,20,30 op=1 stroke=#FF0000FF 1");
}

}  // namespace
