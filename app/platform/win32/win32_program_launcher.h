#pragma once

#include "program_ports.h"
#include "qt_query_timer.h"

#include <cstdint>
#include <map>
#include <set>

namespace tarvo {

// Registered programs on Windows: CreateProcessA, and closing by WM_CLOSE to the top-level windows
// (EnumWindows, GetWindowThreadProcessId) of processes this program started. Each started
// process's handle is kept while it runs, so its id cannot pass to another program meanwhile:
// only our own, still running programs are ever asked to close.
class Win32ProgramLauncher : public ProgramLauncher {
  public:
    Win32ProgramLauncher() = default;
    ~Win32ProgramLauncher() override;
    Win32ProgramLauncher(const Win32ProgramLauncher &) = delete;
    Win32ProgramLauncher &operator=(const Win32ProgramLauncher &) = delete;

    std::int32_t launch(const QString &path, const QString &options) override;
    bool isPlainFile(const QString &path) const override;
    void askToClose(const std::vector<std::int32_t> &pids) override { closePrograms(pids); }
    // The processes whose windows were asked to close.
    std::set<std::uint32_t> closePrograms(const std::vector<std::int32_t> &pids);

    // The command line a program is started with: the path quoted as one word, then the options.
    static QByteArray commandLine(const QString &path, const QString &options);

  private:
    // Started processes by id, with their process handles.
    std::map<std::uint32_t, void *> started_;
};

} // namespace tarvo
