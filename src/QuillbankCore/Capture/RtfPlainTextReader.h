#pragma once

#include "RtfCodePageDecoder.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <string_view>
#include <vector>

struct RtfWord;

// The characters of an RTF document, as a text view of rich text shows them: paragraphs and line
// breaks as "\n", tabs and table cells as "\t", table rows ended by "\n"; font tables, style
// sheets, document properties, pictures, headers, footers, footnotes and field instructions left
// out. 8-bit text is decoded through the document's or the font's code page.
//
// The reader is a single loop over the bytes with an explicit stack of group states, so nesting
// depth costs no call stack. Runs of groups that share one state are stored once with a count.
class RtfPlainTextReader final {
public:
    // None when the bytes are not an RTF document (they must begin with "{\rtf", after optional
    // white space) or nest groups with distinct states deeper than the reader keeps. A document
    // cut off before its last "}" gives the text read so far. An RTF document without text
    // gives an empty, non-null string.
    static std::optional<QString> plainText(const QByteArray& rtf);

    // How many nested groups with distinct states are kept before a document counts as hostile.
    static constexpr std::size_t maxDistinctGroupStates = 1 << 20;

private:
    enum class Destination : unsigned char {
        Text,      // characters are part of the document's text
        Discarded, // characters are dropped, control words still count
        FontTable, // font definitions: number, charset and code page of each font
    };

    // What a group inherits and restores; kept small since a hostile document may nest many.
    struct GroupState {
        qint32 font = -1; // -1: the default font (\deff)
        quint16 unicodeSkip = 1;
        Destination destination = Destination::Text;
        bool operator==(const GroupState&) const = default;
    };

    struct SavedStates {
        GroupState state;
        quint32 count; // nested groups that saved this same state
    };

    struct FontEntry {
        int charsetCodePage = 0; // 0: the document's code page
        int codePage = 0;        // from \cpgN, which wins over the charset
    };

    enum class Outcome { Reading, Finished, Failed };

    struct WordToken {
        std::string_view name;
        bool hasParameter = false;
        int parameter = 0; // 0 when absent
    };

    explicit RtfPlainTextReader(const QByteArray& rtf);

    std::optional<QString> read();
    void readText();
    void readControl();
    void readControlWord();
    void applyWord(const RtfWord& word, int parameter);
    void skipGroupBytes();
    void skipBinary(qint64 length);
    WordToken readWordToken();

    void openGroup();
    void closeGroup();
    void beginSkippingGroup();

    void appendCharacter(char16_t c);
    void appendCodeUnitOrPoint(int value);
    void appendBytes(const char* bytes, qsizetype size, bool ascii);
    void flushBytes();
    int currentCodePage();
    bool consumeFallback();
    QString finishedText();

    const char* m_pos;
    const char* const m_end;
    Outcome m_outcome = Outcome::Reading;

    GroupState m_state;
    std::vector<SavedStates> m_saved;
    qint64 m_skipDepth = 0;       // > 0 while the braces of a skipped group are counted
    int m_fallbackToSkip = 0;     // characters after \uN that stand in for it
    bool m_ignorableNext = false; // \* was just read

    int m_documentCodePage = RtfCodePageDecoder::westernCodePage;
    bool m_documentCodePageFixed = false; // \ansicpg was given
    int m_defaultFont = -1;
    QHash<int, FontEntry> m_fonts;
    int m_fontTableEntry = 0;
    int m_cachedFont = -2; // the font whose code page m_cachedCodePage holds; -2: none
    int m_cachedCodePage = 0;

    QString m_text;
    QByteArray m_pendingBytes; // 8-bit text waiting to be decoded in one run
    int m_pendingCodePage = 0;
    RtfCodePageDecoder m_decoder;
    qsizetype m_cellTabAt = -1; // where the last \cell put its tab
    bool m_sawSurrogate = false;
};
