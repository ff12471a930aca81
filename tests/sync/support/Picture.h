#pragma once
// The bytes of a small picture, as the server keeps the photos and logos the
// synchronisation fetches (which must be images).

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace testsupport {

// An 8 x 6 picture filled with the colour, in the image format ("PNG", "JPEG").
inline QByteArray Picture(const char* format, QRgb colour = 0xff3366cc) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

}  // namespace testsupport
