#pragma once

#include "Utf8Chunks.h"

#include <QByteArray>
#include <QByteArrayView>

// Whether a text that is read piece by piece holds a query, compared folded as the panel's filter
// compares (SearchFolding). Only the current piece and a few bytes before it are held, so a text
// of any length is searched in little memory; a match across two pieces is found.
class StreamingTextSearch final {
public:
    // `foldedQuery` as SearchFolding::foldToUtf8() gives it.
    explicit StreamingTextSearch(QByteArray foldedQuery);

    // Searches the next piece of UTF-8 text (cut anywhere); true once the query has been found.
    bool feed(QByteArrayView piece);
    bool found() const { return m_found; }

private:
    QByteArray m_query;
    Utf8Chunks m_chunks;
    // The end of the folded text so far, where a match that the next piece completes begins.
    QByteArray m_tail;
    bool m_found = false;
};
