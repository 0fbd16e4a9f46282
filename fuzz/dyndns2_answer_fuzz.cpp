// The dyndns2 answer reader on any status and body: it never reads past the body, the word it
// records is short printable ASCII, and only the two words that say so end as done.
#include "dyndns2_answer.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace tarvo::dyndns2;
    if (size < 2) return 0;
    const int status = data[0] * 256 + data[1];
    const std::string_view body(reinterpret_cast<const char *>(data + 2), size - 2);
    const Answer a = ReadAnswer(status, body);
    check(!a.word.empty() && a.word.size() <= Answer::kMaxWord + 10);
    for (char c : a.word)
        check(c >= 0x20 && c < 0x7F);
    const bool done = a.verdict == Verdict::Done;
    check(done == (a.code == Code::Good || a.code == Code::NoChange));
    if (done) check(body.find(a.word) != std::string_view::npos);
    return 0;
}
