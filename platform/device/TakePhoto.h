#pragma once
// The take-photo service: the device's own "take a photo" dialog. A caller asks
// whether it is available, then runs it with the largest width and height it wants;
// the picture comes back scaled into that box with its proportions kept (never
// enlarged), once, on the main thread, in a later turn than the call. A cancelled or
// failed capture hands nothing over and tells nobody: callers do nothing then.
//
// On the desktop (DesktopTakePhoto) a photo is taken from the camera when the system
// has one: a viewfinder shows the camera's picture until the user takes it
// (ICameraViewfinder; DialogCameraViewfinder is the desktop's dialog). Without a camera
// taking a photo means picking a JPEG or PNG file through a file dialog
// (IImageFilePicker; DialogImageFilePicker). Tests install their own viewfinder and
// picker; tests of callers install a FakeTakePhoto.

#include "platform/device/Camera.h"

#include <QImage>
#include <QString>
#include <functional>
#include <vector>

namespace device {

using PhotoTaken = std::function<void(const QImage& photo)>;

class ITakePhotoService {
public:
    virtual ~ITakePhotoService() = default;
    // Whether the device can take a photo at all.
    virtual bool IsAvailable() = 0;
    // Opens the dialog; `onTaken` runs once with the picture when the user took one.
    virtual void TakePhoto(int maxWidth, int maxHeight, PhotoTaken onTaken) = 0;
};

// The image scaled smoothly into maxWidth by maxHeight with its proportions kept
// (rounded to whole pixels, at least 1); an image that fits already is returned as
// it is. Limits of 0 or less leave the image as it is.
QImage ScaledIntoBox(const QImage& image, int maxWidth, int maxHeight);

// Asks the user for an image file. `onPicked` runs once on the main thread with the
// path, or with an empty text when the user cancels.
class IImageFilePicker {
public:
    virtual ~IImageFilePicker() = default;
    virtual void PickImageFile(const QString& title, std::function<void(const QString& path)> onPicked) = 0;
};

// The desktop's file dialog for JPEG and PNG files, shown over the active window and
// answered when the user closes it (the call returns at once).
class DialogImageFilePicker : public IImageFilePicker {
public:
    void PickImageFile(const QString& title, std::function<void(const QString& path)> onPicked) override;
};

// Shows the camera's live picture and lets the user take it. `onTaken` runs once on
// the main thread: with the newest frame shown when the user took it, or with a null
// image when the user cancelled.
class ICameraViewfinder {
public:
    virtual ~ICameraViewfinder() = default;
    virtual void TakeFrame(ICamera& camera, std::function<void(const QImage& frame)> onTaken) = 0;
};

// The desktop's viewfinder: a dialog over the active window with the camera's picture
// (brought to the main thread by a CameraFeed), "Take Photo" (enabled once a frame has
// arrived) and "Cancel". The camera runs while the dialog is open.
class DialogCameraViewfinder : public ICameraViewfinder {
public:
    void TakeFrame(ICamera& camera, std::function<void(const QImage& frame)> onTaken) override;
};

// Takes a photo with the application's camera (device::Camera()) through the
// viewfinder when the camera is present, else by reading the image file the user
// picks. A cancelled capture, or a file that is not a readable JPEG or PNG image,
// hands nothing over (a failed capture).
class DesktopTakePhoto : public ITakePhotoService {
public:
    // `picker` and `viewfinder` must outlive the service.
    DesktopTakePhoto(IImageFilePicker& picker, ICameraViewfinder& viewfinder)
        : m_picker(picker), m_viewfinder(viewfinder) {}
    bool IsAvailable() override { return true; }
    void TakePhoto(int maxWidth, int maxHeight, PhotoTaken onTaken) override;

    // The picture of an image file scaled into the box; a null image when the file is
    // not a readable JPEG or PNG.
    static QImage ReadPhotoFile(const QString& path, int maxWidth, int maxHeight);

private:
    IImageFilePicker& m_picker;
    ICameraViewfinder& m_viewfinder;
};

// A take-photo service for tests: records each call and hands the set picture over
// (scaled like the device does) in a later turn; while cancelling it hands nothing.
class FakeTakePhoto : public ITakePhotoService {
public:
    struct Call {
        int maxWidth = 0;
        int maxHeight = 0;
    };

    bool IsAvailable() override { return m_available; }
    void TakePhoto(int maxWidth, int maxHeight, PhotoTaken onTaken) override;

    void SetAvailable(bool available) { m_available = available; }
    // The picture the next captures hand over.
    void SetPhoto(const QImage& photo) { m_photo = photo; }
    // True: captures end as if the user cancelled.
    void SetCancel(bool cancel) { m_cancel = cancel; }
    const std::vector<Call>& Calls() const { return m_calls; }

private:
    std::vector<Call> m_calls;
    QImage m_photo;
    bool m_available = true;
    bool m_cancel = false;
};

// The service the application uses: the installed one, else the desktop's with its
// viewfinder and file dialogs. Main thread only.
ITakePhotoService& TakePhotoService();
// Installs the service (not owned); null goes back to the desktop's.
void SetTakePhotoService(ITakePhotoService* service);

// Installs a service for a scope and restores the previous one (tests).
class TakePhotoServiceScope {
public:
    explicit TakePhotoServiceScope(ITakePhotoService* service);
    ~TakePhotoServiceScope();
    TakePhotoServiceScope(const TakePhotoServiceScope&) = delete;
    TakePhotoServiceScope& operator=(const TakePhotoServiceScope&) = delete;

private:
    ITakePhotoService* m_previous;
};

}  // namespace device
