#include "platform/device/TakePhoto.h"

#include "platform/rtl/MainThread.h"

#include <QApplication>
#include <QFileDialog>
#include <QImageReader>

#include <cmath>

namespace device {

namespace {

ITakePhotoService* g_takePhoto = nullptr;

}  // namespace

QImage ScaledIntoBox(const QImage& image, int maxWidth, int maxHeight) {
    if (image.isNull() || maxWidth <= 0 || maxHeight <= 0) return image;
    if (image.width() <= maxWidth && image.height() <= maxHeight) return image;
    const double factor = std::min(double(maxWidth) / image.width(), double(maxHeight) / image.height());
    const int width = std::max(1, int(std::lround(image.width() * factor)));
    const int height = std::max(1, int(std::lround(image.height() * factor)));
    return image.scaled(std::min(width, maxWidth), std::min(height, maxHeight), Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation);
}

void DialogImageFilePicker::PickImageFile(const QString& title, std::function<void(const QString& path)> onPicked) {
    // A dialog needs the widget application; without one there is nothing to pick with.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        rtl::MainThread::ForceQueue([onPicked] { onPicked(QString()); });
        return;
    }
    auto* dialog = new QFileDialog(QApplication::activeWindow(), title);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("Images (*.jpg *.jpeg *.png *.JPG *.JPEG *.PNG)"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, onPicked](int result) {
        const QStringList chosen = dialog->selectedFiles();
        onPicked(result == QDialog::Accepted && !chosen.isEmpty() ? chosen.first() : QString());
    });
    dialog->open();
}

QImage DesktopTakePhoto::ReadPhotoFile(const QString& path, int maxWidth, int maxHeight) {
    QImageReader reader(path);
    // Only the two formats a camera roll hands over; the picture turned upright as
    // its EXIF orientation says.
    const QByteArray format = reader.format().toLower();
    if (format != "jpeg" && format != "jpg" && format != "png") return QImage();
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) return QImage();
    return ScaledIntoBox(image, maxWidth, maxHeight);
}

void DesktopTakePhoto::TakePhoto(int maxWidth, int maxHeight, PhotoTaken onTaken) {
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
    m_calls.push_back({maxWidth, maxHeight});
    if (m_cancel || m_photo.isNull()) return;
    const QImage photo = ScaledIntoBox(m_photo, maxWidth, maxHeight);
    rtl::MainThread::ForceQueue([onTaken, photo] {
        if (onTaken) onTaken(photo);
    });
}

ITakePhotoService& TakePhotoService() {
    if (g_takePhoto) return *g_takePhoto;
    static DialogImageFilePicker picker;
    static DesktopTakePhoto desktop(picker);
    return desktop;
}

void SetTakePhotoService(ITakePhotoService* service) { g_takePhoto = service; }

TakePhotoServiceScope::TakePhotoServiceScope(ITakePhotoService* service) : m_previous(g_takePhoto) {
    SetTakePhotoService(service);
}

TakePhotoServiceScope::~TakePhotoServiceScope() { SetTakePhotoService(m_previous); }

}  // namespace device
