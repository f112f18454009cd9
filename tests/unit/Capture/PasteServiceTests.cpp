#include "Capture/ClipboardMonitor.h"
#include "Capture/PasteboardClassifier.h"
#include "CaptureFakes.h"
#include "Paste/PasteService.h"
#include "Platform/PasteboardType.h"
#include "Storage/FilePathCoding.h"
#include "TempHistoryStore.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n-png", 12);

class PasteServiceTest : public testing::Test {
protected:
    PasteServiceTest() {
        monitor =
            new ClipboardMonitor(temp.store, pasteboard,
                                 std::make_shared<FakeClipboardReader>(pasteboard), workspace);
        service = std::make_unique<PasteService>(temp.store, monitor, pasteboard, workspace,
                                                 keystrokes, trust);
    }
    ~PasteServiceTest() override { delete monitor; }

    // An entry as the store keeps it, blob file included.
    ClipboardItem stored(ClipboardItemType type, std::optional<QString> text,
                         std::optional<QByteArray> blob = std::nullopt) {
        const QByteArray hashInput = blob ? *blob : text.value_or("").toUtf8();
        return temp.store->add(
            NewClip{type, text, blob, std::nullopt, PasteboardClassifier::sha256Hex(hashInput)},
            QDateTime::currentDateTimeUtc());
    }

    void removeBlobFile(const ClipboardItem& item) {
        ASSERT_TRUE(QFile::remove(temp.store->blobURL(item)->toLocalFile()));
    }

    TempHistoryStore temp;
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
        bool withoutBlobFile;
        QStringList writes;
        FakePasteboard::Content content;
    };
    const std::vector<Case> cases = {
        {"text",
         stored(ClipboardItemType::text, "hello"),
         false,
         {"clear", "string"},
         {.string = "hello"}},
        {"text without text", stored(ClipboardItemType::text, std::nullopt), false, {"clear"}, {}},
        {"rtf: RTF first, then its text",
         stored(ClipboardItemType::rtf, "Bold", QByteArray("{\\rtf1 {\\b Bold}}")),
         false,
         {"clear", PasteboardType::rtf, "string"},
         {.string = "Bold", .data = {{PasteboardType::rtf, "{\\rtf1 {\\b Bold}}"}}}},
        {"rtf without its blob file",
         stored(ClipboardItemType::rtf, "Italic", QByteArray("{\\rtf1 {\\i Italic}}")),
         true,
         {"clear", "string"},
         {.string = "Italic"}},
        {"PNG image",
         stored(ClipboardItemType::image, std::nullopt, png),
         false,
         {"clear", PasteboardType::png},
         {.data = {{PasteboardType::png, png}}}},
        {"image that is not PNG",
         stored(ClipboardItemType::image, std::nullopt, "II*"),
         false,
         {"clear", PasteboardType::tiff},
         {.data = {{PasteboardType::tiff, "II*"}}}},
        {"image without its blob file",
         stored(ClipboardItemType::image, std::nullopt, "MM*"),
         true,
         {"clear"},
         {}},
        {"pdf",
         stored(ClipboardItemType::pdf, std::nullopt, "%PDF-1.7"),
         false,
         {"clear", PasteboardType::pdf},
         {.data = {{PasteboardType::pdf, "%PDF-1.7"}}}},
        {"files, existing or not",
         stored(ClipboardItemType::file, files),
         false,
         {"clear", "fileURLs"},
         {.fileURLs = FilePathCoding::decode(files)}},
        {"files that decode to none",
         stored(ClipboardItemType::file, QString(QChar(0))),
         false,
         {"clear"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.withoutBlobFile)
            removeBlobFile(c.item);
        pasteboard->writes.clear();

        service->writeToPasteboard(c.item);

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
    EXPECT_TRUE(temp.store->recentItems().value(0).lastUsedAt.has_value());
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
    EXPECT_TRUE(temp.store->recentItems().value(0).lastUsedAt.has_value());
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
