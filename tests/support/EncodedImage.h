#pragma once

// Images as the bytes of an image file, the form in which other programs copy them: for the
// histories and clipboards that tests and benchmarks fill.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

// `image` written in `format` ("png", "tiff", ...); empty when the format cannot be written.
inline QByteArray encodedImage(const QImage& image, const char* format = "png") {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// An image of one colour all over, written in `format`.
inline QByteArray filledImage(QSize size, const QColor& color, const char* format = "png") {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return encodedImage(image, format);
}
