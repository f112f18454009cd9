#include "Capture/RtfPlainTextReader.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>

namespace {

std::optional<QString> read(const char* rtf) {
    return RtfPlainTextReader::plainText(QByteArray(rtf));
}

QByteArray fixture(const char* name) {
    QFile file(QStringLiteral(QUILLBANK_TEST_DATA_DIR "/rtf/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name;
    return file.readAll();
}

QByteArray repeated(const char* piece, int times) {
    return QByteArray(piece).repeated(times);
}

struct Case {
    const char* name;
    const char* rtf;
    const char16_t* expected;
};

// Small documents, one rule each.
const Case cases[] = {
    {"plain words", R"({\rtf1 Hello, world})", u"Hello, world"},
    {"one space after a control word is its delimiter", R"({\rtf1\b Bold\b0  two})", u"Bold two"},
    {"a word ends at any non-letter", R"({\rtf1\b1x\i-1y\par-z})", u"xy\n-z"},
    {"CR and LF in the markup are not text", "{\\rtf1 a\r\nb\nc\r}", u"abc"},
    {"a raw tab is text", "{\\rtf1 a\tb}", u"a\tb"},
    {"escaped backslash and braces", R"({\rtf1 a\\b\{c\}d})", u"a\\b{c}d"},
    {"non-breaking space, optional and non-breaking hyphen", R"({\rtf1 a\~b co\-op x\_y})",
     u"a\u00A0b coop x\u2011y"},
    {"paragraph, line and a backslash before a line feed", "{\\rtf1 a\\par b\\line c\\\nd}",
     u"a\nb\nc\nd"},
    {"tab and symbol words",
     R"({\rtf1\tab\emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote\emspace\enspace})",
     u"\t\u2014\u2013\u2022\u2018\u2019\u201C\u201D\u2003\u2002"},
    {"unknown words and symbols add nothing", R"({\rtf1 a\frobnicate42  b\|\:c})", u"a bc"},
    {"hex escapes default to Windows-1252", R"({\rtf1 caf\'e9 \'80\'93x\'94})", u"café €“x”"},
    {"raw 8-bit bytes are read through the code page too", "{\\rtf1\\ansi caf\xe9}", u"café"},
    {"a hex escape needs two digits", R"({\rtf1 a\'4 b\'zzc})", u"a bzzc"},

    {"\\u with the default of one fallback character", R"({\rtf1 caf\u233?s})", u"cafés"},
    {"\\uc0 has no fallback", R"({\rtf1\uc0 caf\u233 s})", u"cafés"},
    {"\\uc2 skips two escapes", R"({\rtf1\uc2\u26085\'93\'fa!})", u"日!"},
    {"fallback skipping counts text bytes, not the delimiter", R"({\rtf1\uc2\u233 ab c})", u"é c"},
    {"a control word counts as one fallback character", R"({\rtf1\u8212\emdash x})", u"—x"},
    {"a group brace ends the fallback", R"({\rtf1\uc3\u233{x}y})", u"éxy"},
    {"\\uc belongs to its group", R"({\rtf1{\uc0\u233}\u233?})", u"éé"},
    {"negative \\u values are 16-bit units", R"({\rtf1\u-3913?\u-4?})", u"\uF0B7\uFFFC"},
    {"a surrogate pair from two escapes", R"({\rtf1\u-10179?\u-8704?!})", u"\U0001F600!"},
    {"a lone surrogate becomes U+FFFD", R"({\rtf1 a\u-10179?b\u-8704?})", u"a\uFFFDb\uFFFD"},
    {"a whole code point in one escape", R"({\rtf1\u128512?})", u"\U0001F600"},

    {"tables without text are skipped",
     R"({\rtf1{\fonttbl{\f0\fswiss Arial;}}{\colortbl;\red0\green0\blue0;}{\stylesheet{\s0 Normal;}}{\info{\title T}{\author A}}Text})",
     u"Text"},
    {"an old font table without entry groups",
     R"({\rtf1{\fonttbl\f0\fswiss Helvetica;\f1 Courier;}x})", u"x"},
    {"an ignorable destination is skipped whole, escaped braces too",
     R"({\rtf1{\*\unknown a\}b{c{d}}e\'7d}f})", u"f"},
    {"an ignorable mark before a known text word is skipped too", R"({\rtf1{\*\par x}y})", u"y"},
    {"a field shows its result, not its instruction",
     R"({\rtf1 See {\field{\*\fldinst HYPERLINK "https://x.example/" }{\fldrslt here}}.})",
     u"See here."},
    {"an object shows only its result",
     R"({\rtf1{\object\objemb{\*\objclass Word.Document}{\*\objdata 0105}hidden{\result shown}}})",
     u"shown"},
    {"a Unicode alternative wins over its 8-bit version",
     R"({\rtf1{\upr{caf\'e9 (ansi)}{\*\ud{caf\u233?}}}})", u"café"},
    {"headers, footers, footnotes and pictures are left out",
     R"({\rtf1{\header H}{\headerl H}{\footerf F}body{\footnote N}{\pict\pngblip 89504e47}.})",
     u"body."},
    {"list markers stay", R"({\rtf1{\listtext\'b7\tab}Item\par})", u"·\tItem\n"},
    {"table cells are tabs and a row is one line",
     R"({\rtf1\trowd\cellx1000\cellx2000\pard\intbl A\cell B\cell\row\pard C\par})", u"A\tB\nC\n"},

    {"binary data is skipped", "{\\rtf1 a\\bin3 }}{b}", u"ab"},
    {"binary data inside a skipped group may hold braces", "{\\rtf1{\\pict\\bin4 }}{{}x}", u"x"},
    {"binary data longer than the document cuts it off", R"({\rtf1 a\bin99 bc})", u"a"},

    {"\\ansicpg names the document's code page", R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8})",
     u"При"},
    {"a font's charset picks its code page",
     R"({\rtf1\ansi{\fonttbl{\f0\fcharset0 Arial;}{\f1\fcharset204 Arial Cyr;}}\f0 caf\'e9 \f1\'cf\'f0\'e8})",
     u"café При"},
    {"a charset-0 font follows the document's code page",
     R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fcharset0 Arial;}}\f0\'cf\'f0\'e8})", u"При"},
    {"a font's \\cpg wins over its charset",
     R"({\rtf1{\fonttbl{\f0\fcharset204\cpg1253 Greek;}}\f0\'e1})", u"α"},
    {"the default font applies until another is chosen, and after \\plain",
     R"({\rtf1\deff1{\fonttbl{\f0 Latin;}{\f1\fcharset204 Cyr;}}\'cf\f0\'cf\plain\'cf})", u"ПÏП"},
    {"a group's font ends with the group",
     R"({\rtf1{\fonttbl{\f0 Latin;}{\f1\fcharset204 Cyr;}}\f0{\f1\'cf}\'cf})", u"ПÏ"},
    {"two bytes make one double-byte character",
     R"({\rtf1{\fonttbl{\f0\fcharset128 MS Mincho;}}\f0\'82\'b1\'83A})", u"こア"},
    {"Mac and PC charsets", R"({\rtf1\mac caf\'8e})", u"café"},
    {"the PC 850 charset", R"({\rtf1\pca caf\'82})", u"café"},
    {"\\ansicpg wins over a later charset word", R"({\rtf1\ansicpg1251\ansi\'cf})", u"П"},
    {"an unknown code page reads as Windows-1252", R"({\rtf1\ansicpg99999 caf\'e9})", u"café"},
    {"undecodable bytes become U+FFFD",
     R"({\rtf1{\fonttbl{\f0\fcharset128 MS Mincho;}}\f0 a\'a0\'ffb})", u"a\uFFFD\uFFFDb"},

