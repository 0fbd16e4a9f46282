#pragma once

#include "profile_file.h"

#include <QString>
#include <string>

namespace tarvo {

// What the program says, once, when it leaves the settings file at `path` alone and runs on
// the defaults.
QString SettingsRefusalText(const std::string &path, settings::FileRefusal why);

} // namespace tarvo
