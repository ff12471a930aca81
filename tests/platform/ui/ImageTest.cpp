// Images: where a 60 by 40 picture lands in a 100 by 100 control for each wrap mode,
// and the image list by index.

#include "platform/ui/Image.h"

#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

TEST(Image, WhereThePictureLands) {
    Image image;
    image.SetSize(100, 100);
    image.SetBitmap(Bitmap(60, 40));
    const std::pair<ImageWrapMode, RectF> cases[] = {
        {ImageWrapMode::Original, {0, 0, 60, 40}},   {ImageWrapMode::Fit, {0, 16.6667f, 100, 83.3333f}},
        {ImageWrapMode::Stretch, {0, 0, 100, 100}},  {ImageWrapMode::Tile, {0, 0, 60, 40}},
        {ImageWrapMode::Center, {20, 30, 80, 70}},   {ImageWrapMode::Place, {20, 30, 80, 70}},
    };
    for (const auto& [mode, rect] : cases) {
        image.SetWrapMode(mode);
        const RectF r = image.ImageRect();
        EXPECT_NEAR(r.left, rect.left, 0.01) << int(mode);
        EXPECT_NEAR(r.top, rect.top, 0.01) << int(mode);
        EXPECT_NEAR(r.right, rect.right, 0.01) << int(mode);
        EXPECT_NEAR(r.bottom, rect.bottom, 0.01) << int(mode);
    }
    // Place shrinks a larger picture like Fit; a picture of scale 2 is half as large.
    image.SetWrapMode(ImageWrapMode::Place);
    image.SetBitmap(Bitmap(400, 200));
    EXPECT_NEAR(image.ImageRect().Width(), 100, 0.01);
    Bitmap sharp(120, 80);
    sharp.SetBitmapScale(2);
    image.SetBitmap(sharp);
    EXPECT_NEAR(image.ImageRect().Width(), 60, 0.01);
}

TEST(ImageList, PicturesByIndex) {
    ImageList list;
    EXPECT_EQ(list.Add(Bitmap(2, 2)), 0);
    EXPECT_EQ(list.Add(Bitmap(3, 3)), 1);
    EXPECT_EQ(list.Bitmap(1)->Width(), 3);
    EXPECT_EQ(list.Bitmap(2), nullptr);
    EXPECT_EQ(list.Bitmap(-1), nullptr);
}

}  // namespace
