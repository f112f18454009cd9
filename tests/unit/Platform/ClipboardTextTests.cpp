#include "Platform/ClipboardText.h"

#include <QRandomGenerator>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace {

// What the history stored for an offered text while the reader decoded it into a QString.
QByteArray decodedFromUtf8(const QByteArray& bytes) {
    return QString::fromUtf8(bytes).toUtf8();
}

QByteArray decodedFromLatin1(const QByteArray& bytes) {
    return QString::fromLatin1(bytes).toUtf8();
}

} // namespace

TEST(ClipboardText, Utf8TextComesOutAsTheDecoderMadeIt) {
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"ASCII", "plain words\n"},
        {"non-ASCII", "olá, café ✓ \xF0\x9F\x98\x80 日本"},
        {"NUL inside", QByteArray("a\0b", 3)},
        {"empty", ""},
        {"noncharacters", "\xEF\xBF\xBE\xEF\xBF\xBF"},
        {"byte order mark at the start", "\xEF\xBB\xBFmarked"},
        {"two marks at the start", "\xEF\xBB\xBF\xEF\xBB\xBFmarked"},
        {"byte order mark inside", "in \xEF\xBB\xBF the middle"},
        {"a stray byte", "caf\xE9 in Latin-1"},
        {"0xFF", "\xFF\xFE text"},
        {"a lone continuation byte", "a\x80z"},
        {"a sequence cut short", "ol\xC3 and \xE2\x82"},
        {"a sequence cut at the end", "end \xF0\x9F\x98"},
        {"an overlong form", "\xC0\xAF and \xE0\x80\xAF"},
        {"a surrogate", "\xED\xA0\x80\xED\xB0\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80"},
        {"invalid after a byte order mark", "\xEF\xBB\xBF\xFF"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const QByteArray text = ClipboardText::fromUtf8(bytes);
        EXPECT_EQ(text.toHex(' '), decodedFromUtf8(bytes).toHex(' '));
        EXPECT_TRUE(QByteArrayView(text).isValidUtf8());
    }
}

TEST(ClipboardText, RandomBytesComeOutAsTheDecoderMadeThem) {
    // Mostly bytes that start, continue or break sequences, so that every path is taken.
    const char pieces[] =
        "\x41\xC2\xDF\xE0\xED\xEF\xF0\xF4\x80\xBF\xA0\x9F\x90\x8F\xC0\xF5\xFF\xBB";
    QRandomGenerator random(15);
    for (int i = 0; i < 20000; ++i) {
        QByteArray bytes;
        for (int n = random.bounded(1, 12); n > 0; --n)
            bytes += random.bounded(4) ? pieces[random.bounded(int(sizeof(pieces)) - 1)]
                                       : char(random.bounded(256));
        ASSERT_EQ(ClipboardText::fromUtf8(bytes), decodedFromUtf8(bytes)) << bytes.toHex().data();
    }
}

TEST(ClipboardText, Latin1TextBecomesItsUtf8Form) {
    QByteArray everyByte(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        everyByte[i] = char(i);
    for (const QByteArray& bytes : {QByteArray("plain"), QByteArray("caf\xE9 \xFF"), everyByte})
        EXPECT_EQ(ClipboardText::fromLatin1(bytes), decodedFromLatin1(bytes));
}
