// The Shift-JIS conversions on any bytes: whatever a damaged file holds loads as UTF-8 that a save
// can store again; what converts from UTF-8 converts back to the same text; character lengths and
// cuts never split a two-byte character or reach past the text.
#include "cp932.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// Well-formed UTF-8 without surrogates or values beyond U+10FFFF.
bool isUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = b < 0x80         ? 1
                        : (b >> 5) == 6  ? 2
                        : (b >> 4) == 14 ? 3
                        : (b >> 3) == 30 ? 4
                                         : 0;
        if (n == 0 || i + n > s.size()) return false;
        std::uint32_t c = n == 1 ? b : b & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            c = (c << 6) | (t & 0x3F);
        }
        static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace tarvo::settings::cp932;
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);

    const std::string loaded = toUtf8(bytes);
    check(isUtf8(loaded));
    // NULs aside (a C string ends there), a loaded text can be saved.
    if (loaded.find('\0') == std::string::npos) check(fromUtf8(loaded).has_value());

    if (const std::optional<std::string> stored = fromUtf8(bytes)) {
        check(isUtf8(bytes));
        const std::optional<std::string> again = fromUtf8(toUtf8(*stored));
        check(again && *again == *stored);
    }

    for (std::size_t pos = 0; pos < bytes.size(); pos += charLength(bytes, pos)) {
        const std::size_t n = charLength(bytes, pos);
        check(n == 1 || n == 2);
        check(pos + n <= bytes.size());
    }
    for (std::size_t limit :
         {std::size_t{0}, std::size_t{1}, bytes.size() / 2, bytes.size(), bytes.size() + 1}) {
        const std::string_view cut = cutToCharBoundary(bytes, limit);
        check(cut.size() <= limit && cut.data() == bytes.data());
        // The cut ends where a character of the whole text ends.
        std::size_t pos = 0;
        while (pos < cut.size())
            pos += charLength(bytes, pos);
        check(pos == cut.size());
    }
    return 0;
}
