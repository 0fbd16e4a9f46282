#pragma once

#include <QByteArray>
#include <QString>

namespace tarvo::service {

// syslog's priorities, as the journal keeps them.
enum class Priority : int { Error = 3, Warning = 4, Notice = 5, Info = 6 };

// What used to be a message box is one log line: a warning for the program's warnings ("警告：
// Tarvo") and notes ("注意"), a notice for the connection reports ("接続情報").
Priority BoxPriority(const QString &title);

// The text on one line: the box's line breaks become single spaces, other control characters
// (outside text from a router or a server) question marks.
QString OneLine(const QString &text);

// One record for standard error in the form systemd and syslog read the priority from:
// "<4>text\n".
QByteArray PrefixedRecord(Priority priority, const QString &text);

class LogSink {
  public:
    virtual ~LogSink() = default;
    virtual void write(Priority priority, const QString &text) = 0;
};

// The service's log: the journal when standard error leads to it (started by systemd), otherwise
// standard error with priority prefixes.
class ServiceLog : public LogSink {
  public:
    ServiceLog();
    void write(Priority priority, const QString &text) override;
    bool toJournal() const { return journal_; }

  private:
    bool journal_ = false;
};

} // namespace tarvo::service
