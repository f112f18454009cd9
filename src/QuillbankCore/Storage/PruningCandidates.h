#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

// Every history row as the trim sees it: its id, its blob file name and its recency (the later of
// its copy and its last use). The texts of all rows share one buffer, so that reading a history of
// ten thousand rows allocates next to nothing.
class PruningCandidates final {
public:
    explicit PruningCandidates(size_t expected);

    void add(QByteArrayView id, std::optional<QByteArrayView> path, qint64 recency);

    size_t size() const { return m_candidates.size(); }

    // Puts the `count` candidates of oldest recency first, oldest first; candidates of equal
    // recency keep the order in which they were added, as a stable sort would.
    void moveOldestToFront(size_t count);

    QString id(size_t index) const;
    std::optional<QString> path(size_t index) const;

private:
    struct Candidate {
        qint64 recency;
        size_t order;
        qsizetype idOffset;
        qsizetype idLength;
        qsizetype pathOffset;
        qsizetype pathLength; // -1 when the row has no file name
    };

    qsizetype append(QByteArrayView text);

    std::vector<Candidate> m_candidates;
    QByteArray m_texts;
};
