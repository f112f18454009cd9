#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Joins UTF-8 text that arrives in pieces cut anywhere into pieces that end on character
// boundaries: the bytes of a character cut at the end of one piece are held back for the next.
class Utf8Chunks final {
public:
    // The complete characters of what was held back plus `piece`.
    QByteArray take(QByteArrayView piece);
    // Whatever is still held back (a character the text ends inside).
    QByteArray rest() const { return m_held; }

    // How many bytes at the start of `bytes` end on a character boundary.
    static qsizetype completeLength(QByteArrayView bytes);

private:
    QByteArray m_held;
};
