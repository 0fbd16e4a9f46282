// What a registered program gets from the service: no capability, whatever the unit gave the
// service, and no start at all when someone besides root and the service's user could have
// changed it. Run as an unprivileged user with an ambient CAP_SYS_TIME, as the unit starts
// tarvod (see CMakeLists.txt); the clock is never touched.
#include "child_capabilities.h"
#include "child_program_launcher.h"
#include "program_file_trust.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvo {
namespace {

// Bit 25 of the capability masks is CAP_SYS_TIME, so the kernel's hexadecimal sets in
// /proc/PID/status can be tested with a plain AND.
constexpr std::uint64_t kSysTime = 1ULL << 25;

// The capability sets named `name` ("CapAmb", ...) in a /proc/PID/status text.
std::uint64_t capabilities(const QByteArray &status, const char *name) {
    // Takes the first line that begins with the name and a colon and reads the rest as
    // hexadecimal; for example "CapAmb:\t0000000002000000" gives 0x2000000, which is exactly
    // kSysTime.
    for (const QByteArray &line : status.split('\n'))
        if (line.startsWith(QByteArray(name) + ':'))
            return line.mid(qstrlen(name) + 1).trimmed().toULongLong(nullptr, 16);
    // The test fails outright, and ~0ULL then also breaks every comparison with zero that follows,
    // so a missing set can never pass as an empty one.
    ADD_FAILURE() << "no " << name << " in " << status.toStdString();
    return ~0ULL;
}

// An unreadable or absent file gives an empty array, which waitForFile treats as not written yet.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The mode is set on the open handle with fchmod, so the umask does not change it; a failed ASSERT
// only leaves this helper, so the test goes on with whatever file is there.
void writeScript(const QString &path, const QByteArray &body, mode_t mode) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("#!/bin/sh\n" + body);
    ASSERT_EQ(::fchmod(file.handle(), mode), 0);
}

// The file appears when the program has run; waits at most 10 s, the program being a shell.
QByteArray waitForFile(const QString &path) {
    // Polls every 50 ms and accepts the file only once it ends with "end\n", so a script that is
    // still writing is never read half-done; an empty result means the 10 s ran out.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        const QByteArray bytes = readAll(path);
        if (bytes.endsWith("end\n")) return bytes;
        QThread::msleep(50);
    }
    return {};
}

TEST(ChildRights, ARegisteredProgramRunsWithoutTheServicesCapability) {
    const QByteArray before = readAll(QStringLiteral("/proc/self/status"));
    // Without the ambient bit there is nothing to take away, so the test would prove nothing.
    if ((capabilities(before, "CapAmb") & kSysTime) == 0)
        GTEST_SKIP() << "not started with an ambient CAP_SYS_TIME";
    // An empty string is success. Afterwards the ambient and inheritable sets must be empty, so an
    // exec passes nothing on, while the effective and permitted sets keep CAP_SYS_TIME for the
    // process itself.
    ASSERT_TRUE(ClearCapabilitiesForChildren().isEmpty());
    const QByteArray after = readAll(QStringLiteral("/proc/self/status"));
    EXPECT_EQ(capabilities(after, "CapAmb"), 0u);
    EXPECT_EQ(capabilities(after, "CapInh"), 0u);
    EXPECT_EQ(capabilities(after, "CapEff") & kSysTime, kSysTime) << "kept for the clock";
    EXPECT_EQ(capabilities(after, "CapPrm") & kSysTime, kSysTime) << "kept for the clock";

    QTemporaryDir folder;
    const QString record = folder.filePath(QStringLiteral("status"));
    // The script copies its own /proc/self/status into the file named by its first argument, so
    // the child's sets can be read after it has exited.
    const QString program = folder.filePath(QStringLiteral("record-status"));
    writeScript(program, "cat /proc/self/status > \"$1\"; echo end >> \"$1\"\n", 0700);
    ChildProgramLauncher launcher;
    QStringList refusals;
    // The callback collects each refusal. A 0700 script in a fresh temporary folder of the test's
    // own user must start without one.
    launcher.requireTrustedPrograms([&](const QString &why) { refusals << why; });
    // launch returns the child's pid, above zero when it was started.
    ASSERT_GT(launcher.launch(program, record), 0);
    const QByteArray child = waitForFile(record);
    ASSERT_FALSE(child.isEmpty());
    for (const char *set : {"CapAmb", "CapEff", "CapPrm", "CapInh"})
        EXPECT_EQ(capabilities(child, set), 0u) << set;
    EXPECT_TRUE(refusals.isEmpty());
}

