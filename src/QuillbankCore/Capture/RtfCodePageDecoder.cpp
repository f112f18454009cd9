#include "RtfCodePageDecoder.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <array>
#include <string>

namespace {

// Undecodable bytes read as U+FFFD everywhere; some ICU tables would give U+001A instead.
void substituteReplacementCharacter(const void*, UConverterToUnicodeArgs* args, const char*,
                                    int32_t, UConverterCallbackReason reason, UErrorCode* error) {
    if (reason > UCNV_IRREGULAR)
        return; // reset, close, clone: nothing to write
    const UChar replacement = 0xFFFD;
    *error = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &replacement, 1, 0, error);
}

bool isAscii(const char* bytes, qsizetype size) {
    unsigned char seen = 0;
    for (qsizetype i = 0; i < size; ++i)
        seen |= static_cast<unsigned char>(bytes[i]);
    return seen < 0x80;
}

} // namespace

RtfCodePageDecoder::~RtfCodePageDecoder() {
    for (const auto& [codePage, entry] : m_converters) {
        if (entry.converter)
            ucnv_close(entry.converter);
    }
}

void RtfCodePageDecoder::decode(int codePage, const char* bytes, qsizetype size, QString& out) {
    if (size <= 0)
        return;
    // Every code page read here keeps ASCII as it is, and most text is ASCII.
    if (isAscii(bytes, size)) {
        out.append(QLatin1String(bytes, size));
        return;
    }
    UConverter* converter = converterFor(codePage);
    if (!converter)
        converter = converterFor(westernCodePage);
    if (!converter) {
        out.append(QLatin1String(bytes, size));
        return;
    }
    ucnv_resetToUnicode(converter);
    std::array<UChar, 1024> buffer;
    const char* source = bytes;
    const char* const sourceEnd = bytes + size;
    for (;;) {
        UChar* target = buffer.data();
        UErrorCode error = U_ZERO_ERROR;
        ucnv_toUnicode(converter, &target, buffer.data() + buffer.size(), &source, sourceEnd,
                       nullptr, true, &error);
        out.append(reinterpret_cast<const QChar*>(buffer.data()), target - buffer.data());
        if (error != U_BUFFER_OVERFLOW_ERROR)
            break;
    }
}

int RtfCodePageDecoder::codePageForCharset(int charset) {
    switch (charset) {
    case 77:
        return 10000; // Mac Roman
    case 128:
        return 932; // Shift JIS
    case 129:
        return 949; // Korean
    case 130:
        return 1361; // Johab
    case 134:
        return 936; // Simplified Chinese
    case 136:
        return 950; // Traditional Chinese
    case 161:
        return 1253; // Greek
    case 162:
        return 1254; // Turkish
    case 163:
        return 1258; // Vietnamese
    case 177:
        return 1255; // Hebrew
    case 178:
        return 1256; // Arabic
    case 186:
        return 1257; // Baltic
    case 204:
        return 1251; // Cyrillic
    case 222:
        return 874; // Thai
    case 238:
        return 1250; // Central European
    case 254:
        return 437; // PC 437
    case 255:
        return 850; // OEM
    default:
        return 0;
    }
}

UConverter* RtfCodePageDecoder::converterFor(int codePage) {
    const auto found = m_converters.find(codePage);
    if (found != m_converters.end()) {
        found->second.lastUse = ++m_uses;
        return found->second.converter;
    }
    if (m_converters.size() >= maxKeptConverters)
        evictLeastRecentlyUsed();
    UConverter* converter = open(codePage);
    m_converters.emplace(codePage, Converter{converter, ++m_uses});
    return converter;
}

// A scan of at most maxKeptConverters entries: constant work per code page opened.
void RtfCodePageDecoder::evictLeastRecentlyUsed() {
    auto oldest = m_converters.begin();
    for (auto it = m_converters.begin(); it != m_converters.end(); ++it) {
        if (it->second.lastUse < oldest->second.lastUse)
            oldest = it;
    }
    if (oldest == m_converters.end())
        return;
    if (oldest->second.converter)
        ucnv_close(oldest->second.converter);
    m_converters.erase(oldest);
}

UConverter* RtfCodePageDecoder::open(int codePage) {
    std::array<std::string, 2> names;
    switch (codePage) {
    case 10006:
        names = {"x-mac-greek", {}};
        break;
    case 10007:
        names = {"x-mac-cyrillic", {}};
        break;
    case 10029:
        names = {"x-mac-centraleurroman", {}};
        break;
    case 10081:
        names = {"x-mac-turkish", {}};
        break;
    case 65001:
        names = {"UTF-8", {}};
        break;
    default:
        if (codePage <= 0)
            return nullptr;
        names = {"windows-" + std::to_string(codePage), "ibm-" + std::to_string(codePage)};
        break;
    }
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        UErrorCode error = U_ZERO_ERROR;
        UConverter* converter = ucnv_open(name.c_str(), &error);
        if (U_FAILURE(error) || !converter)
            continue;
        error = U_ZERO_ERROR;
        ucnv_setToUCallBack(converter, substituteReplacementCharacter, nullptr, nullptr, nullptr,
                            &error);
        return converter;
    }
    return nullptr;
}
