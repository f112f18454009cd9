#pragma once

#include <QString>

#include <cstddef>
#include <unordered_map>

struct UConverter;

// Turns the 8-bit text of an RTF document (raw bytes and \'hh escapes) into Unicode through a
// Windows or Mac code page. ICU converters are opened on first use and the most recently used
// few are kept, found by code page in constant time: a document may name any number of code
// pages, so neither the lookups nor the memory may grow with it. One decoder serves one document
// read on one thread.
class RtfCodePageDecoder final {
public:
    static constexpr int westernCodePage = 1252;
    // Real documents use a handful of code pages: the document's and those of a few fonts.
    static constexpr std::size_t maxKeptConverters = 16;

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

    // How many converters (or known absences of one) are held now; at most maxKeptConverters.
    std::size_t keptConverterCount() const { return m_converters.size(); }

private:
    struct Converter {
        UConverter* converter; // null when ICU has no converter for the code page
        quint64 lastUse;
    };

    UConverter* converterFor(int codePage);
    void evictLeastRecentlyUsed();
    static UConverter* open(int codePage);

    std::unordered_map<int, Converter> m_converters;
    quint64 m_uses = 0;
};
