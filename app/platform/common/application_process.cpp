/*
 * Answers the core's process questions through Qt, and ends the process either by leaving the
 * event loop or at once.
 */
#include "application_process.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QTimer>
#include <cstdlib>

namespace tarvo {

QString ApplicationProcess::programFolder() const {
    return QCoreApplication::applicationDirPath();
}

QString ApplicationProcess::localHostName() const {
    return QHostInfo::localHostName();
}

void ApplicationProcess::stopMainTimer() {
    mainTimer_.stop();
}

void ApplicationProcess::terminateNow() {
    // Skips destructors, atexit handlers and the event loop, and exits with failure.
    std::_Exit(EXIT_FAILURE);
}

void ApplicationProcess::quit() {
    QCoreApplication::quit();
}

} // namespace tarvo
