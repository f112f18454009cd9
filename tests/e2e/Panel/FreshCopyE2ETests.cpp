// Copy, at once the hot key, then Return: the real program, with a history of 500 entries, on a
// machine whose every core is busy, pastes the copy just made into the window in front, whatever
// the moment of the Return.
#include "ProgramDriver.h"

#include "Capture/PasteboardClassifier.h"
#include "Storage/HistoryStore.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>

namespace {

class FreshCopyE2E : public testing::Test, protected ProgramDriver {
protected:
    // A history of `count` texts in the folder the program opens.
    static void fillHistory(int count) {
        const std::shared_ptr<HistoryStore> store = HistoryStore::makeDefault();
        ASSERT_TRUE(store);
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-count);
        for (int i = 0; i < count; ++i) {
            const QByteArray text = QString("entry %1 of the history").arg(i).toUtf8();
            store->add({ClipboardItemType::text, text, std::nullopt, QString("org.example.editor"),
                        PasteboardClassifier::sha256Hex(text)},
                       start.addSecs(i));
        }
    }

    // One busy loop per core for as long as the test runs.
    void loadEveryCore() {
        for (int i = 0; i < QThread::idealThreadCount(); ++i) {
            m_burners.push_back(std::make_unique<BackgroundProcess>(
                "sh", QStringList{"-c", "exec yes > /dev/null"}));
        }
    }

    // The target's text field as it last reported it.
    static QString fieldText(const BackgroundProcess& target) {
        const QStringList lines = target.output().split('\n', Qt::SkipEmptyParts);
        for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
            if (line->startsWith("TEXT:")) return line->mid(5);
        }
        return {};
    }

    std::vector<std::unique_ptr<BackgroundProcess>> m_burners;
};

} // namespace

TEST_F(FreshCopyE2E, CopyHotKeyAndReturnPasteTheCopyAtAnyGapUnderLoad) {
    ASSERT_NO_FATAL_FAILURE(fillHistory(500));
    launch();
    BackgroundProcess& target = startTarget();
    loadEveryCore();

    QStringList wrong;
    int tries = 0;
    for (int gapMs = 0; gapMs <= 500; gapMs += 25, ++tries) {
        SCOPED_TRACE(gapMs);
        // The paste of the try before is in; the field is emptied so that this one is told alone.
        ASSERT_TRUE(QTest::qWaitFor([] { return activeWindowName() == "Paste target"; }, timeoutMs))
            << describeWindows();
        if (!fieldText(target).isEmpty()) {
            key("ctrl+a");
            key("BackSpace");
            ASSERT_TRUE(QTest::qWaitFor([&] { return fieldText(target).isEmpty(); }, timeoutMs));
        }

        const QString copied = QString("copied just now, try %1").arg(tries);
        QElapsedTimer sinceCopy;
        sinceCopy.start();
        ASSERT_NO_FATAL_FAILURE(copyText(copied));
        // The copy is made once the clipboard gives it: the owner before offered a text too.
        ASSERT_TRUE(QTest::qWaitFor([&] { return clipboardText() == copied; }, timeoutMs));
        key("super+shift+v");
        // The user's pause before Return: the scenario, not a wait for the program. Return comes
        // once the panel holds the keyboard; before that it would be the target's.
        QThread::msleep(std::max<qint64>(0, gapMs - sinceCopy.elapsed()));
        ASSERT_TRUE(QTest::qWaitFor([] { return activeWindowName() == "Quillbank"; }, timeoutMs))
            << describeWindows();
        key("Return");

        ASSERT_TRUE(QTest::qWaitFor([&] { return !fieldText(target).isEmpty(); }, timeoutMs))
            << "nothing pasted; " << describeProgram();
        if (fieldText(target) != copied)
            wrong << QString("%1 ms: \"%2\"").arg(gapMs).arg(fieldText(target));
    }
    std::printf("the copy was pasted in %lld of %d tries\n", tries - qint64(wrong.size()), tries);
    EXPECT_TRUE(wrong.isEmpty()) << "pasted instead of the copy:\n"
                                 << wrong.join('\n').toStdString();
}
