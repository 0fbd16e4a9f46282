/*
 * Writes each log record as a single line, either to the journal through sd_journal_send or to
 * standard error with a syslog priority prefix. Whether the journal is used is decided once, at
 * construction, from $JOURNAL_STREAM.
 */
#include "service_log.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

namespace tarvo::service {

namespace {
// systemd names the journal stream it gave as standard error in $JOURNAL_STREAM ("dev:ino").
bool stderrIsJournal() {
    const char *stream = std::getenv("JOURNAL_STREAM");
    if (!stream) return false;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    // Both numbers must parse, or the stream is not treated as the journal.
    if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) return false;
    struct stat st {};
    if (::fstat(STDERR_FILENO, &st) != 0) return false;
    // Comparing both the device and the inode means a standard error that was redirected elsewhere
    // is not mistaken for the journal stream.
    return static_cast<unsigned long long>(st.st_dev) == device &&
           static_cast<unsigned long long>(st.st_ino) == inode;
}
} // namespace

Priority BoxPriority(const QString &title) {
    // Only an exact match gets Notice; any other title, including an unknown one, is logged as a
    // warning.
    if (title == QStringLiteral("接続情報")) return Priority::Notice;
    return Priority::Warning;
}

QString OneLine(const QString &text) {
    QString line = text;
    // CRLF is replaced before the loop so that it yields one space, not two: "a\r\nb" becomes "a
    // b".
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar &c : line) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
        else if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    return line;
}

QByteArray PrefixedRecord(Priority priority, const QString &text) {
    // For example, Warning and "x" give "<4>x\n".
    return QByteArray("<") + QByteArray::number(static_cast<int>(priority)) + QByteArray(">") +
           OneLine(text).toUtf8() + QByteArray("\n");
}

ServiceLog::ServiceLog() : journal_(stderrIsJournal()) {}

void ServiceLog::write(Priority priority, const QString &text) {
    if (journal_) {
        const QByteArray message = OneLine(text).toUtf8();
        // A negative return from sd_journal_send falls through to the standard-error record, so
        // the message is not lost.
        if (sd_journal_send("MESSAGE=%s", message.constData(), "PRIORITY=%d",
                            static_cast<int>(priority), "SYSLOG_IDENTIFIER=tarvod", nullptr) >= 0)
            return;
    }
    const QByteArray record = PrefixedRecord(priority, text);
    // One write per record, so that lines of two writers never interleave.
    [[maybe_unused]] const ssize_t n =
        ::write(STDERR_FILENO, record.constData(), static_cast<size_t>(record.size()));
}

} // namespace tarvo::service
