// The take-photo service: the picture scaled into the box with its proportions kept;
// on the desktop the camera's viewfinder when the system has a camera (the newest
// frame shown, taken; cancel hands nothing over) and the picked JPEG or PNG file when
// it has none (cancel and unreadable files hand nothing over); the viewfinder dialog
// over the system's camera fed synthetic frames through its video sink; the fake
// handing its picture over in a later turn.

#include "platform/device/SystemCamera.h"
#include "platform/device/TakePhoto.h"
#include "platform/rtl/MainThread.h"
#include "tests/support/BoundedWait.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace {

using device::DesktopTakePhoto;
using device::ICamera;
using device::ICameraViewfinder;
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

// Answers every viewfinder with the frame it was given (null: the user cancelled).
class ScriptedViewfinder : public ICameraViewfinder {
public:
    void TakeFrame(ICamera& camera, std::function<void(const QImage& frame)> onTaken) override {
        ++takes;
        shownOn = &camera;
        onTaken(frame);
    }
    QImage frame;
    ICamera* shownOn = nullptr;
    int takes = 0;
};

void RunTakePhotoQueue() {
    while (rtl::MainThread::CheckSynchronize()) {
    }
}

// Runs the main thread's events and calls for a while.
void PumpEvents(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    RunTakePhotoQueue();
}

// A camera frame as the media back end hands it to the sink: 32-bit BGRA, one colour.
QVideoFrame CameraFrame(QColor color, QSize size) {
    QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_BGRA8888));
    if (!frame.map(QVideoFrame::WriteOnly)) return QVideoFrame();
    for (int y = 0; y < size.height(); ++y) {
        uchar* line = frame.bits(0) + y * frame.bytesPerLine(0);
        for (int x = 0; x < size.width(); ++x) {
            line[4 * x] = uchar(color.blue());
            line[4 * x + 1] = uchar(color.green());
            line[4 * x + 2] = uchar(color.red());
            line[4 * x + 3] = 255;
        }
    }
    frame.unmap();
    return frame;
}

// Hands a frame to the camera's sink from a thread of its own, as the back end does.
void HandToCameraSink(device::SystemCamera& camera, const QVideoFrame& frame) {
    QVideoSink* sink = camera.VideoSink();
    testsupport::TestThread("the camera back end's frame", [sink, frame] { sink->setVideoFrame(frame); }).Join();
}

QDialog* OpenViewfinder() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QStringLiteral("CameraViewfinder") && widget->isVisible())
            return qobject_cast<QDialog*>(widget);
    return nullptr;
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

TEST(TakePhotoTest, WithoutACameraTheDesktopReadsThePickedImageFile) {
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

    device::FakeCamera camera;
    camera.SetPresent(false);
    device::CameraScope cameraScope(&camera);
    ScriptedPicker picker;
    ScriptedViewfinder viewfinder;
    DesktopTakePhoto service(picker, viewfinder);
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
    EXPECT_EQ(viewfinder.takes, 0);
}

TEST(TakePhotoTest, WithACameraTheDesktopTakesTheViewfindersFrame) {
    device::FakeCamera camera;
    device::CameraScope cameraScope(&camera);
    ScriptedPicker picker;
    ScriptedViewfinder viewfinder;
    DesktopTakePhoto service(picker, viewfinder);
    std::optional<QImage> taken;
    const auto take = [&] {
        taken.reset();
        service.TakePhoto(1024, 1024, [&](const QImage& photo) { taken = photo; });
        EXPECT_FALSE(taken) << "handed over inside the call";
        RunTakePhotoQueue();
    };

    // The frame taken, scaled into the box.
    viewfinder.frame = Filled(3000, 2000, Qt::darkGreen);
    take();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->size(), QSize(1024, 683));
    EXPECT_EQ(taken->pixelColor(500, 300), QColor(Qt::darkGreen));
    EXPECT_EQ(viewfinder.shownOn, &camera);

    // Cancelled in the viewfinder: nothing handed over, no file chooser instead.
    viewfinder.frame = QImage();
    take();
    EXPECT_FALSE(taken);
    EXPECT_EQ(viewfinder.takes, 2);
    EXPECT_EQ(picker.picks, 0);

    // The camera unplugged: the file chooser again.
    camera.SetPresent(false);
    picker.path = QStringLiteral("/no/such/photo.jpg");
    take();
    EXPECT_FALSE(taken);
    EXPECT_EQ(picker.picks, 1);
    EXPECT_EQ(viewfinder.takes, 2);
}

TEST(TakePhotoTest, TheViewfinderShowsTheSystemCamerasFramesAndTakesTheNewest) {
    device::SystemCamera camera;
    device::DialogCameraViewfinder viewfinder;
    std::vector<QImage> answers;
    viewfinder.TakeFrame(camera, [&](const QImage& frame) { answers.push_back(frame); });
    QDialog* dialog = OpenViewfinder();
    ASSERT_NE(dialog, nullptr);
    auto* picture = dialog->findChild<QLabel*>(QStringLiteral("picture"));
    auto* take = dialog->findChild<QPushButton*>(QStringLiteral("take"));
    auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("cancel"));
    ASSERT_TRUE(picture && take && cancel);
    EXPECT_TRUE(camera.IsActive());
    // Nothing to take before the first frame.
    EXPECT_FALSE(take->isEnabled());
    take->click();
    EXPECT_TRUE(answers.empty());

    HandToCameraSink(camera, CameraFrame(QColor(200, 40, 40), QSize(640, 480)));
    PumpEvents(50);
    EXPECT_TRUE(take->isEnabled());
    EXPECT_FALSE(picture->pixmap().isNull());
    // Two frames before the main thread's turn: the newer is shown and taken.
    HandToCameraSink(camera, CameraFrame(QColor(40, 160, 40), QSize(640, 480)));
    HandToCameraSink(camera, CameraFrame(QColor(40, 40, 200), QSize(640, 480)));
    PumpEvents(50);
    EXPECT_EQ(picture->pixmap().toImage().pixelColor(picture->pixmap().width() / 2, picture->pixmap().height() / 2),
              QColor(40, 40, 200));
    QDir().mkpath(QStringLiteral(KELVANE_SCREENSHOT_DIR));
    dialog->grab().save(QStringLiteral(KELVANE_SCREENSHOT_DIR "/DeviceCameraViewfinder.png"));
    take->click();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].size(), QSize(640, 480));
    EXPECT_EQ(answers[0].pixelColor(320, 240), QColor(40, 40, 200));
    EXPECT_FALSE(camera.IsActive());
    EXPECT_FALSE(dialog->isVisible());
    // A frame after the capture reaches nobody.
    HandToCameraSink(camera, CameraFrame(Qt::yellow, QSize(640, 480)));
    PumpEvents(50);
    EXPECT_EQ(answers.size(), 1u);

    // Cancelled: one null answer, the camera stopped.
    viewfinder.TakeFrame(camera, [&](const QImage& frame) { answers.push_back(frame); });
    dialog = OpenViewfinder();
    ASSERT_NE(dialog, nullptr);
    HandToCameraSink(camera, CameraFrame(Qt::cyan, QSize(320, 240)));
    PumpEvents(50);
    dialog->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[1].isNull());
    EXPECT_FALSE(camera.IsActive());
    PumpEvents(20);  // the closed dialogs go
    EXPECT_EQ(OpenViewfinder(), nullptr);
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
