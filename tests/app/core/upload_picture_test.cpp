/*
 * Tests PollForUpload on the fake core. With the line free it polls the router once and sets the
 * tray picture from whether an upload is busy. While another job holds the line it only queues the
 * poll, switching the connected and uploading pictures at once and leaving the others alone. Once
 * shutdown has begun it does nothing.
 */
#include "core_fakes.h"
#include "upload_picture.h"

#include <gtest/gtest.h>

namespace tarvo::testing {
namespace {

struct UploadPicture : ::testing::Test, CoreFixture {
    UploadPicture() {
        tray.present = true;
        core.state.DoneFlag = true;
        // The router the settings name, as discovery would have found it.
        core.state.RouterTable[0].address = 0xC0A80001;
        library.line = LINE_CONNECTED;
    }
};

TEST_F(UploadPicture, PollsTheLineWhenItIsFree) {
    services.upload = true;
    PollForUpload(core, true);
    settle();
    EXPECT_EQ(library.conditionCalls, 1);
    EXPECT_EQ(tray.pictures.back(), kTrayUploading);
    services.upload = false;
    PollForUpload(core, false);
    settle();
    EXPECT_EQ(library.conditionCalls, 2);
    EXPECT_EQ(tray.pictures.back(), kTrayConnected);
}

TEST_F(UploadPicture, WhileAnotherJobHasTheLineOnlyTheConnectedPictureChangesAtOnce) {
    const struct {
        int before;
        bool busy;
        int after;
    } cases[] = {
        {kTrayConnected, true, kTrayUploading}, {kTrayUploading, false, kTrayConnected},
        {kTrayRequest, true, kTrayRequest},     {kTrayIdle, false, kTrayIdle},
        {kTrayFailed, true, kTrayFailed},
    };
    // Each case holds the line for 5 s so the poll finds it taken; freeing the line and settling
    // lets the queued poll run, and the call count is reset so the next case again expects zero.
    for (const auto &c : cases) {
        core.trayIcon.TraySetPicture(c.before);
        holdLine(5000);
        PollForUpload(core, c.busy);
        EXPECT_EQ(library.conditionCalls, 0);
        EXPECT_EQ(core.trayIcon.TrayPicture, c.after) << c.before;
        EXPECT_TRUE(core.line().pollQueued()); // the poll follows once the line is free
        library.line = LINE_IDLE;
        settle();
        library.conditionCalls = 0;
    }
}

TEST_F(UploadPicture, NothingAfterShutdownBegan) {
    core.trayIcon.TraySetPicture(kTrayConnected);
    // Set before the call, so the picture and the condition count must stay as they were.
    core.state.ExitInProgress = true;
    PollForUpload(core, true);
    EXPECT_EQ(core.trayIcon.TrayPicture, kTrayConnected);
    EXPECT_EQ(library.conditionCalls, 0);
}

} // namespace
} // namespace tarvo::testing
