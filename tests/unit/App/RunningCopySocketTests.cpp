// The running copy's socket, where no session bus answers: real sockets in a private runtime
// folder, the serving side driven by this thread's event loop as in the program, the asking side
// and the misbehaving peers as raw sockets.
#include "App/RunningCopySocket.h"
#include "EnvironmentOverride.h"
#include "Platform/LocalSocket.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <optional>
#include <thread>

namespace {

constexpr int timeoutMs = 20000;

class RunningCopySocketTest : public testing::Test {
protected:
    QTemporaryDir runtime;
    EnvironmentOverride runtimeOverride{"XDG_RUNTIME_DIR", runtime.path()};
    const QByteArray path = QFile::encodeName(runtime.path() + "/quillbank/instance");
    std::vector<RemoteAction> handled;

    std::unique_ptr<RunningCopySocket> serving(RunningCopySocket::Listen expected = RunningCopySocket::Listen::listening) {
        auto socket = std::make_unique<RunningCopySocket>([this](RemoteAction action) { handled.push_back(action); });
        QString problem;
        EXPECT_EQ(socket->listen(&problem), expected) << problem.toStdString();
        return socket;
    }

    // What the running copy sends back until it hangs up, read while its event loop runs.
    static std::optional<QByteArray> replyUntilHangUp(const LocalSocket& peer) {
        QByteArray reply;
        const bool ended = QTest::qWaitFor(
            [&] { return peer.receive(&reply, 256) == LocalSocket::Received::ended; }, timeoutMs);
        if (!ended)
            return std::nullopt;
        return reply;
    }
};

} // namespace

// Peers that send something other than a request, or stall, are dropped one by one, and none of
// them keeps a well-formed request waiting meanwhile.
TEST_F(RunningCopySocketTest, AnswersARequestWhileOtherPeersMisbehave) {
    const auto server = serving();
    struct Peer {
        const char* name;
        QByteArray bytes;
        bool hangUp;
    };
    const Peer misbehaving[] = {
        {"silent", "", false},
        {"half a line, then silent", "sho", false},
        {"hangs up at once", "", true},
        {"not an action", "frobnicate\n", false},
        {"not text", QByteArray("\0\xff\xfe\n", 4), false},
        {"a line too long", QByteArray(65, 's') + "\n", false},
        {"no end of line in sight", QByteArray(4096, 'x'), false},
        {"an action after a line too long", QByteArray(100, ' ') + "quit\n", false},
    };
    std::vector<LocalSocket> peers;
    for (const Peer& peer : misbehaving) {
        peers.push_back(LocalSocket::connectTo(path, timeoutMs));
        ASSERT_TRUE(peers.back().isValid()) << peer.name;
        ASSERT_TRUE(peers.back().send(peer.bytes, timeoutMs)) << peer.name;
        if (peer.hangUp)
            peers.back().close();
    }

    const LocalSocket asking = LocalSocket::connectTo(path, timeoutMs);
    ASSERT_TRUE(asking.send("settings\n", timeoutMs));
    EXPECT_EQ(replyUntilHangUp(asking), QByteArray("ok\n"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !handled.empty(); }, timeoutMs));
    EXPECT_EQ(handled, std::vector{RemoteAction::settings});

    // Every other peer is hung up on without an answer, the silent ones after a few seconds.
    for (size_t i = 0; i < peers.size(); ++i) {
        if (peers[i].isValid()) {
            EXPECT_EQ(replyUntilHangUp(peers[i]), QByteArray()) << misbehaving[i].name;
        }
    }
    QTest::qWait(10);
    EXPECT_EQ(handled, std::vector{RemoteAction::settings});
}

