#include "TrayProbe.h"

#include "App/StatusBarController.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace TrayProbe;

namespace {

constexpr int timeoutMs = 15000;

struct PanelCase {
    const char* name;
    QColor background;
};

void PrintTo(const PanelCase& panelCase, std::ostream* stream) { *stream << panelCase.name; }

// tint2, with nothing but its system tray, in one colour.
class Tint2Panel final {
public:
    explicit Tint2Panel(const QColor& background) {
        const QString config = m_folder.filePath("tint2rc");
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        file.write(QStringLiteral("rounded = 0\nborder_width = 0\nbackground_color = %1 100\n"
                                  "border_color = #000000 0\n\n"
                                  "panel_items = S\npanel_size = 100% 30\npanel_margin = 0 0\n"
                                  "panel_padding = 0 0 0\npanel_position = top center horizontal\n"
                                  "panel_layer = top\npanel_background_id = 1\n"
                                  "systray_padding = 4 3 4\nsystray_background_id = 0\n"
                                  "systray_icon_size = 24\n")
                       .arg(background.name())
                       .toUtf8());
        file.close();
        m_process.start("tint2", {"-c", config});
    }
    ~Tint2Panel() {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
};

// The share of the image's pixels that are of a clear colour and whose brightness stands well
// apart from the panel's: how much of the icon a user can make out on that panel. A window that
// is not painted yet, or an icon in one grey, has none.
double shareStandingOut(const QImage& image, const QColor& background) {
    int standing = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.hsvSaturation() >= 100 && std::abs(qGray(pixel.rgb()) - qGray(background.rgb())) >= 50)
                ++standing;
        }
    }
    return double(standing) / (image.width() * image.height());
}

class TrayPanelColour : public testing::TestWithParam<PanelCase> {};

} // namespace

// The icon reads on a dark panel (tint2's default) and on a light one: a good part of what the
// screen shows where it docked stands apart from the panel's colour.
TEST_P(TrayPanelColour, TheDockedIconStandsOutFromThePanel) {
    const PanelCase panelCase = GetParam();
    Tint2Panel panel(panelCase.background);
    StatusBarController controller;
    auto* icon = controller.findChild<QSystemTrayIcon*>();
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return isDockedInTray(QApplication::applicationName(), "Tint2"); }, timeoutMs));
    ASSERT_TRUE(QTest::qWaitFor([icon] { return !icon->geometry().isEmpty(); }, timeoutMs));

    const QRect place = icon->geometry();
    QImage shown;
    // The host paints the icon once it has embedded it; until then the place shows the panel.
    const bool readable = QTest::qWaitFor(
        [&] {
            shown = QGuiApplication::primaryScreen()
                        ->grabWindow(0, place.x(), place.y(), place.width(), place.height())
                        .toImage();
            return shareStandingOut(shown, panelCase.background) >= 0.25;
        },
        timeoutMs);

    // The panel's corner around the icon, enlarged, for a person to look at.
    const QRect corner(0, 0, place.right() + 60, 30);
    QDir().mkpath(QUILLBANK_ARTIFACT_DIR);
    QGuiApplication::primaryScreen()
        ->grabWindow(0, corner.x(), corner.y(), corner.width(), corner.height())
        .scaled(corner.size() * 4)
        .save(QDir(QUILLBANK_ARTIFACT_DIR).filePath(QStringLiteral("tray-%1-panel.png").arg(panelCase.name)));
    EXPECT_TRUE(readable) << "share standing out: " << shareStandingOut(shown, panelCase.background);
}

INSTANTIATE_TEST_SUITE_P(Panels, TrayPanelColour,
                         testing::Values(PanelCase{"dark", QColor("#1e1e1e")},
                                         PanelCase{"light", QColor("#f2f2f2")}),
                         [](const testing::TestParamInfo<PanelCase>& info) {
                             return std::string(info.param.name);
                         });
