#include "PruningCandidates.h"

#include <algorithm>
#include <cstring>
#include <tuple>

PruningCandidates::PruningCandidates(size_t expected) {
    m_candidates.reserve(expected);
    m_texts.reserve(qsizetype(expected) * 40); // an id is 36 bytes
}

qsizetype PruningCandidates::append(QByteArrayView text) {
    const qsizetype offset = m_texts.size();
    m_texts.resize(offset + text.size());
    std::memcpy(m_texts.data() + offset, text.data(), size_t(text.size()));
    return offset;
}

void PruningCandidates::add(QByteArrayView id, std::optional<QByteArrayView> path, qint64 recency) {
    Candidate candidate{recency, m_candidates.size(), append(id), id.size(), 0, -1};
    if (path) {
        candidate.pathOffset = append(*path);
        candidate.pathLength = path->size();
    }
    m_candidates.push_back(candidate);
}

void PruningCandidates::moveOldestToFront(size_t count) {
    count = std::min(count, m_candidates.size());
    std::partial_sort(m_candidates.begin(), m_candidates.begin() + qsizetype(count),
                      m_candidates.end(), [](const Candidate& a, const Candidate& b) {
                          return std::tie(a.recency, a.order) < std::tie(b.recency, b.order);
                      });
}

QString PruningCandidates::id(size_t index) const {
    const Candidate& candidate = m_candidates[index];
    return QString::fromUtf8(m_texts.constData() + candidate.idOffset, candidate.idLength);
}

std::optional<QString> PruningCandidates::path(size_t index) const {
    const Candidate& candidate = m_candidates[index];
    if (candidate.pathLength < 0)
        return std::nullopt;
    return QString::fromUtf8(m_texts.constData() + candidate.pathOffset, candidate.pathLength);
}
