#include "Preferences/InMemoryUserDefaults.h"
#include "Preferences/JsonFileUserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString fixture(const char* name) {
    return QStringLiteral(QUILLBANK_TEST_DATA_DIR "/preferences/") + QString::fromUtf8(name);
}

} // namespace

TEST(JsonFileUserDefaults, RoundTripKeepsNumbersTextsAndBooleansApart) {
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs/preferences.json");
    {
        JsonFileUserDefaults defaults(path);
        defaults.setInteger("limit", 700);
        defaults.setInteger("widest", 4294967295);
        defaults.setBoolean("flag", false);
        defaults.setObject("text", QStringLiteral("700"));
        defaults.setObject("empty", QString(""));
        defaults.setObject("ratio", 1.5);
    }
    // Only the file itself is left behind: the atomic writes leave no temporary files.
    EXPECT_EQ(QDir(dir.filePath("prefs")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"preferences.json"});

    JsonFileUserDefaults reread(path);
    EXPECT_EQ(reread.object("limit").typeId(), QMetaType::LongLong);
    EXPECT_EQ(reread.object("limit").toLongLong(), 700);
    EXPECT_EQ(reread.object("widest").toLongLong(), 4294967295);
    EXPECT_EQ(reread.object("flag").typeId(), QMetaType::Bool);
    EXPECT_FALSE(reread.object("flag").toBool());
    EXPECT_EQ(reread.object("text").typeId(), QMetaType::QString);
    EXPECT_EQ(reread.string("text"), "700");
    EXPECT_FALSE(reread.string("empty").isNull());
    EXPECT_EQ(reread.string("empty"), "");
    EXPECT_EQ(reread.object("ratio").toDouble(), 1.5);
    EXPECT_FALSE(reread.object("absent").isValid());

    const QJsonObject json = QJsonDocument::fromJson(readAll(path)).object();
    EXPECT_TRUE(json.value("limit").isDouble());
    EXPECT_TRUE(json.value("flag").isBool());
    EXPECT_TRUE(json.value("text").isString());
}

TEST(JsonFileUserDefaults, LivesInTheConfigHomeAndIsCreatedOnlyByAWrite) {
    QTemporaryDir dir;
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    const QString expected = dir.path() + "/Quillbank/preferences.json";
    EXPECT_EQ(JsonFileUserDefaults::defaultPath(), expected);
    {
        JsonFileUserDefaults defaults;
        EXPECT_FALSE(defaults.object("language").isValid());
        EXPECT_FALSE(QFile::exists(expected));
        defaults.setObject("language", QStringLiteral("en"));
    }
    EXPECT_EQ(JsonFileUserDefaults().string("language"), "en");
    qputenv("XDG_CONFIG_HOME", previous);
}

TEST(JsonFileUserDefaults, UnreadableFileReadsEmptyAndIsKeptAsideAtTheFirstWrite) {
    for (const char* name : {"truncated.json", "array.json", "empty"}) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.json");
        const QByteArray original =
            QByteArray(name) == "empty" ? QByteArray() : readAll(fixture(name));
        writeAll(path, original);

        JsonFileUserDefaults defaults(path);
        EXPECT_FALSE(defaults.object("historyLimit").isValid());
        EXPECT_FALSE(defaults.object("language").isValid());
        EXPECT_EQ(readAll(path), original);
        EXPECT_FALSE(QFile::exists(path + ".broken"));

        defaults.setInteger("historyLimit", 300);
        EXPECT_EQ(readAll(path + ".broken"), original);
        const QJsonObject json = QJsonDocument::fromJson(readAll(path)).object();
        EXPECT_EQ(json, QJsonObject({{"historyLimit", 300}}));

        // The good file written since is not copied over the kept one.
        defaults.setBoolean("launchAtLogin", true);
        EXPECT_EQ(readAll(path + ".broken"), original);
        EXPECT_EQ(JsonFileUserDefaults(path).object("historyLimit").toLongLong(), 300);
    }
}

