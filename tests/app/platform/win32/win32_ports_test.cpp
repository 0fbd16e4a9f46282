// The Windows implementations of the program's ports, on the real Windows calls (under Wine):
// window messages to the main window's own handle, the library loaded by file name, single
// instance by title, registered programs started and asked to close, the end-action flags,
// the FTP address split for WinInet and a silent server, the data folder's claim, and the
// settings files' code page and line ends.
#include "atomic_file.h"
#include "cp932.h"
#include "data_folder_lock.h"
#include "dynamic_router_library.h"
#include "profile_file.h"
#include "silent_tcp_server.h"
#include "win32_program_launcher.h"
#include "win32_session_end.h"
#include "win32_single_instance.h"
#include "win32_system_facts.h"
#include "win32_wininet_ftp_transfer.h"
#include "window_message_bridge.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <io.h>
#include <memory>
#include <thread>
#include <vector>
#include <windows.h>

namespace tarvo {
namespace {

template <typename F> bool pumpUntil(F done, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        Sleep(10);
    }
    return true;
}

struct Received {
    std::uint32_t window, message, wParam;
    std::int32_t lParam;
};

// --- window messages -------------------------------------------------------------------------

TEST(Win32WindowMessages, CompletionsPostedFromAnotherThreadReachTheHookWithTheirValues) {
    QMainWindow window;
    WindowMessageBridge bridge;
    bridge.attachWindow(window);
    ASSERT_NE(bridge.handle(), 0u);
    EXPECT_EQ(bridge.handle(), static_cast<std::uint32_t>(window.winId()));
    std::vector<Received> got;
    bridge.hook([&](std::uint32_t w, std::uint32_t m, std::int32_t wp, std::int32_t lp) {
        got.push_back({w, m, static_cast<std::uint32_t>(wp), lp});
        return 0;
    });
    // As the library's worker posts them: from a thread of its own, to the window's handle.
    const HWND target = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(bridge.handle()));
    std::thread worker([target] {
        PostMessageA(target, 1034, 7, -104);
        PostMessageA(target, 1100, 0, 0); // not one of the program's: left to the window
        PostMessageA(target, 1054, 0, 0);
        PostMessageA(target, 1064, 1, 2);
    });
    worker.join();
    ASSERT_TRUE(pumpUntil([&] { return got.size() >= 3; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, 1034u);
    EXPECT_EQ(got[0].wParam, 7u);
    EXPECT_EQ(got[0].lParam, -104);
    EXPECT_EQ(got[0].window, bridge.handle());
    EXPECT_EQ(got[1].message, 1054u);
    EXPECT_EQ(got[2].message, 1064u);
    EXPECT_EQ(got[2].lParam, 2);
}

TEST(Win32WindowMessages, TheHandleSurvivesTheTopmostSwitchAndShowing) {
    QMainWindow window;
    WindowMessageBridge bridge;
    bridge.attachWindow(window);
    const std::uint32_t handle = bridge.handle();
    // The main window is placed topmost or not (TopDisp1) after the library has its handle.
    window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window.show();
    window.setWindowFlag(Qt::WindowStaysOnTopHint, false);
    window.show();
    EXPECT_EQ(static_cast<std::uint32_t>(window.winId()), handle);
    int completions = 0;
    bridge.hook([&](std::uint32_t, std::uint32_t m, std::int32_t, std::int32_t) {
        if (m == 1054) ++completions;
        return 0;
    });
    PostMessageA(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle)), 1054, 0, 0);
    EXPECT_TRUE(pumpUntil([&] { return completions == 1; }));
}

TEST(Win32WindowMessages, UnhookedMessagesReachNobodyAndTheTrayPostArrives) {
    QMainWindow window;
    WindowMessageBridge bridge;
    bridge.attachWindow(window);
    int calls = 0;
    bridge.hook([&](std::uint32_t, std::uint32_t, std::int32_t, std::int32_t) {
        ++calls;
        return 0;
    });
    bridge.unhook();
    bridge.post(1034, 0, 0);
    QCoreApplication::processEvents();
    pumpUntil([] { return false; }, 200);
    EXPECT_EQ(calls, 0);
    std::vector<Received> got;
    bridge.hook([&](std::uint32_t w, std::uint32_t m, std::int32_t wp, std::int32_t lp) {
        got.push_back({w, m, static_cast<std::uint32_t>(wp), lp});
        return 0;
    });
    bridge.post(1124, 1, WM_RBUTTONDOWN); // the tray icon's right click
    ASSERT_TRUE(pumpUntil([&] { return got.size() == 1; }));
    EXPECT_EQ(got[0].message, 1124u);
    EXPECT_EQ(got[0].lParam, WM_RBUTTONDOWN);
}

