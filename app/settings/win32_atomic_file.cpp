// Replacing a file on Windows: a temporary file beside it, written and flushed, then moved over
// the old one with write-through, which NTFS performs as one step.
#include "atomic_file.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <sys/stat.h>
#include <windows.h>

namespace tarvo::settings {

namespace {

WriteCall g_write = [](int fd, const void *data, std::size_t size) -> ssize_t {
    const unsigned int chunk = size > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<unsigned int>(size);
    return _write(fd, data, chunk);
};

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = g_write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

ScopedWriteCall::ScopedWriteCall(WriteCall call) : previous_(g_write) {
    g_write = call;
}

ScopedWriteCall::~ScopedWriteCall() {
    g_write = previous_;
}

bool ReplaceFileAtomically(const std::filesystem::path &file, std::string_view bytes) {
    const std::wstring target = file.wstring();
    std::wstring folder = file.parent_path().wstring();
    if (folder.empty()) folder = L".";

    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // A settings file the user made read-only stays as it is, as it did when it was
        // written in place.
        if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) return false;
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        return false;
    }

    wchar_t temp[MAX_PATH + 1];
    if (GetTempFileNameW(folder.c_str(), L"tvo", 0, temp) == 0) return false;
    const int fd = _wopen(temp, _O_WRONLY | _O_TRUNC | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        DeleteFileW(temp);
        return false;
    }
    bool ok = writeAll(fd, bytes) && _commit(fd) == 0;
    ok = _close(fd) == 0 && ok;
    ok = ok &&
         MoveFileExW(temp, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) {
        DeleteFileW(temp);
        return false;
    }
    return true;
}

int OpenPrivateForAppend(const std::filesystem::path &file) {
    // Binary: the log's lines end in CR LF already. A file's access on Windows is its folder's
    // ACL, inherited when it is made; the program's folder is the user's own.
    const int fd = _wopen(file.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                          _S_IREAD | _S_IWRITE);
    if (fd < 0) return -1;
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        _close(fd);
        return -1;
    }
    return fd;
}

} // namespace tarvo::settings
