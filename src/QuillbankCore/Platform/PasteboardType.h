#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The clipboard representations that capture reads and paste-back writes, by MIME type.
namespace PasteboardType {

inline const QString string = QStringLiteral("text/plain");
inline const QString fileURLs = QStringLiteral("text/uri-list");
// Files as file managers copy and paste them: "copy", then one URI a line.
inline const QString gnomeCopiedFiles = QStringLiteral("x-special/gnome-copied-files");
inline const QString rtf = QStringLiteral("text/rtf");
inline const QString png = QStringLiteral("image/png");
inline const QString tiff = QStringLiteral("image/tiff");
inline const QString pdf = QStringLiteral("application/pdf");
// Set by password managers next to a password they copy; "secret" asks clipboard histories to
// keep the content out of their records.
inline const QString passwordManagerHint = QStringLiteral("x-kde-passwordManagerHint");

// The names under which programs offer a representation, the usual one first.
inline QList<QByteArray> namesOf(const QString& type) {
    QList<QByteArray> names = {type.toUtf8()};
    // Programs name RTF either way.
    if (type == rtf)
        names << "application/rtf";
    return names;
}

} // namespace PasteboardType
