#pragma once

#include "option_ports.h"

class QFileInfo;

namespace tarvo::options {

// What the program picker lists: folders always, and under its first filter only the files
// that may be executed (programs here have no .EXE to tell them by).
bool ListedAsProgram(const QFileInfo &entry, bool executablesOnly);

// The desktop's open-file and colour dialogs, window-modal over `parent` and deleted once closed.
class QtOptionPickers : public OptionPickers {
  public:
    QWidget *pickProgram(QWidget *parent, const QString &folder,
                         std::function<void(std::optional<QString>)> closed) override;
    QWidget *pickColour(QWidget *parent, const QColor &current,
                        std::function<void(std::optional<QColor>)> closed) override;
};

} // namespace tarvo::options
