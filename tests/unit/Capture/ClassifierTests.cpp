#include "Capture/PasteboardClassifier.h"
#include "CaptureFakes.h"
#include "Platform/PasteboardType.h"
#include "Storage/FilePathCoding.h"

#include <gtest/gtest.h>

namespace {

const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n-png-bytes", 18);
const QByteArray tiff = QByteArray("II*\0-tiff-bytes", 15);
const QByteArray pdf = "%PDF-1.4 pdf-bytes";
const QByteArray rtf = "{\\rtf1\\ansi {\\b Bold} words}";

QString hashOf(const QByteArray& bytes) {
    return PasteboardClassifier::sha256Hex(bytes);
}

std::optional<NewClip> classify(const PasteboardSnapshot& snapshot,
                                const std::optional<QString>& sourceApp = QString("Editor")) {
    return PasteboardClassifier().classify(snapshot, sourceApp);
}

} // namespace

TEST(Classifier, Sha256HexIsTheLowercaseDigestOfTheBytes) {
    EXPECT_EQ(hashOf(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hashOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hashOf(QByteArray(1, '\0')),
              "6e340b9cffb37a989ca544e6bb780a2c78901d3fb33738768511a30617afa01d");
}

struct PrecedenceCase {
    const char* name;
    PasteboardSnapshot snapshot;
    std::optional<ClipboardItemType> type;
    std::optional<QByteArray> text;
    std::optional<QByteArray> blob;
    QByteArray hashInput;
};

TEST(Classifier, FirstRuleThatHoldsMakesTheClip) {
    const QUrl fileA = QUrl::fromLocalFile("/home/ana/a b.txt");
    const QUrl fileB = QUrl::fromLocalFile("/home/ana/ção.png");
    const QString bothFiles = FilePathCoding::encode({fileA, fileB});
    const std::vector<PrecedenceCase> cases = {
        {"files over their names and icon",
         {.string = "a b.txt", .imageData = png, .fileURLs = {fileA, fileB}},
         ClipboardItemType::file,
         bothFiles.toUtf8(),
         std::nullopt,
         bothFiles.toUtf8()},
        {"image over its caption",
         {.string = "caption", .imageData = png},
         ClipboardItemType::image,
         std::nullopt,
         png,
         png},
        {"TIFF image", {.imageData = tiff}, ClipboardItemType::image, std::nullopt, tiff, tiff},
        {"PDF over RTF and text",
         {.string = "words", .rtfData = rtf, .pdfData = pdf},
         ClipboardItemType::pdf,
         std::nullopt,
         pdf,
         pdf},
        {"RTF keeps the plain string it came with",
         {.string = "Bold words", .rtfData = rtf},
         ClipboardItemType::rtf,
         "Bold words",
         rtf,
         rtf},
        {"RTF with an empty string keeps it empty",
         {.string = "", .rtfData = rtf},
         ClipboardItemType::rtf,
         "",
         rtf,
         rtf},
        {"RTF without a string reads its text",
         {.rtfData = rtf},
         ClipboardItemType::rtf,
         "Bold words",
         rtf,
         rtf},
        {"unreadable RTF is kept without text",
         {.rtfData = "not rtf at all"},
         ClipboardItemType::rtf,
         std::nullopt,
         "not rtf at all",
         "not rtf at all"},
        {"plain text",
         {.string = "hello\n"},
         ClipboardItemType::text,
         "hello\n",
         std::nullopt,
         "hello\n"},
        {"a single blank is text",
         {.string = " "},
         ClipboardItemType::text,
         " ",
         std::nullopt,
         " "},
        {"an empty PNG hides the TIFF and defers to later rules",
         {.string = "caption", .imageData = QByteArray()},
         ClipboardItemType::text,
         "caption",
         std::nullopt,
         "caption"},
        {"empty RTF and PDF count as absent",
         {.string = "left over", .rtfData = QByteArray(), .pdfData = QByteArray()},
         ClipboardItemType::text,
         "left over",
         std::nullopt,
         "left over"},
        {"an empty string alone", {.string = ""}, std::nullopt, {}, {}, {}},
        {"nothing usable", {}, std::nullopt, {}, {}, {}},
        {"secret content", {.string = "hunter2", .isSecret = true}, std::nullopt, {}, {}, {}},
    };
    for (const PrecedenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<NewClip> clip = classify(c.snapshot);
        ASSERT_EQ(clip.has_value(), c.type.has_value());
        if (!clip)
            continue;
        EXPECT_EQ(clip->type, *c.type);
        EXPECT_EQ(clip->textContent, c.text);
        EXPECT_EQ(clip->blobData, c.blob);
        EXPECT_EQ(clip->contentHash, hashOf(c.hashInput));
        EXPECT_EQ(clip->sourceApp, QString("Editor"));
    }
}

TEST(Classifier, SourceAppIsPassedUnchanged) {
    const PasteboardSnapshot snapshot{.string = "x"};
    EXPECT_EQ(classify(snapshot, std::nullopt)->sourceApp, std::nullopt);
    EXPECT_EQ(classify(snapshot, QString(""))->sourceApp, QString(""));
}

TEST(Classifier, HashCarriesNoKind) {
    const QString path = "/home/ana/notes.txt";
    EXPECT_EQ(classify({.pdfData = "same bytes"})->contentHash,
              classify({.string = "same bytes"})->contentHash);
    EXPECT_EQ(classify({.fileURLs = {QUrl::fromLocalFile(path)}})->contentHash,
              classify({.string = path.toUtf8()})->contentHash);
}

TEST(Classifier, SameWordsWithOtherFormattingOrCompositionHashApart) {
    EXPECT_NE(classify({.string = "Bold", .rtfData = "{\\rtf1 {\\b Bold}}"})->contentHash,
              classify({.string = "Bold", .rtfData = "{\\rtf1 {\\i Bold}}"})->contentHash);

    const QString composed = QString::fromUtf8("caf\u00e9");
    const QString decomposed = QString::fromUtf8("cafe\u0301");
    ASSERT_EQ(composed.normalized(QString::NormalizationForm_C),
              decomposed.normalized(QString::NormalizationForm_C));
    EXPECT_EQ(classify({.string = composed.toUtf8()})->contentHash, hashOf(composed.toUtf8()));
    EXPECT_EQ(classify({.string = decomposed.toUtf8()})->contentHash, hashOf(decomposed.toUtf8()));
    EXPECT_NE(classify({.string = composed.toUtf8()})->contentHash,
              classify({.string = decomposed.toUtf8()})->contentHash);
}

TEST(Snapshot, ReadsEveryRepresentationInOrder) {
    FakePasteboard pasteboard;
    pasteboard.change({.fileURLs = {QUrl::fromLocalFile("/tmp/a")},
                       .string = "a",
                       .data = {{PasteboardType::rtf, rtf},
                                {PasteboardType::png, png},
                                {PasteboardType::tiff, tiff},
                                {PasteboardType::pdf, pdf}}});

    const PasteboardSnapshot snapshot = PasteboardClassifier::snapshot(pasteboard);

    // Every representation is read even though the file list alone decides the kind.
    EXPECT_EQ(pasteboard.reads(),
              QStringList({PasteboardType::passwordManagerHint, "fileURLs", "string",
                           PasteboardType::rtf, PasteboardType::png, PasteboardType::pdf}));
    EXPECT_EQ(snapshot.fileURLs, QList<QUrl>{QUrl::fromLocalFile("/tmp/a")});
    EXPECT_EQ(snapshot.string, QByteArray("a"));
    EXPECT_EQ(snapshot.rtfData, rtf);
    EXPECT_EQ(snapshot.imageData, png);
    EXPECT_EQ(snapshot.pdfData, pdf);
    EXPECT_FALSE(snapshot.isSecret);
}

TEST(Snapshot, TiffIsAskedForOnlyWhenNoPngIsOffered) {
    struct Case {
        const char* name;
        QMap<QString, QByteArray> data;
        std::optional<QByteArray> image;
        bool readsTiff;
    };
    const std::vector<Case> cases = {
        {"both", {{PasteboardType::png, png}, {PasteboardType::tiff, tiff}}, png, false},
        {"TIFF only", {{PasteboardType::tiff, tiff}}, tiff, true},
        {"empty PNG",
         {{PasteboardType::png, {}}, {PasteboardType::tiff, tiff}},
         QByteArray(),
         false},
        {"neither", {}, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePasteboard pasteboard;
        pasteboard.change({.data = c.data});
        const PasteboardSnapshot snapshot = PasteboardClassifier::snapshot(pasteboard);
        EXPECT_EQ(snapshot.imageData, c.image);
        EXPECT_EQ(pasteboard.reads().contains(PasteboardType::tiff), c.readsTiff);
        EXPECT_EQ(snapshot.fileURLs, QList<QUrl>());
        EXPECT_EQ(snapshot.string, std::nullopt);
    }
}

TEST(Snapshot, ContentMarkedSecretIsNotRead) {
    FakePasteboard pasteboard;
    pasteboard.change(
        {.string = "hunter2",
         .data = {{PasteboardType::passwordManagerHint, "secret"}, {PasteboardType::rtf, rtf}}});

    const PasteboardSnapshot snapshot = PasteboardClassifier::snapshot(pasteboard);

    EXPECT_TRUE(snapshot.isSecret);
    EXPECT_EQ(pasteboard.reads(), QStringList{PasteboardType::passwordManagerHint});
    EXPECT_EQ(snapshot.string, std::nullopt);
    EXPECT_EQ(snapshot.rtfData, std::nullopt);
    EXPECT_EQ(PasteboardClassifier().classify(snapshot, std::nullopt), std::nullopt);
}

TEST(Snapshot, SecretHintIsReadAsPasswordManagersWriteIt) {
    const std::vector<std::pair<QByteArray, bool>> hints = {
        {"secret", true},
        {"SECRET", true},
        {"Secret", true},
        {QByteArray("secret\0", 7), true},
        {QByteArray("secret\0\0", 8), true},
        {QByteArray(" secret \n\0", 10), true},
        {"accepted", false},
        {"secrets", false},
        {"not secret", false},
        {"", false},
    };
    for (const auto& [hint, secret] : hints) {
        SCOPED_TRACE(hint.toPercentEncoding().toStdString());
        FakePasteboard pasteboard;
        pasteboard.change(
            {.string = "hunter2", .data = {{PasteboardType::passwordManagerHint, hint}}});
        const PasteboardSnapshot snapshot = PasteboardClassifier::snapshot(pasteboard);
        EXPECT_EQ(snapshot.isSecret, secret);
        EXPECT_EQ(snapshot.string, secret ? std::nullopt : std::optional<QByteArray>("hunter2"));
    }
}
