/*
 * ProgramModules answers the ProgramServices calls by passing each one on to a module or hook that
 * is attached after construction. Every module pointer starts null and is set by one of the attach
 * methods. Until then, each forwarding call does nothing, and uploadBusy and inFlatRateHours
 * return false. The two std::function hooks stand for the options dialog and are skipped in the
 * same way while empty. The attached objects are held by plain pointer and are not owned, so each
 * must outlive this object.
 */
#pragma once

#include "about_window.h"
#include "clock_correction.h"
#include "connection_log.h"
#include "dns_publisher.h"
#include "ip_publisher.h"
#include "program_services.h"
#include "registered_programs.h"
#include "schedule.h"
#include "traffic_monitor.h"

#include <functional>

namespace tarvo {

// The program's modules as the line sequences reach them. They are made after the core they
// serve, so they are attached once everything exists.
class ProgramModules : public ProgramServices {
  public:
    void attach(Schedule &schedule, ConnectionLog &log, ClockCorrection &clock) {
        schedule_ = &schedule;
        log_ = &log;
        clock_ = &clock;
    }

    void writeLog(LogKind kind) override {
        if (log_) log_->WriteLog(kind);
    }
    void attachPrograms(RegisteredPrograms &programs) { programs_ = &programs; }

    // The index is dropped here; only the period reaches RegisteredPrograms::StartLaunchSequence.
    void startLaunchSequence(int /*index*/, int periodMs) override {
        if (programs_) programs_->StartLaunchSequence(periodMs);
    }
    void endPrograms() override {
        if (programs_) programs_->EndPrograms();
    }
    void attachPublisher(IpPublisher &publisher) { publisher_ = &publisher; }
    void uploadIpPage(int which) override {
        if (publisher_) publisher_->UploadIpPage(which);
    }
    // Reads the publisher's UploadBusy flag; with no publisher attached, nothing can be busy, so
    // the answer is false.
    bool uploadBusy() const override { return publisher_ && publisher_->UploadBusy; }
    void cancelTransfer() override {
        if (publisher_) publisher_->CancelTransfer();
    }

    void attachDns(DnsPublisher &dns) { dns_ = &dns; }
    void publishConnected(const QString &address) override {
        if (dns_) dns_->connectionCompleted(address);
    }
    void publishAddressChanged(const QString &address) override {
        if (dns_) dns_->addressSeen(address, true);
    }
    void publishLineDown() override {
        if (dns_) dns_->lineDown();
    }

    // Without an attached schedule, every hour counts as outside the flat-rate hours.
    bool inFlatRateHours() override { return schedule_ && schedule_->InFlatRateHours(); }
    void correctClock(int index) override {
        if (clock_) clock_->CorrectClock(index);
    }
    void fillRouterGrid() override {
        if (routerGridRefill) routerGridRefill();
    }

    // The options dialog's router list, when the dialog is open.
    std::function<void()> routerGridRefill;
    // Called by unloadSecondaryForms, after the About window has been unloaded.
    std::function<void()> optionsUnload;

    void attachWindows(TrafficMonitor &monitor, AboutWindow &about) {
        monitor_ = &monitor;
        about_ = &about;
    }
    void clearMonitorShownFlag() override {
        if (monitor_) monitor_->ClearShownFlag();
    }
    void stopTrafficMonitor() override {
        if (monitor_) monitor_->Stop();
    }
    // The About window goes first, then the options hook; each step is skipped on its own when its
    // target is unset.
    void unloadSecondaryForms() override {
        if (about_) about_->Unload();
        if (optionsUnload) optionsUnload();
    }

  private:
    TrafficMonitor *monitor_ = nullptr;
    AboutWindow *about_ = nullptr;
    Schedule *schedule_ = nullptr;
    ConnectionLog *log_ = nullptr;
    ClockCorrection *clock_ = nullptr;
    RegisteredPrograms *programs_ = nullptr;
    IpPublisher *publisher_ = nullptr;
    DnsPublisher *dns_ = nullptr;
};

} // namespace tarvo
