// The FTP password's stored form on any bytes, both ways: decoding a damaged value never faults,
// whatever decodes is encoded again to a value that decodes to it, and every password of codes
// 0x10 to 0xFF comes back whole. The stored bytes and the program's text convert without loss.
#include "password_codec.h"
#include "password_text.h"

#include <cstdint>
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
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);

    check(ShuffleText(ShuffleText(bytes)) == bytes);

    // The input as a stored value.
    if (const std::optional<std::string> plain = DecodePassword(bytes)) {
        const std::optional<std::string> again = DecodePassword(EncodePassword(*plain));
        check(again.has_value());
        bool whole = true;
        for (unsigned char c : *plain)
            whole = whole && c >= 0x10;
        if (whole) check(*again == *plain);
    }

    // The input as a password.
    std::string plain(bytes);
    for (char &c : plain)
        if (static_cast<unsigned char>(c) < 0x10) c = static_cast<char>(c + 0x10);
    const std::optional<std::string> back = DecodePassword(EncodePassword(plain));
    check(back && *back == plain);

    const std::optional<std::string> stored = passwordBytes(passwordText(bytes));
    check(stored && *stored == bytes);
    if (const std::optional<std::string> sent = passwordBytes(bytes))
        check(passwordBytes(passwordText(*sent)) == sent);
    return 0;
}
