// On an X server where no window manager runs, the keyboard focus tells which application is in
// front, and bringing one back sets the focus directly.
#include "CaptureE2EFixture.h"

TEST_F(CaptureE2E, WithoutWindowManagerPasteReachesTheApplicationThatHadTheFocus) {
    Client& target = startTarget();
    const RunningApplication previousApp = *workspace->frontmostApplication();
    QWidget panel;
    bringOwnWindowToFront(panel);
    const ClipboardItem item = storedText("focused directly");

    ASSERT_EQ(service->paste(item, previousApp), PasteService::Outcome::pasted);

    EXPECT_TRUE(target.waitForLine("TEXT:focused directly"));
    EXPECT_EQ(workspace->frontmostApplication(), previousApp);
}
