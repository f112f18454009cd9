#include "Capture/ClipStoreQueue.h"
#include "Capture/ClipboardMonitor.h"
#include "Capture/PasteboardClassifier.h"
#include "BlobDamage.h"
#include "CaptureFakes.h"
#include "HeldDatabase.h"
#include "Paste/PasteService.h"
#include "Platform/PasteboardType.h"
#include "Storage/FilePathCoding.h"
#include "TempHistoryStore.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n-png", 12);
const QUrl latin1File = QUrl::fromEncoded("file:///tmp/caf%E9.txt");

class PasteServiceTest : public testing::Test {
protected:
    PasteServiceTest() {
        monitor =
            new ClipboardMonitor(storeQueue, pasteboard,
                                 std::make_shared<FakeClipboardReader>(pasteboard), workspace);
        service = std::make_unique<PasteService>(temp.store, storeQueue, monitor, pasteboard,
                                                 workspace, keystrokes, trust);
    }
    ~PasteServiceTest() override { delete monitor; }

    // An entry as the store keeps it, blob file included.
    ClipboardItem stored(ClipboardItemType type, std::optional<QString> text,
                         std::optional<QByteArray> blob = std::nullopt) {
        const QByteArray hashInput = blob ? *blob : text.value_or("").toUtf8();
        const auto utf8 = text ? std::optional<QByteArray>(text->toUtf8()) : std::nullopt;
        return temp.store->add(
            NewClip{type, utf8, blob, std::nullopt, PasteboardClassifier::sha256Hex(hashInput)},
            QDateTime::currentDateTimeUtc());
    }

    // Whether the newest entry's use is recorded, once the store's worker has done its work.
    bool useRecorded() {
        return storeQueue->waitUntilIdle(std::chrono::seconds(10)) &&
               temp.store->recentItems().value(0).lastUsedAt.has_value();
    }

    void removeBlobFile(const ClipboardItem& item) {
        ASSERT_TRUE(QFile::remove(temp.store->blobURL(item)->toLocalFile()));
    }

    TempHistoryStore temp;
    std::shared_ptr<ClipStoreQueue> storeQueue = std::make_shared<ClipStoreQueue>(temp.store);
    std::shared_ptr<FakePasteboard> pasteboard = std::make_shared<FakePasteboard>();
    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
    std::shared_ptr<FakeKeystrokeSender> keystrokes = std::make_shared<FakeKeystrokeSender>();
    std::shared_ptr<FakeTrust> trust = std::make_shared<FakeTrust>();
    ClipboardMonitor* monitor;
    std::unique_ptr<PasteService> service;
};

} // namespace