// --- the library by file name -----------------------------------------------------------------

TEST(Win32RouterLibrary, QuaystoneDllIsLoadedByNameAtTheFirstCall) {
    EXPECT_EQ(GetModuleHandleA("Quaystone.dll"), nullptr) << "loaded before any call";
    DynamicRouterLibrary library("", "Quaystone.dll");
    EXPECT_EQ(GetModuleHandleA("Quaystone.dll"), nullptr) << "loaded by the constructor";
    EXPECT_EQ(library.GetDllVersion(), 0x00010200); // interface 1.02, as the header declares
    EXPECT_NE(GetModuleHandleA("Quaystone.dll"), nullptr);
}

TEST(Win32RouterLibrary, AMissingOrForeignFileIsReportedNotFatal) {
    DynamicRouterLibrary missing("", "NoSuchQuaystone.dll");
    EXPECT_THROW(missing.GetDllVersion(), LibraryUnavailable);
    // A DLL without the exports: kernel32 has none of them.
    DynamicRouterLibrary foreign("", "kernel32.dll");
    EXPECT_THROW(foreign.Cleanup(), LibraryUnavailable);
}

// --- single instance --------------------------------------------------------------------------

TEST(Win32SingleInstance, ASecondStartFindsTheFirstByTitleAndAsksItForward) {
    const QString title = QStringLiteral("Corvastine操作ﾂｰﾙ テスト %1").arg(GetCurrentProcessId());
    Win32SingleInstance first(title);
    ASSERT_FALSE(first.activateRunning());
    ASSERT_TRUE(first.listen());
    EXPECT_NE(FindWindowW(nullptr, reinterpret_cast<LPCWSTR>(title.utf16())), nullptr);
    int asked = 0;
    QObject::connect(&first, &Win32SingleInstance::activationRequested, [&] { ++asked; });

    Win32SingleInstance second(title);
    EXPECT_TRUE(second.activateRunning());
    EXPECT_TRUE(pumpUntil([&] { return asked == 1; }));

    Win32SingleInstance other(title + QStringLiteral("-other"));
    EXPECT_FALSE(other.activateRunning());
}

// --- registered programs ----------------------------------------------------------------------

QString selfPath() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return QString::fromWCharArray(path);
}

struct WindowSearch {
    DWORD pid;
    bool found;
};

BOOL CALLBACK considerWindow(HWND w, LPARAM c) {
    auto *s = reinterpret_cast<WindowSearch *>(c);
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    // Its own shown window: Wine makes hidden helper windows for a program before it has one.
    if (owner == s->pid && IsWindowVisible(w)) s->found = true;
    return TRUE;
}

bool hasWindowOf(DWORD pid) {
    WindowSearch search{pid, false};
    EnumWindows(considerWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST(Win32ProgramLauncher, TheCommandLineQuotesThePathAndKeepsTheOptions) {
    EXPECT_EQ(Win32ProgramLauncher::commandLine(QStringLiteral("C:\\Program Files\\a.exe"),
                                                QStringLiteral("-x \"y z\"")),
              QByteArray("\"C:\\Program Files\\a.exe\" -x \"y z\""));
    EXPECT_EQ(Win32ProgramLauncher::commandLine(QStringLiteral("C:\\a.exe"), QString()),
              QByteArray("\"C:\\a.exe\" "));
}

TEST(Win32ProgramLauncher, AStartedProgramWithAWindowIsAskedToCloseAndCloses) {
    Win32ProgramLauncher launcher;
    const std::int32_t pid = launcher.launch(selfPath(), QStringLiteral("--window-child"));
    ASSERT_NE(pid, 0);
    HANDLE process =
        OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(pid));
    ASSERT_NE(process, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return hasWindowOf(static_cast<DWORD>(pid)); }, 20000));

    // Ids that are not ours, or 0, are never asked, even when they have windows.
    EXPECT_TRUE(
        launcher.closePrograms({0, static_cast<std::int32_t>(GetCurrentProcessId())}).empty());
    const std::set<std::uint32_t> asked = launcher.closePrograms({pid});
    EXPECT_EQ(asked, std::set<std::uint32_t>{static_cast<std::uint32_t>(pid)});
    EXPECT_EQ(WaitForSingleObject(process, 20000), WAIT_OBJECT_0);
    DWORD code = 1;
    ASSERT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, 7u); // it closed because of WM_CLOSE, not of anything else
    CloseHandle(process);
    // Ended: nothing left to ask.
    EXPECT_TRUE(launcher.closePrograms({pid}).empty());
}

