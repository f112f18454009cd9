// The end of the program loses no copy without a word: the Quit entry's way, --quit and the
// signals a logout (SIGTERM), Ctrl+C (SIGINT) and a closed terminal (SIGHUP) send all let a copy
// under way be recorded first, within a couple of seconds, or name what was not recorded.
#include "HeldDatabase.h"
#include "ProgramDriver.h"

#include <csignal>

#include <sys/types.h>

namespace {

const QString notRecordedAtTheEnd =
    "quillbank: 1 copy was not recorded: another program held the history database until "
    "Quillbank quit";
const QString readGivenUp =
    "quillbank: a copy was not recorded: its owner was still sending it when Quillbank quit";

struct Ending {
    const char* name;
    // 0: a later start's --quit.
    int signalNumber;
};

class QuitE2E : public testing::Test, protected ProgramDriver {
protected:
    // Started, with its start-up done: the clipboard is watched from here on.
    void launchWatching() {
        launch();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return program().output().contains("Quillbank is running: press "); }, timeoutMs))
            << program().errors().toStdString();
    }
    void end(const Ending& ending) {
        if (ending.signalNumber != 0) {
            ASSERT_EQ(::kill(static_cast<pid_t>(program().pid()), ending.signalNumber), 0);
        } else {
            ASSERT_EQ(runProgram({"--quit"}).exitCode, 0);
        }
    }
    // The program ended by itself, as a program that quits does.
    void expectEndedCleanly() {
        ASSERT_TRUE(program().process().waitForFinished(timeoutMs)) << describeProgram();
        EXPECT_EQ(program().process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program().process().exitCode(), 0) << program().errors().toStdString();
    }
    static int storedCount(const QString& text) {
        const QStringList rows =
            query(QString("SELECT count(*) FROM clipboardItem WHERE textContent = '%1'").arg(text));
        return rows.isEmpty() ? -1 : rows.first().toInt();
    }

    // A clipboard owner that holds the request for its content until told to answer, or with
    // --endless, one that sends its content in pieces that never end.
    BackgroundProcess& slowOwner(const QStringList& arguments) {
        m_owners.push_back(std::make_unique<BackgroundProcess>(CAPTURE_E2E_OWNER, arguments));
        EXPECT_TRUE(m_owners.back()->waitForLine("OWNED"));
        return *m_owners.back();
    }

    std::vector<std::unique_ptr<BackgroundProcess>> m_owners;
};

const Ending endings[] = {
    {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}, {"--quit", 0}};

} // namespace

// A copy whose owner is still answering when the end comes is read to its end and recorded,
// however the end comes.
TEST_F(QuitE2E, ACopyBeingReadWhenTheEndComesIsRecorded) {
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        launchWatching();
        const QString text = QString("read while the program ends by %1").arg(ending.name);
        BackgroundProcess& owner = slowOwner({text});
        ASSERT_TRUE(owner.waitForLine("ASKED"));
        end(ending);
        owner.process().write("answer\n");
        // Waiting for the program below serves only its own pipes: the line goes out now.
        ASSERT_TRUE(owner.process().waitForBytesWritten(timeoutMs));
        expectEndedCleanly();
        EXPECT_EQ(storedCount(text), 1) << program().errors().toStdString();
    }
}

// What cannot be finished within the bound is named, in one line, and the program still ends.
TEST_F(QuitE2E, WhatCannotBeFinishedIsNamedOnStderr) {
    {
        SCOPED_TRACE("an owner that never finishes sending");
        launchWatching();
        BackgroundProcess& owner = slowOwner({"--endless", "never handed over whole"});
        ASSERT_TRUE(owner.waitForLine("SENDING"));
        end(endings[0]);
        expectEndedCleanly();
        EXPECT_EQ(program().errors().split('\n').filter("not recorded"), QStringList{readGivenUp})
            << program().errors().toStdString();
    }
    {
        SCOPED_TRACE("a database held by another program");
        launchWatching();
        const int before = entryCount();
        HeldDatabase held(databasePath());
        ASSERT_TRUE(held.isHeld());
        copyText("waits for the database");
        end(endings[0]);
        expectEndedCleanly();
        EXPECT_EQ(program().errors().split('\n').filter("not recorded"),
                  QStringList{notRecordedAtTheEnd})
            << program().errors().toStdString();
        EXPECT_EQ(storedCount("waits for the database"), 0);
        EXPECT_EQ(entryCount(), before);
    }
}
