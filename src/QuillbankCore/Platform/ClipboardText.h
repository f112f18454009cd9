#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The plain text of a clipboard as the history keeps it: UTF-8 bytes, exactly those that
// QString::fromUtf8() or fromLatin1() followed by toUtf8() would give, so that what is stored and
// hashed stays as it always was, but without a UTF-16 copy of a text that may be hundreds of
// megabytes.
class ClipboardText final {
public:
    ClipboardText() = delete;

    // Bytes offered as UTF-8. Valid UTF-8 is kept as it is (without a byte order mark at its
    // start) and without a copy; every invalid sequence becomes U+FFFD, as Qt's decoder makes it.
    static QByteArray fromUtf8(QByteArray bytes);
    // Bytes offered as Latin-1 (the X STRING type), each one character.
    static QByteArray fromLatin1(QByteArrayView bytes);
};
