#include "PanelStore.h"
#include "QtPrinters.h"

#include "UI/Panel/ThumbnailProvider.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A picture whose upper half is red and lower half blue, so that a rotation shows.
QImage twoTone(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, size.width(), size.height() / 2, Qt::red);
    painter.fillRect(0, size.height() / 2, size.width(), size.height() - size.height() / 2,
                     Qt::blue);
    return image;
}

QByteArray
encoded(const QImage& image, const char* format,
        QImageIOHandler::Transformations orientation = QImageIOHandler::TransformationNone) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setTransformation(orientation);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return bytes;
}

bool isReddish(QRgb pixel) {
    return qRed(pixel) > 200 && qBlue(pixel) < 60;
}
bool isBluish(QRgb pixel) {
    return qBlue(pixel) > 200 && qRed(pixel) < 60;
}

class ThumbnailTest : public testing::Test {
protected:
    PanelStore data;
    ThumbnailProvider provider{data.temp.store, 88};

    ClipboardItem addImage(const QByteArray& bytes) {
        return data.add(ClipboardItemType::image, std::nullopt, bytes);
    }

    // Requests the thumbnail and waits for the answer.
    QImage request(const ClipboardItem& item) {
        std::optional<QImage> answer;
        provider.thumbnail(item, [&](const QImage& image) { answer = image; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
        return answer.value_or(QImage());
    }

    QString blobFile(const ClipboardItem& item) const {
        return data.temp.store->blobURL(item)->toLocalFile();
    }
};

struct SizeCase {
    const char* what;
    QSize stored;
    const char* format;
    QImageIOHandler::Transformations orientation;
    QSize expected;
};

void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << c.what;
}

class ThumbnailSizeTest : public ThumbnailTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(ThumbnailSizeTest, FitsTheLongerSideUpright) {
    const SizeCase& c = GetParam();
    const ClipboardItem item = addImage(encoded(twoTone(c.stored), c.format, c.orientation));

    const QImage thumbnail = request(item);

