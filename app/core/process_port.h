#pragma once

#include <QString>

namespace tarvo {

// The process the core runs in, as each front end keeps it: its folders and name on the network,
// its main timer, its end, and its policy for the end after the scheduled hang-up.
class ProcessPort {
  public:
    virtual ~ProcessPort() = default;
    virtual QString programFolder() const = 0;
    // Where the settings file, the connection log and the IP page live: the program's folder,
    // unless that cannot be written.
    virtual QString dataFolder() const = 0;
    // The PC's own name on the network, as the log records it.
    virtual QString localHostName() const = 0;
    virtual void enableShutdownPrivilege() = 0;
    // The schedule's one-second tick stops for good: the end has begun.
    virtual void stopMainTimer() = 0;
    // The end that follows the scheduled hang-up. A front end that is there for every night (the
    // service) takes it over and returns true; otherwise the end action is asked for and the
    // program ends.
    virtual bool takeScheduledEnd() = 0;
    // Ends the process at once, without unwinding.
    virtual void terminateNow() = 0;
    // Leaves the main event loop once the current handler returns.
    virtual void quit() = 0;
};

} // namespace tarvo
