// Where a point of a view falls on the page: the four rotations over a crop box whose
// origin is not the page's, the shown size, and points off the page.

#include "platform/pdf/PageGeometry.h"

#include <gtest/gtest.h>

namespace {

using pdf::PageGeometry;
using pdf::PageRect;

// A crop box of 300 by 400 points whose corner sits at (50, 100).
constexpr PageRect kCrop{50, 500, 350, 100};

struct DeviceCase {
    int rotation;
    QSizeF view;       // twice the shown size
    QPointF device;
    QPointF page;
};

TEST(PageGeometry, MapsViewPointsToThePageForEachRotationOverAnOffsetCropBox) {
    const DeviceCase cases[] = {
        {0, {600, 800}, {0, 0}, {50, 500}},       // top-left shows the crop box's top-left
        {0, {600, 800}, {600, 800}, {350, 100}},
        {0, {600, 800}, {200, 100}, {150, 450}},
        {90, {800, 600}, {0, 0}, {50, 100}},      // the left edge turned to the top
        {90, {800, 600}, {800, 0}, {50, 500}},
        {90, {800, 600}, {200, 100}, {100, 200}},
        {180, {600, 800}, {0, 0}, {350, 100}},
        {180, {600, 800}, {200, 100}, {250, 150}},
        {270, {800, 600}, {0, 0}, {350, 500}},    // the right edge turned to the top
        {270, {800, 600}, {200, 100}, {300, 400}},
    };
    for (const DeviceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << " at " << c.device.x() << "," << c.device.y());
        const PageGeometry geometry(kCrop, c.rotation);
        const std::optional<QPointF> page = geometry.DeviceToPage(c.view, c.device);
        ASSERT_TRUE(page.has_value());
        EXPECT_NEAR(page->x(), c.page.x(), 1e-9);
        EXPECT_NEAR(page->y(), c.page.y(), 1e-9);
        const QPointF back = geometry.PageToDevice(c.view, c.page);
        EXPECT_NEAR(back.x(), c.device.x(), 1e-9);
        EXPECT_NEAR(back.y(), c.device.y(), 1e-9);
    }
}

TEST(PageGeometry, ShownSizeTurnsWithTheRotationAndOddRotationsAreBroughtIntoRange) {
    const struct {
        int rotation;
        int normalised;
        QSizeF size;
    } cases[] = {
        {0, 0, {300, 400}}, {90, 90, {400, 300}}, {180, 180, {300, 400}}, {270, 270, {400, 300}},
        {-90, 270, {400, 300}}, {450, 90, {400, 300}}, {45, 0, {300, 400}},
    };
    for (const auto& c : cases) {
        const PageGeometry geometry(kCrop, c.rotation);
        EXPECT_EQ(geometry.Rotation(), c.normalised) << c.rotation;
        EXPECT_EQ(geometry.Size(), c.size) << c.rotation;
    }
}

TEST(PageGeometry, PointsOffTheShownPageHaveNoPagePoint) {
    const PageGeometry geometry(kCrop, 90);
    for (const QPointF device : {QPointF(-0.5, 10), QPointF(10, -0.5), QPointF(800.5, 10), QPointF(10, 600.5)})
        EXPECT_FALSE(geometry.DeviceToPage({800, 600}, device).has_value()) << device.x() << "," << device.y();
    EXPECT_FALSE(geometry.DeviceToPage({0, 0}, {0, 0}).has_value());
}

}  // namespace
