/*
 * Gets a picture from the camera's viewfinder or from a picked image file, scales it into the
 * caller's box and hands it over through the main thread's queue. DesktopTakePhoto chooses the way
 * at each call by whether the camera is present. Both dialogs open without blocking and answer
 * from their finished signal, with an empty path or a null image standing for a cancel; TakePhoto
 * drops those answers, so its caller hears nothing. The service in use is held in one global
 * pointer, which tests replace through a scope object.
 */
#include "platform/device/TakePhoto.h"

#include "platform/rtl/MainThread.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace device {

namespace {

// Not owned; null selects the desktop service.
ITakePhotoService* g_takePhoto = nullptr;

}  // namespace

QImage ScaledIntoBox(const QImage& image, int maxWidth, int maxHeight) {
    if (image.isNull() || maxWidth <= 0 || maxHeight <= 0) return image;
    if (image.width() <= maxWidth && image.height() <= maxHeight) return image;
    // The tighter side decides. 4000 by 3000 into 1024 by 1024 gives min(0.256, 0.341) = 0.256,
    // hence 1024 by 768.
    const double factor = std::min(double(maxWidth) / image.width(), double(maxHeight) / image.height());
    // At least 1, because a very thin image would round to nothing: 5000 by 2 into 100 by 100 has
    // the factor 0.02, and the height 0.04 rounds to 0.
    const int width = std::max(1, int(std::lround(image.width() * factor)));
    const int height = std::max(1, int(std::lround(image.height() * factor)));
    // The proportions are already worked into the two sizes, so Qt is told not to adjust them
    // again.
    return image.scaled(std::min(width, maxWidth), std::min(height, maxHeight), Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation);
}

void DialogImageFilePicker::PickImageFile(const QString& title, std::function<void(const QString& path)> onPicked) {
    // A dialog needs the widget application; without one there is nothing to pick with.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Queued rather than called here, so the answer comes after this call has returned, as it
        // does with a dialog.
        rtl::MainThread::ForceQueue([onPicked] { onPicked(QString()); });
        return;
    }
    auto* dialog = new QFileDialog(QApplication::activeWindow(), title);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // Both spellings are listed for platforms where name filters match case.
    dialog->setNameFilter(QStringLiteral("Images (*.jpg *.jpeg *.png *.JPG *.JPEG *.PNG)"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The finished signal comes for accepting and for rejecting alike, so one connection covers
    // both answers. The dialog deletes itself on closing, but it still exists here and its
    // selection can be read.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, onPicked](int result) {
        const QStringList chosen = dialog->selectedFiles();
        onPicked(result == QDialog::Accepted && !chosen.isEmpty() ? chosen.first() : QString());
    });
    dialog->open();
}

namespace {

// One open viewfinder: its camera feed, the newest frame shown and the answer, given once.
struct ViewfinderSession {
    std::unique_ptr<CameraFeed> feed;
    QImage latest;
    std::function<void(const QImage& frame)> onTaken;
    bool answered = false;

    void Answer(const QImage& frame) {
        if (answered) return;
        // Set before the call, so that an answer arriving while the handler runs is ignored too.
        answered = true;
        if (onTaken) onTaken(frame);
    }
};

}  // namespace

