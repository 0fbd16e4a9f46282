// Opening the router library's file and looking up its exports: the two calls the operating
// system answers differently; binding and calling the exports is the same everywhere.
#pragma once

#include <string>

namespace tarvo {

// Loads the library from `folder` (or by its bare file name where the system's own search
// starts in the program's folder). Throws LibraryUnavailable when the file cannot be loaded.
void *OpenLibraryFile(const std::string &folder, const std::string &fileName);

// The export's address, or nullptr when the library has no such export.
void *FindLibraryExport(void *library, const char *name);

} // namespace tarvo
