// The camera screen with a fake camera and location, and the photo-note screen: the
// live picture copied from the camera's thread, Add Photo handing the picture and the
// last position of this visit back to the screen below, the camera stopped when the
// application leaves the foreground and started only on the next entry; the system's
// camera fed synthetic frames through its video sink from a thread of its own; Close
// of the photo-note screen.

#include "app/ApplicationObject.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "platform/device/SystemCamera.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Image.h"
#include "screens/photos/CameraScreen.h"
#include "screens/photos/ImageManager.h"
#include "screens/photos/NotePhotoScreen.h"
#include "tests/screens/photos/support/PhotosFixture.h"

#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <cstring>
#include <thread>

namespace {

using photostest::PhotosFixture;

class CameraScreen : public PhotosFixture {
protected:
    TPhotoDevice* Camera() const { return Frame<TPhotoDevice>(TViewEnum::PhotoDevice); }
    void Enter() {
        ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::PhotoDevice));
        ASSERT_EQ(Current(), TViewEnum::PhotoDevice);
    }
    void Deliver(QColor color) {
        ASSERT_TRUE(camera.DeliverFrame(Picture(640, 480, color)));
        Drain();
    }
};

TEST_F(CameraScreen, AddPhotoHandsBackThePictureWithLatitudeAndLongitudeZeroBeforeAnyPosition) {
    StartWithFile();
    Enter();
    EXPECT_TRUE(camera.IsActive());
    EXPECT_EQ(location.RunningUpdates(), 1);
    Deliver(Qt::darkGreen);
    EXPECT_EQ(Camera()->imgPhoto->Bitmap().Width(), 640);
    Screenshot(QStringLiteral("PhotosCameraScreen"));
    Tap(Camera()->btnClose);
    Drain();
    Settle();  // the project list's own timers after coming back
    ASSERT_TRUE(app->currentPhoto);
    EXPECT_EQ(app->currentPhoto->Width(), 640);
    EXPECT_EQ(app->currentPhoto->Pixel(5, 5), Picture(640, 480, Qt::darkGreen).pixel(5, 5));
    EXPECT_EQ(app->currentPhotoLatitude, 0);
    EXPECT_EQ(app->currentPhotoLongitude, 0);
    EXPECT_EQ(Current(), TViewEnum::Home);
    // Leaving stopped the camera and the location.
    EXPECT_FALSE(camera.IsActive());
    EXPECT_EQ(location.RunningUpdates(), 0);
}

TEST_F(CameraScreen, ThePositionOfThisVisitOnlyAndEachHandBackReplacesTheLast) {
    StartWithFile();
    Enter();
    Deliver(Qt::red);
    location.MoveTo(45.5, -73.25, 20);
    Tap(Camera()->btnClose);
    Drain();
    Settle();  // the project list's own timers after coming back
    EXPECT_EQ(app->currentPhotoLatitude, 45.5);
    EXPECT_EQ(app->currentPhotoLongitude, -73.25);
    const QRgb first = app->currentPhoto->Pixel(320, 10);

    // The next visit has no position yet: the earlier one is not handed back. The
    // first bitmap goes with the second hand-back (the sanitizers see no leak).
    Enter();
    Deliver(Qt::blue);
    Tap(Camera()->btnClose);
    Drain();
    Settle();  // the project list's own timers after coming back
    EXPECT_EQ(app->currentPhotoLatitude, 0);
    EXPECT_EQ(app->currentPhotoLongitude, 0);
    EXPECT_NE(app->currentPhoto->Pixel(320, 10), first);
}

// Hands a picture to the camera's sink as a 32-bit BGRA frame from a thread of its own,
// as the media back end does.
void HandToSink(device::SystemCamera& system, const QImage& picture) {
    const QImage bgra = picture.convertToFormat(QImage::Format_ARGB32);  // B, G, R, A in memory
    QVideoFrame frame(QVideoFrameFormat(bgra.size(), QVideoFrameFormat::Format_BGRA8888));
    ASSERT_TRUE(frame.map(QVideoFrame::WriteOnly));
    for (int y = 0; y < bgra.height(); ++y)
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), bgra.constScanLine(y), size_t(bgra.width()) * 4);
    frame.unmap();
    QVideoSink* sink = system.VideoSink();
    std::thread backEnd([sink, frame] { sink->setVideoFrame(frame); });
    backEnd.join();
}

