#pragma once
// The system's camera through Qt Multimedia: the default video input, its frames
// captured into a video sink. Each frame is turned into an image and handed to the
// running handler on the thread that gives it to the sink (the media back end's).
//
// The camera is present when the system lists a video input. Without one it still
// starts and stops, and takes the frames handed to its sink (tests feed it synthetic
// frames this way). A camera that fails (busy, unplugged) is logged and delivers
// nothing. Start, Stop and VideoSink on the main thread.

#include "platform/device/Camera.h"

#include <memory>
#include <mutex>

class QVideoFrame;
class QVideoSink;

namespace device {

class SystemCamera : public ICamera {
public:
    SystemCamera();
    // Stops the camera when it runs.
    ~SystemCamera() override;
    SystemCamera(const SystemCamera&) = delete;
    SystemCamera& operator=(const SystemCamera&) = delete;

    bool IsPresent() override;
    // Opens the system's default video input afresh (the one plugged in now).
    void Start(CameraFrameHandler onFrame) override;
    void Stop() override;
    bool IsActive() override;

    // The sink the camera's frames arrive in; made at first use.
    QVideoSink* VideoSink();

private:
    struct Parts;
    void Deliver(const QVideoFrame& frame);

    std::unique_ptr<Parts> m_parts;
    std::mutex m_mutex;
    CameraFrameHandler m_handler;
};

}  // namespace device
