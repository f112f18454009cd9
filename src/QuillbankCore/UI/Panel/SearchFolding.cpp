#include "SearchFolding.h"

#include <QHash>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <cstring>
#include <type_traits>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

void appendUtf8(QByteArray& out, char32_t c) {
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        const char bytes[] = {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
        out.append(bytes, 2);
    } else if (c < 0x10000) {
        const char bytes[] = {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)),
                              char(0x80 | (c & 0x3F))};
        out.append(bytes, 3);
    } else {
        const char bytes[] = {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)),
                              char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
        out.append(bytes, 4);
    }
}

// Folds a run of non-ASCII characters through ICU (Qt's own normalisation decomposes in place,
// which grows quadratic on a long text full of accented letters).
void appendFoldedRun(QByteArray& out, const char16_t* run, qsizetype length) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::UnicodeString source(false, run, int32_t(length));
    icu::UnicodeString folded;
    if (U_SUCCESS(status)) {
        folded = nfd->normalize(source, status);
        // Decomposing again after case folding catches the letters whose folded form carries a
        // mark of its own (U+0130 folds to "i" with a combining dot).
        folded.foldCase(U_FOLD_CASE_DEFAULT);
        folded = nfd->normalize(folded, status);
    }
    if (U_FAILURE(status))
        folded = icu::UnicodeString(source).foldCase(U_FOLD_CASE_DEFAULT);

    const char16_t* units = std::as_const(folded).getBuffer();
    const int32_t size = folded.length();
    for (int32_t i = 0; i < size;) {
        UChar32 codePoint;
        U16_NEXT(units, i, size, codePoint);
        if (u_charType(codePoint) != U_NON_SPACING_MARK)
            appendUtf8(out, char32_t(codePoint));
    }
}

// A lone accented letter between ASCII characters is the common run in Latin-script text; its
// folded form is kept per thread once ICU has made it.
QByteArrayView foldedLetter(char16_t letter) {
    thread_local QHash<char16_t, QByteArray> folded;
    auto it = folded.find(letter);
    if (it == folded.end()) {
        QByteArray bytes;
        appendFoldedRun(bytes, &letter, 1);
        it = folded.insert(letter, bytes);
    }
    return *it;
}

// A run of characters outside ASCII; a lone letter, the common run in Latin-script text, through
// the per-thread table.
void appendFoldedOther(QByteArray& out, const char16_t* run, qsizetype length) {
    if (length == 1 && !QChar::isSurrogate(run[0]))
        out.append(foldedLetter(run[0]));
    else
        appendFoldedRun(out, run, length);
}

// ASCII characters neither decompose nor take part in the reordering of marks, and fold to ASCII:
// a text folds run by run, and the ASCII runs, most of most texts, skip the Unicode tables.
// `Unit` is a UTF-16 or a UTF-8 code unit; `foldOther` folds a run of the others.
template <typename Unit, typename FoldOther>
QByteArray foldByRuns(const Unit* units, qsizetype length, FoldOther foldOther) {
    const auto isAscii = [](Unit unit) { return std::make_unsigned_t<Unit>(unit) < 0x80; };
    QByteArray out;
    out.reserve(length);
    qsizetype i = 0;
    while (i < length) {
        const qsizetype asciiStart = i;
        while (i < length && isAscii(units[i]))
            ++i;
        if (i > asciiStart) {
            const qsizetype start = out.size();
            out.resize(start + (i - asciiStart));
            char* target = out.data() + start;
            for (qsizetype k = asciiStart; k < i; ++k) {
                const Unit c = units[k];
                target[k - asciiStart] = char(c >= Unit('A') && c <= Unit('Z') ? c + ('a' - 'A') : c);
            }
        }
        const qsizetype runStart = i;
        while (i < length && !isAscii(units[i]))
            ++i;
        if (i > runStart)
            foldOther(out, units + runStart, i - runStart);
    }
    return out;
}

} // namespace

QString SearchFolding::fold(const QString& text) {
    return QString::fromUtf8(foldToUtf8(text));
}

QByteArray SearchFolding::foldToUtf8(const QString& text) {
    return foldByRuns(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), appendFoldedOther);
}

QByteArray SearchFolding::foldUtf8(QByteArrayView utf8) {
    return foldByRuns(utf8.data(), utf8.size(), [](QByteArray& out, const char* run, qsizetype length) {
        const QString other = QString::fromUtf8(run, length);
        appendFoldedOther(out, reinterpret_cast<const char16_t*>(other.utf16()), other.size());
    });
}

bool SearchFolding::contains(QByteArrayView folded, QByteArrayView foldedQuery) {
    const qsizetype n = foldedQuery.size();
    const qsizetype size = folded.size();
    if (n == 0)
        return true;
    if (n > size)
        return false;
    const char* text = folded.data();
    const char* query = foldedQuery.data();
    const qsizetype last = size - n; // the last position a match can start at
    qsizetype position = 0;
#ifdef __SSE2__
    // Sixteen start positions at a time: a candidate has the query's first byte at its start and
    // the query's last byte n - 1 further on; only candidates are compared in full.
    const __m128i first = _mm_set1_epi8(query[0]);
    const __m128i lastByte = _mm_set1_epi8(query[n - 1]);
    for (; position + 16 <= last + 1; position += 16) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + position));
        const __m128i ends =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + position + n - 1));
        unsigned mask = unsigned(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, lastByte))));
        while (mask != 0) {
            const int bit = __builtin_ctz(mask);
            if (std::memcmp(text + position + bit + 1, query + 1, size_t(n - 1)) == 0)
                return true;
            mask &= mask - 1;
        }
    }
#endif
    for (; position <= last; ++position) {
        if (text[position] == query[0] && text[position + n - 1] == query[n - 1] &&
            std::memcmp(text + position, query, size_t(n)) == 0)
            return true;
    }
    return false;
}
