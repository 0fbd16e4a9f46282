// What the options dialog needs from the rest of the program, each behind a narrow interface so
// that the dialog is tested with fakes.
#pragma once

#include "monitor_geometry_source.h"
#include "settings_effects.h"

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QString>
#include <functional>
#include <optional>
#include <quaystone/quaystone.h>

namespace tarvo::options {

// The traffic monitor's window as it is now, or as it keeps it while closed, in twips.
using MonitorGeometrySource = tarvo::MonitorGeometrySource;

// The main window and the core, as far as the dialog reaches them.
class OptionHost {
  public:
    virtual ~OptionHost() = default;
    virtual QString programFolder() const = 0;
    virtual QIcon mainWindowIcon() const = 0;
    // Modal, with an OK button and an error icon.
    virtual void showWarning(const QString &text, const QString &title) = 0;
    // Looks the selected router up again and reads its line condition.
    virtual void lookUpSelectedRouter() = 0;
    // What happens in the rest of the program when the dialog goes: the router is looked up
    // again, the main window's router display refreshed, the line read, the main window shown.
    virtual void dialogClosed() = 0;
    // Asks the time server at list position `index` in test mode; the reply comes back through
    // FrmOption::showTimeTestReply.
    virtual void startTimeTest(int index) = 0;
    // Why this build cannot upload over FTPS, in the user's words; nothing where it can.
    virtual std::optional<QString> ftpsUnavailable() const { return std::nullopt; }
    // The DNS page was stored: the publication follows the new settings.
    virtual void dnsSettingsStored() {}
    // Publishes the current global address now, with the stored DNS settings; the outcome comes
    // back through FrmOption::showDnsOutcome.
    virtual void startDnsTest() {}
    // Why this build cannot publish by DNS method `method` (1 or 2); nothing where it can.
    virtual std::optional<QString> dnsMethodUnavailable(int /*method*/) const {
        return std::nullopt;
    }
    // Reads `router`'s extended condition on `port` as a job of the line, starting from `record`
    // (what a router that does not answer leaves); `done` gets it once read. The dialog never
    // reaches the router itself.
    virtual void readCondition(const RouterRecord &router, int port,
                               const ConditionExRecord &record,
                               std::function<void(const ConditionExRecord &)> done) = 0;
    // Gives the router at `address`, the configured one, the credentials (Shift-JIS bytes) as a
    // job of the line; `done` gets the library's result (0 accepted: the core's router list now
    // holds the router's name and ports). False when the host sends nothing.
    virtual bool tryCredentials(const QString & /*address*/, const QByteArray & /*user*/,
                                const QByteArray & /*password*/,
                                std::function<void(std::int32_t)> /*done*/) {
        return false;
    }
};

// The standard pickers. Each opens without waiting and returns the picker it opened, a child of
// `parent`; `closed` runs once the user has closed it, with the pick or nothing after a cancel,
// and never when the picker is deleted first (which is how its owner drops the answer).
class OptionPickers {
  public:
    virtual ~OptionPickers() = default;
    virtual QWidget *pickProgram(QWidget *parent, const QString &folder,
                                 std::function<void(std::optional<QString>)> closed) = 0;
    virtual QWidget *pickColour(QWidget *parent, const QColor &current,
                                std::function<void(std::optional<QColor>)> closed) = 0;
};

} // namespace tarvo::options
