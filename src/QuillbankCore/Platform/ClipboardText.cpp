#include "ClipboardText.h"

#include <QString>

#include <algorithm>

QByteArray ClipboardText::fromUtf8(QByteArray bytes) {
    // Text that is not valid UTF-8 is rare: it takes the decoder's way, UTF-16 copy and all.
    if (!QByteArrayView(bytes).isValidUtf8())
        return QString::fromUtf8(bytes).toUtf8();
    // The decoder drops one byte order mark at the start, and only there.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3); // moves the start, not the bytes, of a QByteArray held once
    return bytes;
}

QByteArray ClipboardText::fromLatin1(QByteArrayView bytes) {
    const qsizetype high =
        std::count_if(bytes.begin(), bytes.end(), [](char c) { return uchar(c) >= 0x80; });
    if (high == 0)
        return bytes.toByteArray();
    QByteArray utf8(bytes.size() + high, Qt::Uninitialized);
    char* out = utf8.data();
    for (const char c : bytes) {
        const uchar u = uchar(c);
        if (u < 0x80) {
            *out++ = c;
        } else {
            *out++ = char(0xC0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3F));
        }
    }
    return utf8;
}
