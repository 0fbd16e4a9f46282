// What --help and --version print.
#pragma once

#include <string>

namespace qscli {

std::string helpText();
std::string versionText(const char *programVersion, int interfaceVersion, unsigned entries);
// The one-line hint after a usage fault.
inline const char *kTryHelp = "Try 'quaystone-cli --help'.";

} // namespace qscli
