#pragma once

#include <QString>
#include <memory>

namespace tarvo {
class SessionEndPort;
class WallClock;
struct CoreState;
class RegisteredPrograms;
} // namespace tarvo

namespace tarvo::service {

class LogSink;
class ServiceManager;

// Tarvo without a desktop: the same core, settings, publishing and platform, with log lines
// instead of boxes and the service manager instead of a tray.
class TarvoService {
  public:
    // What a test may put in place of the machine's own. Null: the real thing.
    struct Options {
        // The settings file; the log and the IP page go to its folder.
        QString settingsFile;
        // The folder of the router library (libQuaystone.so); empty: the program's own.
        QString libraryFolder;
        WallClock *wallClock = nullptr;
        // Where power-off and reboot go, instead of logind on the system bus.
        SessionEndPort *sessionEnd = nullptr;
        ServiceManager *manager = nullptr;
        LogSink *log = nullptr;
    };

    explicit TarvoService(Options options);
    ~TarvoService();
    TarvoService(const TarvoService &) = delete;
    TarvoService &operator=(const TarvoService &) = delete;

    // Start-up: the data folder claimed and the settings file checked here; discovery, the
    // settings loaded, the configured router and the first poll queued as the line's first job,
    // READY=1 once it is done. Returns -1 while the service runs on, else the exit status it
    // ended with.
    int start();
    // SIGHUP: the five settings groups again, the timers and the router following them.
    void reload();
    // SIGTERM: ShutDown, then the event loop ends.
    void stop();

    bool ended() const;
    // Start-up is done (READY=1 sent) and the service has not ended.
    bool ready() const;
    int exitStatus() const;
    const CoreState &state() const;
    RegisteredPrograms &programs();
    // The STATUS= text last sent.
    QString statusText() const;

  private:
    struct Parts;
    void startedUp();
    void tick();
    void updateStatus();
    bool settingsReadable(const char *when);
    void searchWhileMissing();
    void takeRouterChoice();
    // After the scheduled hang-up with End=1: power-off and reboot end the service as SIGTERM
    // does, anything else is logged and the service runs on.
    void scheduledEnd();

    std::unique_ptr<Parts> parts_;
    int exitStatus_ = 0;
};

} // namespace tarvo::service
