/*
 * Exercises the desktop helpers inside a running Qt application. MessageBoxes either show a
 * non-modal box without repeating it or show a modal one and wait. DynamicRouterLibrary loads the
 * router library from a folder at its first call. WindowMessageBridge hands posted window messages
 * from any thread to its owner's event loop. The tests also cover a monotonic clock, per-user
 * single-instance activation through a runtime folder, the choice of that folder, and handing the
 * manual to the desktop browser. Replies and handovers arrive only as queued events, so the tests
 * pump the event loop themselves with processEvents or the wait helpers.
 */
#include "desktop_help_viewer.h"
#include "dynamic_router_library.h"
#include "message_boxes.h"
#include "single_instance.h"
#include "steady_clock.h"
#include "user_runtime_folder.h"
#include "window_message_bridge.h"

#include <winmsg/winmsg.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tarvo {
namespace {

// The build's binary folder, given by a compile definition; it serves as the folder beside the
// program where the shared libraries lie.
const std::string kBinDir = TARVO_TEST_BIN_DIR;

// Counts only the boxes actually on screen, so a box that was closed or hidden no longer counts
// even while its object still exists.
std::vector<QMessageBox *> visibleBoxes() {
    std::vector<QMessageBox *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) out.push_back(box);
    return out;
}

// show returns while its box is still open, which the check below shows. The box is non-modal and
// carries a fixed object name, and its \r\n line break reaches the box as \n.
TEST(MessageBoxesTest, AShownBoxReturnsAtOnceStaysOpenAndIsNotRepeated) {
    MessageBoxes boxes;
    boxes.show(QStringLiteral("接続完了\r\nISDN回線"), QStringLiteral("接続情報"),
               MessageIcon::None);
    auto open = visibleBoxes();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_FALSE(open[0]->isModal());
    EXPECT_EQ(open[0]->objectName(), QStringLiteral("MessageBox"));
    EXPECT_EQ(open[0]->text(), QStringLiteral("接続完了\nISDN回線"));

    // The same box again (a watch failing every few minutes) stays one box; another is another.
    boxes.show(QStringLiteral("接続完了\r\nISDN回線"), QStringLiteral("接続情報"),
               MessageIcon::None);
    // The same text and title give no second box, while a different text opens its own.
    EXPECT_EQ(visibleBoxes().size(), 1u);
    boxes.show(QStringLiteral("切断しました。"), QStringLiteral("接続情報"), MessageIcon::None);
    EXPECT_EQ(visibleBoxes().size(), 2u);

    // Closed with OK, it is gone; the same text later opens a new one.
    open[0]->button(QMessageBox::Ok)->click();
    // The click only queues the close, so events must run before the boxes are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(visibleBoxes().size(), 1u);
    boxes.show(QStringLiteral("接続完了\r\nISDN回線"), QStringLiteral("接続情報"),
               MessageIcon::None);
    EXPECT_EQ(visibleBoxes().size(), 2u);
}

TEST(MessageBoxesTest, AWaitingBoxReturnsOnlyOnceClosed) {
    MessageBoxes boxes;
    bool openWhileWaiting = false;
    // The timer fires inside the event loop that showAndWait runs while it waits. It records
    // whether the box is modal and clicks OK; without that click showAndWait would never return.
    QTimer::singleShot(50, [&] {
        for (QMessageBox *box : visibleBoxes())
            if (box->text().startsWith(QStringLiteral("必要な"))) {
                openWhileWaiting = box->isModal();
                box->button(QMessageBox::Ok)->click();
            }
    });
    boxes.showAndWait(QStringLiteral("必要なＤＬＬ(libQuaystone.so)ファイルが見つかりません。"),
                      QStringLiteral("警告：Tarvo"), MessageIcon::Stop);
    EXPECT_TRUE(openWhileWaiting);
}