TEST_F(PasteServiceTest, WritesEachKindInItsRepresentations) {
    const QString files = FilePathCoding::encode(
        {QUrl::fromLocalFile("/home/ana/a.txt"), QUrl::fromLocalFile("/gone/b c.pdf")});
    struct Case {
        const char* name;
        ClipboardItem item;
        QStringList writes;
        FakePasteboard::Content content;
    };
    const std::vector<Case> cases = {
        {"text",
         stored(ClipboardItemType::text, "hello"),
         {"clear", "string"},
         {.string = "hello"}},
        {"text without text", stored(ClipboardItemType::text, std::nullopt), {"clear"}, {}},
        {"rtf: RTF first, then its text",
         stored(ClipboardItemType::rtf, "Bold", QByteArray("{\\rtf1 {\\b Bold}}")),
         {"clear", PasteboardType::rtf, "string"},
         {.string = "Bold", .data = {{PasteboardType::rtf, "{\\rtf1 {\\b Bold}}"}}}},
        {"PNG image",
         stored(ClipboardItemType::image, std::nullopt, png),
         {"clear", PasteboardType::png},
         {.data = {{PasteboardType::png, png}}}},
        {"image that is not PNG",
         stored(ClipboardItemType::image, std::nullopt, "II*"),
         {"clear", PasteboardType::tiff},
         {.data = {{PasteboardType::tiff, "II*"}}}},
        {"pdf",
         stored(ClipboardItemType::pdf, std::nullopt, "%PDF-1.7"),
         {"clear", PasteboardType::pdf},
         {.data = {{PasteboardType::pdf, "%PDF-1.7"}}}},
        {"files, existing or not",
         stored(ClipboardItemType::file, files),
         {"clear", "fileURLs"},
         {.fileURLs = FilePathCoding::decode(files)}},
        {"file names that are not UTF-8, byte for byte",
         stored(ClipboardItemType::file, FilePathCoding::encode({latin1File})),
         {"clear", "fileURLs"},
         {.fileURLs = {latin1File}}},
        {"files that decode to none",
         stored(ClipboardItemType::file, QString(QChar(0))),
         {"clear"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pasteboard->writes.clear();

        EXPECT_TRUE(service->writeToPasteboard(c.item));

        EXPECT_EQ(pasteboard->writes, c.writes);
        EXPECT_EQ(pasteboard->content().fileURLs, c.content.fileURLs);
        EXPECT_EQ(pasteboard->content().string, c.content.string);
        EXPECT_EQ(pasteboard->content().data, c.content.data);
    }
}

TEST_F(PasteServiceTest, OwnWriteIsNotRecordedButTheNextCopyIs) {
    const ClipboardItem item = stored(ClipboardItemType::text, "from history");
    service->writeToPasteboard(item);
    monitor->captureNow();
    EXPECT_EQ(temp.store->recentItems().size(), 1);

    pasteboard->change({.string = "copied elsewhere"});
    monitor->captureNow();
    // The catch-up capture waits only briefly for the store.
    EXPECT_TRUE(QTest::qWaitFor([&] { return temp.store->recentItems().size() == 2; }, 10000));
}

TEST_F(PasteServiceTest, PasteActivatesThePreviousApplicationThenSendsTheKeystroke) {
    const ClipboardItem item = stored(ClipboardItemType::text, "hello");
    const RunningApplication editor{42, "Editor"};

    EXPECT_EQ(service->paste(item, editor), PasteService::Outcome::pasted);

    EXPECT_EQ(workspace->activated, QList<RunningApplication>{editor});
    EXPECT_EQ(keystrokes->sent, 0); // it follows the activation, later
    EXPECT_TRUE(QTest::qWaitFor([&] { return keystrokes->sent == 1; }, 5000));
    EXPECT_EQ(pasteboard->content().string, QString("hello"));
    EXPECT_TRUE(useRecorded());
}

// Another process holds the database for longer than the store's busy wait: the paste does not
// wait for it, and the use is recorded once it answers.
TEST_F(PasteServiceTest, WhileTheDatabaseIsHeldTheKeystrokeGoesOutAndTheUseIsRecordedLater) {
    const ClipboardItem item = stored(ClipboardItemType::text, "hello");
    const auto lastUsed = [&] { return temp.store->item(item.id).value().lastUsedAt; };
    {
        HeldDatabase held(temp.folder.filePath("quillbank.sqlite"));
        ASSERT_TRUE(held.isHeld());
        EXPECT_EQ(service->paste(item, std::nullopt), PasteService::Outcome::pasted);
        ASSERT_TRUE(QTest::qWaitFor([&] { return keystrokes->sent == 1; }, 10000));
        EXPECT_EQ(lastUsed(), std::nullopt);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return lastUsed().has_value(); }, 10000));
}

TEST_F(PasteServiceTest, WithoutPreviousApplicationTheKeystrokeGoesToTheWindowInFront) {
    const ClipboardItem item = stored(ClipboardItemType::text, "hello");
    EXPECT_EQ(service->paste(item, std::nullopt), PasteService::Outcome::pasted);
    EXPECT_TRUE(workspace->activated.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return keystrokes->sent == 1; }, 5000));
}

TEST_F(PasteServiceTest, WithoutTrustTheEntryWaitsOnTheClipboard) {
    trust->trusted = false;
    const ClipboardItem item = stored(ClipboardItemType::text, "hello");

    EXPECT_EQ(service->paste(item, RunningApplication{42, "Editor"}),
              PasteService::Outcome::needsAccessibility);

    EXPECT_EQ(pasteboard->content().string, QString("hello"));
    EXPECT_TRUE(useRecorded());
    EXPECT_TRUE(workspace->activated.isEmpty());
    QTest::qWait(200);
    EXPECT_EQ(keystrokes->sent, 0);
}

