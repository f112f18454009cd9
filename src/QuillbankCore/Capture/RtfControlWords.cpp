#include "RtfControlWords.h"

#include <algorithm>
#include <array>

namespace {

struct Entry {
    std::string_view name;
    RtfWord word;
};

using K = RtfWordKind;

constexpr Entry character(std::string_view name, char16_t c) {
    return {name, {K::Character, c}};
}
constexpr Entry skipped(std::string_view name) {
    return {name, {K::SkippedDestination, 0}};
}
constexpr Entry kind(std::string_view name, K k, char16_t value = 0) {
    return {name, {k, value}};
}

// Sorted by name (checked below) for a binary search.
constexpr auto table = std::to_array<Entry>({
    skipped("aftncn"),
    skipped("aftnsep"),
    skipped("aftnsepc"),
    skipped("annotation"),
    kind("ansi", K::DocumentCharset, 1252),
    kind("ansicpg", K::DocumentCodePage),
    skipped("atnauthor"),
    skipped("atndate"),
    skipped("atnicn"),
    skipped("atnid"),
    skipped("atnref"),
    skipped("atntime"),
    kind("bin", K::Binary),
    skipped("bkmkend"),
    skipped("bkmkstart"),
    character("bullet", u'\u2022'),
    kind("cell", K::TableCell),
    skipped("colorschememapping"),
    skipped("colortbl"),
    character("column", u'\n'),
    kind("cpg", K::FontCodePage),
    skipped("datastore"),
    kind("deff", K::DefaultFont),
    skipped("do"),
    skipped("docvar"),
    character("emdash", u'\u2014'),
    character("emspace", u'\u2003'),
    character("endash", u'\u2013'),
    character("enspace", u'\u2002'),
    kind("f", K::Font),
    skipped("fchars"),
    kind("fcharset", K::FontCharset),
    skipped("filetbl"),
    skipped("fldinst"),
    kind("fonttbl", K::FontTable),
    skipped("footer"),
    skipped("footerf"),
    skipped("footerl"),
    skipped("footerr"),
    skipped("footnote"),
    skipped("ftncn"),
    skipped("ftnsep"),
    skipped("ftnsepc"),
    skipped("generator"),
    skipped("header"),
    skipped("headerf"),
    skipped("headerl"),
    skipped("headerr"),
    skipped("info"),
    skipped("latentstyles"),
    skipped("lchars"),
    character("ldblquote", u'\u201C'),
    character("line", u'\n'),
    skipped("listoverridetable"),
    skipped("listtable"),
    character("lquote", u'\u2018'),
    character("ltrmark", u'\u200E'),
    kind("mac", K::DocumentCharset, 10000),
    skipped("mmathPr"),
    kind("nestcell", K::TableCell),
    skipped("nonshppict"),
    skipped("objalias"),
    skipped("objclass"),
    skipped("objdata"),
    kind("object", K::AlternativeWrapper),
    skipped("objname"),
    skipped("objsect"),
    skipped("objtime"),
    character("page", u'\n'),
    character("par", u'\n'),
    kind("pc", K::DocumentCharset, 437),
    kind("pca", K::DocumentCharset, 850),
    skipped("pgdsctbl"),
    skipped("pict"),
    kind("plain", K::Plain),
    skipped("pn"),
    skipped("pntxta"),
    skipped("pntxtb"),
    character("qmspace", u'\u2005'),
    character("rdblquote", u'\u201D'),
    kind("result", K::AlternativeText),
    skipped("revtbl"),
    kind("row", K::TableRowEnd),
    character("rquote", u'\u2019'),
    skipped("rsidtbl"),
    character("rtlmark", u'\u200F'),
    skipped("rxe"),
    character("sect", u'\n'),
    skipped("shpinst"),
    skipped("stylesheet"),
    character("tab", u'\t'),
    skipped("tc"),
    skipped("template"),
    skipped("themedata"),
    skipped("txe"),
    kind("u", K::Unicode),
    kind("uc", K::UnicodeSkip),
    kind("ud", K::AlternativeText),
    kind("upr", K::AlternativeWrapper),
    skipped("userprops"),
    skipped("xe"),
    skipped("xmlnstbl"),
    character("zwbo", u'\u200B'),
    character("zwj", u'\u200D'),
    character("zwnbo", u'\u2060'),
    character("zwnj", u'\u200C'),
});

static_assert(std::is_sorted(table.begin(), table.end(),
                             [](const Entry& a, const Entry& b) { return a.name < b.name; }));

} // namespace

RtfWord RtfControlWords::lookup(std::string_view word) {
    const auto it = std::lower_bound(table.begin(), table.end(), word,
                                     [](const Entry& e, std::string_view w) { return e.name < w; });
    if (it == table.end() || it->name != word)
        return {};
    return it->word;
}