TEST(Win32ProgramLauncher, MissingProgramsAndFoldersAreNotStarted) {
    Win32ProgramLauncher launcher;
    QTemporaryDir folder;
    EXPECT_EQ(launcher.launch(folder.path() + QStringLiteral("/none.exe"), QString()), 0);
    EXPECT_EQ(launcher.launch(QString(), QString()), 0);
    EXPECT_FALSE(launcher.isPlainFile(folder.path()));
    EXPECT_FALSE(launcher.isPlainFile(folder.path() + QStringLiteral("/none.exe")));
    EXPECT_TRUE(launcher.isPlainFile(selfPath()));
}

// Runs `arguments` of this test program to its end, with the plain CreateProcess; its exit code.
DWORD exitCodeOfPlainStart(const QString &arguments) {
    QByteArray line = Win32ProgramLauncher::commandLine(selfPath(), arguments);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return 0xFFFFFFFF;
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, 20000);
    DWORD code = 0xFFFFFFFF;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return code;
}

TEST(Win32ProgramLauncher, StartedProgramsGetTheDefaultErrorModeNotOurs) {
    const UINT own = GetErrorMode();
    SetErrorMode(own | SEM_NOGPFAULTERRORBOX);
    // What a plain start hands on: where the mode is not inherited at all, the launcher's choice
    // cannot be seen.
    const DWORD plain = exitCodeOfPlainStart(QStringLiteral("--error-mode-child"));
    Win32ProgramLauncher launcher;
    const std::int32_t pid = launcher.launch(selfPath(), QStringLiteral("--error-mode-child"));
    DWORD launched = 0xFFFFFFFF;
    if (pid != 0) {
        // The launcher keeps the process's handle, so the id is still this child's.
        HANDLE process =
            OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(pid));
        if (process) {
            WaitForSingleObject(process, 20000);
            GetExitCodeProcess(process, &launched);
            CloseHandle(process);
        }
    }
    SetErrorMode(own);
    ASSERT_NE(pid, 0);
    ASSERT_NE(plain, 0xFFFFFFFFu);
    ASSERT_NE(launched, 0xFFFFFFFFu);
    if ((plain & SEM_NOGPFAULTERRORBOX) == 0)
        GTEST_SKIP() << "this system hands no error mode on to a started program";
    EXPECT_EQ(launched & SEM_NOGPFAULTERRORBOX, 0u);
}

// --- the data folder's claim ------------------------------------------------------------------

QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(Win32DataFolderLock, ASecondProgramOnTheFolderIsRefusedUntilTheFirstEnds) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString lockFile = folder.filePath(QString::fromLatin1(kDataFolderLockName));
    Win32ProgramLauncher launcher;
    const std::int32_t pid = launcher.launch(
        selfPath(),
        QStringLiteral("--hold-folder \"%1\"").arg(QDir::toNativeSeparators(folder.path())));
    ASSERT_NE(pid, 0);
    HANDLE holder = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE,
                                static_cast<DWORD>(pid));
    ASSERT_NE(holder, nullptr);
    const QByteArray holderText = QStringLiteral("Tarvo (pid %1)\n").arg(pid).toUtf8();
    ASSERT_TRUE(pumpUntil([&] { return fileBytes(lockFile) == holderText; }, 20000))
        << fileBytes(lockFile).toStdString();

    {
        DataFolderLock second(folder.path(), QStringLiteral("Tarvo"));
        EXPECT_FALSE(second.held());
        EXPECT_TRUE(second.heldByOther());
        EXPECT_EQ(second.failure(), QStringLiteral("Tarvo (pid %1)").arg(pid));
        EXPECT_TRUE(second.refusalText().contains(folder.path()));
    }
    // The refused claim left the holder's words as they were.
    EXPECT_EQ(fileBytes(lockFile), holderText);

    // A program that ends without letting go (as in a crash) frees the folder all the same.
    ASSERT_TRUE(TerminateProcess(holder, 9));
    ASSERT_EQ(WaitForSingleObject(holder, 20000), WAIT_OBJECT_0);
    CloseHandle(holder);
    // Windows frees a dead process's locks shortly after its end, not always at once.
    ASSERT_TRUE(pumpUntil(
        [&] { return DataFolderLock(folder.path(), QStringLiteral("Tarvo")).held(); }, 5000));
    DataFolderLock third(folder.path(), QStringLiteral("Tarvo"));
    EXPECT_TRUE(third.held());
    EXPECT_EQ(fileBytes(lockFile),
              QStringLiteral("Tarvo (pid %1)\n").arg(GetCurrentProcessId()).toUtf8());
    // Within one process too, a second handle on the file is a second claim.
    EXPECT_TRUE(DataFolderLock(folder.path(), QStringLiteral("Tarvo")).heldByOther());
}

