// The capture worker's cost of a new clipboard content: classifying a snapshot and hashing its
// bytes, against the bare OpenSSL SHA-256 of the same bytes as the floor. Compare each Classify
// benchmark with the Floor of the same size.
#include "Capture/PasteboardClassifier.h"
#include "Platform/ClipboardText.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

namespace {

QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

constexpr qsizetype textSize = 100 << 10;

// About 100 KB of prose made of one repeated sentence.
QString text(const char* sentence) {
    const QString piece = QString::fromUtf8(sentence);
    QString result;
    while (result.toUtf8().size() < textSize)
        result += piece;
    return result;
}

void floor(benchmark::State& state, const QByteArray& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void classify(benchmark::State& state, const PasteboardSnapshot& snapshot, qsizetype bytes) {
    const PasteboardClassifier classifier;
    const std::optional<QString> sourceApp = QString("Editor");
    for (auto _ : state) {
        std::optional<NewClip> clip = classifier.classify(snapshot, sourceApp);
        benchmark::DoNotOptimize(clip);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

void ClassifyImage(benchmark::State& state) {
    PasteboardSnapshot snapshot;
    snapshot.imageData = randomBytes(state.range(0));
    classify(state, snapshot, state.range(0));
}

void FloorImage(benchmark::State& state) {
    floor(state, randomBytes(state.range(0)));
}

// What the worker does with an offered text: the UTF-8 check, then the classification.
void ClassifyText(benchmark::State& state, const char* sentence) {
    const QByteArray offered = text(sentence).toUtf8();
    const PasteboardClassifier classifier;
    const std::optional<QString> sourceApp = QString("Editor");
    for (auto _ : state) {
        PasteboardSnapshot snapshot;
        snapshot.string = ClipboardText::fromUtf8(offered);
        std::optional<NewClip> clip = classifier.classify(snapshot, sourceApp);
        benchmark::DoNotOptimize(clip);
    }
    state.SetBytesProcessed(state.iterations() * offered.size());
}

void FloorText(benchmark::State& state, const char* sentence) {
    floor(state, text(sentence).toUtf8());
}

// ASCII takes the UTF-8 check's fast path; other letters do not.
const char* const english = "Quick action: the coffee is served at three. ";
const char* const portuguese = "Ação rápida: o café é servido às três. ";

} // namespace

BENCHMARK(ClassifyImage)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(FloorImage)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ClassifyText, english, english)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FloorText, english, english)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ClassifyText, portuguese, portuguese)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FloorText, portuguese, portuguese)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
