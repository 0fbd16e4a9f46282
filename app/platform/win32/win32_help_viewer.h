#pragma once

#include "ports.h"

namespace tarvo {

// Opens the HTML manual with ShellExecute, in whatever program the user has for HTML files.
class ShellHelpViewer : public HelpViewer {
  public:
    std::optional<QString> open(const QString &path) override;
};

} // namespace tarvo