    {"text after the document's closing brace is not part of it", "{\\rtf1 a}b}{c}", u"a"},
    {"white space before the document", "\r\n \t{\\rtf1 x}", u"x"},
    {"\\rtf without a version", R"({\rtf x})", u"x"},
    {"a document cut off inside groups gives its text so far", R"({\rtf1 abc{\b def)", u"abcdef"},
    {"cut off inside a skipped group", R"({\rtf1 a{\*\foo b{c)", u"a"},
    {"cut off after a backslash or inside a hex escape", R"({\rtf1 a{\'e)", u"a"},
    {"cut off inside a double-byte character keeps what decodes",
     R"({\rtf1{\fonttbl{\f0\fcharset128 M;}}\f0 a\'82)", u"a\uFFFD"},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class ControlWordRules : public testing::TestWithParam<Case> {};

TEST_P(ControlWordRules, GiveTheDocumentsCharacters) {
    const Case& c = GetParam();
    const std::optional<QString> text = read(c.rtf);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, QString::fromUtf16(c.expected)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(RtfPlainTextReader, ControlWordRules, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return name;
                         });

TEST(RtfPlainTextReader, EmptyDocumentsGiveAnEmptyNonNullString) {
    for (const char* rtf : {R"({\rtf1})", R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\pard\plain})",
                            "{\\rtf1 {\\*\\generator x;}\r\n}"}) {
        const std::optional<QString> text = read(rtf);
        ASSERT_TRUE(text.has_value()) << rtf;
        EXPECT_TRUE(text->isEmpty()) << rtf;
        EXPECT_FALSE(text->isNull()) << rtf;
    }
}

