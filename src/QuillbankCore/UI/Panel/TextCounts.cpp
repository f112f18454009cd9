#include "TextCounts.h"

namespace {

// The blanks a title is trimmed of.
bool isBlank(char32_t c) {
    return (c >= 0x0009 && c <= 0x000D) || c == 0x0020 || c == 0x0085 || c == 0x00A0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

} // namespace

TextCounts TextCounts::of(QByteArrayView text) {
    TextCounts counts;
    counts.feed(text);
    return counts;
}

void TextCounts::feed(QByteArrayView piece) {
    for (const char byte : piece) {
        const uchar b = uchar(byte);
        if (m_partialMissing > 0 && (b & 0xC0) == 0x80) {
            m_partial = (m_partial << 6) | (b & 0x3F);
            if (--m_partialMissing == 0)
                character(m_partial);
            continue;
        }
        if (m_partialMissing > 0) {
            // A character cut short counts as some character that is not blank.
            m_partialMissing = 0;
            character(0xFFFD);
        }
        if (b < 0x80) {
            character(b);
        } else if (b >= 0xC0) {
            m_partialMissing = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
            m_partial = b & (0x3F >> m_partialMissing);
        } else {
            character(0xFFFD);
        }
    }
}

void TextCounts::character(char32_t c) {
    if (c == 0) {
        if (m_pieceOpen)
            ++m_pieces;
        m_pieceOpen = false;
    } else {
        m_pieceOpen = true;
    }

    const bool lineFeedAfterReturn = c == u'\n' && m_afterCarriageReturn;
    m_afterCarriageReturn = c == u'\r';
    if (c == u'\n' || c == u'\r') {
        if (m_contentSeen && !lineFeedAfterReturn)
            ++m_pendingBreaks;
        return;
    }
    if (isBlank(c))
        return;
    if (m_contentSeen)
        m_lines += m_pendingBreaks;
    m_pendingBreaks = 0;
    m_contentSeen = true;
}