TEST(DynamicRouterLibraryTest, LoadsTheLibraryBesideTheProgramAtTheFirstCall) {
    // Construction only notes the folder and file name; the file is loaded at the first call. A
    // version equal to the interface version shows that the exports were found.
    DynamicRouterLibrary library(kBinDir, "libQuaystone.so");
    // The version call neither starts the library nor sends anything.
    EXPECT_EQ(library.GetDllVersion(), KZV_INTERFACE_VERSION);
}

TEST(DynamicRouterLibraryTest, AMissingFileOrAMissingExportIsReportedNotFatal) {
    QTemporaryDir empty;
    // The empty temporary folder has no such file, so every call throws LibraryUnavailable instead
    // of ending the process. fileName still reports the name that was asked for.
    DynamicRouterLibrary missing(empty.path().toStdString(), "libQuaystone.so");
    EXPECT_THROW(missing.GetDllVersion(), LibraryUnavailable);
    EXPECT_THROW(missing.Cleanup(), LibraryUnavailable);
    EXPECT_EQ(missing.fileName(), "libQuaystone.so");

    // A real shared library without the exports.
    DynamicRouterLibrary foreign(kBinDir, "libwinmsg.so");
    // This file exists in kBinDir but lacks the router exports, and it fails the same way a
    // missing file does.
    EXPECT_THROW(foreign.GetDllVersion(), LibraryUnavailable);
}

TEST(WindowMessageBridgeTest, PostsFromAnyThreadReachTheHookOnTheOwnersThread) {
    WindowMessageBridge bridge;
    // A handle of zero would mean no window id was registered for the bridge.
    ASSERT_NE(bridge.handle(), 0u);
    std::vector<std::uint32_t> seen;
    bool onOwnerThread = true;
    bridge.hook(
        [&](std::uint32_t window, std::uint32_t message, std::int32_t wParam, std::int32_t lParam) {
            onOwnerThread &= QThread::currentThread() == bridge.thread();
            EXPECT_EQ(window, bridge.handle());
            EXPECT_EQ(wParam, -106);
            EXPECT_EQ(lParam, 3);
            seen.push_back(message);
            return 0;
        });
    // The worker posts through the plain message API by handle, as a foreign thread would. After
    // join, seen must still be empty, because the message waits in the owner's queue.
    std::thread worker([h = bridge.handle()] { winmsg_post(h, 1054, -106, 3); });
    worker.join();
    EXPECT_TRUE(seen.empty()); // handed over, not run on the posting thread
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, std::vector<std::uint32_t>{1054});
    EXPECT_TRUE(onOwnerThread);

    // Once unhooked, a post still goes through the queue, but nothing records it, so seen stays at
    // one entry.
    bridge.unhook();
    bridge.post(1064, -106, 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.size(), 1u);
}

