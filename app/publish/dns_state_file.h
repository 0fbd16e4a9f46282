// DNS.state: what was last sent to each dyndns2 configuration, so that nothing is sent again
// while the provider holds the address (providers lock accounts that send the same address over
// and over), yet an address is sent again once old enough for a provider to expire the host.
// Plain C++, for the fuzz target.
//
// One line per configuration, seven fields separated by tabs: method, server, host, account,
// address, when (seconds since 1970, UTC), answer. A tab, a line break and "%" in a field are
// written as %09, %0A, %0D and %25. Lines that do not read are skipped; the file is rewritten
// whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::dnsstate {

// Two configurations share nothing: another server, host or account has its own address.
struct Configuration {
    int method = 0;
    std::string server;
    std::string host;
    std::string account;
    bool operator==(const Configuration &) const = default;
};

struct Entry {
    Configuration configuration;
    std::string address;
    std::int64_t sentAt = 0; // seconds since 1970, UTC
    std::string answer;      // the server's first word, "good", "nochg", "badauth" ...
};

inline constexpr std::int64_t kRefreshAfterSeconds = 25 * 24 * 60 * 60;
inline constexpr std::size_t kMaxEntries = 64;
inline constexpr std::size_t kMaxFieldBytes = 1024;
inline constexpr std::size_t kMaxFileBytes = 256 * 1024;

std::vector<Entry> ParseStateFile(std::string_view text);
std::string FormatStateFile(const std::vector<Entry> &entries);

// Whether `address` must be sent to `configuration` at `now`: the state holds no answer of the
// provider that it has this address ("good" or "nochg"), or that answer is 25 days old, or it
// lies in the future (the clock was set back).
bool NeedsSending(const std::vector<Entry> &entries, const Configuration &configuration,
                  std::string_view address, std::int64_t now);

// Puts `entry` in place of its configuration's entry; the oldest go beyond kMaxEntries.
void Record(std::vector<Entry> &entries, Entry entry);

// The file's entries; none when it is missing, unreadable, refused or not a regular file.
std::vector<Entry> LoadStateFile(const std::filesystem::path &file);
// Replaces the file whole, mode 0600; false when it could not.
bool SaveStateFile(const std::filesystem::path &file, const std::vector<Entry> &entries);

} // namespace tarvo::dnsstate
