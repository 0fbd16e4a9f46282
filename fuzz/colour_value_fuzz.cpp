// The colour keys' values on any text: a value is read only from "&H" and hex digits or from
// decimal digits, and whatever is read comes back the same through both forms.
#include "colour_value.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace tarvo::settings;
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::optional<std::uint32_t> value = parseColour(text);
    if (!value) return 0;
    check(!text.empty());
    check(parseColour(std::to_string(*value)) == value);
    char hex[16];
    std::snprintf(hex, sizeof hex, "&H%08X", static_cast<unsigned>(*value));
    check(parseColour(hex) == value);
    return 0;
}