TEST(JsonFileUserDefaults, OnlyARegularFileOfSaneSizeIsReadAndARefusedOneIsMovedAsideUnopened) {
    const QByteArray json = R"({"language": "en"})";
    // Valid JSON padded with spaces to the given size.
    const auto padded = [&](qint64 size) { return json + QByteArray(size - json.size(), ' '); };
    struct Case {
        const char* name;
        std::function<void(const QString& path, const QString& dir)> make;
        bool read;
    };
    const Case cases[] = {
        {"link to /dev/zero",
         [](const QString& path, const QString&) { ASSERT_TRUE(QFile::link("/dev/zero", path)); },
         false},
        {"FIFO without a writer",
         [](const QString& path, const QString&) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         },
         false},
        {"folder", [](const QString& path, const QString&) { ASSERT_TRUE(QDir().mkdir(path)); },
         false},
        {"file past the size limit",
         [&](const QString& path, const QString&) {
             writeAll(path, padded(JsonFileUserDefaults::maximumFileSize + 1));
         },
         false},
        {"file at the size limit",
         [&](const QString& path, const QString&) {
             writeAll(path, padded(JsonFileUserDefaults::maximumFileSize));
         },
         true},
        {"link to a regular file",
         [&](const QString& path, const QString& dir) {
             writeAll(dir + "/elsewhere.json", json);
             ASSERT_TRUE(QFile::link(dir + "/elsewhere.json", path));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.json");
        c.make(path, dir.path());
        const QFileInfo before(path);

        JsonFileUserDefaults defaults(path);
        EXPECT_EQ(defaults.string("language"), c.read ? "en" : QString());
        // Reading leaves the entry as it was.
        const QFileInfo after(path);
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.symLinkTarget(), before.symLinkTarget());
        EXPECT_EQ(after.isFile(), before.isFile());
        EXPECT_EQ(after.size(), before.size());
        if (c.read)
            continue;

        // The first write moves the refused entry aside as it is and writes a regular file.
        defaults.setInteger("historyLimit", 300);
        const QFileInfo kept(path + ".broken");
        EXPECT_EQ(kept.isSymLink(), before.isSymLink());
        EXPECT_EQ(kept.symLinkTarget(), before.symLinkTarget());
        EXPECT_EQ(kept.isDir(), before.isDir());
        EXPECT_EQ(kept.size(), before.size());
        const QFileInfo written(path);
        EXPECT_TRUE(written.isFile() && !written.isSymLink());
        EXPECT_EQ(JsonFileUserDefaults(path).object("historyLimit").toLongLong(), 300);
    }
}

TEST(JsonFileUserDefaults, NullAndUnwritableLocationsDoNotBreakReads) {
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.json");
    writeAll(path, R"({"language": null})");
    EXPECT_FALSE(JsonFileUserDefaults(path).object("language").isValid());

    // The parent "folder" is a file: nothing can be written, the value still holds in memory.
    writeAll(dir.filePath("not-a-folder"), "x");
    JsonFileUserDefaults unwritable(dir.filePath("not-a-folder/preferences.json"));
    unwritable.setInteger("historyLimit", 42);
    EXPECT_EQ(unwritable.object("historyLimit").toLongLong(), 42);
}

TEST(UserDefaults, BooleanAndStringReadsByStoredType) {
    InMemoryUserDefaults defaults(QVariantMap{
        {"true", true},
        {"false", false},
        {"one", qint64(1)},
        {"zero", qint64(0)},
        {"half", 0.5},
        {"yes", QStringLiteral("YES")},
        {"no", QStringLiteral("no")},
        {"textOne", QStringLiteral("1")},
        {"list", QVariantList{1}},
    });
    const QList<QPair<const char*, bool>> booleans = {
        {"true", true}, {"false", false}, {"one", true},     {"zero", false}, {"half", true},
        {"yes", true},  {"no", false},    {"textOne", true}, {"list", false}, {"absent", false}};
    for (const auto& [key, expected] : booleans)
        EXPECT_EQ(defaults.boolean(key), expected) << key;

    EXPECT_EQ(defaults.string("yes"), "YES");
    for (const char* key : {"true", "one", "half", "list", "absent"})
        EXPECT_TRUE(defaults.string(key).isNull()) << key;
}
