// The lock that keeps a second copy from running on the same display: a real file in a private
// runtime folder, taken the way two processes would take it (flock is per open file).
#include "App/RunningCopyLock.h"
#include "EnvironmentOverride.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class RunningCopyLockTest : public testing::Test {
protected:
    QTemporaryDir runtime;
    EnvironmentOverride runtimeOverride{"XDG_RUNTIME_DIR", runtime.path()};
    EnvironmentOverride displayOverride{"DISPLAY", ":5"};
};

RunningCopyLock::Acquire acquire(RunningCopyLock& lock) {
    QString problem;
    const RunningCopyLock::Acquire result = lock.acquire(&problem);
    EXPECT_EQ(result == RunningCopyLock::Acquire::unavailable, !problem.isEmpty()) << problem.toStdString();
    return result;
}

} // namespace

TEST_F(RunningCopyLockTest, OneHolderPerDisplayUntilItLetsGo) {
    RunningCopyLock first, second;
    EXPECT_EQ(acquire(first), RunningCopyLock::Acquire::acquired);
    EXPECT_EQ(acquire(second), RunningCopyLock::Acquire::heldElsewhere);
    first.release();
    EXPECT_EQ(acquire(second), RunningCopyLock::Acquire::acquired);

    // Another display has a lock of its own.
    EnvironmentOverride otherDisplay{"DISPLAY", ":6"};
    RunningCopyLock elsewhere;
    EXPECT_EQ(acquire(elsewhere), RunningCopyLock::Acquire::acquired);
}

TEST_F(RunningCopyLockTest, EveryNameOfADisplayLeadsToTheSameFile) {
    const QString folder = runtime.path() + "/quillbank/";
    const struct {
        const char* display;
        QString file;
    } cases[] = {
        {":0", "running-:0.lock"},
        {":0.0", "running-:0.lock"},
        {"unix:0", "running-:0.lock"},
        {"localhost:10.1", "running-localhost:10.lock"},
        {"../../:1/x", "running-.._.._:1_x.lock"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        EXPECT_EQ(RunningCopyLock::lockPath(c.display), folder + c.file);
    }
}

TEST_F(RunningCopyLockTest, NoRuntimeFolderNoLock) {
    EnvironmentOverride noRuntime{"XDG_RUNTIME_DIR", ""};
    RunningCopyLock lock;
    EXPECT_EQ(acquire(lock), RunningCopyLock::Acquire::unavailable);
    EXPECT_TRUE(RunningCopyLock::lockPath(":0").isEmpty());
}
