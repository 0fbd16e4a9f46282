/*
 * Tests the Linux program launcher and its helpers: shell-like splitting of option strings,
 * starting a probe program that writes what it sees to a record file, reaping ended children,
 * passing on the core-dump limit, and closing programs by X window requests or SIGTERM. Each probe
 * gets a mode and a quoted record path as its first options. Because the launcher reaps children
 * from events, tests poll the record with waitUntil while the loop runs. The fixture gives each
 * test a temporary folder and kills its strays at teardown. ProgramClosingTest adds a private Xvfb
 * display and sets it as DISPLAY before any probe starts.
 */
#include "command_line_split.h"
#include "core_dumps.h"
#include "linux_program_launcher.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tarvo {
namespace {

// The probe program's path, given by a compile definition.
const QString kProbe = QStringLiteral(TARVO_PROGRAM_PROBE);

TEST(SplitCommandLineTest, SplitsLikeAShellWithoutExpandingAnything) {
    using Words = std::vector<std::string>;
    // Quotes, backslashes and empty quoted words work as in a POSIX shell, while $, *, ~, ; and |
    // stay literal. For example, "c:\temp" gives "c:temp" because the backslash escapes the t, and
    // adjacent quoted parts such as a'b'"c"d join into one word, abcd.
    const struct Case {
        const char *text;
        Words words;
    } cases[] = {
        {"", {}},
        {" \t ", {}},
        {"-a -b", {"-a", "-b"}},
        {"  -a\t\t-b  ", {"-a", "-b"}},
        {"'two words'", {"two words"}},
        {"\"two words\"", {"two words"}},
        {"\"\"", {""}},
        {"'' x", {"", "x"}},
        {"\"\" \"\"", {"", ""}},
        {"a\"\"b", {"ab"}},
        {"a'b'\"c\"d", {"abcd"}},
        {"plain\\ space", {"plain space"}},
        {"\"q\\\"uote\"", {"q\"uote"}},
        {"'a\\b'", {"a\\b"}},
        {"\"a\\b\"", {"a\\b"}},
        {"\"\\$HOME \\\\ \\`\"", {"$HOME \\ `"}},
        {"$HOME *.txt ~ a;b |c", {"$HOME", "*.txt", "~", "a;b", "|c"}},
        {"c:\\temp", {"c:temp"}},
        {"x\\\ny", {"xy"}},
        {"\"x\\\ny\"", {"xy"}},
        {"'it''s'", {"its"}},
        {"日本語 'ファイル 名'", {"日本語", "ファイル 名"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto words = SplitCommandLine(c.text);
        // The ASSERT stops before *words is read when splitting failed.
        ASSERT_TRUE(words.has_value());
        EXPECT_EQ(*words, c.words);
    }
    // An unclosed quote or a trailing backslash gives no result at all, never a partial list. In a
    // "b\" the backslash escapes the closing quote, so the quote stays open.
    for (const char *broken : {"'open", "\"open", "trail\\", "a \"b\\\""}) {
        SCOPED_TRACE(broken);
        EXPECT_FALSE(SplitCommandLine(broken).has_value());
    }
}

// Lets the event loop run until `done` holds or five seconds passed.
bool waitUntil(const std::function<bool()> &done, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    // Returns false only once the deadline has passed. processEvents lets the launcher reap, and
    // the short sleep keeps the loop from spinning.
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

QStringList lines(const QString &path) {
    QFile f(path);
    // A record not yet written reads as empty, so an early poll just fails and tries again.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool alive(pid_t pid) {
    // Signal 0 tests only whether the id exists. A child that ended but was not yet reaped still
    // counts as alive.
    return ::kill(pid, 0) == 0;
}

class ProgramLauncherTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString record(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    // The record path is single-quoted so that a folder with spaces stays one word. For example,
    // ("quiet", "/t/r") gives "quiet '/t/r' ".
    QString options(const char *mode, const QString &recordPath, const QString &more = {}) {
        return QStringLiteral("%1 '%2' %3").arg(QString::fromLatin1(mode), recordPath, more);
    }
    // Processes of the test's own that are not the launcher's: ended at the end.
    std::vector<pid_t> strays;
    // Kills any leftover process, including probes the launcher let outlive it. A process that
    // already ended just makes the kill fail, which is harmless.
    void TearDown() override {
        for (pid_t pid : strays)
            ::kill(pid, SIGKILL);
    }
};

TEST_F(ProgramLauncherTest, StartsWithoutAShellInASessionOfItsOwnWithOurFolderAndEnvironment) {
    LinuxProgramLauncher launcher;
    const QString rec = record("report");
    const QString oldCwd = QDir::currentPath();
    // The current folder and the variable are changed only around launch and restored right after.
    // The probe still reports both, so the child takes them when it starts.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    qputenv("TARVO_PROBE_ENV", "from Tarvo");
    const std::int32_t pid = launcher.launch(
        kProbe, options("report", rec, QStringLiteral("'two words' \"\" plain\\ space $HOME")));
    QDir::setCurrent(oldCwd);
    qunsetenv("TARVO_PROBE_ENV");
    ASSERT_GT(pid, 0);
    // The probe writes fd3=closed last, so its presence means the record is complete.
    ASSERT_TRUE(waitUntil([&] { return lines(rec).contains(QStringLiteral("fd3=closed")); }));
    // Four extra words arrive with their quotes removed and $HOME unexpanded, so no shell took
    // part. session_leader=1 shows a new session. The standard streams point at /dev/null, and
    // descriptor 3 is not open in the child.
    EXPECT_EQ(lines(rec), (QStringList{
                              QStringLiteral("argc=4"),
                              QStringLiteral("arg=[two words]"),
                              QStringLiteral("arg=[]"),
                              QStringLiteral("arg=[plain space]"),
                              QStringLiteral("arg=[$HOME]"),
                              QStringLiteral("cwd=") + QDir(dir.path()).canonicalPath(),
                              QStringLiteral("env=from Tarvo"),
                              QStringLiteral("session_leader=1"),
                              QStringLiteral("stdin=/dev/null"),
                              QStringLiteral("stdout=/dev/null"),
                              QStringLiteral("stderr=/dev/null"),
                              QStringLiteral("fd3=closed"),
                          }));
}

TEST_F(ProgramLauncherTest, AStartThatCannotHappenGivesZeroAndNoChild) {
    LinuxProgramLauncher launcher;
    QFile text(dir.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("#!/bin/sh\necho hi\n");
    text.close();
    // Each case must return 0 and leave no child behind. An option string with an open quote is
    // refused because splitting fails, before anything starts.
    const struct Case {
        const char *what;
        QString path;
        QString options;
    } cases[] = {
        {"missing file", dir.filePath(QStringLiteral("missing")), QString()},
        {"not executable", text.fileName(), QString()},
        {"a folder", dir.path(), QString()},
        {"empty path", QString(), QString()},
        {"options with an open quote", kProbe, QStringLiteral("report 'x")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(launcher.launch(c.path, c.options), 0);
    }
    EXPECT_EQ(launcher.children().size(), 0u);
    // isPlainFile ignores the execute bit: the script text counts as plain, while a folder and a
    // missing path do not.
    EXPECT_TRUE(launcher.isPlainFile(text.fileName()));
    EXPECT_FALSE(launcher.isPlainFile(dir.path()));
    EXPECT_FALSE(launcher.isPlainFile(dir.filePath(QStringLiteral("missing"))));
}

TEST_F(ProgramLauncherTest, AnEndedChildIsReapedAndNeverSignalled) {
    LinuxProgramLauncher launcher;
    // In report mode the probe exits by itself after writing its record.
    const pid_t pid = launcher.launch(kProbe, options("report", record("r")));
    ASSERT_GT(pid, 0);
    // Reaped from the event loop, so no zombie is left behind.
    ASSERT_TRUE(waitUntil([&] { return launcher.children().size() == 0; }));
    siginfo_t info{};
    // ECHILD shows the id was already reaped, so no zombie remains.
    EXPECT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    // Closing an id that was already reaped sends nothing, so a process that later gets the same
    // id is left alone.
    const auto report = launcher.closePrograms({pid});
    EXPECT_TRUE(report.windowsAsked.empty());
    EXPECT_TRUE(report.terminated.empty());
}

TEST_F(ProgramLauncherTest, AProcessThatIsNotOurChildIsNeverTouched) {
    LinuxProgramLauncher launcher;
    // Another program with an id the slot might have held once.
    const pid_t stranger = fork();
    if (stranger == 0) {
        ::execl("/bin/sleep", "sleep", "30", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(stranger, 0);
    strays.push_back(stranger);
    const auto report = launcher.closePrograms({stranger});
    EXPECT_TRUE(report.terminated.empty());
    QThread::msleep(200);
    siginfo_t info{};
    // waitid with WNOHANG returning si_pid 0 means the stranger has not exited.
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(stranger), &info, WEXITED | WNOHANG), 0);
    EXPECT_EQ(info.si_pid, 0) << "the stranger must still run";
}

// Tarvo keeps a core-dump limit of 0 for itself (its memory holds the FTP password); the programs
// it starts get the limit it was started with. The ctest entry starts this test under
// `prlimit --core=4096:8192` and names those values in TARVO_START_CORE_LIMIT.
TEST_F(ProgramLauncherTest, ProgramsGetTheCoreLimitWeWereStartedWith) {
    const QByteArray expected = qgetenv("TARVO_START_CORE_LIMIT");
    if (expected.isEmpty()) GTEST_SKIP() << "run by the ctest entry under prlimit";
    // Lowers only the soft limit to 0 and keeps the hard one. Under 4096:8192 the test itself then
    // has soft 0 and hard 8192, while its child must show 4096 and 8192.
    DisableCoreDumps();
    rlimit own{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &own), 0);
    EXPECT_EQ(own.rlim_cur, 0u);
    EXPECT_EQ(QByteArray::number(static_cast<qulonglong>(own.rlim_max)), expected.split(':')[1]);

    LinuxProgramLauncher launcher;
    const QString rec = record("quiet");
    const pid_t pid = launcher.launch(kProbe, options("quiet", rec));
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitUntil([&] { return lines(rec).contains(QStringLiteral("ready")); }));
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
    QByteArray core;
    for (const QByteArray &line : limits.readAll().split('\n'))
        if (line.startsWith("Max core file size")) core = line.mid(18).simplified();
    limits.close();
    // "SOFT HARD bytes"
    const QList<QByteArray> words = core.split(' ');
    ASSERT_EQ(words.size(), 3) << core.constData();
    EXPECT_EQ(words[0] + ':' + words[1], expected);

    // The quiet probe has no window, so closing it means SIGTERM. It ends, and the launcher reaps
    // it.
    launcher.closePrograms({pid});
    EXPECT_TRUE(waitUntil([&] { return launcher.children().size() == 0; }));
}

TEST_F(ProgramLauncherTest, ChildrenOutliveTheLauncher) {
    pid_t pid = 0;
    const QString rec = record("quiet");
    {
        // The launcher is destroyed at the end of this block. Its probe must keep running and
        // record no SIGTERM, so the test itself kills and reaps it.
        LinuxProgramLauncher launcher;
        pid = launcher.launch(kProbe, options("quiet", rec));
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(waitUntil([&] { return lines(rec).contains(QStringLiteral("ready")); }));
    }
    strays.push_back(pid);
    QThread::msleep(100);
    EXPECT_TRUE(alive(pid));
    EXPECT_FALSE(lines(rec).contains(QStringLiteral("SIGTERM")));
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// A private X server for the close requests; nothing here needs the user's display.
class PrivateXServer {
  public:
    // With -displayfd 1, Xvfb picks a free display number and writes it to its output, ended by a
    // newline. If no newline arrives within 10 s, display_ stays empty and running() is false.
    // DISPLAY is replaced, so the launcher and the probes use this server.
    PrivateXServer() {
        server_.setProgram(QStringLiteral("Xvfb"));
        server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"),
                              QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                              QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("640x480x24")});
        server_.start();
        if (!server_.waitForStarted(5000)) return;
        QByteArray out;
        QDeadlineTimer deadline(10000);
        while (!out.contains('\n') && !deadline.hasExpired()) {
            server_.waitForReadyRead(200);
            out += server_.readAllStandardOutput();
        }
        if (!out.contains('\n')) return;
        display_ = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
        previous_ = qgetenv("DISPLAY");
        qputenv("DISPLAY", display_.toLatin1());
    }
    ~PrivateXServer() {
        // DISPLAY is restored only if the constructor changed it.
        if (!display_.isEmpty()) qputenv("DISPLAY", previous_);
        server_.terminate();
        server_.waitForFinished(5000);
    }
    bool running() const { return !display_.isEmpty(); }

  private:
    QProcess server_;
    QString display_;
    QByteArray previous_;
};

class ProgramClosingTest : public ProgramLauncherTest {
  protected:
    void SetUp() override {
        // Creating the server here sets DISPLAY before any probe starts. A missing or failed Xvfb
        // skips the test instead of failing it.
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        x_ = std::make_unique<PrivateXServer>();
        if (!x_->running()) GTEST_SKIP() << "Xvfb did not start";
    }
    pid_t start(const char *mode, const QString &rec) {
        // EXPECT is used instead of ASSERT because the helper returns a value. The pid goes into
        // strays, so a probe still running is killed at teardown.
        const pid_t pid = launcher.launch(kProbe, options(mode, rec));
        EXPECT_GT(pid, 0);
        EXPECT_TRUE(waitUntil([&] { return lines(rec).contains(QStringLiteral("ready")); }))
            << mode;
        strays.push_back(pid);
        return pid;
    }
    std::unique_ptr<PrivateXServer> x_;
    LinuxProgramLauncher launcher;
};

TEST_F(ProgramClosingTest, WindowsAreAskedToCloseWindowlessProgramsGetSigtermNobodyIsKilled) {
    const QString windowRec = record("window"), quietRec = record("quiet"),
                  stubbornRec = record("stubborn");
    const pid_t window = start("window", windowRec);
    const pid_t quiet = start("quiet", quietRec);
    const pid_t stubborn = start("stubborn", stubbornRec);

    // The window and stubborn probes have windows and receive WM_DELETE_WINDOW, while the quiet
    // one receives SIGTERM. The report lists which pids got which.
    const auto report = launcher.closePrograms({window, quiet, stubborn});
    EXPECT_EQ(report.windowsAsked, (std::set<pid_t>{window, stubborn}));
    EXPECT_EQ(report.terminated, (std::set<pid_t>{quiet}));

    // Window and quiet exit, and only stubborn remains a child.
    ASSERT_TRUE(waitUntil([&] { return launcher.children().size() == 1; }));
    EXPECT_TRUE(lines(windowRec).contains(QStringLiteral("WM_DELETE_WINDOW")));
    EXPECT_FALSE(lines(windowRec).contains(QStringLiteral("SIGTERM")));
    EXPECT_TRUE(lines(quietRec).contains(QStringLiteral("SIGTERM")));
    ASSERT_TRUE(
        waitUntil([&] { return lines(stubbornRec).contains(QStringLiteral("WM_DELETE_WINDOW")); }));
    // The one that refuses keeps running, and is never sent more than the polite request.
    QThread::msleep(300);
    QCoreApplication::processEvents();
    EXPECT_TRUE(alive(stubborn));
    // running filters the given ids down to the children still running.
    EXPECT_EQ(launcher.children().running({window, quiet, stubborn}), std::vector<pid_t>{stubborn});
    EXPECT_FALSE(lines(stubbornRec).contains(QStringLiteral("SIGTERM")));

    // Asked again, only the one still running hears of it.
    const auto again = launcher.closePrograms({window, quiet, stubborn});
    EXPECT_EQ(again.windowsAsked, (std::set<pid_t>{stubborn}));
    EXPECT_TRUE(again.terminated.empty());
}

TEST_F(ProgramClosingTest, WithoutAnXDisplayEveryProgramGetsSigterm) {
    const QString rec = record("window");
    const pid_t window = start("window", rec);
    const QByteArray display = qgetenv("DISPLAY");
    // Only for this call the launcher has no display to reach, so even the probe with a window
    // gets SIGTERM, exactly once.
    qunsetenv("DISPLAY");
    const auto report = launcher.closePrograms({window});
    qputenv("DISPLAY", display);
    EXPECT_TRUE(report.windowsAsked.empty());
    EXPECT_EQ(report.terminated, (std::set<pid_t>{window}));
    ASSERT_TRUE(waitUntil([&] { return launcher.children().size() == 0; }));
    EXPECT_EQ(lines(rec).filter(QStringLiteral("SIGTERM")).size(), 1);
}

// A window manager of the test's own: it offers _NET_CLOSE_WINDOW and lists the probe's window.
TEST_F(ProgramClosingTest, AWindowWithoutTheDeleteProtocolIsClosedThroughTheWindowManager) {
    Display *d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const Window root = DefaultRootWindow(d);
    // Only one client may select SubstructureRedirectMask on the root window, so this connection
    // acts as the window manager. It then receives close requests, and _NET_SUPPORTED advertises
    // only _NET_CLOSE_WINDOW.
    XSelectInput(d, root, SubstructureRedirectMask);
    const Atom closeWindow = XInternAtom(d, "_NET_CLOSE_WINDOW", False);
    XChangeProperty(d, root, XInternAtom(d, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&closeWindow), 1);
    XSync(d, False);

    const QString rec = record("bare");
    const pid_t bare = start("bare", rec);
    const QStringList ids = lines(rec).filter(QStringLiteral("window="));
    ASSERT_EQ(ids.size(), 1);
    // The probe writes "window=<id>", and mid(7) drops the seven-character prefix.
    const unsigned long id = ids.front().mid(7).toULong();
    // Listing the id in _NET_CLIENT_LIST lets the launcher find the probe's window through the
    // window manager.
    XChangeProperty(d, root, XInternAtom(d, "_NET_CLIENT_LIST", False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(&id), 1);
    XSync(d, False);

    const auto report = launcher.closePrograms({bare});
    EXPECT_EQ(report.windowsAsked, (std::set<pid_t>{bare}));
    EXPECT_TRUE(report.terminated.empty());

    bool asked = false;
    QDeadlineTimer deadline(5000);
    // The loop drains X events every 20 ms for up to 5 s, looking for a _NET_CLOSE_WINDOW request
    // that names the probe's window.
    while (!asked && !deadline.hasExpired()) {
        while (XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
            if (ev.type == ClientMessage && ev.xclient.message_type == closeWindow &&
                ev.xclient.window == id)
                asked = true;
        }
        QThread::msleep(20);
    }
    EXPECT_TRUE(asked) << "no _NET_CLOSE_WINDOW for the window reached the window manager";
    EXPECT_FALSE(lines(rec).contains(QStringLiteral("SIGTERM")));
    XCloseDisplay(d);
}

} // namespace
} // namespace tarvo
