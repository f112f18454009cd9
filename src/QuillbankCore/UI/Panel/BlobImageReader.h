#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

class QIODevice;

// Reads an image entry's blob as the kind it was stored as, never as what its bytes might
// otherwise pass for: a PNG or TIFF by its signature, the reader held to that one format (an
// SVG stored as an image entry is not drawn, nor anything it refers to). A PNG's text, colour
// profile and other ancillary chunks are skipped unread, so a huge one costs nothing.
class BlobImageReader final {
public:
    BlobImageReader() = delete;

    // "png" or "tiff" from the first bytes of `device` (read, then put back); empty for anything
    // else.
    static QByteArray format(QIODevice& device);

    // The size the image's header states, without decoding it; invalid when unknown.
    static QSize size(QIODevice& device);

    // The first image, orientation applied, scaled to fit `maxPixel` on its longer side (never
    // enlarged), ARGB32 premultiplied. Null when the bytes are not a PNG or TIFF or do not decode.
    static QImage thumbnail(QIODevice& device, int maxPixel);
};
