#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The form in which the panel's search compares texts: case and diacritics removed, so that
// "ecole" finds "École" and "e" followed by a combining acute accent finds "é". Width is kept
// (a full-width letter stays apart from its narrow form) and nothing is trimmed. The query and
// the texts go through the same function.
class SearchFolding final {
public:
    SearchFolding() = delete;

    // Canonical decomposition, full case folding, decomposition again, then every non-spacing
    // mark dropped; in UTF-8, the form the search works on. Linear in the length of the text.
    static QByteArray foldToUtf8(const QString& text);
    // The same for UTF-8 input, which must end on a character boundary; malformed bytes fold as
    // U+FFFD does.
    static QByteArray foldUtf8(QByteArrayView utf8);
    // The same as a QString.
    static QString fold(const QString& text);

    // Whether the UTF-8 text `folded` holds `foldedQuery`. Both come from foldToUtf8(): a match
    // of well-formed UTF-8 always starts and ends on character boundaries.
    static bool contains(QByteArrayView folded, QByteArrayView foldedQuery);
};