    ASSERT_FALSE(thumbnail.isNull()) << c.what;
    EXPECT_EQ(thumbnail.size(), c.expected) << c.what;
    EXPECT_EQ(thumbnail.deviceIndependentSize().toSize(), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Images, ThumbnailSizeTest,
    testing::Values(SizeCase{"landscape PNG", {4000, 3000}, "png", {}, {88, 66}},
                    SizeCase{"portrait PNG", {3000, 4000}, "png", {}, {66, 88}},
                    SizeCase{"TIFF", {880, 440}, "tiff", {}, {88, 44}},
                    SizeCase{"TIFF stored on its side",
                             {200, 100},
                             "tiff",
                             QImageIOHandler::TransformationRotate90,
                             {44, 88}},
                    SizeCase{"small images are not enlarged", {40, 20}, "png", {}, {40, 20}}));

TEST_F(ThumbnailTest, TheStoredOrientationIsApplied) {
    // Stored red over blue, with an orientation tag that says "turn a quarter clockwise to view".
    const QByteArray tiff =
        encoded(twoTone({200, 100}), "tiff", QImageIOHandler::TransformationRotate90);
    QBuffer buffer(const_cast<QByteArray*>(&tiff));
    QImageReader raw(&buffer, "tiff");
    ASSERT_EQ(raw.size(), QSize(200, 100));
    ASSERT_EQ(raw.transformation(), QImageIOHandler::TransformationRotate90);

    const QImage thumbnail = request(addImage(tiff));

    ASSERT_EQ(thumbnail.size(), QSize(44, 88));
    // Turned clockwise, the red top half becomes the right half.
    EXPECT_TRUE(isBluish(thumbnail.pixel(5, 44)));
    EXPECT_TRUE(isReddish(thumbnail.pixel(38, 44)));
}

TEST_F(ThumbnailTest, OtherKindsGetNoneAtOnce) {
    for (const ClipboardItemType type : {ClipboardItemType::text, ClipboardItemType::rtf,
                                         ClipboardItemType::file, ClipboardItemType::pdf}) {
        // The PDF and RTF entries have blob files, and still get none.
        const ClipboardItem item =
            data.add(type, u"text"_s,
                     type == ClipboardItemType::pdf || type == ClipboardItemType::rtf
                         ? std::optional(encoded(twoTone({10, 10}), "png"))
                         : std::nullopt);
        bool answered = false;
        provider.thumbnail(item, [&](const QImage& image) {
            answered = true;
            EXPECT_TRUE(image.isNull());
        });
        EXPECT_TRUE(answered);
        EXPECT_FALSE(provider.cachedThumbnail(item.id));
    }
}

TEST_F(ThumbnailTest, ASecondRequestGetsTheSameImageWithoutDecoding) {
    const ClipboardItem item = addImage(encoded(twoTone({300, 200}), "png"));
    const QImage first = request(item);
    ASSERT_FALSE(first.isNull());
    // Served from memory: the file is no longer needed, and the entry may have left the history.
    ASSERT_TRUE(QFile::remove(blobFile(item)));

    QImage second;
    provider.thumbnail(item, [&](const QImage& image) { second = image; });

    EXPECT_EQ(second.cacheKey(), first.cacheKey());
    ASSERT_TRUE(provider.cachedThumbnail(item.id));
    EXPECT_EQ(provider.cachedThumbnail(item.id)->cacheKey(), first.cacheKey());
}

TEST_F(ThumbnailTest, AMissingFileGivesNoneAndIsTriedAgain) {
    const QByteArray png = encoded(twoTone({300, 200}), "png");
    const ClipboardItem item = addImage(png);
    ASSERT_TRUE(QFile::rename(blobFile(item), blobFile(item) + ".away"));

    EXPECT_TRUE(request(item).isNull());
    EXPECT_TRUE(request(item).isNull());
    EXPECT_FALSE(provider.cachedThumbnail(item.id));

    ASSERT_TRUE(QFile::rename(blobFile(item) + ".away", blobFile(item)));
    EXPECT_EQ(request(item).size(), QSize(88, 59));
}

TEST_F(ThumbnailTest, UndecodableBytesOrNoBlobGiveNone) {
    EXPECT_TRUE(request(addImage("\x89PNG\r\n\x1a\n truncated")).isNull());
    EXPECT_TRUE(request(addImage("not an image at all")).isNull());

    ClipboardItem withoutFile = addImage(encoded(twoTone({10, 10}), "png"));
    withoutFile.contentPath.reset();
    EXPECT_TRUE(request(withoutFile).isNull());
}

TEST_F(ThumbnailTest, DecodingHappensAfterTheRequestReturns) {
    const ClipboardItem item = addImage(encoded(twoTone({300, 200}), "png"));
    bool answered = false;
    QSignalSpy ready(&provider, &ThumbnailProvider::thumbnailReady);

    provider.thumbnail(item, [&](const QImage&) { answered = true; });

    EXPECT_FALSE(answered);
    ASSERT_TRUE(ready.wait(10000));
    EXPECT_EQ(ready.first().at(0).toString(), item.id);
    EXPECT_TRUE(answered);
}

TEST_F(ThumbnailTest, EveryRequestOfABurstIsAnswered) {
    // More images than are decoded at a time, one of them asked for twice while it decodes.
    QList<ClipboardItem> images;
    for (int i = 0; i < 7; ++i)
        images.append(addImage(encoded(twoTone({100 + i, 100}), "png")));
    images.append(images.first());
    QList<QImage> answers(images.size());
    int answered = 0;

    for (qsizetype i = 0; i < images.size(); ++i) {
        provider.thumbnail(images.at(i), [&, i](const QImage& image) {
            answers[i] = image;
            ++answered;
        });
    }

    ASSERT_TRUE(QTest::qWaitFor([&] { return answered == images.size(); }, 10000));
    for (qsizetype i = 0; i < images.size(); ++i) {
        const int width = 100 + int(i % 7);
        EXPECT_EQ(answers.at(i).size(), QSize(88, qRound(100.0 * 88 / width))) << i;
    }
    ASSERT_TRUE(provider.cachedThumbnail(images.first().id));
}

TEST_F(ThumbnailTest, ACallerThatWentAwayStillLeavesTheThumbnailCached) {
    const ClipboardItem item = addImage(encoded(twoTone({300, 200}), "png"));
    auto row = std::make_unique<QObject>();
    bool answered = false;
    provider.thumbnail(item, row.get(), [&](const QImage&) { answered = true; });
    row.reset();

    EXPECT_TRUE(
        QTest::qWaitFor([&] { return provider.cachedThumbnail(item.id).has_value(); }, 10000));
    EXPECT_FALSE(answered);
}

TEST_F(ThumbnailTest, AProviderDestroyedDuringADecodeIsNotCalledBack) {
    const ClipboardItem item = addImage(encoded(twoTone({2000, 1500}), "png"));
    auto shortLived = std::make_unique<ThumbnailProvider>(data.temp.store, 88);
    bool answered = false;
    shortLived->thumbnail(item, [&](const QImage&) { answered = true; });
    shortLived.reset();

    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
}

} // namespace