TEST(RtfPlainTextReader, BytesThatAreNotAnRtfDocumentGiveNone) {
    const QByteArray notRtf[] = {
        QByteArray(),
        QByteArray("   \r\n"),
        QByteArray("Hello, world"),
        QByteArray("{\\rt"),
        QByteArray("{\\rtfoo hello}"),
        QByteArray("{ \\rtf1 hello}"),
        QByteArray("\\rtf1 hello}"),
        QByteArray("\xEF\xBB\xBF{\\rtf1 hello}"),
        QByteArray("<html><body>{\\rtf1 hello}</body></html>"),
        QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
    };
    for (const QByteArray& bytes : notRtf)
        EXPECT_FALSE(RtfPlainTextReader::plainText(bytes).has_value()) << bytes.toStdString();
}

TEST(RtfPlainTextReader, DeepNestingIsReadWithoutRecursion) {
    for (const int depth : {100'000, 1'000'000}) {
        const QByteArray rtf =
            "{\\rtf1 a" + repeated("{", depth) + "deep" + repeated("}", depth) + "z}";
        const std::optional<QString> text = RtfPlainTextReader::plainText(rtf);
        ASSERT_TRUE(text.has_value()) << depth;
        EXPECT_EQ(*text, QString("adeepz")) << depth;
    }
}

TEST(RtfPlainTextReader, DeepNestingWithAStateChangeAtEveryLevelRestoresEachState) {
    // Every level switches font, so every level saves a state of its own.
    const int depth = 100'000;
    const QByteArray rtf = "{\\rtf1{\\fonttbl{\\f0 Latin;}{\\f1\\fcharset204 Cyr;}}\\f0" +
                           repeated("{\\f1\\'cf{\\f0\\'cf", depth / 2) + "!" +
                           repeated("}", depth) + "\\'cf}";
    const std::optional<QString> text = RtfPlainTextReader::plainText(rtf);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, QString::fromUtf16(u"ПÏ").repeated(depth / 2) + QString::fromUtf16(u"!Ï"));
}

TEST(RtfPlainTextReader, DeepNestingInsideASkippedGroupIsCountedNotStored) {
    // More levels with distinct states than the reader would keep, were they not skipped.
    const int pairs = int(RtfPlainTextReader::maxDistinctGroupStates / 2) + 1;
    const QByteArray rtf =
        "{\\rtf1 a{\\*\\foo " + repeated("{\\f1 {\\f2 ", pairs) + repeated("}", 2 * pairs) + "}b}";
    EXPECT_EQ(RtfPlainTextReader::plainText(rtf), QString("ab"));
}

TEST(RtfPlainTextReader, NestingMoreDistinctStatesThanItKeepsGivesNone) {
    const int pairs = int(RtfPlainTextReader::maxDistinctGroupStates / 2) + 1;
    const QByteArray rtf = "{\\rtf1 a" + repeated("{\\uc0{\\uc1", pairs) + "b}";
    EXPECT_FALSE(RtfPlainTextReader::plainText(rtf).has_value());
}

TEST(RtfPlainTextReader, EveryCodePageOfAManyCodePageDocumentDecodesItsOwnBytes) {
    // More code pages than the reader keeps converters for, each taken up again several times.
    const int codePages[] = {437,  737,  775,  850,  852,  855,   857,   858,   860,   861,
                             862,  863,  865,  866,  869,  874,   1250,  1251,  1252,  1253,
                             1254, 1255, 1256, 1257, 1258, 10000, 10006, 10007, 10029, 10081};
    const auto alone = [](int codePage) {
        return RtfPlainTextReader::plainText("{\\rtf1\\ansi\\ansicpg" +
                                             QByteArray::number(codePage) + " \\'c0\\'e9}")
            .value_or(QString());
    };
    EXPECT_EQ(alone(1251), QString::fromUtf16(u"Ай"));
    EXPECT_EQ(alone(1253), QString::fromUtf16(u"ΐι"));
    EXPECT_EQ(alone(1252), QString::fromUtf16(u"Àé"));

    QByteArray rtf = "{\\rtf1\\ansi ";
    QString expected;
    for (int round = 0; round < 3; ++round) {
        for (const int codePage : codePages) {
            rtf += "\\ansicpg" + QByteArray::number(codePage) + " \\'c0\\'e9";
            expected += alone(codePage);
        }
    }
    // Thousands of code pages that do not exist read as Windows-1252.
    for (int i = 0; i < 5000; ++i)
        rtf += "\\ansicpg" + QByteArray::number(100000 + i) + "\\'e9";
    expected += QString(5000, u'é');
    rtf += "\\ansicpg1251\\'c0}";
    expected += QString::fromUtf16(u"А");
    EXPECT_EQ(RtfPlainTextReader::plainText(rtf), expected);
}

