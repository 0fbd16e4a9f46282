/*
 * Writes failure, usage and progress messages, and settles the final exit status by whether
 * standard output could be written. In JSON mode failures become objects on standard output and
 * progress is dropped; otherwise both go to standard error.
 */
#include "reporting.h"

#include "help_text.h"
#include "record_format.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace qscli {

void printFailure(bool json, const std::string &what, int32_t code, int32_t detail,
                  const std::string &hint) {
    if (json) {
        std::cout << "{\"ok\":false,\"step\":\"" << what << "\",\"code\":" << code
                  << ",\"detail\":" << detail << ",\"error\":\"" << resultName(code) << "\"";
        if (!hint.empty()) std::cout << ",\"hint\":\"" << hint << "\"";
        std::cout << "}\n";
    } else {
        std::cerr << what << ": " << resultName(code) << " (" << code << ", " << detail << ")\n";
        if (!hint.empty()) std::cerr << hint << '\n';
    }
}

void printUsageFault(const std::string &fault) {
    std::cerr << "quaystone-cli: " << fault << '\n' << kTryHelp << '\n';
}

void printProgress(bool json, const std::string &text) {
    if (!json) std::cerr << text << '\n';
}

bool outputFailed() {
    return !std::cout || std::ferror(stdout);
}

// errno is cleared first so that the reason printed comes from this flush. If nothing sets it, the
// message has no reason. Any failed write turns the status into 1.
int finishOutput(int status) {
    errno = 0;
    std::cout.flush(); // flushes stdout too: the error, if any, is set here
    const bool flushed = std::fflush(stdout) == 0;
    if (flushed && !outputFailed()) return status;
    const int error = errno;
    std::cerr << "quaystone-cli: write error"
              << (error ? std::string(": ") + std::strerror(error) : "") << '\n';
    return kExitFailed;
}

} // namespace qscli
