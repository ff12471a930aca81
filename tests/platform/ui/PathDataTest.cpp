// Paths and their SVG text: the text written (one command per point, each followed
// by a space), the grammar read (relative commands, repeats, shorthand curves, arcs),
// and text that is not path data.

#include "platform/ui/PathData.h"

#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

TEST(PathData, WritesOneCommandPerPointWithASpace) {
    PathData p;
    p.MoveTo({10, 20.5f});
    p.LineTo({30, 40});
    p.LineTo({-1.25f, 0});
    EXPECT_EQ(p.Data(), "M10,20.5 L30,40 L-1.25,0 ");
    PathData tap;
    tap.MoveTo({5, 5});
    tap.LineTo({7, 7});
    EXPECT_EQ(tap.Data(), "M5,5 L7,7 ");
    PathData none;
    EXPECT_EQ(none.Data(), "");
}

TEST(PathData, ReadsWhatItWrites) {
    PathData p;
    p.MoveTo({1.5f, 2});
    p.LineTo({3, 4});
    p.CurveTo({5, 6}, {7, 8}, {9, 10});
    p.ClosePath();
    PathData q;
    ASSERT_TRUE(q.SetData(p.Data()));
    EXPECT_EQ(q, p);
}

// Numbers in every form the grammar allows come out as the general reading of the
// text gives them (to double, then to single precision), to the last bit: plain
// decimals of up to 15 digits (read on a shorter way), longer ones and exponents.
TEST(PathData, ReadsNumbersAsTheGeneralReadingDoes) {
    const char* const numbers[] = {"400",  "-0.5", "+3",   "12.",  ".25",  "0.1",   "-699.125", "123456789012345",
                                   "1.23456789012345", "0.000000000000001", "1234567890123456", "1.0000000596046448",
                                   "3.4028234e38", "2.5e-3", "16777217", "0.30000001192092896"};
    for (const char* number : numbers) {
        SCOPED_TRACE(number);
        PathData p;
        ASSERT_TRUE(p.SetData(QStringLiteral("M1,%1 L%1,2").arg(QLatin1String(number))));
        bool ok = false;
        const float expected = QString::fromLatin1(number).toFloat(&ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(p.Points()[0].point.y, expected);
        EXPECT_EQ(p.Points()[1].point.x, expected);
    }
}

TEST(PathData, ReadsTheSvgGrammar) {
    struct Case {
        const char* svg;
        std::vector<PathPoint> expected;
    };
    using K = PathPointKind;
    const Case cases[] = {
        {"M 10 10 L 20 10", {{K::MoveTo, {10, 10}}, {K::LineTo, {20, 10}}}},
        {"m10,10 l5,5 5,5", {{K::MoveTo, {10, 10}}, {K::LineTo, {15, 15}}, {K::LineTo, {20, 20}}}},
        {"M0,0 10,0 10,10", {{K::MoveTo, {0, 0}}, {K::LineTo, {10, 0}}, {K::LineTo, {10, 10}}}},
        {"M1 1H5V7h-2v-1", {{K::MoveTo, {1, 1}}, {K::LineTo, {5, 1}}, {K::LineTo, {5, 7}}, {K::LineTo, {3, 7}}, {K::LineTo, {3, 6}}}},
        {"M0-1.5.5.5", {{K::MoveTo, {0, -1.5f}}, {K::LineTo, {0.5f, 0.5f}}}},
        {"M0,0 C1,1 2,1 3,0 S5,-1 6,0",
         {{K::MoveTo, {0, 0}}, {K::CurveTo, {1, 1}}, {K::CurveTo, {2, 1}}, {K::CurveTo, {3, 0}},
          {K::CurveTo, {4, -1}}, {K::CurveTo, {5, -1}}, {K::CurveTo, {6, 0}}}},
        {"M0,0 Q3,3 6,0", {{K::MoveTo, {0, 0}}, {K::CurveTo, {2, 2}}, {K::CurveTo, {4, 2}}, {K::CurveTo, {6, 0}}}},
        {"M2,2 L4,2 Z L5,5", {{K::MoveTo, {2, 2}}, {K::LineTo, {4, 2}}, {K::Close, {2, 2}}, {K::LineTo, {5, 5}}}},
        {"M1e1,2E0", {{K::MoveTo, {10, 2}}}},
    };
    for (const Case& c : cases) {
        PathData p;
        EXPECT_TRUE(p.SetData(c.svg)) << c.svg;
        EXPECT_EQ(p.Points(), c.expected) << c.svg;
    }
}

TEST(PathData, ArcsEndWhereAskedAndBulgeOnTheSweepSide) {
    PathData p;
    ASSERT_TRUE(p.SetData("M0,0 A10,10 0 0 1 20,0"));  // a half circle, clockwise on screen: above
    ASSERT_GE(p.Count(), 4);
    EXPECT_EQ(p.LastPoint(), PointF(20, 0));
    const RectF b = p.GetBounds();
    EXPECT_NEAR(b.top, -10, 0.01);  // two quarter curves over the upper half circle
    EXPECT_NEAR(b.bottom, 0, 1e-3);
    PathData flags;
    ASSERT_TRUE(flags.SetData("M0,0a10,10 0 1,0 20,0"));  // flags written together, relative
    EXPECT_EQ(flags.LastPoint(), PointF(20, 0));
    EXPECT_NEAR(flags.GetBounds().bottom, 10, 0.01);  // below: the other sweep
}

TEST(PathData, TextThatIsNotPathDataStopsThere) {
    PathData p;
    EXPECT_FALSE(p.SetData("M10,10 L20,20 X30,30"));
    EXPECT_EQ(p.Count(), 2);
    EXPECT_FALSE(p.SetData("L"));
    EXPECT_FALSE(p.SetData("10,10"));      // no command
    EXPECT_FALSE(p.SetData("M10"));        // half a point
    EXPECT_FALSE(p.SetData("M1,1 Z 5,5"));  // numbers after a close
    EXPECT_TRUE(p.SetData("  "));
    EXPECT_TRUE(p.IsEmpty());
}

}  // namespace