TEST(Win32DataFolderLock, AFolderThatCannotHoldTheFileIsNotAnotherProgramsFolder) {
    QTemporaryDir folder;
    DataFolderLock lock(folder.path() + QStringLiteral("/missing/sub"), QStringLiteral("Tarvo"));
    EXPECT_FALSE(lock.held());
    EXPECT_FALSE(lock.heldByOther());
    EXPECT_FALSE(lock.failure().isEmpty());
    EXPECT_TRUE(lock.refusalText().startsWith(QStringLiteral("データフォルダ ")));
}

// --- end actions ------------------------------------------------------------------------------

TEST(Win32SessionEnd, EachRequestMapsToItsExitWindowsExFlags) {
    // Worked out from the flag values: EWX_LOGOFF 0, EWX_SHUTDOWN 1, EWX_REBOOT 2, EWX_FORCE 4,
    // EWX_POWEROFF 8. Never called for real here.
    const struct {
        EndRequest request;
        unsigned int flags;
    } cases[] = {{EndRequest::PowerOff, 8},
                 {EndRequest::LogOff, 0},
                 {EndRequest::Reboot, 2},
                 {EndRequest::ForceLogOff, 4},
                 {EndRequest::Shutdown, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(Win32SessionEnd::exitFlags(c.request), c.flags) << static_cast<int>(c.request);
}

// --- the FTP address for WinInet --------------------------------------------------------------

TEST(WinInetFtpAddress, UrlsSplitIntoHostPortAndServerPath) {
    const struct {
        const char *url;
        bool ok;
        const char *host;
        unsigned short port;
        const char *path;
    } cases[] = {
        {"ftp://ftp.tarvo.lab:21/public_html/IPData.html", true, "ftp.tarvo.lab", 21,
         "public_html/IPData.html"},
        {"ftp://10.77.9.9:2121//abs/ip.html", true, "10.77.9.9", 2121, "/abs/ip.html"},
        // CP932 bytes of "ＩＰ" (82 68 82 6F), percent-escaped by the page's address builder.
        {"ftp://h:21/%82h%82o.html", true, "h", 21, "\x82h\x82o.html"},
        {"ftp://[fe80::1]:21/a", true, "fe80::1", 21, "a"},
        {"ftp://h:0/a", false, "", 0, ""},
        {"ftp://h:65536/a", false, "", 0, ""},
        {"ftp://h:21/", false, "", 0, ""},
        {"ftp://h:21/a%2", false, "", 0, ""},
        {"ftp://h:21/a%00b", false, "", 0, ""},
        {"ftps://h:21/a", false, "", 0, ""},
        {"ftp://:21/a", false, "", 0, ""},
    };
    for (const auto &c : cases) {
        const std::optional<FtpTarget> t = ParseFtpUrl(c.url);
        ASSERT_EQ(t.has_value(), c.ok) << c.url;
        if (!t) continue;
        EXPECT_EQ(t->host, c.host) << c.url;
        EXPECT_EQ(t->port, c.port) << c.url;
        EXPECT_EQ(t->path, c.path) << c.url;
    }
}

TEST(WinInetFtpTransfer, AStoreThatInsistsOnTlsEndsAsAnErrorWithoutConnecting) {
    WinInetFtpTransfer ftp(std::chrono::seconds(2));
    std::vector<int> states;
    ftp.stateChanged = [&](int s) { states.push_back(s); };
    FtpStore store;
    // An address of the documentation range on a port nothing listens on: never reached,
    // because TLS is refused before any connection.
    store.url = "ftp://192.0.2.1:21/ip.html";
    store.requireTls = true;
    store.localFile = "C:\\windows\\win.ini";
    ASSERT_TRUE(ftp.start(store));
    ASSERT_TRUE(pumpUntil([&] { return !states.empty(); }));
    EXPECT_EQ(states, std::vector<int>{FTP_ERROR});
    ASSERT_TRUE(ftp.close());
    ASSERT_TRUE(pumpUntil([&] { return states.size() == 2; }));
    EXPECT_EQ(states.back(), FTP_DISCONNECTED);
}

TEST(WinInetFtpTransfer, ASilentServerHoldsUpNeitherTheCloseNorTheProgramsEnd) {
    SilentTcpServer server;
    ASSERT_NE(server.port(), 0);
    QTemporaryDir folder;
    const QString page = folder.filePath(QStringLiteral("IPData.html"));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html></html>");
    file.close();
    FtpStore store;
    store.url = "ftp://127.0.0.1:" + std::to_string(server.port()) + "/IPData.html";
    store.user = "anonymous";
    store.localFile = QDir::toNativeSeparators(page).toStdString();

    // The store's own timeout (a minute) is far beyond every wait here: only giving up on the
    // server ends these in time.
    auto ftp = std::make_unique<WinInetFtpTransfer>(std::chrono::seconds(60));
    std::vector<int> states;
    ftp->stateChanged = [&](int s) { states.push_back(s); };
    ASSERT_TRUE(ftp->start(store));
    pumpUntil([] { return false; }, 500); // waiting for the greeting by now
    EXPECT_TRUE(states.empty());
    QElapsedTimer closing;
    closing.start();
    ASSERT_TRUE(ftp->close());
    ASSERT_TRUE(pumpUntil([&] { return !states.empty(); }, 10000));
    EXPECT_LT(closing.elapsed(), 1000);
    EXPECT_EQ(states, std::vector<int>{FTP_DISCONNECTED});

    // The abandoned store says nothing more, and a new one starts at once.
    ASSERT_TRUE(ftp->start(store));
    pumpUntil([] { return false; }, 500);
    EXPECT_EQ(states, std::vector<int>{FTP_DISCONNECTED});
    // The program ends during that store.
    QElapsedTimer ending;
    ending.start();
    ftp.reset();
    // Closing WinInet's handle ends the call blocked under it; the worker is not left to time out.
    EXPECT_LT(ending.elapsed(), 3000);
    pumpUntil([] { return false; }, 200);
    EXPECT_EQ(states, std::vector<int>{FTP_DISCONNECTED});
}

// --- settings files ---------------------------------------------------------------------------

TEST(Win32Settings, ShiftJisConvertsThroughCodePage932) {
    // "設定ﾂｰﾙ" in CP932: 90 DD 92 E8 C2 B0 D9.
    const std::string bytes = "\x90\xDD\x92\xE8\xC2\xB0\xD9";
    EXPECT_EQ(settings::cp932::toUtf8(bytes), "設定ﾂｰﾙ");
    EXPECT_EQ(settings::cp932::fromUtf8("設定ﾂｰﾙ"), bytes);
    // A lead byte with a trail byte that makes no character: skipped whole, marked with U+30FB.
    EXPECT_EQ(settings::cp932::toUtf8("a\x85\x40z"), "a・z");
    // No Shift-JIS form: refused, not replaced by a look-alike.
    EXPECT_EQ(settings::cp932::fromUtf8("é"), std::nullopt);
    EXPECT_EQ(settings::cp932::fromUtf8("\xFF"), std::nullopt); // not UTF-8
}

TEST(Win32Settings, ProfileWritesKeepCrLfAndEveryByteOfTheFile) {
    QTemporaryDir folder;
    const std::filesystem::path file =
        (folder.path() + QStringLiteral("/InitData.ini")).toStdWString();
    // A Ctrl-Z byte and CR LF line ends, which a text-mode read would eat or change.
    const std::string original = "[Other]\r\nNote=a\x1A"
                                 "b\r\n[Standard]\r\nIP=10.0.0.1\r\n";
    ASSERT_TRUE(settings::ReplaceFileAtomically(file, original));
    EXPECT_EQ(settings::readProfileString(file, "Standard", "IP", "", 80), "10.0.0.1");
    ASSERT_TRUE(settings::writeProfileString(file, "Standard", "Count", "3"));
    QFile f(QString::fromStdWString(file.wstring()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), "[Other]\r\nNote=a\x1A"
                                         "b\r\n[Standard]\r\nIP=10.0.0.1\r\nCount=3\r\n");
    f.close();
    // Nothing left behind by the replace.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(Win32Settings, AReadOnlySettingsFileIsNotReplaced) {
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/InitData.ini");
    const std::filesystem::path file = path.toStdWString();
    ASSERT_TRUE(settings::ReplaceFileAtomically(file, "[Standard]\r\nIP=1\r\n"));
    SetFileAttributesW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()),
                       FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(settings::writeProfileString(file, "Standard", "IP", "2"));
    EXPECT_EQ(settings::readProfileString(file, "Standard", "IP", "", 80), "1");
    SetFileAttributesW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()),
                       FILE_ATTRIBUTE_NORMAL);
}

