// Reading the plain text of RTF documents of about 1 MB: formatted prose as word processors write
// it, 8-bit text through a code page, a picture-heavy document, hostile nesting, and a hostile
// switch of the document's code page before every 8-bit character.
#include "Capture/RtfPlainTextReader.h"

#include <benchmark/benchmark.h>

#include <iterator>

namespace {

constexpr qsizetype documentSize = 1 << 20;

const QByteArray header =
    R"({\rtf1\ansi\ansicpg1252\uc1\deff0{\fonttbl{\f0\fswiss\fcharset0 Calibri;}{\f1\froman\fcharset0 Times New Roman;}{\f2\fnil\fcharset204 Arial Cyr;}}
{\colortbl;\red0\green0\blue0;\red5\green99\blue193;}
{\stylesheet{\s0\f0\fs22 Normal;}{\s1\f0\fs32\b heading 1;}{\*\cs15\ul\cf2 Hyperlink;}}
{\info{\title Benchmark}{\author Quillbank}}{\*\generator bench}
)";

QByteArray documentOf(const QByteArray& paragraph) {
    QByteArray rtf = header;
    rtf.reserve(documentSize + paragraph.size() + 2);
    while (rtf.size() < documentSize)
        rtf += paragraph;
    rtf += '}';
    return rtf;
}

void readAndReport(benchmark::State& state, const QByteArray& rtf) {
    qsizetype characters = 0;
    for (auto _ : state) {
        const std::optional<QString> text = RtfPlainTextReader::plainText(rtf);
        characters = text ? text->size() : -1;
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * rtf.size());
    state.counters["input_bytes"] = double(rtf.size());
    state.counters["text_chars"] = double(characters);
}

void BM_FormattedProse(benchmark::State& state) {
    const QByteArray paragraph =
        R"(\pard\plain\s0\sa160\sl259\slmult1\f0\fs22 {\rtlch\fcs1 \af0 \ltrch\fcs0 \insrsid1 The quarterly review opened with }{\b\insrsid1 three} items on the agenda: the caf\u233\'e9 menu, the {\i na\u239\'efve} budget forecast \u8212\'97 \u8220\'93final\u8221\'94, they said \u8212\'97 and a {\field{\*\fldinst HYPERLINK "https://example.com/minutes" }{\fldrslt {\cs15\ul\cf2 link to the minutes}}}. Attendees agreed to meet again on Thursday\u8217\'92s call.\par
)";
    readAndReport(state, documentOf(paragraph));
}

void BM_CodePageText(benchmark::State& state) {
    // Cyrillic sentences as \'hh escapes through Windows-1251.
    const QByteArray paragraph =
        R"(\pard\f2\fs22\'cf\'f0\'e8\'e2\'e5\'f2, \'ec\'e8\'f0! \'d1\'fa\'e5\'f8\'fc \'e6\'e5 \'e5\'f9\'b8 \'fd\'f2\'e8\'f5 \'ec\'ff\'e3\'ea\'e8\'f5 \'f4\'f0\'e0\'ed\'f6\'f3\'e7\'f1\'ea\'e8\'f5 \'e1\'f3\'eb\'ee\'ea.\par
)";
    readAndReport(state, documentOf(paragraph));
}

void BM_PictureHeavy(benchmark::State& state) {
    // A short caption and a large hex-encoded picture, whose bytes are skipped.
    QByteArray paragraph = R"(\pard Figure {\*\shppict{\pict\pngblip\picw640\pich480 )";
    for (int i = 0; i < 4096; ++i)
        paragraph += "89504e470d0a1a0a";
    paragraph += "}}\\par\n";
    readAndReport(state, documentOf(paragraph));
}

void BM_DeepNesting(benchmark::State& state) {
    const int depth = int(state.range(0));
    const QByteArray rtf =
        "{\\rtf1 " + QByteArray(depth, '{') + "deep" + QByteArray(depth, '}') + "}";
    readAndReport(state, rtf);
}

void BM_DeepNestingDistinctStates(benchmark::State& state) {
    const int depth = int(state.range(0));
    const QByteArray rtf = "{\\rtf1 " + QByteArray("{\\uc0{\\uc1").repeated(depth / 2) + "deep" +
                           QByteArray(depth, '}') + "}";
    readAndReport(state, rtf);
}

void BM_ManyCodePages(benchmark::State& state) {
    // \ansicpgN\'80 pairs, each naming another code page, most of which do not exist.
    const int pairs = int(state.range(0));
    QByteArray rtf = "{\\rtf1\\ansi ";
    rtf.reserve(pairs * 18 + 16);
    for (int i = 0; i < pairs; ++i)
        rtf += "\\ansicpg" + QByteArray::number(100000 + i) + "\\'80";
    rtf += '}';
    readAndReport(state, rtf);
}

void BM_CyclingRealCodePages(benchmark::State& state) {
    // Real code pages, more of them than the reader keeps converters for, taken in turn: every
    // switch opens a converter again.
    const int codePages[] = {437,  737,  775,  850,  852,  855,   857,   858,   860,   861,
                             862,  863,  865,  866,  869,  874,   1250,  1251,  1252,  1253,
                             1254, 1255, 1256, 1257, 1258, 10000, 10006, 10007, 10029, 10081};
    const int pairs = int(state.range(0));
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < pairs; ++i)
        rtf += "\\ansicpg" + QByteArray::number(codePages[i % std::size(codePages)]) + "\\'80";
    rtf += '}';
    readAndReport(state, rtf);
}

} // namespace

BENCHMARK(BM_FormattedProse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodePageText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeepNesting)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeepNestingDistinctStates)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyCodePages)->Arg(200'000)->Arg(400'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CyclingRealCodePages)->Arg(200'000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
