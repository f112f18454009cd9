// Texts read piece by piece: the counts a row shows and the search of a long text give what the
// whole text gives, wherever the pieces are cut.
#include "UI/Panel/SearchFolding.h"
#include "UI/Panel/StreamingTextSearch.h"
#include "UI/Panel/TextCounts.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Feeds `text` in pieces of `size` bytes.
template <class Scanner> void feedInPieces(Scanner& scanner, const QByteArray& text, int size) {
    for (qsizetype at = 0; at < text.size(); at += size)
        scanner.feed(QByteArrayView(text).sliced(at, std::min<qsizetype>(size, text.size() - at)));
}

TEST(TextCounts, LinesBetweenTheFirstAndLastCharacterThatIsNotBlank) {
    const struct {
        QString text;
        qint64 lines;
        qint64 pieces;
    } cases[] = {
        {u""_s, 0, 0},
        {u" \n\t\u3000 "_s, 0, 1},
        {u"one"_s, 1, 1},
        {u"\n\n  one  \n\n"_s, 1, 1},
        {u"a\nb"_s, 2, 1},
        {u"a\r\nb\rc\n\nd"_s, 5, 1},
        {u"a\u00A0\n\u2003b\n"_s, 2, 1},
        {u"é\nü\n😀"_s, 3, 1},
        {u"/a/x"_s + QChar(0) + u"/b/y"_s + QChar(0) + QChar(0) + u"/c"_s + QChar(0), 1, 3},
    };
    for (const auto& c : cases) {
        const QByteArray utf8 = c.text.toUtf8();
        for (const int size : {1, 2, 3, 1000}) {
            TextCounts counts;
            feedInPieces(counts, utf8, size);
            EXPECT_EQ(counts.lines(), c.lines) << c.text.toStdString() << " in pieces of " << size;
            EXPECT_EQ(counts.nonEmptyPieces(), c.pieces) << c.text.toStdString();
        }
    }
}

TEST(StreamingTextSearch, FindsWhatTheWholeFoldedTextHoldsWhereverThePiecesAreCut) {
    const QString text = u"Le café de l'ÉCOLE, straße 😀 ǅemal"_s;
    const QByteArray utf8 = text.toUtf8();
    for (const QString& query : {u"cafe de"_s, u"ecole"_s, u"strasse"_s, u"😀 dž"_s,
                                 u"l'é"_s, u"cafés"_s, u"xyz"_s}) {
        const bool expected = SearchFolding::fold(text).contains(SearchFolding::fold(query));
        for (const int size : {1, 2, 3, 5, 1000}) {
            StreamingTextSearch search(SearchFolding::foldToUtf8(query));
            feedInPieces(search, utf8, size);
            EXPECT_EQ(search.found(), expected)
                << query.toStdString() << " in pieces of " << size;
        }
    }
}

} // namespace
