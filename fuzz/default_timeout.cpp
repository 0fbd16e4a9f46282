// Linked into every libFuzzer binary: -timeout=1 unless the command line sets another, so that an
// input which keeps a reader busy for more than a second is reported as a fault, as the corpus
// replay reports it.
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], "-timeout=", 9) == 0) return 0;
    // libFuzzer reads the flags from *argv after this returns; the new vector lives as long.
    static std::vector<char *> args;
    static char timeout[] = "-timeout=1";
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + 1, timeout);
    args.push_back(nullptr);
    *argv = args.data();
    ++*argc;
    return 0;
}
