// Paste-back into terminals, as a user meets it: bash runs in a real xterm or lxterminal, an entry
// of several lines is chosen in the panel, and it must land on bash's command line without any of
// its lines running.
#include "ProgramDriver.h"

namespace {

struct Terminal {
    const char* name;
    // The terminal's program and options; then the shell's command line follows as one more
    // option (`shellOption` with the line appended) or, without one, word by word.
    QStringList command;
    QString shellOption;
    // The class part of its windows' WM_CLASS.
    QString windowClass;
    // Whether it pastes the primary selection rather than the clipboard.
    bool pastesPrimary;
};

void PrintTo(const Terminal& terminal, std::ostream* out) {
    *out << terminal.name;
}

class TerminalPasteE2E : public testing::TestWithParam<Terminal>, protected ProgramDriver {
protected:
    void SetUp() override {
        start();
        ASSERT_TRUE(QTest::qWaitFor([] { return entryCount() >= 0; }, timeoutMs)) << "no database";
    }

    // bash in the terminal, its command line readable through Ctrl+T, which writes it to a file.
    // Bracketed paste is on, as bash has it by default.
    void startShell(const Terminal& terminal) {
        const QString rc = m_files.filePath("bashrc");
        QFile file(rc);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("PS1='$ '\n"
                   "bind 'set enable-bracketed-paste on'\n"
                   "dump() { printf '%s' \"$READLINE_LINE\" > \"$LINE_FILE.new\" && "
                   "mv \"$LINE_FILE.new\" \"$LINE_FILE\"; }\n"
                   "bind -x '\"\\C-t\": dump'\n"
                   "touch \"$READY_FILE\"\n");
        file.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LINE_FILE", lineFile());
        environment.insert("READY_FILE", m_files.filePath("ready"));
        environment.insert("RAN_FILE", ranFile());
        const QStringList shell = {"bash", "--noprofile", "--rcfile", rc, "-i"};
        QStringList arguments = terminal.command.mid(1);
        if (terminal.shellOption.isEmpty())
            arguments << shell;
        else
            arguments << terminal.shellOption + shell.join(' ');
        m_terminal = std::make_unique<BackgroundProcess>(terminal.command.first(), arguments,
                                                         environment);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(m_files.filePath("ready")); },
                                    timeoutMs))
            << m_terminal->errors().toStdString();
        // The window manager gives the new window the focus.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QString active = run("xdotool", {"getactivewindow"});
                return !active.isEmpty() &&
                       run("xdotool", {"search", "--class", terminal.windowClass})
                           .split('\n')
                           .contains(active);
            },
            timeoutMs))
            << describeWindows();
    }

    QString lineFile() const { return m_files.filePath("line"); }
    QString ranFile() const { return m_files.filePath("ran"); }

    // bash's command line once it equals `expected`, asked again and again until then; else the
    // last one seen.
    QString waitForCommandLine(const QString& expected) {
        QString line;
        (void)QTest::qWaitFor(
            [&] {
                key("ctrl+t");
                QFile file(lineFile());
                if (file.open(QIODevice::ReadOnly))
                    line = QString::fromUtf8(file.readAll()).replace('\r', '\n');
                return line == expected;
            },
            timeoutMs);
        return line;
    }

    std::unique_ptr<BackgroundProcess> m_terminal;
};

} // namespace

TEST_P(TerminalPasteE2E, AnEntryOfSeveralLinesLandsOnTheCommandLineWithoutRunning) {
    const Terminal terminal = GetParam();
    const QString entry =
        QString("echo first >> %1\necho second >> %1").arg(ranFile());
    copyText(entry);
    ASSERT_TRUE(waitForEntryCount(1));
    // The last copy is another one: the paste must put the entry back itself.
    copyText("copied last");
    ASSERT_TRUE(waitForEntryCount(2));
    // Text merely highlighted elsewhere, which a Shift+Insert would paste.
    run("xclip", {"-selection", "primary", "-i"}, "highlighted elsewhere");

    startShell(terminal);
    key("super+shift+v");
    const auto panel = waitForWindow(isPanel);
    ASSERT_TRUE(panel) << describeWindows();
    type("second");
    key("Return");
    ASSERT_TRUE(waitForNoWindow(isPanel));

    EXPECT_EQ(waitForCommandLine(entry).toStdString(), entry.toStdString())
        << program().errors().toStdString();
    screenshot(QString("paste-into-%1").arg(terminal.name));
    EXPECT_FALSE(QFile::exists(ranFile())) << "a pasted line ran";
    if (terminal.pastesPrimary) {
        EXPECT_EQ(run("xclip", {"-selection", "primary", "-o"}).toStdString(), entry.toStdString());
    }
    EXPECT_EQ(clipboardText().toStdString(), entry.toStdString());

    // Only the clipboard is recorded, and our own writes to it and to the primary selection are
    // not: the next copy is the third entry, and the pasted one kept its place.
    copyText("copied after the paste");
    ASSERT_TRUE(waitForEntryCount(3));
    EXPECT_EQ(query("SELECT textContent FROM clipboardItem ORDER BY createdAt"),
              (QStringList{"echo first >> " + ranFile(), "echo second >> " + ranFile(),
                           "copied last", "copied after the paste"}));
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalPasteE2E,
    testing::Values(Terminal{"xterm", {"xterm", "-e"}, {}, "XTerm", true},
                    Terminal{"lxterminal", {"lxterminal", "--no-remote"}, "--command=",
                             "Lxterminal", false}),
    [](const testing::TestParamInfo<Terminal>& info) { return std::string(info.param.name); });
