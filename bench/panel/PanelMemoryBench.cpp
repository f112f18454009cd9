// The panel over a heavy history, in the real panel controller and window on an X server:
//
//   big    40 texts of 10 MB (one of them a single line): hot key to the first painted frame of
//          rows (show), one keystroke on the main thread (the filter and the repaint it causes;
//          the search of the long texts beyond their start goes on on a worker and is reported
//          apart), and the resident size idle, with the panel shown, and after hiding it.
//   churn  5,000 mixed copies (texts, 1280x800 PNG images, file lists) stored as a capture
//          stores them, the panel shown and hidden 300 times among them with every row of the
//          first screen painted: the resident size at the start and at the end.
//
//   scripts/with-x.sh build/bench/panel/panel_memory_bench big|churn
#include "EncodedImage.h"
#include "Storage/BlobStore.h"
#include "Storage/DatabaseManager.h"
#include "Storage/FilePathCoding.h"
#include "Storage/HistoryStore.h"
#include "UI/Panel/FloatingPanel.h"
#include "UI/Panel/HistoryListView.h"
#include "UI/Panel/PanelController.h"
#include "UI/Panel/PanelView.h"
#include "UI/Panel/PanelViewModel.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

double residentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

QString hashOf(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray png(int number) {
    QImage image(1280, 800, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor::fromHsv(number * 37 % 360, 120, 230));
    painter.drawText(100, 100, QString::number(number));
    painter.end();
    return encodedImage(image);
}

// Waits until every event posted so far has been handled and the panel has painted.
void settle(int ms = 50) {
    QTest::qWait(ms);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values.at(values.size() / 2);
}

struct Bench {
    QTemporaryDir folder;
    std::shared_ptr<HistoryStore> store = std::make_shared<HistoryStore>(
        std::make_unique<DatabaseManager>(folder.filePath("quillbank.sqlite")),
        std::make_unique<BlobStore>(folder.filePath("blobs")));
    std::unique_ptr<PanelController> controller;

    void makeController() {
        controller = std::make_unique<PanelController>(store, nullptr);
    }

    // show(), then the time until the list's viewport has painted.
    double show() {
        QElapsedTimer timer;
        timer.start();
        controller->show();
        QApplication::processEvents();
        if (PanelView* view = controller->panelView())
            view->listView()->viewport()->repaint();
        return timer.nsecsElapsed() / 1e6;
    }
};

// Fills the history of `folder` with the 40 texts, in a process of its own, so that the
// memory the filling takes is not counted as the panel's.
void fillBig(const QString& folder) {
    HistoryStore store(std::make_unique<DatabaseManager>(folder + QStringLiteral("/quillbank.sqlite")),
                       std::make_unique<BlobStore>(folder + QStringLiteral("/blobs")));
    const QString line = QStringLiteral("The quick brown fox jumps over the lazy dog %1\n");
    for (int i = 0; i < 40; ++i) {
        QString text;
        if (i == 20) {
            text = QString(10 * 1024 * 1024, u'a'); // one line of 10 MB
        } else {
            text.reserve(10 * 1024 * 1024 + 64);
            while (text.size() < 10 * 1024 * 1024)
                text += line.arg(i);
        }
        text += QStringLiteral(" end-marker-%1").arg(i);
        store.add(NewClip{ClipboardItemType::text, text.toUtf8(), std::nullopt, std::nullopt,
                          hashOf(text.toUtf8())},
                  QDateTime::currentDateTimeUtc().addSecs(i - 100));
    }
}

int big(const char* program) {
    Bench bench;
    bench.store.reset();
    QProcess filler;
    filler.start(QString::fromLocal8Bit(program), {QStringLiteral("fill"), bench.folder.path()});
    filler.waitForFinished(-1);
    bench.store = std::make_shared<HistoryStore>(
        std::make_unique<DatabaseManager>(bench.folder.filePath("quillbank.sqlite")),
        std::make_unique<BlobStore>(bench.folder.filePath("blobs")));
    bench.makeController();
    settle(500);
    const double idle = residentMiB();
    // The window, its fonts and the toolkit's caches come with the first showing whatever the
    // history holds: an empty query over no text shows them.
    bench.controller->show();
    settle(300);
    bench.controller->hide();
    settle(1000);
    const double idleShown = residentMiB();

    std::vector<double> shows;
    double shownPeak = 0;
    std::vector<double> keystrokes;
    std::vector<double> searches;
    for (int round = 0; round < 5; ++round) {
        shows.push_back(bench.show());
        settle(300);
        shownPeak = std::max(shownPeak, residentMiB());
        // Typing a word that only the ends of the texts hold, letter by letter.
        const QString word = QStringLiteral("end-marker-3");
        for (int n = 1; n <= word.size(); ++n) {
            QElapsedTimer timer;
            timer.start();
            bench.controller->viewModel()->setQuery(word.left(n));
            bench.controller->panelView()->listView()->viewport()->repaint();
            keystrokes.push_back(timer.nsecsElapsed() / 1e6);
            QApplication::processEvents();
        }
        QElapsedTimer search;
        search.start();
        (void)QTest::qWaitFor([&] { return !bench.controller->viewModel()->isSearching(); }, 60000);
        searches.push_back(search.nsecsElapsed() / 1e6);
        shownPeak = std::max(shownPeak, residentMiB());
        std::printf("round %d: %lld rows match the last query\n", round,
                    static_cast<long long>(bench.controller->viewModel()->items().size()));
        bench.controller->hide();
        settle(300);
    }
    settle(1000);
    const double hidden = residentMiB();
    std::printf("show (median of 5): %.1f ms\n", median(shows));
    std::printf("first keystroke of each showing: %.2f %.2f %.2f %.2f %.2f ms\n", keystrokes.at(0),
                keystrokes.at(12), keystrokes.at(24), keystrokes.at(36), keystrokes.at(48));
    std::printf("keystroke on the main thread (median / max of %zu): %.2f / %.2f ms\n",
                keystrokes.size(), median(keystrokes), *std::max_element(keystrokes.begin(),
                                                                        keystrokes.end()));
    std::printf("search of the long texts to its end (median): %.0f ms\n", median(searches));
    std::printf("resident: idle %.1f MiB, shown (peak) %.1f MiB, after hiding %.1f MiB\n", idle,
                shownPeak, hidden);
    std::printf("resident idle after the first showing (fonts, the window): %.1f MiB\n",
                idleShown);
    return 0;
}

int churn() {
    Bench bench;
    bench.makeController();
    settle(200);
    const double start = residentMiB();
    for (int copy = 0; copy < 5000; ++copy) {
        NewClip clip{ClipboardItemType::text, std::nullopt, std::nullopt, std::nullopt, {}};
        switch (copy % 10) {
        case 0: {
            clip.type = ClipboardItemType::image;
            clip.blobData = png(copy);
            clip.contentHash = hashOf(*clip.blobData);
            break;
        }
        case 1:
            clip.type = ClipboardItemType::file;
            clip.textContent =
                FilePathCoding::encode(
                    {QUrl::fromLocalFile(QStringLiteral("/home/u/f%1.txt").arg(copy)),
                     QUrl::fromLocalFile(QStringLiteral("/home/u/g%1").arg(copy))})
                    .toUtf8();
            clip.contentHash = hashOf(*clip.textContent);
            break;
        default:
            clip.textContent =
                QStringLiteral("copied text number %1\nwith a second line").arg(copy).toUtf8();
            clip.contentHash = hashOf(*clip.textContent);
            break;
        }
        bench.store->addAndEnforceLimit(clip, QDateTime::currentDateTimeUtc(), 500);
        // 300 openings spread over the copies, each with its first screen of rows painted.
        if (copy % 17 == 16 && copy / 17 < 300) {
            bench.show();
            settle(30);
            bench.controller->hide();
        }
    }
    settle(2000);
    std::printf("resident: at start %.1f MiB, after 5,000 copies and 300 openings %.1f MiB\n",
                start, residentMiB());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("big");
    if (mode == "fill" && argc > 2) {
        fillBig(QString::fromLocal8Bit(argv[2]));
        return 0;
    }
    return mode == "churn" ? churn() : big(argv[0]);
}
