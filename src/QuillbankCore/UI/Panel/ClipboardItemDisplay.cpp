#include "ClipboardItemDisplay.h"

#include "Localization/LocalizationManager.h"
#include "Storage/FilePathCoding.h"

#include <QStringList>
#include <QUrl>

namespace {

// The blanks and line breaks trimmed from both ends of a title.
bool isTrimmed(char16_t c) {
    return (c >= 0x0009 && c <= 0x000D) || c == 0x0020 || c == 0x0085 || c == 0x00A0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

QString trimmed(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text.at(begin).unicode()))
        ++begin;
    while (end > begin && isTrimmed(text.at(end - 1).unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

// Up to the first line feed that is a line break of its own: a CR LF pair counts as one
// character and does not end the line.
QString firstLine(const QString& text) {
    qsizetype from = 0;
    for (;;) {
        const qsizetype lineFeed = text.indexOf(u'\n', from);
        if (lineFeed < 0)
            return text;
        if (lineFeed == 0 || text.at(lineFeed - 1) != u'\r')
            return text.first(lineFeed);
        from = lineFeed + 1;
    }
}

// The final component of the URL's path; a trailing separator does not count.
QString lastPathComponent(const QUrl& url) {
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    if (path == u"/")
        return path;
    return path.sliced(path.lastIndexOf(u'/') + 1);
}

QString text(const char* key) {
    return LocalizationManager::shared().string(QString::fromLatin1(key));
}

} // namespace

QString ClipboardItemDisplay::displayTitle(const ClipboardItem& item) {
    switch (item.type) {
    case ClipboardItemType::text:
    case ClipboardItemType::rtf: {
        const QString line = firstLine(trimmed(item.textContent.value_or(QString())));
        return line.isEmpty() ? text("item.empty") : line;
    }
    case ClipboardItemType::image:
        return text("type.image");
    case ClipboardItemType::pdf:
        return text("type.pdf");
    case ClipboardItemType::file: {
        QStringList names;
        for (const QUrl& url : FilePathCoding::decode(item.textContent.value_or(QString())))
            names.append(lastPathComponent(url));
        return names.isEmpty() ? text("type.file") : names.join(u", ");
    }
    }
    return QString();
}

QString ClipboardItemDisplay::typeLabel(ClipboardItemType type) {
    switch (type) {
    case ClipboardItemType::text:
        return text("type.text");
    case ClipboardItemType::rtf:
        return text("type.rtf");
    case ClipboardItemType::image:
        return text("type.image");
    case ClipboardItemType::file:
        return text("type.file");
    case ClipboardItemType::pdf:
        return text("type.pdf");
    }
    return QString();
}
