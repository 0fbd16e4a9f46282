// The traffic monitor as the program runs it: the tray entry that toggles it with its caption
// and shown flag, the settings that place it and size its history, the position saved to the
// settings file on close.
#include "frm_main.h"
#include "frm_msg.h"
#include "menu_settings_effects.h"
#include "real_window_core_fixture.h"
#include "settings.h"
#include "traffic_monitor.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace tarvo::testing {
namespace {

// Wires a real settings store to a traffic monitor as the program does: the store reports what it
// loads through effects, and the two callbacks set in the constructor pass the position and the
// history size on to the monitor. Members are built in declaration order, so folder exists before
// store takes its path and effects exists before store is given it.
struct ProgramFixture : RealWindowCore {
    QTemporaryDir folder;
    MenuSettingsEffects effects{window};
    settings::Settings store{folder.path().toStdString(), {1, 2, 3}, effects};
    TrafficMonitor monitor{store, core, window};

    ProgramFixture() {
        effects.monitorGeometry = [this](const settings::MonitorGeometry &g) {
            monitor.setPosition(g);
        };
        effects.trafficHistory = [this](int lastIndex) { monitor.recreateHistory(lastIndex); };
    }
    QString entry() const { return window.action(Command::TrayMonitor)->text(); }
    // Writes the bytes exactly as given, CR LF included, over any earlier file; nothing reads them
    // until LoadOther.
    void writeIni(const char *text) {
        QFile f(folder.filePath(QStringLiteral("InitData.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A missing or unreadable file reads as empty, so the contains checks then fail and print the
    // empty text.
    QByteArray ini() const {
        QFile f(folder.filePath(QStringLiteral("InitData.ini")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Carries out pending deferred deletions three times over; the tests call it after a close so
    // that the closed form is destroyed before form() is checked.
    void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST(MonitorProgramTest, EntryTogglesTheWindowCaptionAndFlag) {
    ProgramFixture f;
    EXPECT_EQ(f.entry(), QStringLiteral("モニター表示"));
    f.monitor.Toggle();
    ASSERT_NE(f.monitor.form(), nullptr);
    EXPECT_TRUE(f.monitor.form()->isVisible());
    // While shown, the form's timer ticks once a second.
    EXPECT_EQ(f.monitor.form()->timer()->interval(), 1000);
    EXPECT_TRUE(f.monitor.form()->timer()->isActive());
    EXPECT_EQ(f.entry(), QStringLiteral("モニター非表示"));
    EXPECT_TRUE(f.monitor.shown());
    EXPECT_TRUE(f.monitor.currentGeometry().has_value());

    f.monitor.Toggle();
    // Only after settle does form() read null; until then the closed form can still exist.
    f.settle();
    EXPECT_EQ(f.monitor.form(), nullptr);
    EXPECT_EQ(f.entry(), QStringLiteral("モニター表示"));
    EXPECT_FALSE(f.monitor.shown());
    EXPECT_TRUE(f.monitor.currentGeometry().has_value()) << "closed, it keeps its position";

    // "モニター終了" in the window's own menu restores the entry the same way.
    f.monitor.Toggle();
    f.monitor.form()->popupMenu()->actions()[1]->trigger();
    f.settle();
    EXPECT_EQ(f.entry(), QStringLiteral("モニター表示"));
    EXPECT_FALSE(f.monitor.shown());
}

TEST(MonitorProgramTest, SettingsPlaceTheWindowAndSizeTheHistory) {
    ProgramFixture f;
    // MonitorPoint sets the history length, MonitorPoint1 to MonitorPoint4 the position and size,
    // and TopDisp2=0 turns stay-on-top off.
    f.writeIni("[Other]\r\nMonitorPoint=30\r\nMonitorPoint1=1500\r\nMonitorPoint2=3000\r\n"
               "MonitorPoint3=7500\r\nMonitorPoint4=1200\r\nTopDisp2=0\r\n");
    ASSERT_EQ(f.store.LoadOther(), 0);
    EXPECT_EQ(f.monitor.history().points(), 30);
    // The received buffer holds one slot more than the point count: 30 points give 31 entries.
    EXPECT_EQ(f.monitor.history().received().size(), 31u);
    f.monitor.Toggle();
    // The stored values are 15 times the pixel geometry: 1500/15 = 100, 3000/15 = 200, 7500/15 =
    // 500, 1200/15 = 80.
    EXPECT_EQ(f.monitor.form()->geometry(), QRect(100, 200, 500, 80));
    const auto g = f.monitor.currentGeometry();
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->left, 1500);
    EXPECT_EQ(g->top, 3000);
    EXPECT_EQ(g->width, 7500);
    EXPECT_EQ(g->height, 1200);
    EXPECT_FALSE(f.monitor.form()->windowFlags() & Qt::WindowStaysOnTopHint);
    f.monitor.Toggle();
}

// "現在の状態を反映" takes the position the monitor keeps while the program runs: where it was
// moved to, even after it closed without saving it, not what the file holds.
TEST(MonitorProgramTest, ClosedItKeepsWhereItWasNotWhereTheFileSaysItWas) {
    ProgramFixture f;
    f.writeIni("[Other]\r\nMonitorPoint1=1500\r\nMonitorPoint2=3000\r\n"
               "MonitorPoint3=7500\r\nMonitorPoint4=1200\r\n");
    ASSERT_EQ(f.store.LoadOther(), 0);
    auto g = f.monitor.currentGeometry();
    ASSERT_TRUE(g.has_value()) << "never shown yet: where it will open";
    EXPECT_EQ(g->left, 1500);
    EXPECT_EQ(g->top, 3000);
    EXPECT_EQ(g->width, 7500);
    EXPECT_EQ(g->height, 1200);

    f.monitor.Toggle();
    f.monitor.form()->move(200, 120);
    f.monitor.Toggle();
    f.settle();
    ASSERT_EQ(f.monitor.form(), nullptr);
    g = f.monitor.currentGeometry();
    ASSERT_TRUE(g.has_value());
    // The move to (200, 120) pixels is kept as 200×15 = 3000 and 120×15 = 1800; the size is
    // unchanged.
    EXPECT_EQ(g->left, 3000);
    EXPECT_EQ(g->top, 1800);
    EXPECT_EQ(g->width, 7500);
    EXPECT_EQ(g->height, 1200);
    EXPECT_EQ(f.store.Other.MonitorPoint1, 1500) << "not saved: MonitorAutoSave is off";
}

TEST(MonitorProgramTest, AutoSaveWritesThePositionOnClose) {
    ProgramFixture f;
    f.writeIni("[Other]\r\nMonitorAutoSave=1\r\n");
    ASSERT_EQ(f.store.LoadOther(), 0);
    f.monitor.Toggle();
    // (200, 300) becomes 3000 and 4500; the file names no size, so the stored 6000 by 1500 is a
    // 400 by 100 pixel window.
    f.monitor.form()->move(200, 300);
    f.monitor.Stop(); // as at program end
    f.settle();
    const QByteArray ini = f.ini();
    // With MonitorAutoSave=1, Stop writes the position both to the file and to store.Other.
    EXPECT_TRUE(ini.contains("MonitorPoint1=3000\r\n")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("MonitorPoint2=4500\r\n")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("MonitorPoint3=6000\r\n")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("MonitorPoint4=1500\r\n")) << ini.toStdString();
    EXPECT_EQ(f.store.Other.MonitorPoint1, 3000);
    EXPECT_FALSE(f.monitor.shown());
}

} // namespace
} // namespace tarvo::testing
