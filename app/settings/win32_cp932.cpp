// The conversions through Windows' own code page 932, so that the Windows program reads and
// writes exactly what the system's profile functions and editors make of the same bytes.
#include "cp932.h"

#include <windows.h>

namespace tarvo::settings::cp932 {

namespace {

constexpr UINT kCodePage = 932;

// U+30FB KATAKANA MIDDLE DOT, the default character of code page 932.
constexpr std::string_view kReplacementUtf8 = "\xE3\x83\xBB";

bool appendUtf8(const wchar_t *text, int length, std::string &out) {
    if (length == 0) return true;
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return false;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(size));
    return WideCharToMultiByte(CP_UTF8, 0, text, length, out.data() + at, size, nullptr, nullptr) ==
           size;
}

} // namespace

std::string toUtf8(std::string_view in) {
    std::string out;
    out.reserve(in.size() * 3 / 2);
    // Character by character: one that does not decode is skipped whole and marked, and must not
    // take its neighbours with it.
    std::size_t pos = 0;
    while (pos < in.size()) {
        const std::size_t len = charLength(in, pos);
        wchar_t wide[2];
        const int n = MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, in.data() + pos,
                                          static_cast<int>(len), wide, 2);
        if (n <= 0 || !appendUtf8(wide, n, out)) out += kReplacementUtf8;
        pos += len;
    }
    return out;
}

std::optional<std::string> fromUtf8(std::string_view in) {
    if (in.empty()) return std::string();
    const int inLength = static_cast<int>(in.size());
    const int wideLength =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, in.data(), inLength, nullptr, 0);
    if (wideLength <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, in.data(), inLength, wide.data(),
                        wideLength);
    // No best fit: a character without a Shift-JIS form is refused, never stored as a look-alike.
    BOOL usedDefault = FALSE;
    const int size = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength,
                                         nullptr, 0, nullptr, &usedDefault);
    if (size <= 0 || usedDefault) return std::nullopt;
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, out.data(), size,
                        nullptr, &usedDefault);
    if (usedDefault) return std::nullopt;
    return out;
}

} // namespace tarvo::settings::cp932
