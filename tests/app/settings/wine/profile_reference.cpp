// Runs every case of profile_cases.h through the Windows profile functions and writes one line
// per result to profile_reference.txt in the working folder, where the case files are made too:
// "<case>\t<step>\t<result>" and "<case>\tfile\t<hex bytes or none>".
#include "../profile_cases.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Writes two lowercase hex digits per byte, high half first, so byte 10 gives "0a" and byte 171
// gives "ab"; a size of zero gives an empty string.
std::string hex(const char *data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        unsigned char b = static_cast<unsigned char>(data[i]);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Copies the view into an owned string so that c_str() gives the NUL-terminated pointer the ANSI
// profile calls need, which a string_view alone does not promise.
std::string z(std::string_view s) {
    return std::string(s);
}

} // namespace

int main() {
    char folder[MAX_PATH];
    // Each case path is built on this absolute folder. The exit codes tell failures apart: 2 for
    // setup, 3 for writing a case file, 4 for closing the results.
    if (GetCurrentDirectoryA(MAX_PATH, folder) == 0) return 2;
    FILE *out = fopen("profile_reference.txt", "wb");
    if (out == nullptr) return 2;
    int index = 0;
    for (const profile_cases::Case &c : profile_cases::allCases()) {
        // A file name per case: the profile cache must never see an older file of the same name.
        std::string path = std::string(folder) + "\\case" + std::to_string(index++) + ".ini";
        // Deleting first means a case without hasFile starts its steps with no file at all.
        DeleteFileA(path.c_str());
        if (c.hasFile) {
            // CREATE_ALWAYS truncates any file of that name, so the file holds exactly the case's
            // initial bytes.
            HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
            DWORD written = 0;
            if (h == INVALID_HANDLE_VALUE ||
                !WriteFile(h, c.initial.data(), static_cast<DWORD>(c.initial.size()), &written,
                           nullptr))
                return 3;
            // Closed before the steps: share mode 0 opened the file exclusively, which would block
            // the profile calls.
            CloseHandle(h);
        }
        int stepIndex = 0;
        for (const profile_cases::Step &s : c.steps) {
            std::string result;
            std::string section = z(s.section), key = z(s.key), text = z(s.text);
            if (s.op == 'i') {
                UINT v =
                    GetPrivateProfileIntA(section.c_str(), key.c_str(), s.fallback, path.c_str());
                // Cast to int so that a negative value read back prints with its sign, for example
                // -5 rather than 4294967291.
                result = std::to_string(static_cast<int>(v));
            } else if (s.op == 's') {
                char buffer[80];
                // Only the first n bytes, the count the call reports without its terminating NUL,
                // go into the result, so the 0x01 fill beyond them is never recorded.
                memset(buffer, 0x01, sizeof buffer);
                DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), text.c_str(),
                                                   buffer, sizeof buffer, path.c_str());
                result = hex(buffer, n);
            } else {
                BOOL ok = WritePrivateProfileStringA(section.c_str(), key.c_str(), text.c_str(),
                                                     path.c_str());
                result = ok ? "1" : "0";
            }
            fprintf(out, "%s\t%d\t%s\n", z(c.name).c_str(), stepIndex++, result.c_str());
        }
        // Stays "none" when the file cannot be opened, for example when a case had no file and no
        // step created one.
        std::string fileResult = "none";
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            std::string bytes;
            char buffer[4096];
            DWORD n = 0;
            // Reads until ReadFile fails or reports zero bytes at the end of the file.
            while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0)
                bytes.append(buffer, n);
            CloseHandle(h);
            fileResult = hex(bytes.data(), bytes.size());
        }
        fprintf(out, "%s\tfile\t%s\n", z(c.name).c_str(), fileResult.c_str());
    }
    // A failed close can mean buffered lines never reached the file, so it gets its own exit code.
    return fclose(out) == 0 ? 0 : 4;
}
