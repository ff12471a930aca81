// Bitmaps: drawing through their canvas at their scale, copies that do not share
// pixels, thumbnails, PNG files and JPEG streams that read back.

#include "platform/ui/Bitmap.h"

#include "platform/ui/Canvas.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

TEST(Bitmap, CanvasDrawsInPointsTimesTheScale) {
    // The size is in pixels: at scale 2 these 40 x 40 pixels are 20 x 20 points on the canvas.
    Bitmap b(40, 40);
    b.SetBitmapScale(2);
    Canvas& c = b.GetCanvas();
    EXPECT_EQ(c.Scale(), 2);
    c.Clear(Colors::White);
    c.FillRect({0, 0, 10, 10}, 0, 0, 0, 1, Brush::Solid(Colors::Red));
    // The filled square covers pixels 0 to 19, so 19 is the last red one; the white sample leaves
    // out pixel 20, right at the edge.
    EXPECT_EQ(b.Pixel(19, 19), Colors::Red);   // 10 points = 20 pixels
    EXPECT_EQ(b.Pixel(21, 21), Colors::White);
}

TEST(Bitmap, CopiesAreIndependentAndThumbnailsScale) {
    Bitmap a(20, 10);
    a.Clear(Colors::Blue);
    Bitmap copy(a);
    // Drawing on the source after the copy was made shows whether the two share pixels: the copy
    // must stay blue.
    a.GetCanvas().Clear(Colors::Red);
    EXPECT_EQ(copy.Pixel(5, 5), Colors::Blue);
    EXPECT_EQ(a.Pixel(5, 5), Colors::Red);
    const Bitmap thumb = a.CreateThumbnail(4, 2);
    EXPECT_EQ(thumb.Width(), 4);
    EXPECT_EQ(thumb.Height(), 2);
    EXPECT_EQ(thumb.Pixel(1, 1), Colors::Red);
    // An empty bitmap gives an empty thumbnail, not a blank one of the requested size.
    EXPECT_TRUE(Bitmap().CreateThumbnail(4, 2).IsEmpty());
}

TEST(Bitmap, FilesAndJpegStreamsReadBack) {
    testsupport::TempFolder folder;
    Bitmap a(30, 20);
    a.Clear(0xFF20A040);
    ASSERT_TRUE(a.SaveToFile(folder.File("a.png")));
    Bitmap png;
    ASSERT_TRUE(png.LoadFromFile(folder.File("a.png")));
    // PNG is lossless, so the colour must match exactly.
    EXPECT_EQ(png.Pixel(3, 3), 0xFF20A040u);
    const QByteArray jpeg = a.SaveToJpeg(93);
    // FF D8 is the marker that starts every JPEG stream.
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8"));
    Bitmap back;
    ASSERT_TRUE(back.LoadFromData(jpeg));
    EXPECT_EQ(back.Width(), 30);
    // JPEG is lossy, so the colour may differ slightly, here within a tolerance of 6.
    EXPECT_TRUE(uitest::Near(back.Pixel(15, 10), 0xFF20A040, 6));
    // Unreadable data and a missing file are reported by a false result.
    EXPECT_FALSE(back.LoadFromData("not an image"));
    EXPECT_FALSE(back.LoadFromFile(folder.File("missing.png")));
}

}  // namespace
