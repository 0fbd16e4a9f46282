#include "atomic_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvo::settings {

namespace {

WriteCall g_write = [](int fd, const void *data, std::size_t size) -> ssize_t {
    return ::write(fd, data, size);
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

// The file a replace must land on: the target of a link, so that a linked settings file stays
// linked rather than being turned into a file of its own. A link in a folder that others can
// write may be theirs, and is never followed: the save fails instead.
std::string resolveTarget(const std::filesystem::path &file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return file.string();
    if (FolderOthersCanWrite(file.parent_path().empty() ? std::filesystem::path(".")
                                                        : file.parent_path()))
        return file.string();
    char resolved[PATH_MAX];
    if (::realpath(file.c_str(), resolved) != nullptr) return resolved;
    // A dangling link: the file it names is created.
    std::string link(PATH_MAX, '\0');
    ssize_t n = ::readlink(file.c_str(), link.data(), link.size() - 1);
    if (n <= 0) return file.string();
    link.resize(static_cast<std::size_t>(n));
    std::filesystem::path target(link);
    return target.is_absolute() ? link : (file.parent_path() / target).string();
}

void syncFolder(const std::string &folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // The rename has happened either way; some file systems cannot flush a folder at all.
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool FolderOthersCanWrite(const std::filesystem::path &folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return true;
    const bool othersOwn = st.st_uid != ::geteuid() && st.st_uid != 0;
    return othersOwn || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

int OpenPrivateForAppend(const std::filesystem::path &file) {
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    // Non-blocking only for the open: a FIFO put in the log's place must not stall the program.
    int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (FolderOthersCanWrite(folder)) flags |= O_NOFOLLOW;
    const int fd = ::open(file.c_str(), flags, 0600);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    // A log written before it was made private loses its group's and others' access now.
    if (st.st_uid == ::geteuid() && (st.st_mode & 077) != 0) (void)::fchmod(fd, st.st_mode & 0700);
    return fd;
}

ScopedWriteCall::ScopedWriteCall(WriteCall call) : previous_(g_write) {
    g_write = call;
}

ScopedWriteCall::~ScopedWriteCall() {
    g_write = previous_;
}

bool ReplaceFileAtomically(const std::filesystem::path &file, std::string_view bytes) {
    const std::string target = resolveTarget(file);
    std::string folder = std::filesystem::path(target).parent_path().string();
    if (folder.empty()) folder = ".";

    // The file holds the FTP password: only its owner reads it, whatever mode it had before.
    const mode_t mode = 0600;
    struct stat old {};
    const bool exists = ::lstat(target.c_str(), &old) == 0;
    if (exists) {
        // A settings file the user made read-only stays as it is, as it did when it was
        // written in place.
        if (S_ISLNK(old.st_mode)) {
            return false; // left unresolved: it lies in a folder others can write
        } else if (!S_ISREG(old.st_mode) || ::access(target.c_str(), W_OK) != 0) {
            return false;
        }
    } else if (errno != ENOENT) {
        return false;
    }

    std::string temp =
        folder + "/." + std::filesystem::path(target).filename().string() + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // Someone else's file (root saving a user's settings) keeps its owner; when that is not
    // allowed the file stays the writer's, which can still read it.
    if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()))
        (void)::fchown(fd, old.st_uid, old.st_gid);
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

} // namespace tarvo::settings
