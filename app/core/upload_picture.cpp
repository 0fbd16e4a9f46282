#include "upload_picture.h"

#include "bas_main.h"

namespace tarvo {

void PollForUpload(BasMain &core, bool uploadBusy) {
    if (core.state.ExitInProgress) return;
    core.RequestPoll();
    // The poll may wait behind another job: the picture the upload changes follows at once.
    const int picture = core.trayIcon.TrayPicture;
    if (picture == kTrayConnected || picture == kTrayUploading)
        core.trayIcon.TraySetPicture(uploadBusy ? kTrayUploading : kTrayConnected);
}

} // namespace tarvo