TEST(Win32Settings, TheLogIsAppendedInBinaryAndAFolderIsNoLog) {
    QTemporaryDir folder;
    const std::filesystem::path log = (folder.path() + QStringLiteral("/Tarvo.log")).toStdWString();
    for (int i = 0; i < 2; ++i) {
        const int fd = settings::OpenPrivateForAppend(log);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(_write(fd, "x\r\n", 3), 3);
        _close(fd);
    }
    QFile f(QString::fromStdWString(log.wstring()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("x\r\nx\r\n")); // no CR added before the LF
    EXPECT_EQ(settings::OpenPrivateForAppend(folder.path().toStdWString()), -1);
}

// --- About ------------------------------------------------------------------------------------

TEST(Win32SystemFacts, TheVersionMemoryAndScreenComeFromWindows) {
    const SystemFacts s = Win32SystemFacts().read();
    EXPECT_EQ(s.systemName, QStringLiteral("Windows"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"))
                    .match(s.kernelRelease)
                    .hasMatch())
        << s.kernelRelease.toStdString();
    ASSERT_TRUE(s.physicalTotal && s.physicalAvailable);
    EXPECT_GT(*s.physicalTotal, 0u);
    EXPECT_LE(*s.physicalAvailable, *s.physicalTotal);
    ASSERT_TRUE(s.addressSpaceTotal);
    // A 32-bit process: at most 4 GB of address space.
    EXPECT_LE(*s.addressSpaceTotal, std::uint64_t{1} << 32);
    EXPECT_GT(s.screenWidth, 0);
    EXPECT_GT(s.screenHeight, 0);
    EXPECT_FALSE(s.cpuModel.isEmpty());
}

} // namespace
} // namespace tarvo

