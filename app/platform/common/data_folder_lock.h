#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace tarvo {

// The file in the data folder whose lock says which program works on that folder.
inline constexpr char kDataFolderLockName[] = "Tarvo.lock";

// Claims a data folder for this process: the desktop program and the service must never work
// on the same settings, log and schedule at once, or both would dial and hang up the line. The
// claim is an exclusive lock on kDataFolderLockName (flock; on Windows a byte-range lock), held
// until the object is destroyed or the process ends (a crash frees it too). The file holds the
// owner's name and process id, so that the one that comes second can say who is there.
class DataFolderLock {
  public:
    // `owner` names this program in the file ("Tarvo", "tarvod").
    DataFolderLock(const QString &folder, const QString &owner);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock &) = delete;
    DataFolderLock &operator=(const DataFolderLock &) = delete;

    bool held() const { return fd_ >= 0; }
    // Why the claim failed: the holder ("tarvod (pid 123)") when another program has the
    // folder, or the system's reason when the file could not be opened.
    QString failure() const { return failure_; }
    // True when the claim failed because another program holds the folder.
    bool heldByOther() const { return heldByOther_; }

    // The sentence each program shows when the folder is taken.
    QString refusalText() const;

  private:
    QString folder_;
    // The open lock file: a descriptor, or on Windows its handle; -1 when none.
    std::intptr_t fd_ = -1;
    QString failure_;
    bool heldByOther_ = false;
};

} // namespace tarvo
