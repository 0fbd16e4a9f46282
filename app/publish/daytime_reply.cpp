/*
 * Parses a DAYTIME reply laid out in fixed columns. Column 1 is a newline, 2–6 hold five digits,
 * 8–15 a yy-mm-dd date and 17–24 an hh:mm:ss time, with spaces at 7 and 16. ParseReply checks the
 * separators and ranges and returns the UTC time, widening the two-digit year with FullYear.
 * ReportsTrouble reads the third space-separated field after column 24 on the same line.
 */
#include "daytime_reply.h"

#include <algorithm>
#include <cstddef>

namespace tarvo::daytime {

namespace {
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The number in `count` digits at 1-based position `pos`; -1 when one of them is no digit.
int digits(std::string_view s, std::size_t pos, std::size_t count) {
    int value = 0;
    // The caller must make sure s holds pos-1+count characters; ParseReply does so with its length
    // check.
    for (std::size_t i = pos - 1; i < pos - 1 + count; ++i) {
        if (!isDigit(s[i])) return -1;
        value = value * 10 + (s[i] - '0');
    }
    return value;
}

bool leapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1–12, which ParseReply checks before calling. For example, 2024 gives February
    // 29 days, while 1900 (divisible by 100 but not by 400) gives 28.
    return month == 2 && leapYear(year) ? 29 : kDays[month - 1];
}
} // namespace

int FullYear(int twoDigitYear) {
    // For example, 29 becomes 2029 and 30 becomes 1930.
    return twoDigitYear < 30 ? 2000 + twoDigitYear : 1900 + twoDigitYear;
}

std::optional<UtcTime> ParseReply(std::string_view reply) {
    // Positions below count from 1, as the layout is published.
    const auto at = [reply](std::size_t pos) { return reply[pos - 1]; };
    // Requiring 24 characters keeps every read up to column 24 in range.
    if (reply.size() < 24 || at(1) != '\n' || at(7) != ' ' || at(16) != ' ') return {};
    // The five-digit field is only checked to be digits; its value is not used.
    if (digits(reply, 2, 5) < 0) return {};
    if (at(10) != '-' || at(13) != '-' || at(19) != ':' || at(22) != ':') return {};
    UtcTime t;
    const int yy = digits(reply, 8, 2);
    t.month = digits(reply, 11, 2);
    t.day = digits(reply, 14, 2);
    t.hour = digits(reply, 17, 2);
    t.minute = digits(reply, 20, 2);
    t.second = digits(reply, 23, 2);
    // A non-digit makes digits return -1, which fails these range tests and, for the time fields,
    // the checks below.
    if (yy < 0 || t.month < 1 || t.month > 12 || t.day < 1) return {};
    t.year = FullYear(yy);
    if (t.day > daysInMonth(t.year, t.month)) return {};
    if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59)
        return {};
    return t;
}

bool ReportsTrouble(std::string_view reply) {
    // With 24 characters or fewer, nothing follows the time, so no trouble is reported.
    if (reply.size() <= 24) return false;
    std::string_view rest = reply.substr(24);
    rest = rest.substr(0, rest.find_first_of("\r\n"));
    std::string_view field;
    // After three passes, field holds the third token; if the line has fewer than three tokens,
    // the answer is false.
    for (int n = 0; n < 3; ++n) {
        const std::size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) return false;
        rest.remove_prefix(start);
        const std::size_t end = std::min(rest.find(' '), rest.size());
        field = rest.substr(0, end);
        rest.remove_prefix(end);
    }
    // For example, " 60 0 0 50.0" yields the tokens "60", "0" and "0", so no trouble; any third
    // token other than "0" counts as trouble.
    return field != "0";
}

} // namespace tarvo::daytime
