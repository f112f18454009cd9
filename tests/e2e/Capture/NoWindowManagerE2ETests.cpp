// On an X server where no window manager runs, the keyboard focus tells which application is in
// front, and bringing one back sets the focus directly.
#include "CaptureE2EFixture.h"

TEST_F(CaptureE2E, WithoutWindowManagerPasteReachesTheApplicationThatHadTheFocus) {
    pasteIntoTargetBehindOwnWindow("focused directly");
}
