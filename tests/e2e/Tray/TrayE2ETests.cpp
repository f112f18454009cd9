#include "BundleText.h"
#include "TrayProbe.h"

#include "ProgramInfo/AppInfo.h"
#include "Localization/LocalizationManager.h"
#include "App/StatusBarController.h"
#include "Preferences/InMemoryUserDefaults.h"
#include "Preferences/SettingsStore.h"
#include "UI/Settings/SettingsWindowController.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QSystemTrayIcon>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using namespace TrayProbe;

namespace {

// Receives the links the program asks the desktop to open.
class LinkCatcher final : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

class TrayTest : public testing::Test {
protected:
    void SetUp() override {
        LocalizationManager::shared().setLanguage(AppLanguage::portuguese);
        m_controller = std::make_unique<StatusBarController>();
        m_icon = m_controller->findChild<QSystemTrayIcon*>();
        ASSERT_NE(m_icon, nullptr);
        ASSERT_TRUE(
            QTest::qWaitFor([] { return isDockedInTray(QApplication::applicationName()); }, 15000));
    }

    void TearDown() override { m_controller.reset(); }

    QMenu* menu() const { return m_icon->contextMenu(); }

    // Opens the current menu with a real click on the docked icon.
    void openMenu(int button = 3) {
        // Placed in the panel once docked; at the screen's corner until then.
        ASSERT_TRUE(QTest::qWaitFor([this] {
            return !m_icon->geometry().isEmpty() && !m_icon->geometry().topLeft().isNull();
        }));
        click(m_icon->geometry().center(), button);
        ASSERT_TRUE(QTest::qWaitFor([this] { return menu()->isVisible(); }, 10000));
        QTest::qWait(100);
    }

    void choose(int position) {
        QMenu* open = menu();
        click(open->mapToGlobal(open->actionGeometry(open->actions().at(position)).center()), 1);
        QTest::qWait(200);
    }

    std::unique_ptr<StatusBarController> m_controller;
    QSystemTrayIcon* m_icon = nullptr;
};

struct Entry {
    QString title; // empty for a separator
    bool enabled;
    QString shortcut;
};

QList<Entry> entriesOf(const QMenu* menu) {
    QList<Entry> entries;
    for (const QAction* action : menu->actions()) {
        EXPECT_TRUE(action->isVisible());
        if (action->isSeparator()) {
            entries.append({QString(), true, QString()});
            continue;
        }
        if (!action->shortcut().isEmpty()) {
            EXPECT_TRUE(action->isShortcutVisibleInContextMenu());
        }
        entries.append({action->text(), action->isEnabled(),
                        action->shortcut().toString(QKeySequence::PortableText)});
    }
    return entries;
}

QList<Entry> expectedEntries(const QString& language, bool panelEnabled, bool settingsEnabled) {
    return {
        {bundleText(language, "menu.openPanel"), panelEnabled, ""},
        {bundleText(language, "menu.settings"), settingsEnabled, "Ctrl+,"},
        {"", true, ""},
        {bundleText(language, "menu.buyMeACoffee"), true, ""},
        {"", true, ""},
        {bundleText(language, "menu.quit"), true, "Ctrl+Q"},
    };
}

} // namespace

TEST_F(TrayTest, IconIsDockedWithItsTooltip) {
    EXPECT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    EXPECT_TRUE(m_icon->isVisible());
    EXPECT_EQ(m_icon->toolTip(), "Quillbank");
    EXPECT_FALSE(m_icon->icon().pixmap(22, 22).isNull());
}

// Every change builds a new menu; the replaced one is deleted, and the new one has the six entries
// in order, with the titles of the language at hand and the entries enabled as last set.
TEST_F(TrayTest, EachChangeBuildsAWholeNewMenu) {
    struct Step {
        const char* name;
        std::function<void(StatusBarController&)> change;
        const char* language;
        bool panel;
        bool settings;
    };
    const Step steps[] = {
        {"first menu", [](StatusBarController&) {}, "pt-BR", false, false},
        {"panel on", [](StatusBarController& c) { c.setPanelEnabled(true); }, "pt-BR", true, false},
        {"settings on", [](StatusBarController& c) { c.setSettingsEnabled(true); }, "pt-BR", true,
         true},
        {"English",
         [](StatusBarController& c) {
             LocalizationManager::shared().setLanguage(AppLanguage::english);
             c.rebuildMenu();
         },
         "en", true, true},
        {"panel off", [](StatusBarController& c) { c.setPanelEnabled(false); }, "en", false, true},
        {"Portuguese",
         [](StatusBarController& c) {
             LocalizationManager::shared().setLanguage(AppLanguage::portuguese);
             c.rebuildMenu();
         },
         "pt-BR", false, true},
    };
    QPointer<QMenu> previous;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(*m_controller);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (step.name != std::string("first menu")) {
            EXPECT_NE(previous.data(), menu());
            EXPECT_TRUE(previous.isNull());
        }

        const QList<Entry> actual = entriesOf(menu());
        const QList<Entry> expected = expectedEntries(step.language, step.panel, step.settings);
        ASSERT_EQ(actual.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(actual[i].title, expected[i].title);
            EXPECT_EQ(actual[i].enabled, expected[i].enabled);
            EXPECT_EQ(actual[i].shortcut, expected[i].shortcut);
        }
        previous = menu();
    }
}

