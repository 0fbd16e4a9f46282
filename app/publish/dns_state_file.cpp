/*
 * Reads and writes DNS.state and decides from it whether dyndns2 must send. ParseStateFile splits
 * the text into lines; parseLine checks seven fields and unescapes the text ones; Record keeps one
 * entry per configuration. FormatStateFile writes the same layout back through escape.
 * NeedsSending consults the entry of one configuration, and LoadStateFile and SaveStateFile
 * connect all this to the file on disk.
 */
#include "dns_state_file.h"

#include "atomic_file.h"
#include "profile_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

namespace tarvo::dnsstate {

namespace {

// A sentAt up to a day ahead of now counts as clock skew. Further ahead, the clock is taken to
// have been set back, and the address is sent again.
constexpr std::int64_t kFutureSlackSeconds = 24 * 60 * 60;

// Only these four characters are encoded, so no field can split a line or a field, and "a%b" comes
// back intact from "a%25b".
std::string escape(std::string_view field) {
    std::string out;
    for (char c : field) {
        switch (c) {
        case '\t':
            out += "%09";
            break;
        case '\n':
            out += "%0A";
            break;
        case '\r':
            out += "%0D";
            break;
        case '%':
            out += "%25";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::string> unescape(std::string_view field) {
    // Each %XX yields one byte, so a field over three times the limit can never decode within it
    // and is refused before any work.
    if (field.size() > kMaxFieldBytes * 3) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            out.push_back(field[i]);
            continue;
        }
        // A '%' needs two hex digits after it: "%4" at the end, or "%zz", makes the whole line
        // unreadable.
        if (i + 2 >= field.size()) return std::nullopt;
        const int high = hexDigit(field[i + 1]);
        const int low = hexDigit(field[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    // Checked again after decoding: a 2000-byte field with no escapes passes the first test but
    // not this one.
    if (out.size() > kMaxFieldBytes) return std::nullopt;
    return out;
}

std::optional<std::int64_t> number(std::string_view text) {
    std::int64_t value = 0;
    // At most 19 characters, and from_chars must consume them all. "12x" and " 12" are refused, a
    // leading '-' is accepted, and a value beyond int64 fails with an error.
    if (text.empty() || text.size() > 19) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<Entry> parseLine(std::string_view line) {
    std::array<std::string_view, 7> fields;
    std::size_t count = 0;
    while (true) {
        const std::size_t tab = line.find('\t');
        // Checked before storing, so a line with an eighth field is refused rather than written
        // past the array.
        if (count == fields.size()) return std::nullopt;
        fields[count++] = line.substr(0, tab);
        if (tab == std::string_view::npos) break;
        line.remove_prefix(tab + 1);
    }
    if (count != fields.size()) return std::nullopt;
    const std::optional<std::int64_t> method = number(fields[0]);
    const std::optional<std::int64_t> sentAt = number(fields[5]);
    // The method must be a single digit from 0 to 9. sentAt may be any int64, negative included.
    if (!method || *method < 0 || *method > 9 || !sentAt) return std::nullopt;
    Entry e;
    e.configuration.method = static_cast<int>(*method);
    e.sentAt = *sentAt;
    std::string *texts[] = {&e.configuration.server, &e.configuration.host,
                            &e.configuration.account, &e.address};
    // Fields 1 to 4 fill server, host, account and address in that order; field 6 is the answer.
    for (std::size_t i = 0; i < 4; ++i) {
        std::optional<std::string> t = unescape(fields[i + 1]);
        if (!t) return std::nullopt;
        *texts[i] = std::move(*t);
    }
    std::optional<std::string> answer = unescape(fields[6]);
    if (!answer) return std::nullopt;
    e.answer = std::move(*answer);
    return e;
}

} // namespace

std::vector<Entry> ParseStateFile(std::string_view text) {
    std::vector<Entry> entries;
    // Bytes beyond kMaxFileBytes are ignored; a line cut at the limit is parsed as it stands.
    text = text.substr(0, kMaxFileBytes);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // CRLF line ends read the same as LF.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Passing through Record means a configuration listed twice keeps its later line, and at
        // most kMaxEntries survive.
        if (std::optional<Entry> e = parseLine(line)) Record(entries, std::move(*e));
    }
    return entries;
}

std::string FormatStateFile(const std::vector<Entry> &entries) {
    std::string out;
    for (const Entry &e : entries) {
        out += std::to_string(e.configuration.method);
        for (const std::string *t : {&e.configuration.server, &e.configuration.host,
                                     &e.configuration.account, &e.address}) {
            out += '\t';
            out += escape(*t);
        }
        out += '\t';
        out += std::to_string(e.sentAt);
        out += '\t';
        out += escape(e.answer);
        out += '\n';
    }
    return out;
}

bool NeedsSending(const std::vector<Entry> &entries, const Configuration &configuration,
                  std::string_view address, std::int64_t now) {
    for (const Entry &e : entries) {
        // Only the first matching entry decides, and Record keeps just one per configuration.
        // Example with now = 3,000,000: a "good" sent at 1,000,000 is 2,000,000 s old, under
        // 2,160,000 (25 days), so nothing is sent. At now = 3,200,000 it is due.
        if (!(e.configuration == configuration)) continue;
        if (e.address != address) return true;
        if (e.answer != "good" && e.answer != "nochg") return true;
        if (e.sentAt > now + kFutureSlackSeconds) return true;
        return now - e.sentAt >= kRefreshAfterSeconds;
    }
    // No entry for this configuration means it must be sent.
    return true;
}

void Record(std::vector<Entry> &entries, Entry entry) {
    // The configuration's old entry goes first, so the new one lands at the end.
    std::erase_if(entries, [&](const Entry &e) { return e.configuration == entry.configuration; });
    entries.push_back(std::move(entry));
    if (entries.size() > kMaxEntries) {
        // The sort is stable, so entries with equal times keep their order. With 65 entries, the
        // single oldest is dropped.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry &a, const Entry &b) { return a.sentAt < b.sentAt; });
        entries.erase(entries.begin(), entries.end() - kMaxEntries);
    }
}

std::vector<Entry> LoadStateFile(const std::filesystem::path &file) {
    settings::ProfileFileContents contents = settings::readProfileFile(file);
    // An unreadable file gives an empty state, so the next update is sent.
    if (!contents.bytes) return {};
    return ParseStateFile(*contents.bytes);
}

bool SaveStateFile(const std::filesystem::path &file, const std::vector<Entry> &entries) {
    return settings::ReplaceFileAtomically(file, FormatStateFile(entries));
}

} // namespace tarvo::dnsstate
