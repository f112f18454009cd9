#pragma once

#include "Storage/ClipboardItem.h"
#include "Storage/ClipboardItemType.h"

#include <QDateTime>
#include <QSize>
#include <QString>

// The two texts a history row shows for an entry. Both are computed on every call in the current
// interface language; nothing is cached.
class ClipboardItemDisplay final {
public:
    ClipboardItemDisplay() = delete;

    // One line: for text and RTF entries the first line of the trimmed text ("item.empty" when
    // that is empty), for file entries the file names joined by ", " ("type.file" when there are
    // none), for images and PDFs the kind's name.
    static QString displayTitle(const ClipboardItem& item);
    // The same from the start of a text that goes on beyond it (`text` is then a prefix): a file
    // name cut at the end is left out.
    static QString displayTitle(ClipboardItemType type, const QString& text, bool textIsPrefix);

    // The title as it is drawn beside other text: directional overrides, embeddings and isolates
    // inside it replaced by U+FFFD, so that they show, and the whole wrapped in a first-strong
    // isolate, so that its direction neither takes from nor spills onto what surrounds it.
    static QString isolated(const QString& title);

    // What tells entries of one kind apart on the second line: "9 lines" for a text or RTF of
    // more than one line, "1280×800" for an image of known size, "3 files" for a list of several
    // files; empty otherwise.
    static QString detail(ClipboardItemType type, qint64 lines, qint64 files, QSize pixels);

    // How long ago `date` is from `now`, abbreviated ("5 min. ago"); "now" under a minute.
    static QString age(const QDateTime& date, const QDateTime& now);

    // The second line: the kind's name, the detail when there is one, and the age, joined by
    // " · ".
    static QString subtitle(const QString& typeLabel, const QString& detail, const QString& age);

    // The name of the kind: "type.text", "type.rtf", "type.image", "type.file" or "type.pdf".
    static QString typeLabel(ClipboardItemType type);
    static QString typeLabel(const ClipboardItem& item) { return typeLabel(item.type); }
};
