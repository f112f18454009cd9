// Paste-back on a Wayland desk, as a user meets it: inside a headless sway session with Xwayland
// (scripts/with-sway.sh), a native window (a Qt text field on the toolkit's Wayland platform,
// which pastes on Ctrl+V) has the keyboard, the desktop's key binding runs
// `quillbank --show`, Return in the panel pastes the entry its search found, and what the window received is
// checked.
#include "ProgramDriver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <functional>

namespace {

// The app id of the window that has the keyboard, as sway tells; empty when a window of Xwayland
// (which has no app id) or none has it.
QString focusedAppId(const QJsonObject& node) {
    if (node.value("focused").toBool())
        return node.value("app_id").toString();
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(children).toArray()) {
            const QString found = focusedAppId(child.toObject());
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

QString focusedAppId() {
    return focusedAppId(
        QJsonDocument::fromJson(ProgramDriver::run("swaymsg", {"-t", "get_tree"}).toUtf8())
            .object());
}

// A native window of the desk and a way to read what was pasted into it.
class NativeTarget {
public:
    virtual ~NativeTarget() = default;
    virtual QString appId() const = 0;
    // What the window received so far.
    virtual QString received() = 0;
};

// A Qt text field on the toolkit's Wayland platform; it prints its text whenever it changes.
class QtFieldTarget final : public NativeTarget {
public:
    QtFieldTarget()
        : m_field(CAPTURE_E2E_HELPER, {"target"}, environment()) {}
    QString appId() const override { return "capture_e2e_helper"; }
    QString received() override {
        const QStringList lines = m_field.output().split('\n', Qt::SkipEmptyParts);
        for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
            if (line->startsWith("TEXT:"))
                return line->mid(5);
        }
        return {};
    }

private:
    static QProcessEnvironment environment() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "wayland");
        return environment;
    }

    BackgroundProcess m_field;
};

struct Target {
    const char* name;
    std::function<std::unique_ptr<NativeTarget>(const QString& folder)> start;
};

void PrintTo(const Target& target, std::ostream* out) {
    *out << target.name;
}

class WaylandPasteE2E : public testing::TestWithParam<Target>, protected ProgramDriver {
protected:
    void SetUp() override {
        start();
        ASSERT_TRUE(QTest::qWaitFor([] { return entryCount() >= 0; }, timeoutMs)) << "no database";
        // The desk has no keyboard device: the seat gains one with the program's virtual
        // keyboard, and windows that start before it would have none.
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return run("wayland-info", {"-i", "wl_seat"}).contains(QRegularExpression(
                    "capabilities:[^\\n]*keyboard"));
            },
            timeoutMs))
            << "the seat never had a keyboard";
    }

    // A native copier offers the text until it is replaced; returns once it is recorded.
    void wlCopy(const QString& text, int count) {
        const QString path = m_files.filePath(QString("copy-%1").arg(count));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        run("sh", {"-c", QString("wl-copy --type text/plain < '%1'").arg(path)});
        ASSERT_TRUE(waitForEntryCount(count)) << "the copy was never recorded";
    }

    // What the desktop's key binding does: the panel opens over the window in front; the search
    // finds the entry, and Return chooses it.
    void pasteThroughThePanel(const QString& search) {
        const Finished show = runProgram({"--show"});
        ASSERT_EQ(show.exitCode, 0) << show.errors.toStdString();
        ASSERT_TRUE(waitForWindow(isPanel)) << describeWindows();
        type(search);
        key("Return");
        ASSERT_TRUE(waitForNoWindow(isPanel));
    }
};

} // namespace

TEST_P(WaylandPasteE2E, ReturnInThePanelPastesIntoTheNativeWindowInFrontOnce) {
    const std::unique_ptr<NativeTarget> target = GetParam().start(m_files.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedAppId() == target->appId(); }, timeoutMs))
        << "the window never had the keyboard";

    wlCopy("copied first", 1);
    wlCopy("pasted once", 2);
    pasteThroughThePanel("once");
    ASSERT_TRUE(QTest::qWaitFor([&] { return target->received() == "pasted once"; }, timeoutMs))
        << "received: " << target->received().toStdString() << "\n"
        << program().errors().toStdString();
    EXPECT_EQ(focusedAppId(), target->appId());

    // A second paste lands right after the first: a first one sent twice would stand between.
    wlCopy(" and again", 3);
    pasteThroughThePanel("again");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return target->received() == "pasted once and again"; }, timeoutMs))
        << "received: " << target->received().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    NativeWindows, WaylandPasteE2E,
    testing::Values(
        Target{"QtField",
               [](const QString&) -> std::unique_ptr<NativeTarget> {
                   return std::make_unique<QtFieldTarget>();
               }}),
    [](const testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });
