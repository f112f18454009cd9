#include "QtPrinters.h"

#include "UI/Panel/SearchFolding.h"

#include <gtest/gtest.h>

#include <string>

using namespace Qt::StringLiterals;

namespace {

struct FoldCase {
    QString text;
    QString folded;
};

void PrintTo(const FoldCase& c, std::ostream* out) {
    *out << '"' << c.text.toStdString() << "\" (" << c.text.size() << " units)";
}

class FoldTest : public testing::TestWithParam<FoldCase> {};

TEST_P(FoldTest, RemovesCaseAndMarksButNotWidth) {
    EXPECT_EQ(SearchFolding::fold(GetParam().text), GetParam().folded);
    EXPECT_EQ(SearchFolding::foldToUtf8(GetParam().text), GetParam().folded.toUtf8());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FoldTest,
    testing::Values(FoldCase{u""_s, u""_s}, FoldCase{u"plain text"_s, u"plain text"_s},
                    FoldCase{u"  Mixed CASE  "_s, u"  mixed case  "_s},
                    FoldCase{u"École"_s, u"ecole"_s}, FoldCase{u"e\u0301cole"_s, u"ecole"_s},
                    FoldCase{u"São Paulo"_s, u"sao paulo"_s},
                    FoldCase{u"\u212Bngstr\u00F6m"_s, u"angstrom"_s},
                    FoldCase{u"\u0130stanbul"_s, u"istanbul"_s},
                    FoldCase{u"Straße"_s, u"strasse"_s}, FoldCase{u"\uFB01nance"_s, u"finance"_s},
                    FoldCase{u"ΟΔΥΣΣΕΥΣ"_s, u"οδυσσευσ"_s},
                    // Full-width letters lose their case, not their width.
                    FoldCase{u"\uFF21\uFF22c"_s, u"\uFF41\uFF42c"_s},
                    // Spacing marks and characters outside the first plane stay.
                    FoldCase{u"\U0001D400 \U0001F600"_s, u"\U0001D400 \U0001F600"_s},
                    FoldCase{u"\u0915\u093F"_s, u"\u0915\u093F"_s}));

TEST(SearchFoldingTest, ALongTextFullOfAccentsFolds) {
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += u"Ça é à "_s;
    const QString folded = SearchFolding::fold(text);
    EXPECT_EQ(folded.size(), 20000 * 7);
    EXPECT_TRUE(folded.startsWith(u"ca e a ca"_s));
}

// Every length of text and query around the sixteen-byte blocks the search works in, with the
// query at every place, and again with its first or last byte changed so it is nowhere.
TEST(SearchFoldingTest, ContainsFindsTheQueryAtEveryPlace) {
    for (int length = 0; length <= 50; ++length) {
        std::string text;
        for (int i = 0; i < length; ++i)
            text += char('a' + (i * 7) % 13);
        for (int n = 1; n <= 20 && n <= length; ++n) {
            for (int at = 0; at + n <= length; ++at) {
                std::string query = text.substr(at, n);
                const bool expected = text.find(query) != std::string::npos;
                ASSERT_EQ(SearchFolding::contains(text, query), expected) << text << " / " << query;
                for (const int changed : {0, n - 1}) {
                    std::string missing = query;
                    missing[changed] = 'z';
                    ASSERT_FALSE(SearchFolding::contains(text, missing))
                        << text << " / " << missing;
                }
            }
        }
        EXPECT_TRUE(SearchFolding::contains(text, ""));
        EXPECT_FALSE(SearchFolding::contains(text, text + "a"));
    }
}

} // namespace
