/*
 * Splits Shift-JIS bytes into characters of one or two bytes, so that a cut at a byte limit never
 * keeps only the first half of a two-byte character.
 */
#include "cp932.h"

namespace tarvo::settings::cp932 {

// A lead byte at the end, or before a byte that cannot trail it, counts as one byte.
std::size_t charLength(std::string_view bytes, std::size_t pos) {
    if (pos + 1 < bytes.size() && isLeadByte(static_cast<unsigned char>(bytes[pos])) &&
        isTrailByte(static_cast<unsigned char>(bytes[pos + 1])))
        return 2;
    return 1;
}

std::string_view cutToCharBoundary(std::string_view bytes, std::size_t limit) {
    if (bytes.size() <= limit) return bytes;
    std::size_t pos = 0;
    while (pos < limit) {
        std::size_t len = charLength(bytes, pos);
        // With two two-byte characters and a limit of 3, pos reaches 2, then 2 + 2 > 3 stops it,
        // and 2 bytes are kept.
        if (pos + len > limit) break;
        pos += len;
    }
    return bytes.substr(0, pos);
}

} // namespace tarvo::settings::cp932
