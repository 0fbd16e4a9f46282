#pragma once

namespace tarvo {

class BasMain;

// The line poll an IP page upload runs when it starts and when it ends. The poll is queued on the
// line; the picture the upload changes (connected for uploading, or back) is swapped at once.
void PollForUpload(BasMain &core, bool uploadBusy);

} // namespace tarvo