// Whoever can write the program, or swap it in its folder, must not get to run it as the service.
TEST(ChildRights, AProgramOthersCouldChangeIsRefusedAndSaysWhy) {
    // Each case starts from a 0700 program folder holding a 0700 script, changes one thing, and
    // expects either a start (why null) or a refusal containing `why`. The sticky 01777 folder
    // starts, because the sticky bit keeps other users from renaming or removing the owner's file.
    QTemporaryDir base;
    const QString folder = base.filePath(QStringLiteral("programs"));
    const QString program = folder + QStringLiteral("/tool");
    const struct {
        const char *name;
        std::function<void()> arrange;
        const char *why; // a part of the refusal; none: started
    } cases[] = {
        {"the user's own 0700 program", [] {}, nullptr},
        {"writable by its group", [&] { ::chmod(QFile::encodeName(program).constData(), 0770); },
         "グループかほかのユーザーが書き換えられます"},
        {"writable by all", [&] { ::chmod(QFile::encodeName(program).constData(), 0757); },
         "グループかほかのユーザーが書き換えられます"},
        {"in a folder its group can write",
         [&] { ::chmod(QFile::encodeName(folder).constData(), 0770); }, "のあるフォルダ"},
        {"in a sticky folder all can write",
         [&] { ::chmod(QFile::encodeName(folder).constData(), 01777); }, nullptr},
        {"a link, in a folder its group can write, to a safe program",
         [&] {
             // The program becomes a link to a link in a 0775 folder; its group could replace that
             // middle link, so the refusal names the folder even though the final file is private.
             const QString shared = base.filePath(QStringLiteral("shared"));
             ASSERT_TRUE(QDir().mkpath(shared));
             ::chmod(QFile::encodeName(shared).constData(), 0775);
             ASSERT_TRUE(QFile::rename(program, base.filePath(QStringLiteral("real-tool"))));
             ASSERT_TRUE(QFile::link(base.filePath(QStringLiteral("real-tool")),
                                     shared + QStringLiteral("/tool")));
             ASSERT_TRUE(QFile::link(shared + QStringLiteral("/tool"), program));
         },
         "のあるフォルダ"},
        {"a link to a program its group can write",
         [&] {
             // The link sits in the 0700 folder, but its 0775 target is what would run, so the
             // target's modes decide.
             ASSERT_TRUE(QFile::rename(program, base.filePath(QStringLiteral("real-tool"))));
             ::chmod(QFile::encodeName(base.filePath(QStringLiteral("real-tool"))).constData(),
                     0775);
             ASSERT_TRUE(QFile::link(base.filePath(QStringLiteral("real-tool")), program));
         },
         "グループかほかのユーザーが書き換えられます"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case undoes the previous one's folders, links and moved file before the fresh
        // script is written.
        QDir(folder).removeRecursively();
        QDir(base.filePath(QStringLiteral("shared"))).removeRecursively();
        QFile::remove(base.filePath(QStringLiteral("real-tool")));
        ASSERT_TRUE(QDir().mkpath(folder));
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        // The record lies in `base`, outside the folder that is removed, so it is deleted on its
        // own.
        const QString record = base.filePath(QStringLiteral("ran"));
        QFile::remove(record);
        writeScript(program, "echo end > \"$1\"\n", 0700);
        c.arrange();
        ChildProgramLauncher launcher;
        QStringList refusals;
        launcher.requireTrustedPrograms([&](const QString &why) { refusals << why; });
        const std::int32_t pid = launcher.launch(program, record);
        if (c.why == nullptr) {
            EXPECT_GT(pid, 0);
            EXPECT_EQ(waitForFile(record), "end\n");
            EXPECT_TRUE(refusals.isEmpty()) << refusals.join(' ').toStdString();
            continue;
        }
        // A refused program yields pid 0 and exactly one refusal, which names the program path and
        // the reason.
        EXPECT_EQ(pid, 0);
        ASSERT_EQ(refusals.size(), 1);
        EXPECT_TRUE(refusals[0].contains(program)) << refusals[0].toStdString();
        EXPECT_TRUE(refusals[0].contains(QString::fromUtf8(c.why))) << refusals[0].toStdString();
        // Gives a child that was wrongly started time to write its record before its absence is
        // checked.
        QThread::msleep(200);
        EXPECT_FALSE(QFile::exists(record)) << "not started";
    }
}

} // namespace
} // namespace tarvo
