/*
 * Turns the application's dotted version into numbers. A missing or non-numeric part becomes 0, so
 * "1.2" gives 1, 2, 0.
 */
#include "application_version.h"

#include <QCoreApplication>
#include <QStringList>

namespace tarvo {

settings::ProgramVersion ApplicationProgramVersion() {
    const QStringList parts = QCoreApplication::applicationVersion().split(QLatin1Char('.'));
    settings::ProgramVersion v;
    v.major = parts.value(0).toInt();
    v.minor = parts.value(1).toInt();
    v.revision = parts.value(2).toInt();
    return v;
}

} // namespace tarvo
