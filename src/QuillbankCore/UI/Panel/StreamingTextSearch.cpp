#include "StreamingTextSearch.h"

#include "SearchFolding.h"

#include <utility>

StreamingTextSearch::StreamingTextSearch(QByteArray foldedQuery)
    : m_query(std::move(foldedQuery))
    , m_found(m_query.isEmpty()) {}

bool StreamingTextSearch::feed(QByteArrayView piece) {
    if (m_found)
        return true;
    // Folding is done character by character, so folding the pieces one by one gives the folded
    // whole.
    const QByteArray folded = m_tail + SearchFolding::foldUtf8(m_chunks.take(piece));
    m_found = SearchFolding::contains(folded, m_query);
    const qsizetype keep = std::min<qsizetype>(folded.size(), m_query.size() - 1);
    m_tail = folded.right(keep);
    return m_found;
}
