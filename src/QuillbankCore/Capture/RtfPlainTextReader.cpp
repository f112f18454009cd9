#include "RtfPlainTextReader.h"

#include "RtfControlWords.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr std::string_view signature = "{\\rtf";
// Longer control words are not in any table; they are read and ignored.
constexpr std::size_t longestControlWord = 32;

enum ByteClass : unsigned char {
    TextByte,
    GroupSyntax, // backslash and braces
    Dropped,     // CR, LF and the other C0 controls but tab: not text in RTF
};

constexpr std::array<unsigned char, 256> byteClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 0x20; ++c)
        classes[c] = c == '\t' ? TextByte : Dropped;
    classes['\\'] = GroupSyntax;
    classes['{'] = GroupSyntax;
    classes['}'] = GroupSyntax;
    return classes;
}();

unsigned char byteClass(char c) {
    return byteClasses[static_cast<unsigned char>(c)];
}
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<QString> RtfPlainTextReader::plainText(const QByteArray& rtf) {
    RtfPlainTextReader reader(rtf);
    return reader.read();
}

RtfPlainTextReader::RtfPlainTextReader(const QByteArray& rtf)
    : m_pos(rtf.constData())
    , m_end(rtf.constData() + rtf.size()) {}

std::optional<QString> RtfPlainTextReader::read() {
    while (m_pos < m_end && isWhite(*m_pos))
        ++m_pos;
    const auto left = static_cast<std::size_t>(m_end - m_pos);
    if (left < signature.size() || std::string_view(m_pos, signature.size()) != signature)
        return std::nullopt;
    // "{\rtf1" and "{\rtf" are documents; "{\rtfoo" is some other control word.
    if (left > signature.size() && isLetter(m_pos[signature.size()]))
        return std::nullopt;

    // The text is usually much shorter than the markup; the string grows as it must.
    m_text.reserve(std::min<qsizetype>(m_end - m_pos, 64 * 1024));
    while (m_outcome == Outcome::Reading && m_pos < m_end) {
        if (m_skipDepth > 0) {
            skipGroupBytes();
            continue;
        }
        const char c = *m_pos;
        if (m_ignorableNext && c != '\\' && byteClass(c) != Dropped) {
            // \* that is not followed by a control word marks nothing readable.
            m_ignorableNext = false;
            beginSkippingGroup();
            continue;
        }
        switch (c) {
        case '{':
            ++m_pos;
            openGroup();
            break;
        case '}':
            ++m_pos;
            closeGroup();
            break;
        case '\\':
            readControl();
            break;
        default:
            readText();
            break;
        }
    }
    if (m_outcome == Outcome::Failed)
        return std::nullopt;
    // Reaching the end inside open groups is a cut-off document: its text so far stands.
    return finishedText();
}

void RtfPlainTextReader::readText() {
    const char* const start = m_pos;
    unsigned char seen = 0;
    while (m_pos < m_end && byteClass(*m_pos) == TextByte) {
        seen |= static_cast<unsigned char>(*m_pos);
        ++m_pos;
    }
    if (m_pos == start) {
        ++m_pos; // a dropped control byte; not even a fallback character
        return;
    }
    const char* run = start;
    while (run < m_pos && consumeFallback())
        ++run;
    if (run < m_pos)
        appendBytes(run, m_pos - run, seen < 0x80);
}

void RtfPlainTextReader::readControl() {
    ++m_pos; // the backslash
    if (m_pos >= m_end)
        return;
    const char c = *m_pos;
    if (isLetter(c)) {
        readControlWord();
        return;
    }
    ++m_pos;
    if (m_ignorableNext) {
        m_ignorableNext = false;
        beginSkippingGroup();
        return;
    }
    if (c == '\'') {
        int value = 0;
        int digits = 0;
        for (; digits < 2 && m_pos < m_end && hexValue(*m_pos) >= 0; ++digits, ++m_pos)
            value = value * 16 + hexValue(*m_pos);
        if (consumeFallback() || digits < 2)
            return;
        const char byte = static_cast<char>(value);
        appendBytes(&byte, 1, value < 0x80);
        return;
    }
    if (consumeFallback())
        return;
    switch (c) {
    case '\\':
    case '{':
    case '}':
        appendBytes(&c, 1, true);
        break;
    case '~':
        appendCharacter(u'\u00A0');
        break;
    case '_':
        appendCharacter(u'\u2011');
        break;
    case '\r':
    case '\n':
        appendCharacter(u'\n');
        break;
    case '*':
        m_ignorableNext = true;
        break;
    default:
        break; // \- (optional hyphen), \| and \: add nothing; unknown symbols neither
    }
}

