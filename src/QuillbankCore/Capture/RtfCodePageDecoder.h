#pragma once

#include <QString>

#include <vector>

struct UConverter;

// Turns the 8-bit text of an RTF document (raw bytes and \'hh escapes) into Unicode through a
// Windows or Mac code page, with ICU converters opened once per code page and kept for the
// decoder's life. One decoder serves one document read on one thread.
class RtfCodePageDecoder final {
public:
    static constexpr int westernCodePage = 1252;

    RtfCodePageDecoder() = default;
    ~RtfCodePageDecoder();
    RtfCodePageDecoder(const RtfCodePageDecoder&) = delete;
    RtfCodePageDecoder& operator=(const RtfCodePageDecoder&) = delete;

    // Appends the bytes, decoded, to out. A byte sequence the code page cannot map becomes
    // U+FFFD; a code page without a converter is read as Windows-1252.
    void decode(int codePage, const char* bytes, qsizetype size, QString& out);

    // The code page of a font's \fcharsetN, or 0 when that charset means "the document's own
    // code page" (ANSI, default, symbol) or is unknown.
    static int codePageForCharset(int charset);

private:
    struct Converter {
        int codePage;
        UConverter* converter; // null when ICU has no converter for the code page
    };

    UConverter* converterFor(int codePage);
    static UConverter* open(int codePage);

    std::vector<Converter> m_converters;
};
