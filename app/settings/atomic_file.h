// Replacing a whole file so that a crash, a power cut or a full disk leaves either the old file
// or the new one, never a mix of both.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <sys/types.h>

namespace tarvo::settings {

// Writes `bytes` to a temporary file beside `file` with mode 0600 (an older file's wider mode is
// not kept: the settings hold the FTP password) and the old file's owner, flushes it to the
// disk, renames it over `file` and flushes the folder. A symbolic link is followed, so the file
// it names is the one replaced, unless the link lies in a folder others can write
// (FolderOthersCanWrite). False, with `file` as it was, when any step fails, when an existing
// `file` is not writable by this user, or when it is such a link.
bool ReplaceFileAtomically(const std::filesystem::path &file, std::string_view bytes);

// Whether someone other than this user and root could add, replace or remove entries in
// `folder`: it is owned by another user, or writable by its group or by others. True when it
// cannot be examined.
bool FolderOthersCanWrite(const std::filesystem::path &folder);

// Opens `file` for appending, created with mode 0600, as a descriptor the caller closes; -1 when
// it cannot be opened or is no regular file. An existing file of this user loses any access of
// its group and others. In a folder others can write a link is never followed.
int OpenPrivateForAppend(const std::filesystem::path &file);

// The write(2) a replace goes through. Tests swap in one that fails part-way.
using WriteCall = ssize_t (*)(int fd, const void *data, std::size_t size);
class ScopedWriteCall {
  public:
    explicit ScopedWriteCall(WriteCall call);
    ~ScopedWriteCall();
    ScopedWriteCall(const ScopedWriteCall &) = delete;
    ScopedWriteCall &operator=(const ScopedWriteCall &) = delete;

  private:
    WriteCall previous_;
};

} // namespace tarvo::settings
