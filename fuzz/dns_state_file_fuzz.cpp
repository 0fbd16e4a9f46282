// The DNS state file reader on any bytes: it keeps within its limits, and what it reads is
// written back so that it reads the same.
#include "dns_state_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool same(const tarvo::dnsstate::Entry &a, const tarvo::dnsstate::Entry &b) {
    return a.configuration == b.configuration && a.address == b.address && a.sentAt == b.sentAt &&
           a.answer == b.answer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace tarvo::dnsstate;
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::vector<Entry> entries = ParseStateFile(text);
    check(entries.size() <= kMaxEntries);
    for (const Entry &e : entries) {
        for (const std::string *field : {&e.configuration.server, &e.configuration.host,
                                         &e.configuration.account, &e.address, &e.answer})
            check(field->size() <= kMaxFieldBytes);
        for (const Entry &other : entries)
            check(&e == &other || !(e.configuration == other.configuration));
    }
    const std::vector<Entry> again = ParseStateFile(FormatStateFile(entries));
    check(again.size() == entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        check(same(again[i], entries[i]));
    // The rule never reads outside what it was given.
    if (!entries.empty())
        (void)NeedsSending(entries, entries.front().configuration, "192.0.2.1", 0);
    return 0;
}
