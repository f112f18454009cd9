// A blob write that the system refuses midway (a full disk, a file-size limit) must say why. Each
// case runs in a child process: it may mount a tiny file system in a mount namespace of its own or
// lower its file-size limit, neither of which may touch the test program or the machine.
#include "Storage/BlobStore.h"
#include "Storage/FileError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int unsupportedExit = 77;

bool writeText(const char* path, const std::string& text) {
    const int descriptor = ::open(path, O_WRONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool written = ::write(descriptor, text.data(), text.size()) == ssize_t(text.size());
    ::close(descriptor);
    return written;
}

// A private mount namespace, as root directly, otherwise inside a user namespace of one's own.
bool enterPrivateMountNamespace() {
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
            !writeText("/proc/self/setgroups", "deny") ||
            !writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

bool mountTinyFileSystem(const QString& folder) {
    return enterPrivateMountNamespace() &&
           ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") == 0;
}

void fill(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray block(4096, 'f');
    while (file.write(block) > 0) {
    }
}

bool limitFileSize(rlim_t bytes) {
    // Past the limit a write fails with EFBIG instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

struct Outcome {
    int exitCode = -1;
    std::string report; // "ok", or the FileError's reason; then the files left in the folder
};

// Runs `prepare(folder)` and one blob write of `size` bytes into folder/blobs in a child process.
Outcome writeInChild(const QString& folder, const std::function<bool(const QString&)>& prepare,
                     qsizetype size) {
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (!prepare(folder))
            ::_exit(unsupportedExit);
        std::string report;
        try {
            BlobStore store(folder + QStringLiteral("/blobs"));
            store.write(QByteArray(size, 'b'));
            report = "ok";
        } catch (const FileError& error) {
            report = error.reason().toStdString();
        }
        const QStringList left =
            QDir(folder + QStringLiteral("/blobs")).entryList(QDir::Files | QDir::Hidden);
        report += " | " + left.join(u' ').toStdString();
        const bool sent =
            ::write(channel[1], report.data(), report.size()) == ssize_t(report.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    Outcome outcome;
    char buffer[512];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        outcome.report.append(buffer, size_t(n));
    ::close(channel[0]);
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        outcome.exitCode = WEXITSTATUS(status);
    return outcome;
}

struct Case {
    const char* name;
    std::function<bool(const QString&)> prepare;
    qsizetype blobSize;
    int expectedErrno;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class BlobWriteFailure : public testing::TestWithParam<Case> {};

} // namespace

TEST_P(BlobWriteFailure, CarriesTheSystemsReasonAndLeavesNoFile) {
    const Case& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Outcome outcome = writeInChild(dir.path(), c.prepare, c.blobSize);
    if (outcome.exitCode == unsupportedExit)
        GTEST_SKIP() << "this system lets no process mount a file system of its own";
    ASSERT_EQ(outcome.exitCode, 0) << outcome.report;
    EXPECT_EQ(outcome.report, std::string(std::strerror(c.expectedErrno)) + " | ");
}

INSTANTIATE_TEST_SUITE_P(
    , BlobWriteFailure,
    testing::Values(Case{"DiskFillsUpMidway", mountTinyFileSystem, 200 * 1024, ENOSPC},
                    Case{"DiskAlreadyFull",
                         [](const QString& folder) {
                             if (!mountTinyFileSystem(folder))
                                 return false;
                             QDir(folder).mkdir(QStringLiteral("blobs"));
                             fill(folder + QStringLiteral("/filler"));
                             return true;
                         },
                         100, ENOSPC},
                    Case{"FileSizeLimitReachedMidway",
                         [](const QString&) { return limitFileSize(4096); }, 100'000, EFBIG},
                    Case{"SmallBlobPastTheFileSizeLimit",
                         [](const QString&) { return limitFileSize(100); }, 1000, EFBIG}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