void DialogCameraViewfinder::TakeFrame(ICamera& camera, std::function<void(const QImage& frame)> onTaken) {
    // A dialog needs the widget application; without one nothing can be taken.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        rtl::MainThread::ForceQueue([onTaken] { onTaken(QImage()); });
        return;
    }
    auto* dialog = new QDialog(QApplication::activeWindow());
    dialog->setObjectName(QStringLiteral("CameraViewfinder"));
    dialog->setWindowTitle(QStringLiteral("Take Photo"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* picture = new QLabel(dialog);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setAlignment(Qt::AlignCenter);
    picture->setMinimumSize(480, 360);
    // The shown frame never grows the dialog.
    picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // A label paints no background by default; with this the area around a frame of other
    // proportions shows black.
    picture->setAutoFillBackground(true);
    QPalette dark = picture->palette();
    dark.setColor(QPalette::Window, Qt::black);
    picture->setPalette(dark);
    auto* take = new QPushButton(QStringLiteral("Take Photo"), dialog);
    take->setObjectName(QStringLiteral("take"));
    // Stays off until the first frame arrives, as there is nothing to take before that.
    take->setEnabled(false);
    take->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("cancel"));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(take);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(picture, 1);
    layout->addLayout(buttons);
    dialog->resize(680, 560);

    // Shared by the click and finished handlers below, whose connections keep the session, and
    // with it the feed, alive as long as the dialog.
    auto session = std::make_shared<ViewfinderSession>();
    session->onTaken = std::move(onTaken);
    // The feed belongs to the session, so its handler holds the session unowned.
    session->feed = std::make_unique<CameraFeed>(camera, [state = session.get(), picture, take](const QImage& frame) {
        // The full frame is kept for the answer; only the copy shown in the label is scaled to its
        // current size.
        state->latest = frame;
        picture->setPixmap(QPixmap::fromImage(frame.scaled(picture->size(), Qt::KeepAspectRatio)));
        take->setEnabled(true);
    });
    QObject::connect(take, &QPushButton::clicked, dialog, [session, dialog] {
        if (session->latest.isNull()) return;
        session->feed->Stop();  // the picture freezes
        // Must come before accept, which emits finished: the null answer given there is then
        // ignored because the session has already answered.
        session->Answer(session->latest);
        dialog->accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // Cancel and closing the window both end here. After a take this runs as well, so the feed's
    // Stop is called a second time.
    QObject::connect(dialog, &QDialog::finished, dialog, [session] {
        session->feed->Stop();
        session->Answer(QImage());  // closed without taking: cancelled
    });
    dialog->open();
    session->feed->Start();
}

QImage DesktopTakePhoto::ReadPhotoFile(const QString& path, int maxWidth, int maxHeight) {
    QImageReader reader(path);
    // Only the two formats a camera roll hands over; the picture turned upright as
    // its EXIF orientation says.
    const QByteArray format = reader.format().toLower();
    // A missing or unrecognized file has an empty format and is turned away here as well.
    if (format != "jpeg" && format != "jpg" && format != "png") return QImage();
    // Has to be set before reading. The box then applies to the upright picture: 4000 by 3000
    // turned by a quarter is 3000 by 4000, and a box of 1000 by 1000 gives 750 by 1000.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) return QImage();
    return ScaledIntoBox(image, maxWidth, maxHeight);
}

void DesktopTakePhoto::TakePhoto(int maxWidth, int maxHeight, PhotoTaken onTaken) {
    ICamera& camera = Camera();
    if (camera.IsPresent()) {
        // The limits and the handler are captured by value, since the answer may come long after
        // this call has returned.
        m_viewfinder.TakeFrame(camera, [maxWidth, maxHeight, onTaken](const QImage& frame) {
            if (frame.isNull()) return;  // cancelled
            const QImage photo = ScaledIntoBox(frame, maxWidth, maxHeight);
            // Queued once more, so the caller's handler runs in a later turn even when a
            // viewfinder answers inside TakeFrame.
            rtl::MainThread::ForceQueue([onTaken, photo] {
                if (onTaken) onTaken(photo);
            });
        });
        return;
    }
    m_picker.PickImageFile(QStringLiteral("Take Photo"), [maxWidth, maxHeight, onTaken](const QString& path) {
        if (path.isEmpty()) return;  // cancelled
        const QImage photo = ReadPhotoFile(path, maxWidth, maxHeight);
        if (photo.isNull()) return;  // not a picture: a failed capture
        rtl::MainThread::ForceQueue([onTaken, photo] {
            if (onTaken) onTaken(photo);
        });
    });
}

void FakeTakePhoto::TakePhoto(int maxWidth, int maxHeight, PhotoTaken onTaken) {
    // Recorded before the cancel check, so cancelled captures count as calls too.
    m_calls.push_back({maxWidth, maxHeight});
    if (m_cancel || m_photo.isNull()) return;
    // Scaled now, so a later SetPhoto does not change a picture already on its way.
    const QImage photo = ScaledIntoBox(m_photo, maxWidth, maxHeight);
    rtl::MainThread::ForceQueue([onTaken, photo] {
        if (onTaken) onTaken(photo);
    });
}

ITakePhotoService& TakePhotoService() {
    if (g_takePhoto) return *g_takePhoto;
    // Made at the first call that finds no installed service. The picker and viewfinder come first
    // because statics are destroyed in reverse order, so both outlive the service that refers to
    // them.
    static DialogImageFilePicker picker;
    static DialogCameraViewfinder viewfinder;
    static DesktopTakePhoto desktop(picker, viewfinder);
    return desktop;
}

void SetTakePhotoService(ITakePhotoService* service) { g_takePhoto = service; }

// The previous service is saved before the new one is installed. Nested scopes must end in reverse
// order for each to restore the right one.
TakePhotoServiceScope::TakePhotoServiceScope(ITakePhotoService* service) : m_previous(g_takePhoto) {
    SetTakePhotoService(service);
}

TakePhotoServiceScope::~TakePhotoServiceScope() { SetTakePhotoService(m_previous); }

}  // namespace device
