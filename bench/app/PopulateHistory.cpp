// Fills the history of the current user (the XDG data home) as a busy day of copying would: 500
// entries, of which 50 are screenshots-sized PNG images and the rest texts of a line to a page.
// Used by measure.sh to put the real program under a realistic load.
#include "Capture/PasteboardClassifier.h"
#include "EncodedImage.h"
#include "Storage/HistoryStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <exception>

namespace {

QByteArray screenshotLikePng(int number) {
    QImage image(1280, 800, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1280, 800);
    gradient.setColorAt(0, QColor::fromHsv((number * 37) % 360, 120, 230));
    gradient.setColorAt(1, QColor::fromHsv((number * 53) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    // Some detail, so that the image compresses as a screenshot does.
    for (int y = 0; y < 800; y += 40)
        painter.fillRect(40 + (number * 13 + y) % 600, y, 300, 12, QColor::fromHsv(y % 360, 60, 250));
    painter.end();
    return encodedImage(image, "PNG");
}

QString textOfLength(int number) {
    const QString sentence =
        QStringLiteral("Entry %1: the quick brown fox jumps over the lazy dog, então café. ").arg(number);
    // A line for most entries, a paragraph for some, a page for a few.
    const int repeats = number % 25 == 0 ? 60 : number % 5 == 0 ? 8 : 1;
    return sentence.repeated(repeats);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        const auto store = HistoryStore::makeDefault();
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600);
        for (int number = 0; number < 500; ++number) {
            NewClip clip;
            if (number % 10 == 0) {
                const QByteArray png = screenshotLikePng(number);
                clip = NewClip{ClipboardItemType::image, std::nullopt, png, QStringLiteral("gimp"),
                               PasteboardClassifier::sha256Hex(png)};
            } else {
                const QString text = textOfLength(number);
                clip =
                    NewClip{ClipboardItemType::text, text.toUtf8(), std::nullopt,
                            QStringLiteral("kate"), PasteboardClassifier::sha256Hex(text.toUtf8())};
            }
            store->add(clip, start.addSecs(number * 20));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "populate: %s\n", error.what());
        return 1;
    }
    return 0;
}
