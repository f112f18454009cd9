#include "ClipboardItemDisplay.h"

#include "Localization/LocalizationManager.h"
#include "RelativeTimeFormatter.h"
#include "Storage/FilePathCoding.h"

#include <QLocale>
#include <QStringList>
#include <QUrl>

#include <memory>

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

QString ClipboardItemDisplay::displayTitle(ClipboardItemType type, const QString& text,
                                           bool textIsPrefix) {
    if (!textIsPrefix || type != ClipboardItemType::file) {
        ClipboardItem item;
        item.type = type;
        item.textContent = text;
        return displayTitle(item);
    }
    ClipboardItem item;
    item.type = type;
    item.textContent = text.first(qMax<qsizetype>(text.lastIndexOf(QChar(0)), 0));
    return displayTitle(item);
}

QString ClipboardItemDisplay::isolated(const QString& title) {
    QString shown;
    shown.reserve(title.size() + 2);
    shown.append(QChar(0x2068)); // FIRST STRONG ISOLATE
    for (const QChar c : title) {
        const char16_t u = c.unicode();
        const bool directional = (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
        shown.append(directional ? QChar(QChar::ReplacementCharacter) : c);
    }
    shown.append(QChar(0x2069)); // POP DIRECTIONAL ISOLATE
    return shown;
}

QString ClipboardItemDisplay::detail(ClipboardItemType type, qint64 lines, qint64 files,
                                     QSize pixels) {
    const QLocale locale(AppLanguages::rawValue(LocalizationManager::shared().language()));
    switch (type) {
    case ClipboardItemType::text:
    case ClipboardItemType::rtf:
        // The count is at least two: the plural form is the only one needed.
        if (lines > 1)
            return text("item.lines").replace(QStringLiteral("%1"), locale.toString(lines));
        return QString();
    case ClipboardItemType::file:
        if (files > 1)
            return text("item.files").replace(QStringLiteral("%1"), locale.toString(files));
        return QString();
    case ClipboardItemType::image:
        if (pixels.isValid() && !pixels.isEmpty())
            return QStringLiteral("%1\u00D7%2").arg(pixels.width()).arg(pixels.height());
        return QString();
    case ClipboardItemType::pdf:
        return QString();
    }
    return QString();
}

QString ClipboardItemDisplay::age(const QDateTime& date, const QDateTime& now) {
    if (date.isValid() && now.isValid() && qAbs(date.secsTo(now)) < 60)
        return text("time.now");
    const QString locale = AppLanguages::rawValue(LocalizationManager::shared().language());
    // ICU's set-up costs more than a row's painting: one formatter per language.
    static std::unique_ptr<RelativeTimeFormatter> formatter;
    if (!formatter || formatter->localeIdentifier() != locale)
        formatter = std::make_unique<RelativeTimeFormatter>(locale);
    return formatter->format(date, now);
}

QString ClipboardItemDisplay::subtitle(const QString& typeLabel, const QString& detail,
                                       const QString& age) {
    static const QString separator = QStringLiteral(" \u00B7 ");
    return detail.isEmpty() ? typeLabel + separator + age
                            : typeLabel + separator + detail + separator + age;
}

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
