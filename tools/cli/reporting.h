// How the client ends: its exit statuses, failures reported as text on standard error or as a
// JSON object on standard output, and output that could not be written.
#pragma once

#include <cstdint>
#include <string>

namespace qscli {

enum ExitStatus { kExitOk = 0, kExitFailed = 1, kExitUsage = 2, kExitNotFound = 3 };

// A failure of the library or the router at step `what`; `hint` tells the user what may help.
void printFailure(bool json, const std::string &what, int32_t code, int32_t detail = 0,
                  const std::string &hint = "");

// "quaystone-cli: FAULT" and the hint to --help, on standard error.
void printUsageFault(const std::string &fault);

// Progress for a person watching, never mixed into the results.
void printProgress(bool json, const std::string &text);

// Flushes standard output; a write that failed (a full disk, a closed pipe) turns the status
// into a failure, said on standard error.
int finishOutput(int status);
// True once standard output has failed, so that a long run can stop early.
bool outputFailed();

} // namespace qscli