void RtfPlainTextReader::readControlWord() {
    const WordToken token = readWordToken();
    const RtfWord word =
        token.name.size() <= longestControlWord ? RtfControlWords::lookup(token.name) : RtfWord{};
    if (word.kind == RtfWordKind::Binary) {
        // The data is never text; as a whole it stands for one fallback character.
        skipBinary(token.hasParameter ? token.parameter : 0);
        consumeFallback();
        return;
    }
    if (m_ignorableNext) {
        m_ignorableNext = false;
        if (word.kind != RtfWordKind::AlternativeText) {
            beginSkippingGroup();
            return;
        }
    }
    if (consumeFallback())
        return;
    applyWord(word, token.parameter);
}

RtfPlainTextReader::WordToken RtfPlainTextReader::readWordToken() {
    WordToken token;
    const char* const nameStart = m_pos;
    while (m_pos < m_end && isLetter(*m_pos))
        ++m_pos;
    token.name = std::string_view(nameStart, m_pos - nameStart);

    bool negative = false;
    if (m_pos + 1 < m_end && *m_pos == '-' && isDigit(m_pos[1])) {
        negative = true;
        ++m_pos;
    }
    token.hasParameter = m_pos < m_end && isDigit(*m_pos);
    qint64 value = 0;
    constexpr qint64 limit = std::numeric_limits<int>::max();
    for (; m_pos < m_end && isDigit(*m_pos); ++m_pos) {
        if (value <= limit)
            value = value * 10 + (*m_pos - '0');
    }
    value = std::min(value, limit);
    token.parameter = static_cast<int>(negative ? -value : value);

    // One space ends a control word and belongs to it.
    if (m_pos < m_end && *m_pos == ' ')
        ++m_pos;
    return token;
}

void RtfPlainTextReader::applyWord(const RtfWord& word, int parameter) {
    const bool inFontTable = m_state.destination == Destination::FontTable;
    switch (word.kind) {
    case RtfWordKind::Ignored:
    case RtfWordKind::Binary:
        break;
    case RtfWordKind::Character:
        appendCharacter(word.value);
        break;
    case RtfWordKind::TableCell:
        appendCharacter(u'\t');
        if (m_state.destination == Destination::Text)
            m_cellTabAt = m_text.size() - 1;
        break;
    case RtfWordKind::TableRowEnd:
        // A row reads as one line: its last cell's tab becomes the line break.
        if (m_state.destination != Destination::Text)
            break;
        flushBytes();
        if (m_cellTabAt >= 0 && m_cellTabAt == m_text.size() - 1)
            m_text[m_cellTabAt] = QChar(u'\n');
        else
            m_text.append(QChar(u'\n'));
        m_cellTabAt = -1;
        break;
    case RtfWordKind::Unicode:
        appendCodeUnitOrPoint(parameter);
        m_fallbackToSkip = m_state.unicodeSkip;
        break;
    case RtfWordKind::UnicodeSkip:
        m_state.unicodeSkip = static_cast<quint16>(std::clamp(parameter, 0, 0xFFFF));
        break;
    case RtfWordKind::Font:
        if (inFontTable) {
            m_fontTableEntry = parameter;
            m_fonts[parameter];
            m_cachedFont = -2;
        } else {
            m_state.font = std::max(parameter, -1);
        }
        break;
    case RtfWordKind::FontCharset:
        if (inFontTable) {
            m_fonts[m_fontTableEntry].charsetCodePage =
                RtfCodePageDecoder::codePageForCharset(parameter);
            m_cachedFont = -2;
        }
        break;
    case RtfWordKind::FontCodePage:
        if (inFontTable) {
            m_fonts[m_fontTableEntry].codePage = parameter;
            m_cachedFont = -2;
        }
        break;
    case RtfWordKind::Plain:
        m_state.font = -1;
        break;
    case RtfWordKind::DefaultFont:
        m_defaultFont = parameter;
        m_cachedFont = -2;
        break;
    case RtfWordKind::DocumentCharset:
        if (!m_documentCodePageFixed)
            m_documentCodePage = word.value;
        m_cachedFont = -2;
        break;
    case RtfWordKind::DocumentCodePage:
        if (parameter > 0) {
            m_documentCodePage = parameter;
            m_documentCodePageFixed = true;
            m_cachedFont = -2;
        }
        break;
    case RtfWordKind::FontTable:
        m_state.destination = Destination::FontTable;
        break;
    case RtfWordKind::SkippedDestination:
        beginSkippingGroup();
        break;
    case RtfWordKind::AlternativeWrapper:
        if (m_state.destination == Destination::Text)
            m_state.destination = Destination::Discarded;
        break;
    case RtfWordKind::AlternativeText:
        if (m_state.destination == Destination::Discarded)
            m_state.destination = Destination::Text;
        break;
    }
}

void RtfPlainTextReader::skipGroupBytes() {
    while (m_pos < m_end) {
        while (m_pos < m_end && byteClass(*m_pos) != GroupSyntax)
            ++m_pos;
        if (m_pos >= m_end)
            return;
        const char c = *m_pos++;
        if (c == '{') {
            ++m_skipDepth;
        } else if (c == '}') {
            if (--m_skipDepth == 0) {
                closeGroup();
                return;
            }
        } else if (m_pos < m_end) {
            if (!isLetter(*m_pos)) {
                ++m_pos; // an escaped brace or backslash is no group syntax
                continue;
            }
            // Binary data may hold anything, braces too.
            const WordToken token = readWordToken();
            if (token.name == "bin" && token.hasParameter)
                skipBinary(token.parameter);
        }
    }
}

