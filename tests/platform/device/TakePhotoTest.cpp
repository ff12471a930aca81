// The take-photo service: the picture scaled into the box with its proportions kept,
// the desktop's stand-in reading the picked JPEG or PNG file (cancel and unreadable
// files hand nothing over), and the fake handing its picture over in a later turn.

#include "platform/device/TakePhoto.h"
#include "platform/rtl/MainThread.h"

#include <QImage>
#include <QPainter>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

using device::DesktopTakePhoto;
using device::IImageFilePicker;

QImage Filled(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Answers every pick with the path it was given.
class ScriptedPicker : public IImageFilePicker {
public:
    void PickImageFile(const QString&, std::function<void(const QString& path)> onPicked) override {
        ++picks;
        onPicked(path);
    }
    QString path;
    int picks = 0;
};

void RunTakePhotoQueue() {
    while (rtl::MainThread::CheckSynchronize()) {
    }
}

TEST(TakePhotoTest, ScalesIntoTheBoxKeepingProportions) {
    struct Case {
        int width, height, boxW, boxH, expectW, expectH;
    };
    const Case cases[] = {
        {3000, 2000, 1024, 1024, 1024, 683},  // landscape
        {1000, 1500, 512, 512, 341, 512},     // portrait
        {800, 600, 1024, 1024, 800, 600},     // fits: unchanged
        {4000, 10, 1024, 1024, 1024, 3},
        {10000, 1, 1024, 1024, 1024, 1},      // never below one pixel
        {300, 200, 0, 0, 300, 200},           // no limits
    };
    for (const Case& c : cases) {
        const QImage scaled = device::ScaledIntoBox(Filled(c.width, c.height, Qt::red), c.boxW, c.boxH);
        EXPECT_EQ(scaled.size(), QSize(c.expectW, c.expectH)) << c.width << "x" << c.height;
    }
}

TEST(TakePhotoTest, DesktopReadsThePickedImageFile) {
    QTemporaryDir dir;
    // A 3000 by 2000 picture, left half red and right half blue.
    QImage picture = Filled(3000, 2000, Qt::red);
    QPainter(&picture).fillRect(1500, 0, 1500, 2000, QColor(0, 0, 255));
    const QString jpeg = dir.filePath(QStringLiteral("site.jpg"));
    ASSERT_TRUE(picture.save(jpeg, "JPG", 95));
    const QString text = dir.filePath(QStringLiteral("notes.png"));
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    const QString gif = dir.filePath(QStringLiteral("anim.bmp"));
    ASSERT_TRUE(Filled(20, 20, Qt::green).save(gif, "BMP"));

    ScriptedPicker picker;
    DesktopTakePhoto service(picker);
    EXPECT_TRUE(service.IsAvailable());
    std::optional<QImage> taken;
    const auto take = [&] {
        taken.reset();
        service.TakePhoto(1024, 1024, [&](const QImage& photo) { taken = photo; });
        EXPECT_FALSE(taken) << "handed over inside the call";
        RunTakePhotoQueue();
    };

    picker.path = jpeg;
    take();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->size(), QSize(1024, 683));
    const QColor left = taken->pixelColor(200, 340), right = taken->pixelColor(820, 340);
    EXPECT_NEAR(left.red(), 255, 8);
    EXPECT_NEAR(left.blue(), 0, 8);
    EXPECT_NEAR(right.blue(), 255, 8);
    EXPECT_NEAR(right.red(), 0, 8);

    // Cancelled, not a picture, not a JPEG or PNG: nothing handed over.
    for (const QString& path : {QString(), text, gif}) {
        picker.path = path;
        take();
        EXPECT_FALSE(taken) << path.toStdString();
    }
    EXPECT_EQ(picker.picks, 4);
}

TEST(TakePhotoTest, FakeHandsItsPictureOverScaledOrNothingWhenCancelled) {
    device::FakeTakePhoto fake;
    device::TakePhotoServiceScope scope(&fake);
    EXPECT_EQ(&device::TakePhotoService(), &fake);
    fake.SetPhoto(Filled(3000, 2000, Qt::green));
    int handed = 0;
    QSize size;
    device::TakePhotoService().TakePhoto(1024, 1024, [&](const QImage& photo) {
        ++handed;
        size = photo.size();
    });
    EXPECT_EQ(handed, 0);
    RunTakePhotoQueue();
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(size, QSize(1024, 683));
    fake.SetCancel(true);
    device::TakePhotoService().TakePhoto(1024, 1024, [&](const QImage&) { ++handed; });
    RunTakePhotoQueue();
    EXPECT_EQ(handed, 1);
    ASSERT_EQ(fake.Calls().size(), 2u);
    EXPECT_EQ(fake.Calls()[1].maxWidth, 1024);
}

}  // namespace