// The camera screen over the system's camera (installed before the screens are made).
class SystemCameraScreen : public CameraScreen {
protected:
    device::SystemCamera system;
    device::CameraScope systemScope{&system};
};

TEST_F(SystemCameraScreen, FramesShowAndAddPhotoHandsBackTheNewest) {
    StartWithFile();
    Enter();
    EXPECT_TRUE(system.IsActive());
    HandToSink(system, Picture(640, 480, Qt::darkGreen));
    Drain();
    EXPECT_EQ(Camera()->imgPhoto->Bitmap().Width(), 640);
    // Two frames before the main thread's turn: the newer is shown.
    HandToSink(system, Picture(640, 480, Qt::darkRed));
    HandToSink(system, Picture(640, 480, Qt::darkBlue));
    Drain();
    EXPECT_EQ(Camera()->imgPhoto->Bitmap().Pixel(5, 5), Picture(640, 480, Qt::darkBlue).pixel(5, 5));
    Screenshot(QStringLiteral("PhotosCameraScreenSystemCamera"));
    Tap(Camera()->btnClose);
    EXPECT_FALSE(system.IsActive());
    // A frame after Add Photo reaches nobody.
    HandToSink(system, Picture(640, 480, Qt::yellow));
    Drain();
    Settle();  // the project list's own timers after coming back
    ASSERT_TRUE(app->currentPhoto);
    EXPECT_EQ(app->currentPhoto->Width(), 640);
    EXPECT_EQ(app->currentPhoto->Pixel(5, 5), Picture(640, 480, Qt::darkBlue).pixel(5, 5));
    EXPECT_EQ(app->currentPhoto->Pixel(320, 240), Picture(640, 480, Qt::darkBlue).pixel(320, 240));
}

TEST_F(CameraScreen, TheBackgroundStopsTheCameraUntilTheNextEntry) {
    StartWithFile();
    Enter();
    EXPECT_EQ(camera.Starts(), 1);
    events.Raise(ui::ApplicationEvent::EnteredBackground);
    EXPECT_FALSE(camera.IsActive());
    EXPECT_FALSE(camera.DeliverFrame(Picture(64, 64, Qt::red)));
    events.Raise(ui::ApplicationEvent::BecameActive);
    EXPECT_FALSE(camera.IsActive());
    ASSERT_TRUE(app->PresentationController().Back());
    Enter();
    EXPECT_TRUE(camera.IsActive());
    EXPECT_EQ(camera.Starts(), 2);
    Deliver(Qt::yellow);
    EXPECT_EQ(Camera()->imgPhoto->Bitmap().Width(), 640);
    // Leaving empties the picture.
    ASSERT_TRUE(app->PresentationController().Back());
    EXPECT_TRUE(Camera()->imgPhoto->Bitmap().IsEmpty());
}

TEST_F(CameraScreen, WithoutACameraThePictureStaysEmpty) {
    camera.SetPresent(false);
    StartWithFile();
    Enter();
    Tap(Camera()->btnClose);
    Drain();
    Settle();  // the project list's own timers after coming back
    ASSERT_TRUE(app->currentPhoto);
    EXPECT_TRUE(app->currentPhoto->IsEmpty());
    // The photo services of the image manager are not built.
    EXPECT_EQ(TImageManagerFactory::GetPhotoManger(), nullptr);
    EXPECT_EQ(TImageManagerFactory::GetPhotoLibraryManger(), nullptr);
}

TEST_F(CameraScreen, ThePhotoNoteScreenOnlyCloses) {
    StartWithFile();
    ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::NotePhoto));
    auto* notePhoto = Frame<TNotePhoto>(TViewEnum::NotePhoto);
    ASSERT_TRUE(notePhoto);
    EXPECT_EQ(notePhoto->btnClose->GetText(), QStringLiteral("Close"));
    Tap(notePhoto->btnClose);
    Settle();
    Drain();
    EXPECT_EQ(Current(), TViewEnum::Home);
}

}  // namespace
