// The system's camera through Qt Multimedia, fed synthetic frames through its video
// sink from a thread of its own as the media back end does: each frame becomes a
// picture, the feed brings the newest one to the main thread and nothing after Stop;
// the pixel formats cameras deliver become pictures; without a video input the camera
// is not present and still starts and stops.

#include "platform/device/SystemCamera.h"
#include "platform/rtl/MainThread.h"
#include "tests/support/BoundedWait.h"

#include <QCameraDevice>
#include <QImage>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>

namespace {

using device::SystemCamera;

void RunCameraFeedQueue() {
    while (rtl::MainThread::CheckSynchronize()) {
    }
}

// A frame of the given format whose planes `fill` writes (plane, line, bytes of the line).
QVideoFrame Frame(QVideoFrameFormat::PixelFormat format, QSize size,
                  const std::function<void(int plane, int y, uchar* line, int bytes)>& fill) {
    QVideoFrame frame(QVideoFrameFormat(size, format));
    if (!frame.map(QVideoFrame::WriteOnly)) return QVideoFrame();
    for (int plane = 0; plane < frame.planeCount(); ++plane) {
        const int bytes = frame.bytesPerLine(plane);
        const int lines = frame.mappedBytes(plane) / bytes;
        for (int y = 0; y < lines; ++y) fill(plane, y, frame.bits(plane) + y * bytes, bytes);
    }
    frame.unmap();
    return frame;
}

QVideoFrame Bgra(QColor color, QSize size = QSize(64, 48)) {
    return Frame(QVideoFrameFormat::Format_BGRA8888, size, [color](int, int, uchar* line, int bytes) {
        for (int x = 0; x + 3 < bytes; x += 4) {
            line[x] = uchar(color.blue());
            line[x + 1] = uchar(color.green());
            line[x + 2] = uchar(color.red());
            line[x + 3] = 255;
        }
    });
}

void FeedFromBackEnd(SystemCamera& camera, const QVideoFrame& frame) {
    QVideoSink* sink = camera.VideoSink();
    testsupport::TestThread("the camera back end's frame", [sink, frame] { sink->setVideoFrame(frame); }).Join();
}

TEST(SystemCameraTest, FramesFedToTheSinkReachTheMainThreadNewestOnlyAndNoneAfterStop) {
    SystemCamera camera;
    std::vector<QRgb> seen;
    std::vector<QSize> sizes;
    std::vector<bool> onMain;
    device::CameraFeed feed(camera, [&](const QImage& frame) {
        seen.push_back(frame.pixel(frame.width() / 2, frame.height() / 2));
        sizes.push_back(frame.size());
        onMain.push_back(rtl::MainThread::IsMainThread());
    });
    // Not started: a frame reaches nobody.
    FeedFromBackEnd(camera, Bgra(Qt::red));
    RunCameraFeedQueue();
    EXPECT_TRUE(seen.empty());

    feed.Start();
    EXPECT_TRUE(camera.IsActive());
    FeedFromBackEnd(camera, Bgra(QColor(200, 30, 30), QSize(640, 480)));
    EXPECT_TRUE(seen.empty()) << "shown only in a turn of the main thread";
    RunCameraFeedQueue();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(QColor(seen[0]), QColor(200, 30, 30));
    EXPECT_EQ(sizes[0], QSize(640, 480));
    EXPECT_TRUE(onMain[0]);

    // Three frames before the main thread's turn: only the newest is shown.
    FeedFromBackEnd(camera, Bgra(Qt::green));
    FeedFromBackEnd(camera, Bgra(Qt::blue));
    FeedFromBackEnd(camera, Bgra(QColor(30, 30, 30)));
    RunCameraFeedQueue();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(QColor(seen[1]), QColor(30, 30, 30));

    // A frame on its way when the camera stops is dropped; later ones reach nobody.
    FeedFromBackEnd(camera, Bgra(Qt::yellow));
    feed.Stop();
    EXPECT_FALSE(camera.IsActive());
    FeedFromBackEnd(camera, Bgra(Qt::magenta));
    RunCameraFeedQueue();
    EXPECT_EQ(seen.size(), 2u);

    // Started again: frames flow again.
    feed.Start();
    FeedFromBackEnd(camera, Bgra(Qt::cyan));
    RunCameraFeedQueue();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(QColor(seen[2]), QColor(Qt::cyan));
}

TEST(SystemCameraTest, TheFormatsCamerasDeliverBecomePictures) {
    // Mid grey in each format: YUV at Y 126 (limited range) with neutral chroma.
    struct Case {
        const char* name;
        QVideoFrameFormat::PixelFormat format;
        std::function<void(int plane, int y, uchar* line, int bytes)> fill;
    };
    const Case cases[] = {
        {"BGRA", QVideoFrameFormat::Format_BGRA8888,
         [](int, int, uchar* line, int bytes) {
             for (int x = 0; x + 3 < bytes; x += 4) line[x] = line[x + 1] = line[x + 2] = 128, line[x + 3] = 255;
         }},
        {"YUYV", QVideoFrameFormat::Format_YUYV,
         [](int, int, uchar* line, int bytes) {
             for (int x = 0; x + 3 < bytes; x += 4) line[x] = 126, line[x + 1] = 128, line[x + 2] = 126, line[x + 3] = 128;
         }},
        {"NV12", QVideoFrameFormat::Format_NV12,
         [](int plane, int, uchar* line, int bytes) { std::memset(line, plane == 0 ? 126 : 128, size_t(bytes)); }},
        {"YUV420P", QVideoFrameFormat::Format_YUV420P,
         [](int plane, int, uchar* line, int bytes) { std::memset(line, plane == 0 ? 126 : 128, size_t(bytes)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SystemCamera camera;
        QImage shown;
        device::CameraFeed feed(camera, [&](const QImage& frame) { shown = frame; });
        feed.Start();
        FeedFromBackEnd(camera, Frame(c.format, QSize(320, 240), c.fill));
        RunCameraFeedQueue();
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown.size(), QSize(320, 240));
        const QColor middle = shown.pixelColor(160, 120);
        EXPECT_NEAR(middle.red(), 128, 6);
        EXPECT_NEAR(middle.green(), 128, 6);
        EXPECT_NEAR(middle.blue(), 128, 6);
    }
}

TEST(SystemCameraTest, WithoutAVideoInputTheCameraIsNotPresentAndStillStartsAndStops) {
    if (!QMediaDevices::videoInputs().isEmpty()) GTEST_SKIP() << "this system has a camera";
    SystemCamera camera;
    EXPECT_FALSE(camera.IsPresent());
    int seen = 0;
    device::CameraFeed feed(camera, [&](const QImage&) { ++seen; });
    feed.Start();
    EXPECT_TRUE(camera.IsActive());
    RunCameraFeedQueue();
    EXPECT_EQ(seen, 0);
    feed.Stop();
    EXPECT_FALSE(camera.IsActive());
    // The application's camera is the system's when none is installed.
    EXPECT_FALSE(device::Camera().IsPresent());
}

}  // namespace
