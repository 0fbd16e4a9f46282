// The profile layer reads its files through the POSIX calls. The Windows C runtime has most of
// them under the same names; this fills in the rest for the Windows build: wide-character paths
// (std::filesystem's native form there), binary mode (text mode would turn CR LF into LF and stop
// at a Ctrl-Z byte) and a positioned read.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <windows.h>

#ifndef O_CLOEXEC
// Not inherited by programs the user starts, as on Linux; always binary.
#define O_CLOEXEC (_O_BINARY | _O_NOINHERIT)
#endif
// Opening a file never waits or takes a terminal on Windows.
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif

inline int open(const wchar_t *path, int flags) {
    return _wopen(path, flags | _O_BINARY);
}

inline ssize_t pread(int fd, void *buffer, std::size_t size, off_t offset) {
    if (_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
    const unsigned int chunk = size > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<unsigned int>(size);
    return _read(fd, buffer, chunk);
}

// Whether the file is there, and whether it is a folder or a file with its size: all the callers
// look at.
inline int stat(const wchar_t *path, struct stat *st) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) {
        const DWORD why = GetLastError();
        errno = why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
        return -1;
    }
    *st = {};
    st->st_mode = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? _S_IFDIR : _S_IFREG;
    st->st_size = static_cast<decltype(st->st_size)>(data.nFileSizeLow);
    return 0;
}