// A socket left behind by a copy that ended is replaced; one served by a live copy is not. The
// socket is the owner's alone, in a folder of the owner's alone.
TEST_F(RunningCopySocketTest, ReplacesOnlyASocketNobodyServes) {
    ASSERT_EQ(::mkdir(QFile::encodeName(runtime.path() + "/quillbank").constData(), 0755), 0);
    int error = 0;
    ASSERT_TRUE(LocalSocket::listenAt(path, 1, &error).isValid()) << error; // closed, file kept

    const auto first = serving();
    struct stat folder {}, file {};
    ASSERT_EQ(::lstat(QFile::encodeName(runtime.path() + "/quillbank").constData(), &folder), 0);
    ASSERT_EQ(::lstat(path.constData(), &file), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_TRUE(S_ISSOCK(file.st_mode));
    EXPECT_EQ(file.st_mode & 0777, 0700u);

    const auto second = serving(RunningCopySocket::Listen::heldElsewhere);
    const LocalSocket asking = LocalSocket::connectTo(path, timeoutMs);
    ASSERT_TRUE(asking.send("quit\n", timeoutMs));
    EXPECT_EQ(replyUntilHangUp(asking), QByteArray("ok\n"));
}

// The asking side: what it reports for each way the other end behaves, and that it gives up on
// one that never answers.
TEST_F(RunningCopySocketTest, SendReportsWhatTheOtherEndDid) {
    struct Case {
        const char* name;
        // Null: nobody serves; empty: hang up without a word.
        std::optional<QByteArray> reply;
        bool silent;
        RunningCopySocket::Send expected;
    };
    const Case cases[] = {
        {"answers", QByteArray("ok\n"), false, RunningCopySocket::Send::delivered},
        {"answers something else", QByteArray("no\n"), false, RunningCopySocket::Send::failed},
        {"answers more than asked", QByteArray("ok\nok\n"), false, RunningCopySocket::Send::failed},
        {"hangs up", QByteArray(), false, RunningCopySocket::Send::failed},
        {"never answers", QByteArray(), true, RunningCopySocket::Send::failed},
        {"socket left behind", std::nullopt, false, RunningCopySocket::Send::noRunningCopy},
    };
    QString problem;
    EXPECT_EQ(RunningCopySocket::send(RemoteAction::show, &problem), RunningCopySocket::Send::noRunningCopy);
    ::mkdir(QFile::encodeName(runtime.path() + "/quillbank").constData(), 0700);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(path.constData());
        int error = 0;
        LocalSocket server = LocalSocket::listenAt(path, 1, &error);
        ASSERT_TRUE(server.isValid()) << error;
        if (!c.reply)
            server.close();
        QByteArray request;
        std::thread serving([&] {
            if (!c.reply || !server.waitUntilReadable(timeoutMs))
                return;
            const LocalSocket peer = server.accept();
            while (!request.contains('\n') && peer.waitUntilReadable(timeoutMs) &&
                   peer.receive(&request, 64) != LocalSocket::Received::ended) {
            }
            if (c.silent)
                peer.waitUntilReadable(timeoutMs); // until the asking side gives up
            else
                peer.send(*c.reply, timeoutMs);
        });
        problem.clear();
        EXPECT_EQ(RunningCopySocket::send(RemoteAction::quit, &problem), c.expected);
        serving.join();
        if (c.reply) {
            EXPECT_EQ(request, "quit\n");
        }
        EXPECT_EQ(problem.isEmpty(), c.expected != RunningCopySocket::Send::failed) << problem.toStdString();
    }
}

// Only a peer of the same user is heard, should the folder's permissions ever let another in.
TEST_F(RunningCopySocketTest, APeerOfAnotherUserIsNotHeard) {
    if (::getuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    const auto server = serving();
    for (const QString& opened : {runtime.path(), runtime.path() + "/quillbank", runtime.path() + "/quillbank/instance"})
        ASSERT_EQ(::chmod(QFile::encodeName(opened).constData(), 0777), 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));

    const pid_t child = ::fork();
    if (child == 0) {
        // Plain system calls only: the parent has threads. Exits 1 when answered.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int peer = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(peer, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::send(peer, "quit\n", 5, MSG_NOSIGNAL) != 5)
            ::_exit(3);
        char reply[8];
        ::_exit(::recv(peer, reply, sizeof reply, 0) > 0 ? 1 : 0);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    // The serving side runs meanwhile: this thread's event loop is the program's.
    const bool ended = QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, timeoutMs);
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    QTest::qWait(10);
    EXPECT_TRUE(handled.empty());
}