TEST_F(PasteServiceTest, PasteGoesOnWhenTheEntryIsGoneOrTheMonitorIs) {
    ClipboardItem unknown = stored(ClipboardItemType::text, "x");
    unknown.id = "00000000-0000-0000-0000-000000000000";
    delete monitor;
    monitor = nullptr;

    EXPECT_EQ(service->paste(unknown, std::nullopt), PasteService::Outcome::pasted);
    EXPECT_EQ(pasteboard->content().string, QString("x"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return keystrokes->sent == 1; }, 5000));
}

TEST_F(PasteServiceTest, ADamagedEntryLeavesTheClipboardAloneAndSaysSo) {
    QSignalSpy damaged(service.get(), &PasteService::entryDamaged);
    const QTemporaryDir scratch;
    struct Entry {
        const char* name;
        ClipboardItemType type;
        std::optional<QString> text;
        QByteArray blob;
    };
    const std::vector<Entry> entries = {
        {"rtf with its text", ClipboardItemType::rtf, "Bold", "{\\rtf1 {\\b Bold}}"},
        {"image", ClipboardItemType::image, std::nullopt, png},
        {"pdf", ClipboardItemType::pdf, std::nullopt, "%PDF-1.7 body"},
    };
    int expectedMessages = 0;
    for (const Entry& entry : entries) {
        for (const BlobDamageCase& c : blobDamages) {
            SCOPED_TRACE(std::string(entry.name) + ", " + c.name);
            // Distinct bytes for each case, or the store would refresh one entry.
            const ClipboardItem item = stored(entry.type, entry.text,
                                              entry.blob + QByteArray(c.name));
            damageBlob(temp.store->blobURL(item)->toLocalFile(), item.sizeBytes, c.damage,
                       scratch.path());
            pasteboard->change({.string = "copied elsewhere"});
            pasteboard->writes.clear();

            testing::internal::CaptureStderr();
            const auto outcome = service->paste(item, RunningApplication{42, "Editor"});
            const std::string errors = testing::internal::GetCapturedStderr();

            EXPECT_EQ(outcome, PasteService::Outcome::damaged);
            EXPECT_TRUE(pasteboard->writes.isEmpty()) << pasteboard->writes.join(' ').toStdString();
            EXPECT_EQ(pasteboard->content().string, QString("copied elsewhere"));
            EXPECT_EQ(temp.store->recentItems(1).value(0).lastUsedAt, std::nullopt);
            EXPECT_TRUE(workspace->activated.isEmpty());
            EXPECT_EQ(damaged.size(), ++expectedMessages);
            EXPECT_FALSE(damaged.last().value(0).toString().isEmpty());
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
            EXPECT_NE(errors.find("was not pasted"), std::string::npos) << errors;
        }
    }
    // An entry that names no blob file at all is damaged too.
    ClipboardItem nameless = stored(ClipboardItemType::image, std::nullopt, "MM*");
    nameless.contentPath.reset();
    EXPECT_EQ(service->paste(nameless, std::nullopt), PasteService::Outcome::damaged);

    // Keystrokes go out in the order of their pastes: the one of a sound entry comes alone.
    const ClipboardItem sound = stored(ClipboardItemType::image, std::nullopt, png);
    EXPECT_EQ(service->paste(sound, std::nullopt), PasteService::Outcome::pasted);
    EXPECT_TRUE(QTest::qWaitFor([&] { return keystrokes->sent == 1; }, 5000));
    EXPECT_EQ(keystrokes->keystrokes, QList<PasteKeystroke>{PasteKeystroke::controlV});
}

