#include "Utf8Chunks.h"

qsizetype Utf8Chunks::completeLength(QByteArrayView bytes) {
    const qsizetype end = bytes.size();
    qsizetype start = end;
    while (start > 0 && start > end - 4 && (uchar(bytes.at(start - 1)) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return end;
    const uchar lead = uchar(bytes.at(start - 1));
    if (lead < 0xC0)
        return end;
    const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    return end - (start - 1) < length ? start - 1 : end;
}

QByteArray Utf8Chunks::take(QByteArrayView piece) {
    QByteArray bytes = m_held;
    bytes.append(piece);
    const qsizetype complete = completeLength(bytes);
    m_held = bytes.sliced(complete);
    bytes.truncate(complete);
    return bytes;
}
