// The history store at 10,000 entries, against the floor of one bare INSERT transaction on the same
// disk with SQLite's defaults. Prints the median of each benchmark and its ratio to the floor.
//
// The databases live in a temporary folder under $QUILLBANK_BENCH_DIR (default: the system's
// temporary folder); point it at the disk you want to measure.

#include "Storage/BlobStore.h"
#include "Storage/DatabaseDate.h"
#include "Storage/DatabaseManager.h"
#include "Storage/HistoryStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int storedEntries = 10000;

QDateTime baseTime() {
    return QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
}

QString hashFor(char prefix, qint64 number) {
    return QChar::fromLatin1(prefix) + QString::number(number).rightJustified(63, u'0');
}

QString textFor(qint64 number) {
    return QStringLiteral("Copied text number %1, about as long as a sentence someone copies.")
        .arg(number);
}

void check(int code, sqlite3* db) {
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

class RawConnection {
public:
    explicit RawConnection(const QString& path) {
        check(sqlite3_open(path.toUtf8().constData(), &m_db), m_db);
    }
    ~RawConnection() { sqlite3_close_v2(m_db); }
    void exec(const char* sql) { check(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), m_db); }
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// One prepared INSERT of a row like the store's own, nine columns.
class RowInserter {
public:
    explicit RowInserter(sqlite3* db)
        : m_db(db) {
        check(sqlite3_prepare_v2(db, "INSERT INTO clipboardItem VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                 -1, &m_statement, nullptr),
              db);
    }
    ~RowInserter() { sqlite3_finalize(m_statement); }

    void insert(qint64 number, char hashPrefix) {
        const QByteArray id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toUtf8();
        const QByteArray text = textFor(number).toUtf8();
        const QByteArray hash = hashFor(hashPrefix, number).toUtf8();
        const QByteArray created = DatabaseDate::toText(baseTime().addSecs(number)).toUtf8();
        sqlite3_bind_text(m_statement, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_statement, 2, "text", -1, SQLITE_STATIC);
        sqlite3_bind_text(m_statement, 3, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_null(m_statement, 4);
        sqlite3_bind_text(m_statement, 5, hash.constData(), int(hash.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_statement, 6, "org.example.editor", -1, SQLITE_STATIC);
        sqlite3_bind_text(m_statement, 7, created.constData(), int(created.size()),
                          SQLITE_TRANSIENT);
        if (number % 7 == 0)
            sqlite3_bind_text(m_statement, 8, created.constData(), int(created.size()),
                              SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(m_statement, 8);
        sqlite3_bind_int64(m_statement, 9, text.size());
        check(sqlite3_step(m_statement), m_db);
        sqlite3_reset(m_statement);
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
};

// A database file made by the program itself and filled with `entries` stored entries, copied
// afresh for every run.
class Template {
public:
    explicit Template(int entries = storedEntries) {
        if (!m_dir.isValid())
            throw std::runtime_error("no temporary folder");
        { DatabaseManager manager(path()); }
        RawConnection raw(path());
        raw.exec("BEGIN");
        RowInserter inserter(raw.handle());
        for (int i = 0; i < entries; ++i)
            inserter.insert(i, 'a');
        raw.exec("COMMIT");
    }
    QString path() const { return m_dir.filePath("template.sqlite"); }

    static QString benchFolder() {
        const QByteArray folder = qgetenv("QUILLBANK_BENCH_DIR");
        return folder.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(folder);
    }

private:
    QTemporaryDir m_dir{benchFolder() + QStringLiteral("/storage_bench-XXXXXX")};
};

const Template& seeded(int entries = storedEntries) {
    static std::map<int, std::unique_ptr<Template>> instances;
    auto& instance = instances[entries];
    if (!instance)
        instance = std::make_unique<Template>(entries);
    return *instance;
}

// The resident size of this process, from /proc/self/status.
qint64 residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoll(line.substr(6));
    }
    return -1;
}

class StoreBench : public benchmark::Fixture {
public:
    void SetUp(const benchmark::State&) override { open(storedEntries); }
    void TearDown(const benchmark::State&) override {
        m_store.reset();
        m_dir.reset();
    }

protected:
    void open(int entries) {
        m_entries = entries;
        m_dir = std::make_unique<QTemporaryDir>(Template::benchFolder() +
                                                QStringLiteral("/storage_bench-XXXXXX"));
        const QString database = m_dir->filePath("quillbank.sqlite");
        QFile::copy(seeded(m_entries).path(), database);
        m_residentBeforeOpen = residentKiB();
        m_store =
            std::make_unique<HistoryStore>(std::make_unique<DatabaseManager>(database),
                                           std::make_unique<BlobStore>(m_dir->filePath("blobs")));
    }

    // The history as it was before the benchmark changed it.
    void reopenFull() {
        m_store.reset();
        const QString database = m_dir->filePath("quillbank.sqlite");
        QFile::remove(database);
        QFile::copy(seeded(m_entries).path(), database);
        m_store =
            std::make_unique<HistoryStore>(std::make_unique<DatabaseManager>(database),
                                           std::make_unique<BlobStore>(m_dir->filePath("blobs")));
    }

    NewClip newText() {
        const qint64 number = storedEntries + m_next++;
        return NewClip{ClipboardItemType::text, textFor(number).toUtf8(), std::nullopt,
                       QStringLiteral("org.example.editor"), hashFor('b', number)};
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<HistoryStore> m_store;
    qint64 m_next = 0;
    int m_entries = storedEntries;
    qint64 m_residentBeforeOpen = 0;
};

BENCHMARK_DEFINE_F(StoreBench, AddNewText)(benchmark::State& state) {
    for (auto _ : state)
        m_store->add(newText(), QDateTime::currentDateTimeUtc());
}

BENCHMARK_DEFINE_F(StoreBench, AddReCopiedText)(benchmark::State& state) {
    qint64 number = 0;
    for (auto _ : state) {
        const qint64 n = (number++ * 7919) % storedEntries;
        const NewClip clip{ClipboardItemType::text, textFor(n).toUtf8(), std::nullopt,
                           QStringLiteral("org.example.other"), hashFor('a', n)};
        m_store->add(clip, QDateTime::currentDateTimeUtc());
    }
}

BENCHMARK_DEFINE_F(StoreBench, AddAndTrimOneOverTheLimit)(benchmark::State& state) {
    for (auto _ : state) {
        m_store->add(newText(), QDateTime::currentDateTimeUtc());
        m_store->enforceLimit(storedEntries);
    }
}

// On a history of as many entries as the benchmark's argument.
class SizedStoreBench : public StoreBench {
public:
    void SetUp(const benchmark::State& state) override { open(int(state.range(0))); }
};

// What one capture asks of the store with the history at its limit: the add and the trim of the
// one entry too many. Run at 500 and at 10,000 entries: the goal is that the second costs at
// most 1.5 times the first. `rss_growth_KiB` is what the store's open connection and its work
// added to the process.
BENCHMARK_DEFINE_F(SizedStoreBench, CaptureAtTheLimit)(benchmark::State& state) {
    for (auto _ : state)
        m_store->addAndEnforceLimit(newText(), QDateTime::currentDateTimeUtc(), m_entries);
    state.counters["rss_growth_KiB"] = double(residentKiB() - m_residentBeforeOpen);
}

// Lowering the limit from 10,000 to 10 in the settings: the trim that the store worker runs. The
// GUI thread only hands it over, but a panel read waits for it on the database queue.
BENCHMARK_DEFINE_F(SizedStoreBench, LowerTheLimitTo10)(benchmark::State& state) {
    for (auto _ : state) {
        m_store->enforceLimit(10);
        state.PauseTiming();
        reopenFull();
        state.ResumeTiming();
    }
}

// The same, handed to a worker as the settings window does: the longest time the main thread's
// event loop went without turning while the trim ran (goal: at most 16 ms).
BENCHMARK_DEFINE_F(SizedStoreBench, LowerTheLimitTo10GuiStall)(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    double longestMs = 0;
    QThreadPool worker;
    worker.setMaxThreadCount(1);
    for (auto _ : state) {
        std::atomic<bool> done = false;
        worker.start([&] {
            m_store->enforceLimit(10);
            done = true;
        });
        Clock::time_point last = Clock::now();
        while (!done) {
            QCoreApplication::processEvents();
            const Clock::time_point now = Clock::now();
            longestMs =
                std::max(longestMs, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        }
        worker.waitForDone();
        state.PauseTiming();
        reopenFull();
        state.ResumeTiming();
    }
    state.counters["gui_longest_stall_ms"] = longestMs;
}

BENCHMARK_DEFINE_F(StoreBench, RecentItems500)(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(m_store->recentItems(500));
}

// The floor: BEGIN; INSERT; COMMIT on a connection with SQLite's defaults, same schema and size.
void BareInsertTransaction(benchmark::State& state) {
    QTemporaryDir dir(Template::benchFolder() + QStringLiteral("/storage_bench-XXXXXX"));
    const QString database = dir.filePath("floor.sqlite");
    QFile::copy(seeded().path(), database);
    RawConnection raw(database);
    RowInserter inserter(raw.handle());
    qint64 number = storedEntries;
    for (auto _ : state) {
        raw.exec("BEGIN");
        inserter.insert(number++, 'b');
        raw.exec("COMMIT");
    }
}

// A reference for the trim, not a goal: the add's and the trim's statements on a bare connection
// with the store's cache size, reading the four columns of every row without decoding them. What
// the store spends beyond this is its own decoding and bookkeeping.
void BareInsertThenBareTrim(benchmark::State& state) {
    QTemporaryDir dir(Template::benchFolder() + QStringLiteral("/storage_bench-XXXXXX"));
    const QString database = dir.filePath("reference.sqlite");
    QFile::copy(seeded().path(), database);
    RawConnection raw(database);
    raw.exec("PRAGMA cache_size = -16384");
    RowInserter inserter(raw.handle());
    sqlite3_stmt* scan = nullptr;
    sqlite3_stmt* remove = nullptr;
    check(sqlite3_prepare_v2(raw.handle(),
                             "SELECT id, contentPath, createdAt, lastUsedAt FROM clipboardItem", -1,
                             &scan, nullptr),
          raw.handle());
    check(sqlite3_prepare_v2(raw.handle(), "DELETE FROM clipboardItem WHERE id = ?", -1, &remove,
                             nullptr),
          raw.handle());
    qint64 number = storedEntries;
    for (auto _ : state) {
        raw.exec("BEGIN");
        inserter.insert(number++, 'b');
        raw.exec("COMMIT");

        raw.exec("BEGIN IMMEDIATE");
        raw.exec("SELECT COUNT(*) FROM clipboardItem");
        QByteArray oldestId;
        QByteArray oldest = "9999";
        while (sqlite3_step(scan) == SQLITE_ROW) {
            sqlite3_column_text(scan, 1);
            sqlite3_column_text(scan, 3);
            const char* created = reinterpret_cast<const char*>(sqlite3_column_text(scan, 2));
            if (qstrcmp(created, oldest.constData()) < 0) {
                oldest = created;
                oldestId = reinterpret_cast<const char*>(sqlite3_column_text(scan, 0));
            }
        }
        sqlite3_reset(scan);
        sqlite3_bind_text(remove, 1, oldestId.constData(), int(oldestId.size()), SQLITE_STATIC);
        check(sqlite3_step(remove), raw.handle());
        sqlite3_reset(remove);
        raw.exec("COMMIT");
    }
    sqlite3_finalize(scan);
    sqlite3_finalize(remove);
}

void configure(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMicrosecond)
        ->UseRealTime() // fsync waits are real time, not CPU time
        ->MinTime(0.5)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

BENCHMARK(BareInsertTransaction)->Apply(configure);
BENCHMARK(BareInsertThenBareTrim)->Apply(configure);
BENCHMARK_REGISTER_F(StoreBench, AddNewText)->Apply(configure);
BENCHMARK_REGISTER_F(StoreBench, AddReCopiedText)->Apply(configure);
BENCHMARK_REGISTER_F(StoreBench, AddAndTrimOneOverTheLimit)->Apply(configure);
BENCHMARK_REGISTER_F(StoreBench, RecentItems500)->Apply(configure);
// A fixed, large number of captures per run, so that the first one (statements prepared, pages
// read from the file) weighs alike at both sizes.
BENCHMARK_REGISTER_F(SizedStoreBench, CaptureAtTheLimit)
    ->Arg(500)
    ->Arg(storedEntries)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(2000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_REGISTER_F(SizedStoreBench, LowerTheLimitTo10)
    ->Arg(storedEntries)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK_REGISTER_F(SizedStoreBench, LowerTheLimitTo10GuiStall)
    ->Arg(storedEntries)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// Keeps the medians for the summary.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians.emplace_back(run.run_name.function_name +
                                         (run.run_name.args.empty() ? "" : "/" + run.run_name.args),
                                     run.GetAdjustedRealTime() * 1e6 /
                                         benchmark::GetTimeUnitMultiplier(run.time_unit));
        }
    }
    std::vector<std::pair<std::string, double>> medians; // microseconds
};

} // namespace

int main(int argc, char** argv) {
    // Repetitions of the benchmarks are interleaved, so that a slow spell of the disk or the
    // machine does not fall on one benchmark alone and skew its ratio to the floor.
    std::vector<char*> arguments(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave);
    argc = int(arguments.size());
    argv = arguments.data();
    QCoreApplication application(argc, argv); // the event loop the GUI-stall benchmark turns
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    double floor = 0;
    for (const auto& [name, micros] : reporter.medians) {
        if (name == "BareInsertTransaction")
            floor = micros;
    }
    std::printf("\n%-45s %12s %10s\n", "median", "us", "x floor");
    for (const auto& [name, micros] : reporter.medians) {
        if (floor > 0)
            std::printf("%-45s %12.1f %10.2f\n", name.c_str(), micros, micros / floor);
        else
            std::printf("%-45s %12.1f %10s\n", name.c_str(), micros, "-");
    }
    std::map<std::string, double> byName(reporter.medians.begin(), reporter.medians.end());
    const double small = byName["SizedStoreBench/CaptureAtTheLimit/500"];
    const double large =
        byName["SizedStoreBench/CaptureAtTheLimit/" + std::to_string(storedEntries)];
    if (small > 0 && large > 0)
        std::printf("\none capture's store work at %d entries / at 500: %.2f (goal <= 1.5)\n",
                    storedEntries, large / small);
    benchmark::Shutdown();
    return 0;
}
