#include "PanelStore.h"
#include "QtPrinters.h"

#include "UI/Panel/BlobImageReader.h"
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

#include <sys/stat.h>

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

// A PNG chunk: length, type, data, and a CRC of zeros (a decoder drops an ancillary chunk whose
// CRC is wrong, but only once it has read it).
QByteArray pngChunk(const char* type, const QByteArray& data) {
    QByteArray chunk;
    const quint32 length = quint32(data.size());
    chunk.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8));
    chunk.append(char(length));
    const QByteArray body = QByteArray(type, 4) + data;
    chunk.append(body);
    chunk.append(QByteArray(4, '\0'));
    return chunk;
}

// A buffer that counts the bytes handed out by reads (skips and seeks are not reads).
class CountingBuffer final : public QBuffer {
public:
    using QBuffer::QBuffer;
    qint64 bytesRead = 0;

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 n = QBuffer::readData(data, maxSize);
        bytesRead += qMax<qint64>(n, 0);
        return n;
    }
};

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

    // Whether the request is answered before it returns, and only with no image: there is
    // nothing to decode, or its failure is known already.
    bool answeredAtOnceWithNoImage(const ClipboardItem& item) {
        bool answered = false;
        bool onlyNull = true;
        provider.thumbnail(item, [&](const QImage& image) {
            answered = true;
            onlyNull = onlyNull && image.isNull();
        });
        return answered && onlyNull;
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
        EXPECT_TRUE(answeredAtOnceWithNoImage(item));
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

TEST_F(ThumbnailTest, AFailureIsRememberedUntilItsEntryLeavesTheHistory) {
    const QByteArray png = encoded(twoTone({300, 200}), "png");
    const ClipboardItem item = addImage(png);
    ASSERT_TRUE(QFile::rename(blobFile(item), blobFile(item) + ".away"));
    EXPECT_TRUE(request(item).isNull());
    ASSERT_TRUE(QFile::rename(blobFile(item) + ".away", blobFile(item)));

    // Answered before the request returns: no second decode.
    EXPECT_TRUE(answeredAtOnceWithNoImage(item));
    EXPECT_TRUE(provider.isKnownFailure(item.id));

    provider.retainOnly({});
    EXPECT_FALSE(provider.isKnownFailure(item.id));
    EXPECT_EQ(request(item).size(), QSize(88, 59));
}

TEST_F(ThumbnailTest, TheCacheKeepsTheRecentThumbnailsWithinItsSizeAndOnlyEntriesStillListed) {
    // Room for about two thumbnails of 88 x 88.
    ThumbnailProvider small(data.temp.store, 88, 2 * 88 * 88 * 4 + 1024);
    QList<ClipboardItem> images;
    for (int i = 0; i < 4; ++i) {
        images.append(addImage(encoded(twoTone({200 + i, 200}), "png")));
        std::optional<QImage> answer;
        small.thumbnail(images.last(), [&](const QImage& image) { answer = image; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
    }
    EXPECT_FALSE(small.cachedThumbnail(images.at(0).id));
    EXPECT_FALSE(small.cachedThumbnail(images.at(1).id));
    EXPECT_TRUE(small.cachedThumbnail(images.at(2).id));
    EXPECT_TRUE(small.cachedThumbnail(images.at(3).id));

    small.retainOnly({images.at(2).id});
    EXPECT_TRUE(small.cachedThumbnail(images.at(2).id));
    EXPECT_FALSE(small.cachedThumbnail(images.at(3).id));
}

TEST_F(ThumbnailTest, ANewSizeDropsTheThumbnailsOfTheOldOneAndADecodeUnderWayIsNotKept) {
    const ClipboardItem wide = addImage(encoded(twoTone({400, 200}), "png"));
    const ClipboardItem tall = addImage(encoded(twoTone({200, 400}), "png"));
    ASSERT_EQ(request(wide).size(), QSize(88, 44));

    // Asked for at the old size, answered after the size changed.
    std::optional<QImage> late;
    provider.thumbnail(tall, [&](const QImage& image) { late = image; });
    provider.setMaxPixel(28);
    EXPECT_FALSE(provider.cachedThumbnail(wide.id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return late.has_value(); }, 10000));
    EXPECT_FALSE(late->isNull());
    EXPECT_FALSE(provider.cachedThumbnail(tall.id));

    EXPECT_EQ(request(wide).size(), QSize(28, 14));
    EXPECT_EQ(request(tall).size(), QSize(14, 28));
    EXPECT_EQ(provider.cachedThumbnail(wide.id)->size(), QSize(28, 14));
}

TEST_F(ThumbnailTest, OnlyThePngOrTiffItsBytesBeginWithIsDecoded) {
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='50' height='50'>"
                           "<rect width='50' height='50' fill='red'/></svg>";
    EXPECT_TRUE(request(addImage(svg)).isNull());
    EXPECT_TRUE(request(addImage(encoded(twoTone({20, 20}), "bmp"))).isNull());
    EXPECT_TRUE(request(addImage(encoded(twoTone({20, 20}), "jpg"))).isNull());
    // A PNG signature in front of other bytes does not make them a picture either.
    EXPECT_TRUE(request(addImage(QByteArray("\x89PNG\r\n\x1a\n") + svg)).isNull());
}

TEST_F(ThumbnailTest, ATextChunkIsSkippedUnread) {
    QByteArray png = encoded(twoTone({60, 40}), "png");
    // After the signature and the header chunk (8 + 25 bytes), 8 MB of text.
    png.insert(33, pngChunk("tEXt", "Comment" + QByteArray(1, '\0') + QByteArray(8 << 20, 'x')));
    CountingBuffer device(&png);
    device.open(QIODevice::ReadOnly);

    const QImage thumbnail = BlobImageReader::thumbnail(device, 88);

    EXPECT_EQ(thumbnail.size(), QSize(60, 40));
    EXPECT_LT(device.bytesRead, 64 * 1024);
}

TEST_F(ThumbnailTest, AFifoInPlaceOfABlobGivesNoneAndHoldsNoDecodeSlot) {
    QList<ClipboardItem> fifos;
    for (int i = 0; i < 3; ++i) {
        fifos.append(addImage(encoded(twoTone({30 + i, 30}), "png")));
        ASSERT_TRUE(QFile::remove(blobFile(fifos.last())));
        ASSERT_EQ(::mkfifo(QFile::encodeName(blobFile(fifos.last())).constData(), 0600), 0);
    }
    const ClipboardItem picture = addImage(encoded(twoTone({300, 200}), "png"));

    for (const ClipboardItem& fifo : fifos)
        EXPECT_TRUE(request(fifo).isNull());
    EXPECT_EQ(request(picture).size(), QSize(88, 59));
    EXPECT_EQ(provider.pendingDecodes(), 0);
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
