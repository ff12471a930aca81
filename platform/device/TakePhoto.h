#pragma once
// The take-photo service: the device's own "take a photo" dialog. A caller asks
// whether it is available, then runs it with the largest width and height it wants;
// the picture comes back scaled into that box with its proportions kept (never
// enlarged), once, on the main thread, in a later turn than the call. A cancelled or
// failed capture hands nothing over and tells nobody: callers do nothing then.
//
// On the desktop (DesktopTakePhoto) taking a photo means picking a JPEG or PNG file
// through a file dialog (IImageFilePicker; DialogImageFilePicker is the desktop's
// dialog, tests install their own). Tests of callers install a FakeTakePhoto.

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

// Takes a photo by reading the image file the user picks. A file that is not a
// readable JPEG or PNG image hands nothing over (a failed capture).
class DesktopTakePhoto : public ITakePhotoService {
public:
    // `picker` must outlive the service.
    explicit DesktopTakePhoto(IImageFilePicker& picker) : m_picker(picker) {}
    bool IsAvailable() override { return true; }
    void TakePhoto(int maxWidth, int maxHeight, PhotoTaken onTaken) override;

    // The picture of an image file scaled into the box; a null image when the file is
    // not a readable JPEG or PNG.
    static QImage ReadPhotoFile(const QString& path, int maxWidth, int maxHeight);

private:
    IImageFilePicker& m_picker;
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
// file dialog. Main thread only.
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
