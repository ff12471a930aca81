// The camera feed: frames from the camera's own thread reach the main thread as deep
// copies, the newest one only when several wait, and nothing after Stop or the feed's
// end.

#include "platform/device/Camera.h"
#include "platform/rtl/MainThread.h"
#include "tests/support/BoundedWait.h"

#include <QImage>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

QImage Frame(QColor color) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

void RunCameraQueue() {
    while (rtl::MainThread::CheckSynchronize()) {
    }
}

TEST(CameraTest, FramesReachTheMainThreadAsCopies) {
    device::FakeCamera camera;
    std::vector<QRgb> seen;
    std::vector<bool> onMain;
    device::CameraFeed feed(camera, [&](const QImage& frame) {
        seen.push_back(frame.pixel(0, 0));
        onMain.push_back(rtl::MainThread::IsMainThread());
    });
    EXPECT_FALSE(camera.DeliverFrame(Frame(Qt::red)));  // not started
    feed.Start();
    EXPECT_TRUE(camera.IsActive());

    // The camera's buffer is written again after delivery: the feed kept its own copy.
    QImage buffer = Frame(Qt::red);
    ASSERT_TRUE(camera.DeliverFrame(buffer));
    buffer.fill(Qt::black);
    EXPECT_TRUE(seen.empty());
    RunCameraQueue();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], QColor(Qt::red).rgb());
    EXPECT_TRUE(onMain[0]);

    // Two frames before the main thread's turn: only the newer is shown.
    camera.DeliverFrame(Frame(Qt::green));
    camera.DeliverFrame(Frame(Qt::blue));
    RunCameraQueue();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], QColor(Qt::blue).rgb());

    // A frame on its way when the feed stops is dropped.
    camera.DeliverFrame(Frame(Qt::yellow));
    feed.Stop();
    EXPECT_FALSE(camera.IsActive());
    RunCameraQueue();
    EXPECT_EQ(seen.size(), 2u);

    // Started again: frames flow again; a frame of the earlier start does not.
    feed.Start();
    camera.DeliverFrame(Frame(Qt::cyan));
    RunCameraQueue();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2], QColor(Qt::cyan).rgb());
    EXPECT_EQ(camera.Starts(), 2);
    EXPECT_EQ(camera.Stops(), 1);
}

TEST(CameraTest, TheFeedsEndStopsTheCameraAndDropsWaitingFrames) {
    device::FakeCamera camera;
    int seen = 0;
    {
        device::CameraFeed feed(camera, [&](const QImage&) { ++seen; });
        feed.Start();
        camera.DeliverFrame(Frame(Qt::red));
    }
    EXPECT_FALSE(camera.IsActive());
    RunCameraQueue();
    EXPECT_EQ(seen, 0);
}

TEST(CameraTest, FramesFromManyDeliveriesWhileStoppingStaySafe) {
    // Frames keep coming from a camera thread while the main thread starts and stops
    // the feed (the sanitizer builds check the sharing).
    device::FakeCamera camera;
    int seen = 0;
    device::CameraFeed feed(camera, [&](const QImage&) { ++seen; });
    std::atomic<bool> done{false};
    testsupport::TestThread source("the camera thread's frames", [&] {
        while (!done) camera.DeliverFrame(Frame(Qt::magenta));
    });
    for (int i = 0; i < 50; ++i) {
        feed.Start();
        RunCameraQueue();
        feed.Stop();
    }
    done = true;
    source.Join();
    RunCameraQueue();
    EXPECT_GE(seen, 0);
}

}  // namespace
