#include "platform/device/SystemCamera.h"

#include "platform/log/Log.h"

#include <QCamera>
#include <QCameraDevice>
#include <QImage>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace device {

// The sink outlives the session that writes into it, and the camera goes first.
struct SystemCamera::Parts {
    QVideoSink sink;
    QMediaCaptureSession session;
    std::unique_ptr<QCamera> camera;
};

SystemCamera::SystemCamera() = default;

SystemCamera::~SystemCamera() { Stop(); }

bool SystemCamera::IsPresent() { return !QMediaDevices::videoInputs().isEmpty(); }

QVideoSink* SystemCamera::VideoSink() {
    if (!m_parts) {
        m_parts = std::make_unique<Parts>();
        m_parts->session.setVideoOutput(&m_parts->sink);
        // Direct: the frame is handled on the thread that hands it over.
        QObject::connect(&m_parts->sink, &QVideoSink::videoFrameChanged, &m_parts->sink,
                         [this](const QVideoFrame& frame) { Deliver(frame); }, Qt::DirectConnection);
    }
    return &m_parts->sink;
}

void SystemCamera::Start(CameraFrameHandler onFrame) {
    {
        std::lock_guard lock(m_mutex);
        m_handler = std::move(onFrame);
    }
    VideoSink();
    if (m_parts->camera) return;  // running: it takes the new handler
    const QCameraDevice input = QMediaDevices::defaultVideoInput();
    if (input.isNull()) return;
    m_parts->camera = std::make_unique<QCamera>(input);
    QObject::connect(m_parts->camera.get(), &QCamera::errorOccurred, m_parts->camera.get(),
                     [](QCamera::Error, const QString& text) {
                         LogMessage(ltInfo, QStringLiteral("Camera: the camera failed: %1").arg(text));
                     });
    m_parts->session.setCamera(m_parts->camera.get());
    m_parts->camera->start();
}

void SystemCamera::Stop() {
    {
        // Waits for a frame being handed over.
        std::lock_guard lock(m_mutex);
        m_handler = nullptr;
    }
    if (!m_parts || !m_parts->camera) return;
    m_parts->camera->stop();
    m_parts->session.setCamera(nullptr);
    m_parts->camera.reset();
}

bool SystemCamera::IsActive() {
    std::lock_guard lock(m_mutex);
    return bool(m_handler);
}

void SystemCamera::Deliver(const QVideoFrame& frame) {
    if (!frame.isValid() || !IsActive()) return;
    // Converted outside the lock: Stop waits only for the handler.
    const QImage image = frame.toImage();
    if (image.isNull()) return;
    std::lock_guard lock(m_mutex);
    if (m_handler) m_handler(image);
}

}  // namespace device