void RtfPlainTextReader::skipBinary(qint64 length) {
    if (length <= 0)
        return;
    m_pos = length >= m_end - m_pos ? m_end : m_pos + length;
}

void RtfPlainTextReader::openGroup() {
    m_fallbackToSkip = 0;
    if (!m_saved.empty() && m_saved.back().state == m_state &&
        m_saved.back().count < std::numeric_limits<quint32>::max()) {
        ++m_saved.back().count;
        return;
    }
    if (m_saved.size() >= maxDistinctGroupStates) {
        m_outcome = Outcome::Failed;
        return;
    }
    m_saved.push_back({m_state, 1});
}

void RtfPlainTextReader::closeGroup() {
    m_fallbackToSkip = 0;
    m_ignorableNext = false;
    if (m_saved.empty()) {
        m_outcome = Outcome::Finished;
        return;
    }
    SavedStates& top = m_saved.back();
    m_state = top.state;
    if (--top.count == 0)
        m_saved.pop_back();
    // The document's own group has closed; whatever follows it is not part of the document.
    if (m_saved.empty())
        m_outcome = Outcome::Finished;
}

void RtfPlainTextReader::beginSkippingGroup() {
    m_skipDepth = 1;
    m_fallbackToSkip = 0;
    m_ignorableNext = false;
}

bool RtfPlainTextReader::consumeFallback() {
    if (m_fallbackToSkip <= 0)
        return false;
    --m_fallbackToSkip;
    return true;
}

void RtfPlainTextReader::appendCharacter(char16_t c) {
    if (m_state.destination != Destination::Text)
        return;
    flushBytes();
    m_text.append(QChar(c));
}

void RtfPlainTextReader::appendCodeUnitOrPoint(int value) {
    if (m_state.destination != Destination::Text)
        return;
    flushBytes();
    // \uN is a signed 16-bit number; some writers give the unsigned unit or a whole code point.
    if (value < 0)
        value = value >= -0x8000 ? value + 0x10000 : -1;
    if (value < 0 || value > 0x10FFFF) {
        m_text.append(QChar(QChar::ReplacementCharacter));
    } else if (value > 0xFFFF) {
        m_text.append(QChar(QChar::highSurrogate(value)));
        m_text.append(QChar(QChar::lowSurrogate(value)));
    } else {
        // Surrogates normally come as two escapes; a lone one is repaired at the end.
        m_sawSurrogate = m_sawSurrogate || QChar::isSurrogate(char32_t(value));
        m_text.append(QChar(char16_t(value)));
    }
}

void RtfPlainTextReader::appendBytes(const char* bytes, qsizetype size, bool ascii) {
    if (m_state.destination != Destination::Text)
        return;
    const int codePage = currentCodePage();
    if (!m_pendingBytes.isEmpty() && codePage != m_pendingCodePage)
        flushBytes();
    if (m_pendingBytes.isEmpty() && ascii) {
        m_text.append(QLatin1String(bytes, size));
        return;
    }
    // Kept together, so that the two bytes of a double-byte character decode as one.
    m_pendingCodePage = codePage;
    m_pendingBytes.append(bytes, size);
}

void RtfPlainTextReader::flushBytes() {
    if (m_pendingBytes.isEmpty())
        return;
    m_decoder.decode(m_pendingCodePage, m_pendingBytes.constData(), m_pendingBytes.size(), m_text);
    m_pendingBytes.resize(0);
}

int RtfPlainTextReader::currentCodePage() {
    const int font = m_state.font >= 0 ? m_state.font : m_defaultFont;
    if (font == m_cachedFont)
        return m_cachedCodePage;
    int codePage = m_documentCodePage;
    const auto entry = m_fonts.constFind(font);
    if (entry != m_fonts.constEnd()) {
        if (entry->codePage > 0)
            codePage = entry->codePage;
        else if (entry->charsetCodePage > 0)
            codePage = entry->charsetCodePage;
    }
    m_cachedFont = font;
    m_cachedCodePage = codePage;
    return codePage;
}

QString RtfPlainTextReader::finishedText() {
    flushBytes();
    if (m_sawSurrogate) {
        QChar* const text = m_text.data();
        const qsizetype size = m_text.size();
        for (qsizetype i = 0; i < size; ++i) {
            if (text[i].isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate())
                ++i;
            else if (text[i].isSurrogate())
                text[i] = QChar(QChar::ReplacementCharacter);
        }
    }
    if (m_text.capacity() - m_text.size() > 4096)
        m_text.squeeze();
    // A document without text still has text: the empty string, which is not "no text".
    if (m_text.isNull())
        return QString("");
    return std::move(m_text);
}
