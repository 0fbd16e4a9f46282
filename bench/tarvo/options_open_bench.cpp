// Time from the menu entry "Option(&O)" to the options dialog on screen, in the running program
// on the lab's LAN. Prints figures; never a pass or fail.
#include "tarvo_program.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Returns the first visible top-level widget with that object name, or null when none is shown.
QWidget *shown(const QString &name) {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}
} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // Rounds from the first argument, at least 1; 21 by default, so the median index size/2 is the
    // middle value, 10.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    tarvo::TarvoProgram program;
    program.start();
    // Gives up with exit code 1 if neither start nor end comes within 30 s, or if the program
    // ended without starting.
    if (!QTest::qWaitFor([&] { return program.started() || program.ended(); }, 30000) ||
        !program.started())
        return 1;
    QWidget *main = shown(QStringLiteral("frmMain"));
    if (main == nullptr) return 1;
    QAction *entry = main->findChild<QAction *>(QStringLiteral("munFileOption"));

    std::vector<double> ms;
    int routers = 0;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        entry->trigger();
        // The dialog must be visible as soon as the menu entry returns; a round then waits up to 5
        // s for it to be exposed and counts that wait in its time.
        QWidget *dialog = shown(QStringLiteral("frmOption"));
        if (dialog == nullptr || !QTest::qWaitForWindowExposed(dialog, 5000)) return 1;
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        // Rows in the dialog's list, printed as the number of routers; the last round's count is
        // reported.
        routers = dialog->findChild<QTableWidget *>(QStringLiteral("MSFlexGrid"))->rowCount();
        // Cancel closes the dialog and the 50 ms wait lets the close finish before the next
        // opening.
        dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
        QTest::qWait(50);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("options dialog, menu entry to shown window, %d routers listed, %d openings: "
                "median %.1f ms, min %.1f ms, max %.1f ms (goal <= 150 ms median)\n",
                routers, rounds, ms[ms.size() / 2], ms.front(), ms.back());
    return 0;
}
