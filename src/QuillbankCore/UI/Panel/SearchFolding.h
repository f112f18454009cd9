#pragma once

#include <QString>

// The form in which the panel's search compares texts: case and diacritics removed, so that
// "ecole" finds "École" and "e" followed by a combining acute accent finds "é". Width is kept
// (a full-width letter stays apart from its narrow form) and nothing is trimmed. The query and
// the texts go through the same function.
class SearchFolding final {
public:
    SearchFolding() = delete;

    // Canonical decomposition, case folding, then every non-spacing mark dropped. A text that is
    // already folded comes back as the same shared string, without a copy.
    static QString fold(const QString& text);
};
