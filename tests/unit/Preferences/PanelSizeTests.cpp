// The panel's size kept with the preferences: written as two whole numbers beside the other
// preferences, read back by the next start, and a stored size that is not a size reads as none.
#include "Preferences/JsonFileUserDefaults.h"
#include "Preferences/SettingsStore.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class PanelSize : public testing::Test {
protected:
    QString path() const { return folder.filePath("preferences.json"); }
    std::shared_ptr<JsonFileUserDefaults> defaults() const {
        return std::make_shared<JsonFileUserDefaults>(path());
    }
    void write(const QByteArray& json) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }
    QJsonObject stored() const {
        QFile file(path());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    QTemporaryDir folder;
};

TEST_F(PanelSize, IsKeptAcrossStartsBesideTheOtherPreferences) {
    write(R"({"historyLimit": 60, "language": "en"})");
    {
        SettingsStore settings(defaults());
        EXPECT_EQ(settings.panelSize(), std::nullopt);
        settings.setPanelSize(QSize(600, 500));
    }
    const QJsonObject json = stored();
    EXPECT_EQ(json.value("panelWidth"), QJsonValue(600));
    EXPECT_EQ(json.value("panelHeight"), QJsonValue(500));
    EXPECT_EQ(json.value("historyLimit"), QJsonValue(60));
    EXPECT_EQ(json.value("language"), QJsonValue("en"));

    SettingsStore next(defaults());
    EXPECT_EQ(next.panelSize(), QSize(600, 500));
    EXPECT_EQ(next.historyLimit(), 60);
}

TEST_F(PanelSize, AStoredValueThatIsNotASizeReadsAsNone) {
    const std::vector<QByteArray> cases = {
        R"({"panelWidth": 600})",
        R"({"panelWidth": "600", "panelHeight": "500"})",
        R"({"panelWidth": 600.5, "panelHeight": 500})",
        R"({"panelWidth": 0, "panelHeight": 500})",
        R"({"panelWidth": -600, "panelHeight": 500})",
        R"({"panelWidth": 600, "panelHeight": 99999999999})",
        R"({"panelWidth": 99999999999, "panelHeight": 500})",
        R"({"panelWidth": 16385, "panelHeight": 500})",
        R"({"panelWidth": 600, "panelHeight": 16385})",
        R"({"panelWidth": true, "panelHeight": 500})",
    };
    for (const QByteArray& json : cases) {
        write(json);
        EXPECT_EQ(SettingsStore(defaults()).panelSize(), std::nullopt) << json.constData();
    }
}

TEST_F(PanelSize, TheLargestSideIsStillASize) {
    // Held to the screen when shown, not here: a larger monitor may come back.
    write(R"({"panelWidth": 16384, "panelHeight": 16384})");
    EXPECT_EQ(SettingsStore(defaults()).panelSize(), QSize(16384, 16384));
}

} // namespace
