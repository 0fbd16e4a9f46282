// Runs a fuzz target once on every file of the folders (or on the files) named on the command
// line, in name order, so that a corpus is replayed as an ordinary test without libFuzzer. An
// input that takes longer than a second fails the run, as libFuzzer's -timeout=1 does: a reader
// that a few bytes can keep busy is a fault like a crash.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

int main(int argc, char **argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        fs::path arg = argv[i];
        if (fs::is_directory(arg)) {
            for (const fs::directory_entry &e : fs::recursive_directory_iterator(arg))
                if (e.is_regular_file()) inputs.push_back(e.path());
        } else if (fs::is_regular_file(arg)) {
            inputs.push_back(arg);
        } else {
            std::fprintf(stderr, "no such corpus: %s\n", argv[i]);
            return 1;
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "usage: %s corpus-folder-or-file...  (found no input)\n", argv[0]);
        return 1;
    }
    std::sort(inputs.begin(), inputs.end());
    using Clock = std::chrono::steady_clock;
    constexpr auto kLimit = std::chrono::seconds(1);
    int slow = 0;
    for (const fs::path &p : inputs) {
        std::ifstream in(p, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        const Clock::time_point start = Clock::now();
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
        const auto took = Clock::now() - start;
        if (took > kLimit) {
            std::fprintf(
                stderr, "%s took %lld ms, more than %lld ms\n", p.c_str(),
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(took).count()),
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(kLimit).count()));
            ++slow;
        }
    }
    std::printf("replayed %zu inputs\n", inputs.size());
    return slow == 0 ? 0 : 1;
}
