#include "EnvironmentOverride.h"

#include "ProgramInfo/AppInfo.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

QStringList everythingUnder(const QString& path) {
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

TEST(AppInfo, SupportDirectoryIsInTheXdgDataHomeAndReadingItCreatesNothing) {
    QTemporaryDir dir;
    const QString dataHome = dir.filePath("data");
    EnvironmentOverride xdg("XDG_DATA_HOME", dataHome);
    EXPECT_EQ(AppInfo::supportDirectory(), dataHome + "/Quillbank");
    EXPECT_EQ(AppInfo::supportDirectory(), AppInfo::supportDirectory());
    EXPECT_TRUE(everythingUnder(dir.path()).isEmpty());
}

TEST(AppInfo, WithoutXdgDataHomeTheSupportDirectoryIsUnderTheHomeFolder) {
    QTemporaryDir home;
    EnvironmentOverride xdg("XDG_DATA_HOME", QString());
    EnvironmentOverride homeVariable("HOME", home.path());
    EXPECT_EQ(AppInfo::supportDirectory(), home.path() + "/.local/share/Quillbank");
    EXPECT_TRUE(everythingUnder(home.path()).isEmpty());
}

TEST(AppInfo, SupportUrlIsOneFixedWebAddress) {
    const QUrl url = AppInfo::supportURL();
    EXPECT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_FALSE(url.host().isEmpty());
    EXPECT_EQ(AppInfo::supportURL(), url);
}
