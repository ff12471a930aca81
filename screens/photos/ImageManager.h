#pragma once
// The photo services a screen could ask for: a camera service and a taken-image
// service. Neither has an implementation: the factory hands out no service, and code
// that asks must not depend on one (the photo pop-ups use the device's take-photo
// service directly).

#include <memory>

class IKelvaneCameraService {
public:
    virtual ~IKelvaneCameraService() = default;
};

class IKelvaneTakenImageService {
public:
    virtual ~IKelvaneTakenImageService() = default;
};

class TImageManagerFactory {
public:
    // No service: null. The names are spelled so.
    static std::shared_ptr<IKelvaneCameraService> GetPhotoManger();
    static std::shared_ptr<IKelvaneTakenImageService> GetPhotoLibraryManger();
};
