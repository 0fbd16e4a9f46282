// The texts of router records on any bytes: a name ends at its first NUL or at the end of its
// field, never reads past it, and holds no more characters than bytes; the selected destination's
// name is one of the four names, or nothing for an index past them; the connection data is made
// from any record.
#include "connection_texts.h"

#include <QString>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

} // namespace

// Input: the first bytes of a ConditionExRecord (the rest zero); the same bytes as one name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // The name on a heap block of exactly its size, so that a read past it is caught.
    const auto name = std::make_unique<char[]>(size == 0 ? 1 : size);
    std::memcpy(name.get(), data, size);
    const int length = static_cast<int>(std::min<std::size_t>(size, 4096));
    const QString text = tarvo::RouterText(name.get(), length);
    check(!text.contains(QChar(u'\0')));
    check(text.size() <= length);

    ConditionExRecord condition{};
    std::memcpy(&condition, data, std::min(size, sizeof condition));
    const QString destination = tarvo::DestinationName(condition);
    if (condition.selected_site >= 4) {
        check(destination.isEmpty());
    } else {
        const char *field = condition.site_names[condition.selected_site];
        check(destination == tarvo::RouterText(field, sizeof condition.site_names[0]));
        check(destination.size() <= static_cast<qsizetype>(sizeof condition.site_names[0]));
    }
    const tarvo::ConnectionInfo info = tarvo::MakeConnectionInfo(condition);
    check(!info.ModeText.isEmpty() && !info.LineText.isEmpty());
    check(info.GlobalIpText.count(QLatin1Char('.')) == 3);
    return 0;
}
