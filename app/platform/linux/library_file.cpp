#include "library_file.h"

#include "router_library.h"

#include <dlfcn.h>

namespace tarvo {

void *OpenLibraryFile(const std::string &folder, const std::string &fileName) {
    // Only the file beside the program: never one found on a search path.
    const std::string path = folder + "/" + fileName;
    void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char *why = dlerror();
        throw LibraryUnavailable(why != nullptr ? why : path);
    }
    return library;
}

void *FindLibraryExport(void *library, const char *name) {
    return dlsym(library, name);
}

} // namespace tarvo
