#pragma once

#include <QList>
#include <QString>

#include <optional>

// The removals that the database had not taken when the program ended, kept in a small file of
// their own beside the history so that the next start does them: one line per removal, in the
// order they were asked for, an entry's id or "*" for the whole history. The file is readable by
// its owner alone and always replaced whole.
class PendingRemovalsFile final {
public:
    // One removal: an entry, or every entry when `id` is none.
    struct Removal {
        std::optional<QString> id;
        friend bool operator==(const Removal&, const Removal&) = default;
    };

    explicit PendingRemovalsFile(QString path);

    // The removals in the file; none when there is no file (an empty one is removed). A file that
    // cannot be read or is not such a list is set aside under the same name with ".broken"
    // appended, and stderr says so: its removals are not guessed at, and it is not read again at
    // every start.
    QList<Removal> read() const;
    // Replaces the file with `removals`, or removes it when there are none. False, with one line
    // on stderr, when it cannot.
    bool write(const QList<Removal>& removals) const;

private:
    QString m_path;
};
