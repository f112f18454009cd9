// Prints where the shared LocalizationManager found the resource bundle and one of its texts;
// with "locate <first> <second>", what locateResourceBundle() makes of those two paths.
#include "Localization/LocalizationManager.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args[1] == QLatin1String("locate")) {
        std::printf("%s\n",
                    qPrintable(LocalizationManager::locateResourceBundle(args[2], args[3])));
        return 0;
    }
    LocalizationManager& manager = LocalizationManager::shared();
    manager.setLanguage(AppLanguage::english);
    std::printf("%s\n%s\n", qPrintable(manager.resourceBundlePath()),
                qPrintable(manager.string(QStringLiteral("menu.quit"))));
    return 0;
}