TEST_F(TrayTest, ChosenEntriesRunTheirActions) {
    int panelOpened = 0;
    int settingsOpened = 0;
    m_controller->onOpenPanel = [&] { ++panelOpened; };
    m_controller->onOpenSettings = [&] { ++settingsOpened; };
    LinkCatcher links;
    QDesktopServices::setUrlHandler("https", &links, "open");

    // Disabled entries do nothing.
    openMenu();
    choose(0);
    choose(1);
    key("Escape");
    EXPECT_TRUE(QTest::qWaitFor([this] { return !menu()->isVisible(); }));
    EXPECT_EQ(panelOpened, 0);
    EXPECT_EQ(settingsOpened, 0);

    m_controller->setPanelEnabled(true);
    m_controller->setSettingsEnabled(true);
    // A left click opens the menu too.
    openMenu(1);
    choose(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panelOpened == 1; }));
    openMenu();
    choose(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return settingsOpened == 1; }));
    openMenu();
    choose(3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return links.opened.size() == 1; }));
    QDesktopServices::unsetUrlHandler("https");

    ASSERT_EQ(links.opened.size(), 1);
    EXPECT_EQ(links.opened.first(), AppInfo::supportURL());
    EXPECT_EQ(panelOpened, 1);
    EXPECT_EQ(settingsOpened, 1);
}

// A menu replaced while it is open stays on screen, working, until it closes; then it goes.
TEST_F(TrayTest, MenuReplacedWhileOpenGoesOnceClosed) {
    m_controller->setPanelEnabled(true);
    m_controller->setSettingsEnabled(true);
    openMenu();
    screenshot("tray-menu-pt-BR");
    QPointer<QMenu> open = menu();

    LocalizationManager::shared().setLanguage(AppLanguage::english);
    m_controller->rebuildMenu();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(200);
    ASSERT_FALSE(open.isNull());
    EXPECT_TRUE(open->isVisible());
    EXPECT_NE(menu(), open.data());

    key("Escape");
    EXPECT_TRUE(QTest::qWaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return open.isNull();
    }));

    openMenu();
    EXPECT_EQ(menu()->actions().first()->text(), bundleText("en", "menu.openPanel"));
    screenshot("tray-menu-en");
    key("Escape");
}

// The way a user reaches the settings: the window opens centred, in front and active, and keeps
// its title's language until it is shown again.
TEST_F(TrayTest, SettingsEntryOpensTheSettingsWindow) {
    auto settings = std::make_shared<SettingsStore>(std::make_shared<InMemoryUserDefaults>());
    settings->onLanguageChange = [this](AppLanguage language) {
        LocalizationManager::shared().setLanguage(language);
        m_controller->rebuildMenu();
    };
    SettingsWindowController settingsWindow(settings);
    m_controller->onOpenSettings = [&settingsWindow] { settingsWindow.show(); };
    m_controller->setSettingsEnabled(true);

    openMenu();
    choose(1);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() != nullptr; }, 10000));
    QWidget* window = QApplication::activeWindow();
    EXPECT_EQ(window->windowTitle(), bundleText("pt-BR", "settings.window.title"));
    const QPoint offCentre =
        window->geometry().center() - window->screen()->availableGeometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 40);
    QTest::qWait(300);
    screenshot("settings-window-pt-BR");
    // No control has the keys yet: an arrow key pressed on opening changes no preference.
    key("Up");
    QTest::qWait(200);
    EXPECT_EQ(settings->historyLimit(), 500);

    settings->setLanguage(AppLanguage::english);
    EXPECT_EQ(window->windowTitle(), bundleText("pt-BR", "settings.window.title"));
    window->close();
    openMenu();
    EXPECT_EQ(menu()->actions().at(1)->text(), bundleText("en", "menu.settings"));
    choose(1);
    ASSERT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }));
    EXPECT_EQ(window->windowTitle(), bundleText("en", "settings.window.title"));
    QTest::qWait(300);
    screenshot("settings-window-en");
}

// The quit entry ends the program: a program of its own, chosen with the mouse.
TEST(TrayQuit, QuitEntryEndsTheProcess) {
    QProcess host;
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(QStringLiteral(QUILLBANK_TRAY_HOST), {});
    ASSERT_TRUE(host.waitForStarted());

    auto readPoint = [&host](const char* what) -> std::optional<QPoint> {
        while (host.state() == QProcess::Running || host.canReadLine()) {
            if (!host.canReadLine() && !host.waitForReadyRead(15000))
                return std::nullopt;
            while (host.canReadLine()) {
                const QStringList words = QString::fromUtf8(host.readLine()).split(u' ');
                if (words.size() == 3 && words[0] == what)
                    return QPoint(words[1].toInt(), words[2].trimmed().toInt());
            }
        }
        return std::nullopt;
    };

    const std::optional<QPoint> icon = readPoint("icon");
    ASSERT_TRUE(icon);
    click(*icon, 3);
    const std::optional<QPoint> quit = readPoint("menu");
    ASSERT_TRUE(quit);
    click(*quit, 1);

    ASSERT_TRUE(host.waitForFinished(15000));
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0);
}

#include "TrayE2ETests.moc"
