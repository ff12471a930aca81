#include "platform/device/Camera.h"

#include "platform/device/SystemCamera.h"

#include "platform/rtl/MainThread.h"

#include <thread>

namespace device {

namespace {

ICamera* g_camera = nullptr;

}  // namespace

void FakeCamera::Start(CameraFrameHandler onFrame) {
    std::lock_guard lock(m_mutex);
    m_handler = std::move(onFrame);
    ++m_starts;
}

void FakeCamera::Stop() {
    // Waits for a frame being delivered.
    std::lock_guard lock(m_mutex);
    if (!m_handler) return;
    m_handler = nullptr;
    ++m_stops;
}

bool FakeCamera::IsActive() {
    std::lock_guard lock(m_mutex);
    return bool(m_handler);
}

bool FakeCamera::DeliverFrame(const QImage& frame) {
    bool delivered = false;
    std::thread camera([&] {
        std::lock_guard lock(m_mutex);
        if (!m_handler) return;
        m_handler(frame);
        delivered = true;
    });
    camera.join();
    return delivered;
}

// What the camera's thread and the main thread share: the newest frame, whether a
// main-thread turn is asked for, and the generation of the running start (a turn asked
// for by an earlier start delivers nothing).
struct CameraFeed::Shared {
    std::mutex mutex;
    QImage latest;
    bool queued = false;
    int generation = 0;
    bool running = false;
    CameraFrameHandler onFrame;
};

CameraFeed::CameraFeed(ICamera& camera, CameraFrameHandler onFrame)
    : m_camera(camera), m_shared(std::make_shared<Shared>()) {
    m_shared->onFrame = std::move(onFrame);
}

CameraFeed::~CameraFeed() {
    Stop();
    std::lock_guard lock(m_shared->mutex);
    m_shared->onFrame = nullptr;
}

void CameraFeed::Start() {
    if (m_running) return;
    int generation;
    {
        std::lock_guard lock(m_shared->mutex);
        generation = ++m_shared->generation;
        m_shared->running = true;
        m_shared->latest = QImage();
        // A turn still asked for by an earlier start delivers nothing: ask afresh.
        m_shared->queued = false;
    }
    m_running = true;
    std::weak_ptr<Shared> weak = m_shared;
    m_camera.Start([weak, generation](const QImage& frame) {
        const std::shared_ptr<Shared> shared = weak.lock();
        if (!shared) return;
        // The camera may reuse its buffer once the handler returns: keep a deep copy.
        QImage copy = frame.copy();
        std::lock_guard lock(shared->mutex);
        if (!shared->running || shared->generation != generation) return;
        shared->latest = std::move(copy);
        if (shared->queued) return;
        shared->queued = true;
        rtl::MainThread::Queue([weak, generation] {
            const std::shared_ptr<Shared> owner = weak.lock();
            if (!owner) return;
            QImage newest;
            CameraFrameHandler handler;
            {
                std::lock_guard lock(owner->mutex);
                owner->queued = false;
                if (!owner->running || owner->generation != generation) return;
                newest = std::move(owner->latest);
                owner->latest = QImage();
                handler = owner->onFrame;
            }
            if (handler && !newest.isNull()) handler(newest);
        });
    });
}

void CameraFeed::Stop() {
    if (!m_running) return;
    m_running = false;
    m_camera.Stop();
    std::lock_guard lock(m_shared->mutex);
    m_shared->running = false;
    m_shared->latest = QImage();
}

ICamera& Camera() {
    if (g_camera) return *g_camera;
    // Never freed: its Qt objects must not outlive the application object in a static
    // destructor.
    static SystemCamera* const system = new SystemCamera();
    return *system;
}

void SetCamera(ICamera* camera) { g_camera = camera; }

CameraScope::CameraScope(ICamera* camera) : m_previous(g_camera) { SetCamera(camera); }

CameraScope::~CameraScope() { SetCamera(m_previous); }

}  // namespace device
