#include "LocalizationManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>

namespace {

// The language the bundle itself falls back to when it has none of the desktop's languages.
const QString developmentLanguage = QStringLiteral("en");

} // namespace

LocalizationManager& LocalizationManager::shared() {
    // Created once, thread-safely, and never released.
    static LocalizationManager* const instance = new LocalizationManager(locateResourceBundle());
    return *instance;
}

LocalizationManager::LocalizationManager(const QString& resourceBundlePath,
                                         const QStringList& systemLanguages, QObject* parent)
    : QObject(parent)
    , m_resourceBundlePath(resourceBundlePath) {
    QStringList preferred = systemLanguages;
    preferred.append(developmentLanguage);
    for (const QString& code : preferred) {
        if (const std::optional<QString> folder = localizedBundle(code)) {
            m_bundleTable = loadTable(*folder);
            break;
        }
    }
    m_table = m_bundleTable;
}

void LocalizationManager::setLanguage(AppLanguage language) {
    m_language = language;
    const std::optional<QString> folder = localizedBundle(AppLanguages::rawValue(language));
    // Not the previous language's table: the bundle's own choice.
    m_table = folder ? loadTable(*folder) : m_bundleTable;
    emit languageChanged(m_language);
}

QString LocalizationManager::string(const QString& key) const {
    return m_table.value(key, key);
}

QString LocalizationManager::string(const QString& key, qint64 argument) const {
    const QString singular = key + QStringLiteral(".one");
    QString text = argument == 1 && m_table.contains(singular) ? m_table.value(singular) : string(key);
    return text.replace(QStringLiteral("%1"), QString::number(argument));
}

// The language's folder: the code as given, in lower case, or its first two characters.
std::optional<QString> LocalizationManager::localizedBundle(const QString& languageCode) const {
    const QDir bundle(m_resourceBundlePath);
    for (const QString& candidate : {languageCode, languageCode.toLower(), languageCode.left(2)}) {
        if (candidate.isEmpty())
            continue;
        const QString path = bundle.filePath(candidate + QStringLiteral(".lproj"));
        if (QFileInfo(path).isDir())
            return path;
    }
    return std::nullopt;
}

// A missing or unreadable table has no texts, so every key shows itself.
LocalizationManager::StringTable LocalizationManager::loadTable(const QString& lprojPath) {
    QFile file(QDir(lprojPath).filePath(QStringLiteral("Localizable.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    StringTable table;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString())
            table.insert(it.key(), it.value().toString());
    }
    return table;
}

QString LocalizationManager::applicationBundlePath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/" QUILLBANK_BUNDLE_NAME);
}

QString LocalizationManager::buildTreeBundlePath() {
    return QStringLiteral(QUILLBANK_BUILD_TREE_BUNDLE);
}

QString LocalizationManager::locateResourceBundle(const QString& first, const QString& second) {
    for (const QString& path : {first, second}) {
        if (QFileInfo(path).isDir())
            return path;
    }
    const QString message = QStringLiteral("could not load resource bundle: from ") + first +
                            QStringLiteral(" or ") + second;
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    // Nothing can be shown without the texts; end at once, without running exit handlers while
    // the application object is still alive.
    std::_Exit(EXIT_FAILURE);
}