TEST(RtfPlainTextReader, StrayClosingBracesAndLongTokensDoNotHurt) {
    EXPECT_EQ(RtfPlainTextReader::plainText("{\\rtf1 a" + repeated("}", 100'000)), QString("a"));
    // A control word far longer than any real one, and a parameter far beyond 32 bits.
    EXPECT_EQ(RtfPlainTextReader::plainText("{\\rtf1 a\\" + repeated("x", 100'000) + " b}"),
              QString("ab"));
    EXPECT_EQ(RtfPlainTextReader::plainText("{\\rtf1\\uc" + repeated("9", 10'000) + " \\u233 " +
                                            repeated("z", 70'000) + "!}"),
              QString::fromUtf16(u"é") + QString(70'000 - 65'535, u'z') + QString("!"));
}

TEST(RtfPlainTextReaderFixtures, OfficeSuiteExport) {
    EXPECT_EQ(RtfPlainTextReader::plainText(fixture("office-suite-export.rtf")),
              QString::fromUtf16(u"Quarterly notes\n"
                                 u"The café on the corner opened its doors ahead of schedule — a "
                                 u"“soft” launch, as Müller put it.\n"
                                 u"See the menu for today’s specials:\n"
                                 u"•\tEspresso\n"
                                 u"•\tCrème brûlée\n"
                                 u"Item\tPrice\n"
                                 u"Croissant\t€ 2,40\n"
                                 u"Tel. 030\u2011555\u00A0010 — ask for Zoë.\n"));
}

TEST(RtfPlainTextReaderFixtures, WordProcessorExport) {
    EXPECT_EQ(RtfPlainTextReader::plainText(fixture("wordprocessor-export.rtf")),
              QString::fromUtf16(u"Minutes of the Planning Meeting\n"
                                 u"Attendees agreed to move the launch to Thursday. The résumé is "
                                 u"in the shared folder.\n"
                                 u"·\tBook the venue\n"
                                 u"·\tGreet the guests: Привет, Γειά and こんにちは\n"
                                 u"\n"
                                 u"Owner\tTask\n"
                                 u"Sam\tVenue\tby Friday\n"
                                 u"Details: minutes page (chart: Q1 sales)\n"));
}

TEST(RtfPlainTextReaderFixtures, WesternCodePage) {
    EXPECT_EQ(RtfPlainTextReader::plainText(fixture("western-cp1252.rtf")),
              QString::fromUtf16(u"Grüße aus Köln – „Straßenfest“ am Sonntag.\n"
                                 u"Là-bas, le naïf garçon a commandé un crêpe brûlée à 3,50 €…\n"
                                 u"¿Dónde está el baño? ¡Mañana!\n"));
}

TEST(RtfPlainTextReaderFixtures, CyrillicCodePage) {
    EXPECT_EQ(RtfPlainTextReader::plainText(fixture("cyrillic-cp1251.rtf")),
              QString::fromUtf16(u"Привет, мир! Съешь же ещё этих мягких французских булок.\n"
                                 u"Встреча в «Кофейне» — № 5\n"));
}

TEST(RtfPlainTextReaderFixtures, MangledDocumentsStillGiveWellFormedText) {
    const QByteArray original = fixture("wordprocessor-export.rtf");
    const char syntax[] = {'{', '}', '\\', '\'', '*', '-', '0', '9', ' ', 'u', 'b'};
    std::mt19937 random(20240314);
    for (int round = 0; round < 300; ++round) {
        QByteArray rtf = original;
        for (int change = 0; change < 20; ++change) {
            const qsizetype at = 6 + qsizetype(random() % quint32(rtf.size() - 6));
            rtf[at] = random() % 2 ? syntax[random() % sizeof syntax] : char(random() % 256);
        }
        const std::optional<QString> text = RtfPlainTextReader::plainText(rtf);
        ASSERT_TRUE(text.has_value()) << round;
        // No lone surrogate: the text survives a round trip through UTF-8.
        EXPECT_EQ(QString::fromUtf8(text->toUtf8()), *text) << round;
    }
}

TEST(RtfPlainTextReaderFixtures, EveryCutOfADocumentGivesAPrefixOfItsText) {
    const QByteArray rtf = fixture("office-suite-export.rtf");
    const QString whole = RtfPlainTextReader::plainText(rtf).value_or(QString());
    for (qsizetype cut = 5; cut < rtf.size(); cut += 7) {
        const std::optional<QString> text = RtfPlainTextReader::plainText(rtf.left(cut));
        ASSERT_TRUE(text.has_value()) << cut;
        // A cut inside \uN or \'hh may end the text one character early or differently.
        EXPECT_TRUE(whole.startsWith(text->left(std::max<qsizetype>(0, text->size() - 1))))
            << cut << ": " << text->toStdString();
    }
}

} // namespace
