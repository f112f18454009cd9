#include "BlobImageReader.h"

#include "PngChunkFilter.h"

#include <QImageReader>
#include <QIODevice>

#include <memory>

namespace {

// `size` shrunk to fit `maxPixel` on its longer side, the shorter side rounded to the nearest
// pixel; sizes that already fit are kept.
QSize fitted(QSize size, int maxPixel) {
    const int longer = qMax(size.width(), size.height());
    if (maxPixel <= 0 || longer <= maxPixel)
        return size;
    const auto shrink = [&](int side) {
        return qMax(1, int(qRound64(double(side) * maxPixel / longer)));
    };
    return QSize(shrink(size.width()), shrink(size.height()));
}

// A reader held to the blob's own format, over a device that hands a decoder only the chunks of
// the picture.
struct HeldReader {
    std::unique_ptr<PngChunkFilter> filter;
    std::unique_ptr<QImageReader> reader;

    explicit HeldReader(QIODevice& device) {
        const QByteArray kind = BlobImageReader::format(device);
        if (kind.isEmpty())
            return;
        QIODevice* source = &device;
        if (kind == "png") {
            filter = std::make_unique<PngChunkFilter>(&device);
            source = filter.get();
        }
        reader = std::make_unique<QImageReader>(source, kind);
        reader->setAutoDetectImageFormat(false);
        reader->setDecideFormatFromContent(false);
    }
};

} // namespace

QByteArray BlobImageReader::format(QIODevice& device) {
    const QByteArray head = device.peek(8);
    if (head.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n")))
        return QByteArrayLiteral("png");
    if (head.startsWith(QByteArrayLiteral("II*\0")) || head.startsWith(QByteArrayLiteral("MM\0*")))
        return QByteArrayLiteral("tiff");
    return QByteArray();
}

QSize BlobImageReader::size(QIODevice& device) {
    HeldReader held(device);
    return held.reader ? held.reader->size() : QSize();
}

QImage BlobImageReader::thumbnail(QIODevice& device, int maxPixel) {
    HeldReader held(device);
    if (!held.reader)
        return QImage();
    QImageReader& reader = *held.reader;
    reader.setAutoTransform(true);
    // The scaled size applies before the orientation is, so fit the stored size: its longer side
    // is the longer side of the upright picture as well.
    const QSize stored = reader.size();
    if (stored.isValid() && fitted(stored, maxPixel) != stored)
        reader.setScaledSize(fitted(stored, maxPixel));
    QImage image = reader.read();
    if (image.isNull())
        return QImage();
    // A format that does not tell its size up front is scaled once it is decoded.
    if (const QSize size = fitted(image.size(), maxPixel); size != image.size())
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
