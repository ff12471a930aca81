#pragma once
// The camera: a live picture delivered frame by frame on the camera's own thread
// while it runs. CameraFeed brings the frames to the main thread: it copies each frame
// on the camera's thread and hands the newest one over in a turn of the main thread
// (frames that arrive meanwhile replace the waiting one, so a slow screen skips frames
// instead of queueing them).
//
// The application uses the system's camera through Qt Multimedia (SystemCamera,
// SystemCamera.h); without one it is not present and delivers nothing. Tests install a
// FakeCamera and deliver frames from a thread of its own.

#include <QImage>
#include <functional>
#include <memory>
#include <mutex>

namespace device {

using CameraFrameHandler = std::function<void(const QImage& frame)>;

class ICamera {
public:
    virtual ~ICamera() = default;
    // Whether the device has a camera.
    virtual bool IsPresent() = 0;
    // Starts delivering frames to `onFrame` on the camera's thread (a running camera
    // takes the new handler).
    virtual void Start(CameraFrameHandler onFrame) = 0;
    // Stops; no call of the handler runs once it returns. Nothing when stopped.
    virtual void Stop() = 0;
    virtual bool IsActive() = 0;
};

// A camera for tests: the test delivers each frame from a thread of its own.
class FakeCamera : public ICamera {
public:
    bool IsPresent() override { return m_present; }
    void Start(CameraFrameHandler onFrame) override;
    void Stop() override;
    bool IsActive() override;

    void SetPresent(bool present) { m_present = present; }
    // Delivers the frame to the running handler on a new thread and waits for it;
    // false when the camera is stopped (nothing delivered).
    bool DeliverFrame(const QImage& frame);
    int Starts() const { return m_starts; }
    int Stops() const { return m_stops; }

private:
    std::mutex m_mutex;
    CameraFrameHandler m_handler;
    bool m_present = true;
    int m_starts = 0;
    int m_stops = 0;
};

// The frames of a camera on the main thread. Main thread only (but its frames arrive
// from the camera's thread).
class CameraFeed {
public:
    // `camera` must outlive the feed; `onFrame` runs on the main thread.
    CameraFeed(ICamera& camera, CameraFrameHandler onFrame);
    // Stops the camera when it runs; a frame still on its way is dropped.
    ~CameraFeed();
    CameraFeed(const CameraFeed&) = delete;
    CameraFeed& operator=(const CameraFeed&) = delete;

    void Start();
    // Stops the camera; a frame still on its way to the main thread is dropped.
    void Stop();
    bool IsRunning() const { return m_running; }

private:
    struct Shared;
    ICamera& m_camera;
    std::shared_ptr<Shared> m_shared;
    bool m_running = false;
};

// The camera the application uses: the installed one, else the system's (made at first
// use and kept to the end of the process).
ICamera& Camera();
// Installs the camera (not owned); null goes back to the system's.
void SetCamera(ICamera* camera);

class CameraScope {
public:
    explicit CameraScope(ICamera* camera);
    ~CameraScope();
    CameraScope(const CameraScope&) = delete;
    CameraScope& operator=(const CameraScope&) = delete;

private:
    ICamera* m_previous;
};

}  // namespace device
