/*
 * Clears the ambient capability set, then reads this process's capability sets and writes them
 * back with every inheritable mask zeroed. The first failing step is returned with its errno text.
 */
#include "child_capabilities.h"

#include <cerrno>
#include <cstring>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tarvo {

QString ClearCapabilitiesForChildren() {
    if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0)
        return QStringLiteral("PR_CAP_AMBIENT_CLEAR_ALL: %1")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    // The inheritable set too: with it empty, nothing can raise an ambient capability again.
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    // A pid of 0 names the calling process.
    header.pid = 0;
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return QStringLiteral("capget: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    bool any = false;
    for (auto &d : data) {
        any = any || d.inheritable != 0;
        d.inheritable = 0;
    }
    // capset is skipped when every inheritable mask was already zero; permitted and effective go
    // back as capget returned them.
    if (any && ::syscall(SYS_capset, &header, data) != 0)
        return QStringLiteral("capset: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

} // namespace tarvo
