/*
 * Forwards the line sequences' calls to the service's modules, held as pointers that attach and
 * attachDns set. Until they are set, every call does nothing and every query answers false. The
 * scheduled end goes to the scheduledEnd callback, if one has been set.
 */
#pragma once

#include "clock_correction.h"
#include "connection_log.h"
#include "dns_publisher.h"
#include "ip_publisher.h"
#include "program_services.h"
#include "registered_programs.h"
#include "schedule.h"

#include <functional>

namespace tarvo::service {

// The modules the line sequences reach, as the service has them: no windows.
class ServiceModules : public ProgramServices {
  public:
    // Stores references as pointers, so every attached module must outlive these forwarding calls.
    void attach(Schedule &schedule, ConnectionLog &log, ClockCorrection &clock,
                RegisteredPrograms &programs, IpPublisher &publisher) {
        schedule_ = &schedule;
        log_ = &log;
        clock_ = &clock;
        programs_ = &programs;
        publisher_ = &publisher;
    }

    void writeLog(LogKind kind) override {
        if (log_) log_->WriteLog(kind);
    }
    // The index is ignored; only the period reaches the launch sequence.
    void startLaunchSequence(int /*index*/, int periodMs) override {
        if (programs_) programs_->StartLaunchSequence(periodMs);
    }
    void endPrograms() override {
        if (programs_) programs_->EndPrograms();
    }
    void uploadIpPage(int which) override {
        if (publisher_) publisher_->UploadIpPage(which);
    }
    // Reports false before a publisher is attached, so no upload ever counts as busy.
    bool uploadBusy() const override { return publisher_ && publisher_->UploadBusy; }
    void cancelTransfer() override {
        if (publisher_) publisher_->CancelTransfer();
    }
    // DNS is attached separately from the other modules; until it is, the three publish calls are
    // dropped.
    void attachDns(DnsPublisher &dns) { dns_ = &dns; }
    void publishConnected(const QString &address) override {
        if (dns_) dns_->connectionCompleted(address);
    }
    void publishAddressChanged(const QString &address) override {
        // A change of address always passes true to addressSeen, while a completed connection
        // takes its own path through connectionCompleted.
        if (dns_) dns_->addressSeen(address, true);
    }
    void publishLineDown() override {
        if (dns_) dns_->lineDown();
    }

    // Reports false until a schedule is attached.
    bool inFlatRateHours() override { return schedule_ && schedule_->InFlatRateHours(); }
    void correctClock(int index) override {
        if (clock_) clock_->CorrectClock(index);
    }
    // Returns true only when a handler is set, after running it; otherwise the caller keeps its
    // own handling of the end.
    bool takeScheduledEnd() override {
        if (!scheduledEnd) return false;
        scheduledEnd();
        return true;
    }

    // The service's own end after the scheduled hang-up.
    std::function<void()> scheduledEnd;

  private:
    Schedule *schedule_ = nullptr;
    ConnectionLog *log_ = nullptr;
    ClockCorrection *clock_ = nullptr;
    RegisteredPrograms *programs_ = nullptr;
    IpPublisher *publisher_ = nullptr;
    DnsPublisher *dns_ = nullptr;
};

} // namespace tarvo::service
