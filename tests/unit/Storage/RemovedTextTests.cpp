// A removed text must not stay on disk while another process reads the history: SQLite keeps the
// pages that held it in the write-ahead log for as long as a reader may still need them.
#include "StoreFixture.h"
#include "TestFiles.h"

#include <QDeadlineTimer>

#include <chrono>
#include <functional>
#include <thread>

namespace {

const QByteArray secret = "a password copied by mistake";

// Waits for the condition as long as a busy machine may need; false when it never came.
bool eventually(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(std::chrono::seconds(60));
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

struct Removal {
    const char* name;
    // Removes the entry holding the secret, the oldest of two.
    std::function<void(HistoryStore&, const ClipboardItem& secretEntry)> run;
};

const Removal removals[] = {
    {"remove", [](HistoryStore& store, const ClipboardItem& entry) { store.remove(entry.id); }},
    {"removeAll", [](HistoryStore& store, const ClipboardItem&) { store.removeAll(); }},
    {"trim", [](HistoryStore& store, const ClipboardItem&) { store.enforceLimit(1); }},
    {"captureBeyondTheLimit",
     [](HistoryStore& store, const ClipboardItem&) {
         const NewClip note{ClipboardItemType::text, QByteArray("the newest note"), std::nullopt,
                            std::nullopt, QStringLiteral("newest-note-hash")};
         store.addAndEnforceLimit(note, QDateTime::currentDateTimeUtc(), 2);
     }},
};

} // namespace

class RemovedTextTest : public StoreFixture, public testing::WithParamInterface<Removal> {
protected:
    ClipboardItem addSecretAndANote() {
        const ClipboardItem entry = m_store->add(textClip(QString::fromUtf8(secret)), at(0));
        m_store->add(textClip("an ordinary note"), at(1));
        return entry;
    }

    bool onDisk() const { return readDatabaseFiles(databasePath()).contains(secret); }
};

TEST_P(RemovedTextTest, LeavesTheLogOnceAReaderOfAnotherProcessHasLeftIt) {
    const ClipboardItem entry = addSecretAndANote();
    RawDatabase reader(databasePath());
    reader.exec("BEGIN DEFERRED TRANSACTION");
    ASSERT_EQ(reader.value("SELECT count(*) FROM clipboardItem"), "2");

    GetParam().run(*m_store, entry);
    // The reader's snapshot may still need the pages that held the text, also after later copies.
    m_store->add(textClip("a later copy"), at(3));
    ASSERT_TRUE(readFile(databasePath() + "-wal").contains(secret));

    reader.exec("COMMIT TRANSACTION");
    // The reader's connection stays open, as a program that reads now and then keeps it.
    EXPECT_TRUE(eventually([&] { return !onDisk(); }));
    EXPECT_EQ(reader.value("SELECT count(*) FROM clipboardItem WHERE textContent = 'a later copy'"),
              "1");
}

INSTANTIATE_TEST_SUITE_P(EveryRemoval, RemovedTextTest, testing::ValuesIn(removals),
                         [](const testing::TestParamInfo<Removal>& info) {
                             return std::string(info.param.name);
                         });

// The program quit while the reader was still there: the next start empties the log.
using RemovedTextAtQuitTest = StoreFixture;

TEST_F(RemovedTextAtQuitTest, IsGoneAfterTheNextStart) {
    const ClipboardItem entry = m_store->add(textClip(QString::fromUtf8(secret)), at(0));
    m_store->add(textClip("an ordinary note"), at(1));
    RawDatabase reader(databasePath());
    reader.exec("BEGIN DEFERRED TRANSACTION");
    ASSERT_EQ(reader.value("SELECT count(*) FROM clipboardItem"), "2");
    ASSERT_TRUE(m_store->remove(entry.id));
    m_store.reset();
    reader.exec("COMMIT TRANSACTION");
    ASSERT_TRUE(readFile(databasePath() + "-wal").contains(secret));

    openStore();
    EXPECT_FALSE(readDatabaseFiles(databasePath()).contains(secret));
    EXPECT_EQ(m_store->count(), 1);
}