TEST_F(PasteServiceTest, TerminalsGetTheShortcutTheyPasteOn) {
    using WindowClass = Workspace::WindowClass;
    struct Case {
        std::optional<WindowClass> windowClass;
        PasteKeystroke keystroke;
    };
    const std::vector<Case> cases = {
        // They paste only the primary selection.
        {WindowClass{"xterm", "XTerm"}, PasteKeystroke::shiftInsert},
        {WindowClass{"uxterm", "UXTerm"}, PasteKeystroke::shiftInsert},
        {WindowClass{"urxvt", "URxvt"}, PasteKeystroke::shiftInsert},
        {WindowClass{"work", "XTerm"}, PasteKeystroke::shiftInsert},
        // The clipboard, on Ctrl+Shift+V.
        {WindowClass{"gnome-terminal-server", "Gnome-terminal"}, PasteKeystroke::controlShiftV},
        {WindowClass{"xfce4-terminal", "Xfce4-terminal"}, PasteKeystroke::controlShiftV},
        {WindowClass{"lxterminal", "Lxterminal"}, PasteKeystroke::controlShiftV},
        {WindowClass{"tilix", "Tilix"}, PasteKeystroke::controlShiftV},
        {WindowClass{"terminator", "Terminator"}, PasteKeystroke::controlShiftV},
        {WindowClass{"konsole", "konsole"}, PasteKeystroke::controlShiftV},
        {WindowClass{"kitty", "kitty"}, PasteKeystroke::controlShiftV},
        {WindowClass{"Alacritty", "Alacritty"}, PasteKeystroke::controlShiftV},
        {WindowClass{"st-256color", "st-256color"}, PasteKeystroke::controlShiftV},
        {WindowClass{"org.wezfurlong.wezterm", "org.wezfurlong.wezterm"},
         PasteKeystroke::controlShiftV},
        {WindowClass{"foot", "foot"}, PasteKeystroke::controlShiftV},
        {WindowClass{"qterminal", "qterminal"}, PasteKeystroke::controlShiftV},
        // A class renamed by an option; the instance still tells.
        {WindowClass{"kitty", "scratchpad"}, PasteKeystroke::controlShiftV},
        // Everything else, also names that merely contain a terminal's.
        {WindowClass{"mousepad", "Mousepad"}, PasteKeystroke::controlV},
        {WindowClass{"xtermcontrol", "Xtermcontrol"}, PasteKeystroke::controlV},
        {WindowClass{"", ""}, PasteKeystroke::controlV},
        {std::nullopt, PasteKeystroke::controlV},
    };
    const ClipboardItem item = stored(ClipboardItemType::text, "ls -l\nrm -rf build");
    for (const Case& c : cases) {
        const std::string name = c.windowClass ? (c.windowClass->instance + "." +
                                                  c.windowClass->className).toStdString()
                                               : "no class";
        SCOPED_TRACE(name);
        workspace->classes.clear();
        if (c.windowClass)
            workspace->classes.insert(42, *c.windowClass);
        keystrokes->keystrokes.clear();
        pasteboard->writes.clear();

        EXPECT_EQ(service->paste(item, RunningApplication{42, "Whatever"}),
                  PasteService::Outcome::pasted);

        ASSERT_TRUE(QTest::qWaitFor([&] { return !keystrokes->keystrokes.isEmpty(); }, 5000));
        EXPECT_EQ(keystrokes->keystrokes, QList<PasteKeystroke>{c.keystroke});
        const bool primary = c.keystroke == PasteKeystroke::shiftInsert;
        EXPECT_EQ(pasteboard->writes.contains("primary"), primary);
        if (primary) {
            EXPECT_EQ(pasteboard->primary().value_or(FakePasteboard::Content{}).string,
                      item.textContent);
        }
    }

    // Without a previous application, the window in front decides.
    workspace->frontmost = RunningApplication{7, "XTerm"};
    workspace->classes = {{7, WindowClass{"xterm", "XTerm"}}};
    keystrokes->keystrokes.clear();
    EXPECT_EQ(service->paste(item, std::nullopt), PasteService::Outcome::pasted);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !keystrokes->keystrokes.isEmpty(); }, 5000));
    EXPECT_EQ(keystrokes->keystrokes, QList<PasteKeystroke>{PasteKeystroke::shiftInsert});
}

TEST(PasteServiceIsPNG, LooksAtTheFirstFourBytes) {
    struct Case {
        QByteArray bytes;
        bool png;
    };
    const std::vector<Case> cases = {
        {QByteArray("\x89PNG\r\n\x1a\n", 8), true},
        {QByteArray("\x89PNG", 4), true},
        {QByteArray("\x89PN", 3), false},
        {QByteArray(), false},
        {QByteArray("GIF89a"), false},
        {QByteArray("\x88PNG"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PasteService::isPNG(c.bytes), c.png) << c.bytes.toHex().constData();
}
