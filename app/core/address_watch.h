#pragma once

#include "core_state.h"
#include "line_modules.h"

#include <QString>

namespace tarvo {

// Tells the DNS publication when the line's global address is to be published: after every
// connection that completed, and whenever a poll finds the up line with an address other than
// the one last seen. Every poll (the watch's, the monitor's, a click's) passes through here.
class AddressWatch {
  public:
    explicit AddressWatch(LineModules &modules) : modules_(modules) {}

    // After a poll has shown the line. During the connect sequence its own polls only note the
    // address: the completed connection publishes it once.
    void lineShown(const CoreState &state);
    void connectionCompleted(const CoreState &state);

  private:
    LineModules &modules_;
    // The address of the last up line seen; empty before the first.
    QString seen_;
    bool up_ = false;
};

} // namespace tarvo
