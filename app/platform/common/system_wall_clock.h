/*
 * Supplies the wall-clock port with the machine's current local date and time.
 */
#pragma once

#include "ports.h"

namespace tarvo {

class SystemWallClock : public WallClock {
  public:
    QDateTime localNow() const override { return QDateTime::currentDateTime(); }
};

} // namespace tarvo