// A registered program of the tests: a window that ends with exit code 7 when asked to close.
static LRESULT CALLBACK childWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_CLOSE) {
        PostQuitMessage(7);
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

static int windowChild() {
    WNDCLASSA c{};
    c.lpfnWndProc = childWindowProc;
    c.hInstance = GetModuleHandleA(nullptr);
    c.lpszClassName = "TarvoTestChild";
    RegisterClassA(&c);
    HWND window = CreateWindowA("TarvoTestChild", "child", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                nullptr, nullptr, c.hInstance, nullptr);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    MSG m;
    // Ends on its own after a minute, should nobody ever ask.
    SetTimer(nullptr, 0, 60000, nullptr);
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        if (m.message == WM_TIMER) return 3;
        DispatchMessageA(&m);
    }
    return static_cast<int>(m.wParam);
}

// A second program on a data folder: claims it, then waits to be ended.
static int holdFolder(const char *folder) {
    tarvo::DataFolderLock lock(QString::fromLocal8Bit(folder), QStringLiteral("Tarvo"));
    if (!lock.held()) return 2;
    Sleep(60000);
    return 3;
}

int main(int argc, char **argv) {
    if (argc == 2 && std::string(argv[1]) == "--window-child") return windowChild();
    if (argc == 2 && std::string(argv[1]) == "--error-mode-child")
        return static_cast<int>(GetErrorMode());
    if (argc == 3 && std::string(argv[1]) == "--hold-folder") return holdFolder(argv[2]);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
