#include "PngChunkFilter.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

constexpr qint64 signatureSize = 8;
constexpr qint64 pieceSize = 64 * 1024;

// The ancillary chunks a decoder uses to draw the picture right, with the largest size each may
// have to be kept. A colour profile or Exif block larger than that is a hostile one.
qint64 keptAncillarySize(const char* type) {
    struct Kept {
        const char* type;
        qint64 maxSize;
    };
    static constexpr Kept kept[] = {
        {"tRNS", 1024}, {"gAMA", 16},      {"cHRM", 64},       {"sRGB", 16},
        {"pHYs", 16},   {"sBIT", 16},      {"bKGD", 16},       {"iCCP", 1024 * 1024},
        {"eXIf", 64 * 1024}};
    for (const Kept& k : kept) {
        if (std::memcmp(type, k.type, 4) == 0)
            return k.maxSize;
    }
    return -1;
}

} // namespace

PngChunkFilter::PngChunkFilter(QIODevice* source, QObject* parent)
    : QIODevice(parent)
    , m_source(source) {
    open(QIODevice::ReadOnly);
}

qint64 PngChunkFilter::writeData(const char*, qint64) {
    return -1;
}

qint64 PngChunkFilter::readData(char* data, qint64 maxSize) {
    qint64 given = 0;
    while (given < maxSize) {
        if (m_pending.isEmpty() && !fill())
            break;
        const qint64 n = std::min<qint64>(maxSize - given, m_pending.size());
        std::memcpy(data + given, m_pending.constData(), size_t(n));
        m_pending.remove(0, n);
        given += n;
    }
    return given == 0 && m_ended ? -1 : given;
}

bool PngChunkFilter::fill() {
    if (m_ended)
        return false;
    if (!m_signatureDone) {
        m_signatureDone = true;
        m_pending = m_source->read(signatureSize);
        m_ended = m_pending.size() < signatureSize;
        return !m_pending.isEmpty();
    }
    for (;;) {
        if (m_copyLeft > 0) {
            m_pending = m_source->read(std::min(m_copyLeft, pieceSize));
            if (m_pending.isEmpty()) {
                m_ended = true;
                return false;
            }
            m_copyLeft -= m_pending.size();
            return true;
        }
        const QByteArray header = m_source->read(8);
        if (header.size() < 8) {
            m_ended = true;
            return false;
        }
        const quint32 length = qFromBigEndian<quint32>(header.constData());
        const char* type = header.constData() + 4;
        // The CRC follows the data.
        const qint64 body = qint64(length) + 4;
        const bool critical = (type[0] & 0x20) == 0;
        const qint64 keptSize = keptAncillarySize(type);
        if (length > 0x7FFFFFFFu) {
            m_ended = true;
            return false;
        }
        if (critical || (keptSize >= 0 && length <= keptSize)) {
            m_pending = header;
            m_copyLeft = body;
            return true;
        }
        if (!m_source->skip(body) && body > 0) {
            m_ended = true;
            return false;
        }
    }
}
