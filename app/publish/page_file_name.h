// Which names the IP page may be written under. The page goes into the folder that also holds
// the settings file and the log, and for a portable copy the program and its libraries: the
// name from the settings file must never replace one of those.
#pragma once

#include <QString>

namespace tarvo {

// The name as a file system that ignores case would see it, and as Windows sees it: compatibility
// forms folded (NFKC), case folded, trailing dots and blanks dropped.
QString NormalisedFileName(const QString &name);

// True when `name` is a plain file name (no folder, no drive or stream, no control characters)
// that none of the program's own files bears. `programFileName` is the running program's own
// file name, when known.
bool PageFileNameAllowed(const QString &name, const QString &programFileName);

// True when something already at `path` must not be replaced by the page: a folder or other
// non-file, or a file someone may run (a program, a library).
bool PagePathTaken(const QString &path);

} // namespace tarvo
