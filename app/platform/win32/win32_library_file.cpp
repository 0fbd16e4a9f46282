// "Quaystone.dll" is loaded by its file name: the program's own folder comes first in the
// search, and Tarvo.exe imports nothing from it, so a missing DLL is reported instead of
// stopping the start.
#include "library_file.h"

#include "router_library.h"

#include <windows.h>

namespace tarvo {

void *OpenLibraryFile(const std::string & /*folder*/, const std::string &fileName) {
    HMODULE module = LoadLibraryA(fileName.c_str());
    if (module == nullptr)
        throw LibraryUnavailable(fileName + ": error " + std::to_string(GetLastError()));
    return module;
}

void *FindLibraryExport(void *library, const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}

} // namespace tarvo
