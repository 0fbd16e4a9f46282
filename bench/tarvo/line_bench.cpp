// How the window's thread fares while the traffic monitor polls a slow or a silent router, and
// how late a scheduled dial reaches that slow router with the monitor shown. Runs in the lab
// (bench/tarvo/line_bench.sh). Prints figures; never a pass or fail.
#include "lab_program_fixture.h"

#include <QAction>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

namespace {

using tarvo::testing::LabProgram;

// The longest gap between the ticks of a 5 ms timer over `ms`: how long the thread stood still.
qint64 longestStall(int ms) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    probe.start(5);
    LabProgram::settle(ms);
    return std::max<qint64>(0, longest - 5);
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const auto lab = LabProgram::emulator();
    LabProgram tarvo("[Standard]\r\nIP=10.77.1.2\r\nAutoStart=1\r\nStartTime=2300\r\n"
                     "EndTime=0755\r\nEnd=0\r\n[Other]\r\nHyouzi=0\r\n[PopMun]\r\nMonitor=1\r\n");
    tarvo.wall.set(QTime(12, 0));
    if (!tarvo.start()) return 1;
    LabProgram::mainWindow()->findChild<QAction *>(QStringLiteral("munMonitor"))->trigger();

    lab.set("branch", "reply_delay_ms", "400");
    const qint64 slow = longestStall(10000);
    lab.set("branch", "silent", "1");
    const qint64 silent = longestStall(15000);
    lab.set("branch", "silent", "0");
    LabProgram::settle(5000);

    // The scheduled minute begins one second from now.
    tarvo.wall.set(QTime(22, 59, 59));
    QElapsedTimer since;
    since.start();
    const bool dialled =
        LabProgram::waitUntil([&] { return lab.get("branch", "port0.state") != "3"; }, 20000);
    const qint64 delay = since.elapsed() - 1000;

    std::printf("monitor polling a router 400 ms late: longest stall of the window's thread "
                "%lld ms (goal <= 20 ms)\n",
                static_cast<long long>(slow));
    std::printf("monitor polling a silent router: longest stall of the window's thread %lld ms "
                "(goal <= 20 ms)\n",
                static_cast<long long>(silent));
    if (dialled)
        std::printf("scheduled minute to the dial at the router, monitor shown, router 400 ms "
                    "late: %lld ms (goal <= 1500 ms)\n",
                    static_cast<long long>(delay));
    else
        std::printf("scheduled dial did not reach the router within 20 s\n");
    lab.set("branch", "reply_delay_ms", "0");
    LabProgram::click("cmdEnd");
    LabProgram::waitUntil([&] { return tarvo.ended(); });
    return 0;
}
