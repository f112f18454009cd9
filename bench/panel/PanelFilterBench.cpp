// One keystroke in the panel's search field: the refilter of 500 loaded entries. Two histories:
// "mixed" (most entries under 1 KB, ten of them 1 MB texts) and "1KB" (500 entries of 1 KB).
// Each history is read from a real store once; every iteration assigns one query, as the search
// field does per keystroke. Queries: a common letter (almost every entry matches early), a word
// that about one entry in ten holds, and a text that no entry holds (every text is searched to
// its end). The reload, and the reload followed by the first keystroke, which folds every text
// once, are measured beside them.
//
// Run with --benchmark_repetitions=N to get the median.

#include "Storage/BlobStore.h"
#include "Storage/DatabaseManager.h"
#include "Storage/HistoryStore.h"
#include "UI/Panel/PanelViewModel.h"

#include <QCryptographicHash>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

using namespace Qt::StringLiterals;

namespace {

constexpr int entryCount = 500;

// Ordinary words, some with capitals and accents, as copied text tends to have.
const QStringList words = {
    u"the"_s,     u"panel"_s,  u"shows"_s,    u"History"_s, u"of"_s,     u"every"_s,
    u"copy"_s,    u"café"_s,   u"École"_s,    u"naïve"_s,   u"report"_s, u"2024"_s,
    u"meeting"_s, u"Notes:"_s, u"function"_s, u"return"_s,  u"value;"_s, u"https://x.org/a"_s,
    u"São"_s,     u"Paulo"_s,  u"résumé"_s,   u"and"_s,     u"with"_s,   u"for"_s};

QString textOf(std::mt19937& random, qsizetype bytes, bool withMarker) {
    QString text;
    text.reserve(bytes + 32);
    std::uniform_int_distribution<qsizetype> pick(0, words.size() - 1);
    if (withMarker)
        text += u"Quillbank "_s;
    while (text.size() < bytes) {
        text += words.at(pick(random));
        text += random() % 12 == 0 ? u'\n' : u' ';
    }
    return text;
}

class History {
public:
    // `large` entries of 1 MB; the others are `smallBytes` long, or between 40 and 1000 when
    // `smallBytes` is 0.
    History(int large, qsizetype smallBytes) {
        m_store = std::make_shared<HistoryStore>(
            std::make_unique<DatabaseManager>(m_folder.filePath("quillbank.sqlite")),
            std::make_unique<BlobStore>(m_folder.filePath("blobs")));
        std::mt19937 random(42);
        std::uniform_int_distribution<qsizetype> shortSize(40, 1000);
        const QDateTime start = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
        for (int i = 0; i < entryCount; ++i) {
            const bool isLarge = large > 0 && i % (entryCount / large) == 7;
            const qsizetype size = isLarge      ? 1024 * 1024
                                   : smallBytes ? smallBytes
                                                : shortSize(random);
            QString text = textOf(random, size, i % 10 == 0);
            text += QString::number(i);
            const QString hash = QString::fromLatin1(
                QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
            m_store->add(
                NewClip{ClipboardItemType::text, text.toUtf8(), std::nullopt, std::nullopt, hash},
                start.addSecs(i));
        }
    }

    std::shared_ptr<HistoryStore> store() const { return m_store; }

private:
    QTemporaryDir m_folder;
    std::shared_ptr<HistoryStore> m_store;
};

const History& mixedHistory() {
    static const History history(10, 0);
    return history;
}

const History& kilobyteHistory() {
    static const History history(0, 1024);
    return history;
}

// A letter most entries hold; a word one entry in ten holds; a text no entry holds, with rare
// first and last letters; and one with common first and last letters that no entry holds.
const QStringList queries = {u"a"_s, u"quillb"_s, u"zqxj"_s, u"eht"_s};

void keystroke(benchmark::State& state, const History& history) {
    PanelViewModel model(history.store(), entryCount);
    model.reload();
    const QString query = queries.at(state.range(0));
    // Alternate with the query one letter shorter, as typing and deleting a letter does.
    const QString shorter = query.chopped(1);
    bool full = true;
    for (auto _ : state) {
        model.setQuery(full ? query : shorter);
        benchmark::DoNotOptimize(model.items().size());
        full = !full;
    }
    model.setQuery(query);
    state.SetLabel(QStringLiteral("\"%1\": %2 of %3 listed")
                       .arg(query)
                       .arg(model.items().size())
                       .arg(entryCount)
                       .toStdString());
}

void BM_KeystrokeMixed(benchmark::State& state) {
    keystroke(state, mixedHistory());
}
void BM_Keystroke1KB(benchmark::State& state) {
    keystroke(state, kilobyteHistory());
}

// range(0) 0: the reload alone, as a showing of the panel does it; 1: the reload and the first
// keystroke after it, which folds every text.
void reload(benchmark::State& state, const History& history) {
    PanelViewModel model(history.store(), entryCount);
    for (auto _ : state) {
        model.setQuery(QString());
        model.reload();
        if (state.range(0) == 1)
            model.setQuery(u"q"_s);
        benchmark::DoNotOptimize(model.items().size());
    }
}

void BM_ReloadMixed(benchmark::State& state) {
    reload(state, mixedHistory());
}
void BM_Reload1KB(benchmark::State& state) {
    reload(state, kilobyteHistory());
}

} // namespace

BENCHMARK(BM_KeystrokeMixed)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keystroke1KB)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadMixed)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reload1KB)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
