#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// What a row tells about a text it shows only the start of, counted as the text is read piece by
// piece: its lines (between the first and the last character that is not blank, so blank lines
// at either end do not count; LF, CR LF and a lone CR each end one line) and its NUL-separated
// non-empty pieces (the files of a file list).
class TextCounts final {
public:
    // The next piece of UTF-8 text, cut anywhere.
    void feed(QByteArrayView piece);

    // 0 for a text with nothing but blanks.
    qint64 lines() const { return m_contentSeen ? m_lines + 1 : 0; }
    qint64 nonEmptyPieces() const { return m_pieces + (m_pieceOpen ? 1 : 0); }

    // Both counts of a whole text at once.
    static TextCounts of(QByteArrayView text);

private:
    void character(char32_t c);

    qint64 m_lines = 0;
    // Line ends since the last character that is not blank.
    qint64 m_pendingBreaks = 0;
    bool m_contentSeen = false;
    bool m_afterCarriageReturn = false;
    qint64 m_pieces = 0;
    bool m_pieceOpen = false;
    // A character cut at the end of the last piece.
    char32_t m_partial = 0;
    int m_partialMissing = 0;
};
