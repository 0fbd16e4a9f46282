// The menu bar's "Menu(&M)": copies of the tray menu's entries that follow them, so that the tray
// menu keeps its own entries for assistive technologies.
#include "form_commands.h"
#include "frm_main.h"
#include "real_window_core_fixture.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace tarvo::testing {
namespace {

struct WidgetFixture : RealWindowCore {
    WidgetFixture() { ConnectForms(window, cancelWindow, core); }
    QMenu &tray() { return *window.trayMenu(); }
    QMenu &copy() { return *window.trayMenuEntry()->menu(); }
    QAction *find(const char *name) {
        return window.findChild<QAction *>(QString::fromLatin1(name));
    }
};

struct Shown {
    QString text;
    bool enabled;
    bool visible;
    bool separator;
    bool operator==(const Shown &) const = default;
};

// What a menu shows, submenus flattened after their entry.
std::vector<Shown> shown(const QMenu &menu) {
    std::vector<Shown> out;
    for (const QAction *a : menu.actions()) {
        out.push_back({a->isSeparator() ? QString() : a->text(), a->isEnabled(), a->isVisible(),
                       a->isSeparator()});
        if (a->menu())
            for (const Shown &s : shown(*a->menu()))
                out.push_back(s);
    }
    return out;
}

std::vector<QAction *> all(const QMenu &menu) {
    std::vector<QAction *> out;
    for (QAction *a : menu.actions()) {
        out.push_back(a);
        if (a->menu())
            for (QAction *sub : all(*a->menu()))
                out.push_back(sub);
    }
    return out;
}

TEST(TrayMenuCopyTest, TheMenuBarHoldsCopiesThatFollowTheTrayMenu) {
    WidgetFixture f;
    const std::vector<QAction *> originals = all(f.tray());
    const std::vector<QAction *> copies = all(f.copy());
    ASSERT_EQ(copies.size(), originals.size());
    for (std::size_t i = 0; i < copies.size(); ++i) {
        EXPECT_NE(copies[i], originals[i]) << i;
        EXPECT_TRUE(copies[i]->objectName().isEmpty()) << "would shadow " << i;
    }
    EXPECT_TRUE(shown(f.copy()) == shown(f.tray()));

    // What the core and the settings change in the tray menu while the program runs.
    const struct {
        const char *what;
        std::function<void()> change;
    } changes[] = {
        {"a command disabled", [&] { f.window.setEnabled(Command::TrayConnect, false); }},
        {"a command enabled again", [&] { f.window.setEnabled(Command::TrayConnect, true); }},
        {"a registered program named and shown",
         [&] {
             f.find("munProgram2")->setText(QStringLiteral("メモ帳"));
             f.find("munProgram2")->setVisible(true);
         }},
        {"a separator shown", [&] { f.find("munStartSep1")->setVisible(true); }},
        {"an entry hidden", [&] { f.find("munGetLocalIP")->setVisible(false); }},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.what);
        const std::vector<Shown> before = shown(f.copy());
        c.change();
        EXPECT_FALSE(shown(f.copy()) == before);
        EXPECT_TRUE(shown(f.copy()) == shown(f.tray()));
    }
}

TEST(TrayMenuCopyTest, ACopyRunsItsEntrysCommand) {
    WidgetFixture f;
    std::vector<Command> ran;
    QObject::connect(&f.window, &FrmMain::commandTriggered, &f.window,
                     [&](Command c) { ran.push_back(c); });
    int programsStarted = 0;
    QObject::connect(f.find("munGoStart"), &QAction::triggered, &f.window,
                     [&] { ++programsStarted; });
    const std::vector<QAction *> originals = all(f.tray());
    const std::vector<QAction *> copies = all(f.copy());
    const auto copyOf = [&](const char *name) {
        for (std::size_t i = 0; i < originals.size(); ++i)
            if (originals[i] == f.find(name)) return copies[i];
        return static_cast<QAction *>(nullptr);
    };
    copyOf("munConnect")->trigger();
    copyOf("munEnd")->trigger();
    EXPECT_EQ(ran, (std::vector<Command>{Command::TrayConnect, Command::TrayEnd}));
    // In the "スタート" submenu, once the settings show it (a hidden action is disabled too).
    f.find("munGoStart")->setVisible(true);
    copyOf("munGoStart")->trigger();
    EXPECT_EQ(programsStarted, 1);
    // A disabled entry's copy is disabled too and runs nothing.
    ran.clear();
    f.window.setEnabled(Command::TrayDisconnect, false);
    copyOf("munDisconnect")->trigger();
    EXPECT_TRUE(ran.empty());
}

void readAll(QAccessibleInterface *node, int depth = 0) {
    if (!node || depth > 8) return;
    (void)node->text(QAccessible::Name);
    (void)node->state();
    (void)node->rect();
    for (int i = 0; i < node->childCount(); ++i)
        readAll(node->child(i), depth + 1);
}

// A screen reader reads the whole menu bar on start, the hidden "Menu(&M)" too; the tray menu
// opened afterwards must still show each of its entries in its place.
TEST(TrayMenuCopyTest, TheTrayMenuKeepsItsEntriesAfterTheMenuBarWasRead) {
    WidgetFixture f;
    f.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
    readAll(QAccessible::queryAccessibleInterface(f.window.menuBar()));

    f.tray().popup(f.window.geometry().center());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.tray()));
    QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(&f.tray());
    ASSERT_NE(menu, nullptr);
    const QList<QAction *> actions = f.tray().actions();
    ASSERT_EQ(menu->childCount(), actions.size());
    const QRect onScreen = QRect(f.tray().mapToGlobal(QPoint(0, 0)), f.tray().size());
    int checked = 0;
    for (int i = 0; i < menu->childCount(); ++i) {
        if (!actions[i]->isVisible() || actions[i]->isSeparator()) continue;
        QAccessibleInterface *entry = menu->child(i);
        ASSERT_NE(entry, nullptr);
        SCOPED_TRACE(actions[i]->text().toStdString());
        EXPECT_EQ(entry->text(QAccessible::Name), actions[i]->text());
        EXPECT_FALSE(entry->state().invisible);
        EXPECT_FALSE(entry->rect().isEmpty());
        EXPECT_TRUE(onScreen.contains(entry->rect()));
        ++checked;
    }
    EXPECT_EQ(checked, 17); // the shown entries, DNSを更新 among them
    f.tray().hide();
}

} // namespace
} // namespace tarvo::testing