TEST(SteadyClockTest, StartsAtZeroAndOnlyMovesForward) {
    const SteadyClock clock;
    const std::int64_t first = clock.nowMs();
    // Counted from the clock's own start, not from some epoch.
    EXPECT_GE(first, 0);
    // A first reading under one second shows the count starts when the clock is made.
    EXPECT_LT(first, 1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::int64_t later = clock.nowMs();
    // A sleep lasts at least as long as asked, so the clock moved at least that far.
    EXPECT_GE(later - first, 30);
}

// Waits, handling events, until the first instance has seen `count` activations.
bool activatedWithin(const int &activations, int count) {
    // The loop polls in 50 ms slices for up to 5000 ms. The result needs an exact match, so an
    // extra activation fails the check just as a missing one does.
    QElapsedTimer waited;
    waited.start();
    while (activations < count && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return activations == count;
}

// The second start runs in its own thread, as it would in its own process, while the first
// answers on this thread's event loop.
bool startAgain(const QString &runtimeFolder) {
    // done is atomic because the worker writes it while this thread reads it. found is read only
    // after join, so it needs no atomic.
    std::atomic<bool> done{false};
    bool found = false;
    std::thread second([&] {
        found = SingleInstance(QStringLiteral("Tarvo-test"), runtimeFolder).activateRunning();
        done = true;
    });
    QElapsedTimer waited;
    waited.start();
    // The first instance answers through this thread's events. Pumping them while the worker waits
    // lets the reply arrive before activateRunning returns.
    while (!done && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    second.join();
    return found;
}

TEST(SingleInstanceTest, ASecondStartOfTheSameUserAsksTheFirstToShowItself) {
    QTemporaryDir runtime;
    SingleInstance first(QStringLiteral("Tarvo-test"), runtime.path());
    // listen must succeed before a second start can reach it. A start from the same folder raises
    // activationRequested once. A start from an empty folder finds nobody and returns false.
    ASSERT_TRUE(first.listen());
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });

    EXPECT_TRUE(startAgain(runtime.path()));
    EXPECT_TRUE(activatedWithin(activations, 1));
    QTemporaryDir empty;
    EXPECT_FALSE(startAgain(empty.path()));
}

// Two users: each has a runtime folder of its own, so each has exactly one instance and neither
// reaches, blocks or is blocked by the other's.
TEST(SingleInstanceTest, EachRuntimeFolderHasItsOwnInstance) {
    QTemporaryDir userA, userB;
    SingleInstance a(QStringLiteral("Tarvo-test"), userA.path());
    SingleInstance b(QStringLiteral("Tarvo-test"), userB.path());
    ASSERT_TRUE(a.listen());
    // Two listeners with the same name in different folders do not collide, and a start from B's
    // folder reaches only B, so seenA stays 0.
    ASSERT_TRUE(b.listen()) << "the other user's instance does not hold the name";
    int seenA = 0, seenB = 0;
    QObject::connect(&a, &SingleInstance::activationRequested, [&] { ++seenA; });
    QObject::connect(&b, &SingleInstance::activationRequested, [&] { ++seenB; });
    EXPECT_TRUE(startAgain(userB.path()));
    EXPECT_TRUE(activatedWithin(seenB, 1));
    EXPECT_EQ(seenA, 0);
}

TEST(SingleInstanceTest, ASocketLeftByACrashedInstanceIsTakenOver) {
    QTemporaryDir runtime;
    {
        // An ordinary file sits at the path the instance's socket uses, runtime folder plus "/"
        // plus name. listen must succeed over it all the same.
        QFile stale(runtime.path() + QStringLiteral("/Tarvo-test"));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    SingleInstance first(QStringLiteral("Tarvo-test"), runtime.path());
    EXPECT_TRUE(first.listen());
}

TEST(SingleInstanceTest, WithoutARuntimeFolderEveryStartRuns) {
    // An empty runtime folder means no activation and no listening, so each start carries on as if
    // it were the only one.
    SingleInstance none(QStringLiteral("Tarvo-test"), QString());
    EXPECT_FALSE(none.activateRunning());
    EXPECT_FALSE(none.listen());
}

// The environment holds only the given variables, so the real process environment cannot affect
// UserRuntimeFolder.
QProcessEnvironment environment(std::initializer_list<std::pair<const char *, QString>> values) {
    QProcessEnvironment env;
    for (const auto &[name, value] : values)
        env.insert(QString::fromLatin1(name), value);
    return env;
}

mode_t modeOf(const QString &path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file-type bits,
    // so a private folder compares equal to 0700.
    return st.st_mode & 07777;
}

TEST(UserRuntimeFolderTest, TheUsersOwnRuntimeFolderIsTakenAsItIs) {
    QTemporaryDir runtime; // 0700, ours
    EXPECT_EQ(UserRuntimeFolder(environment({{"XDG_RUNTIME_DIR", runtime.path()}})),
              runtime.path());
}

// A runtime folder others can enter, or one that is not ours, could be held by someone else:
// the user's own cache folder is used instead, made private.
TEST(UserRuntimeFolderTest, AFolderOthersCanReachGivesWayToAPrivateOneInTheUsersCache) {
    QTemporaryDir home, shared, foreign;
    // Qt's permission flags are hex, so 0x7777 sets every read, write and execute flag and lets
    // anyone enter.
    ASSERT_TRUE(QFile::setPermissions(shared.path(), QFileDevice::Permissions(0x7777)));
    const QString fallback = home.path() + QStringLiteral("/.cache/Tarvo");
    // An empty value and a relative path are rejected, just like the shared folder.
    std::vector<QString> runtimes = {shared.path(), QString(), QStringLiteral("relative/run")};
    // Only root may give a folder away, so the folder owned by another user is tried only when the
    // test runs as root.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(foreign.path()).constData(), 65534, 65534), 0);
        runtimes.push_back(foreign.path());
    }
    for (const QString &runtime : runtimes) {
        EXPECT_EQ(
            UserRuntimeFolder(environment({{"XDG_RUNTIME_DIR", runtime}, {"HOME", home.path()}})),
            fallback)
            << runtime.toStdString();
        // Each fallback folder is left at 0700, however it was reached.
        EXPECT_EQ(modeOf(fallback), 0700u);
    }
    // When XDG_CACHE_HOME is set, it replaces HOME/.cache as the base of the fallback.
    EXPECT_EQ(UserRuntimeFolder(environment(
                  {{"XDG_CACHE_HOME", home.path() + QStringLiteral("/c")}, {"HOME", home.path()}})),
              home.path() + QStringLiteral("/c/Tarvo"));
    // With no variables at all there is no folder, and the empty result turns off the
    // single-instance check.
    EXPECT_TRUE(UserRuntimeFolder(environment({})).isEmpty());
}

TEST(UserRuntimeFolderTest, AFallbackFolderOthersCanEnterIsNotUsed) {
    QTemporaryDir home;
    // The fallback folder already exists at 0755. It is refused, with an empty result, instead of
    // being tightened.
    ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/.cache/Tarvo")));
    ::chmod(QFile::encodeName(home.path() + QStringLiteral("/.cache/Tarvo")).constData(), 0755);
    EXPECT_TRUE(UserRuntimeFolder(environment({{"HOME", home.path()}})).isEmpty());
}

// Stands in for the desktop's browser: takes the file URLs the viewer hands over.
class FakeBrowser : public QObject {
    Q_OBJECT
  public:
    // Every URL received, in the order they came.
    QList<QUrl> opened;
  public slots:
    void openUrl(const QUrl &url) { opened.append(url); }
};

bool hasLatinWord(const QString &text) {
    // Three or more ASCII letters in a row count as a word. For example, "index" matches and "ab"
    // does not. The check finds English left in a message meant to be Japanese.
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    return word.match(text).hasMatch();
}

TEST(DesktopHelpViewerTest, HandsTheManualToTheBrowserAndSaysInJapaneseWhenItIsMissing) {
    QTemporaryDir program;
    const QString manual = program.path() + QStringLiteral("/help/index.html");
    DesktopHelpViewer viewer;

    // A missing manual gives back a message instead of opening anything. The manual's own path is
    // removed first, since that path may hold Latin letters.
    const std::optional<QString> missing = viewer.open(manual);
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->startsWith(QStringLiteral("ヘルプファイル("))) << missing->toStdString();
    EXPECT_FALSE(hasLatinWord(QString(*missing).remove(manual))) << missing->toStdString();

    ASSERT_TRUE(QDir().mkpath(program.path() + QStringLiteral("/help")));
    QFile page(manual);
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    FakeBrowser browser;
    // File URLs go to the fake browser instead of the desktop. The handler is removed again, so
    // later tests open URLs normally. An empty optional means the open succeeded.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, "openUrl");
    EXPECT_FALSE(viewer.open(manual));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl::fromLocalFile(manual)});
}

} // namespace
} // namespace tarvo

#include "platform_test.moc"
