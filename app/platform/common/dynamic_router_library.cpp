/*
 * Forwards each router-library call to a function found in the library file. The first call of any
 * method opens the file and binds all eleven exports together under bindMutex_. A missing export
 * throws LibraryUnavailable and leaves the table unbound, so a later call tries again with the
 * handle already open. Once bound, the table lasts as long as the object and every call goes
 * through it.
 */
#include "dynamic_router_library.h"

#include "library_file.h"

namespace tarvo {

// Each pointer takes its type from the declared KZV_ function, so calls through it are checked
// against that declaration.
struct DynamicRouterLibrary::Exports {
    decltype(&KZV_GetDllVersion) GetDllVersion;
    decltype(&KZV_Find) Find;
    decltype(&KZV_GetInformation) GetInformation;
    decltype(&KZV_Connect) Connect;
    decltype(&KZV_Disconnect) Disconnect;
    decltype(&KZV_GetCondition) GetCondition;
    decltype(&KZV_ChangeSite) ChangeSite;
    decltype(&KZV_GetConditionEx) GetConditionEx;
    decltype(&KZV_ClearCounter) ClearCounter;
    decltype(&KZV_Cleanup) Cleanup;
    decltype(&KZV_SetPassword) SetPassword;
};

DynamicRouterLibrary::DynamicRouterLibrary(std::string folder, std::string fileName)
    : folder_(std::move(folder)), fileName_(std::move(fileName)) {}

DynamicRouterLibrary::~DynamicRouterLibrary() {
    delete exports_;
    // Left loaded: the library's workers may still be finishing when the program ends.
}

namespace {
// Casts the named export to F; an absent one throws with its name rather than leaving a null
// pointer to call.
template <typename F> F bind(void *handle, const char *name) {
    void *symbol = FindLibraryExport(handle, name);
    if (symbol == nullptr) throw LibraryUnavailable(std::string("missing export ") + name);
    return reinterpret_cast<F>(symbol);
}
} // namespace

// Holding the lock for the whole binding keeps the worker's first call and Cleanup on the main
// thread from binding twice or seeing a half-filled table.
const DynamicRouterLibrary::Exports &DynamicRouterLibrary::bound() {
    const std::lock_guard<std::mutex> lock(bindMutex_);
    if (exports_ != nullptr) return *exports_;
    if (handle_ == nullptr) handle_ = OpenLibraryFile(folder_, fileName_);
    auto *e = new Exports{
        bind<decltype(Exports::GetDllVersion)>(handle_, "KZV_GetDllVersion"),
        bind<decltype(Exports::Find)>(handle_, "KZV_Find"),
        bind<decltype(Exports::GetInformation)>(handle_, "KZV_GetInformation"),
        bind<decltype(Exports::Connect)>(handle_, "KZV_Connect"),
        bind<decltype(Exports::Disconnect)>(handle_, "KZV_Disconnect"),
        bind<decltype(Exports::GetCondition)>(handle_, "KZV_GetCondition"),
        bind<decltype(Exports::ChangeSite)>(handle_, "KZV_ChangeSite"),
        bind<decltype(Exports::GetConditionEx)>(handle_, "KZV_GetConditionEx"),
        bind<decltype(Exports::ClearCounter)>(handle_, "KZV_ClearCounter"),
        bind<decltype(Exports::Cleanup)>(handle_, "KZV_Cleanup"),
        bind<decltype(Exports::SetPassword)>(handle_, "KZV_SetPassword"),
    };
    // Set only after every lookup succeeded; if a bind throws, the new-expression frees the table
    // and exports_ stays null.
    exports_ = e;
    return *exports_;
}

// The library fills two locals whose values are then dropped; only its return value reaches the
// caller.
std::int32_t DynamicRouterLibrary::GetDllVersion() {
    // The entry table is pointer-sized per slot; the program has no use for it.
    uintptr_t table = 0;
    uint32_t count = 0;
    return bound().GetDllVersion(&table, &count);
}

std::int32_t DynamicRouterLibrary::Find(const NotifyTarget &target, std::int32_t max) {
    return bound().Find(&target, max);
}

std::int32_t DynamicRouterLibrary::GetInformation(RouterRecord *records, std::int32_t *count) {
    return bound().GetInformation(records, count);
}

std::int32_t DynamicRouterLibrary::Connect(const NotifyTarget &target, const RouterRecord &record,
                                           std::int32_t port) {
    return bound().Connect(&target, &record, port);
}

std::int32_t DynamicRouterLibrary::Disconnect(const NotifyTarget &target,
                                              const RouterRecord &record, std::int32_t port) {
    return bound().Disconnect(&target, &record, port);
}

std::int32_t DynamicRouterLibrary::GetCondition(RouterRecord &record, std::int32_t port) {
    return bound().GetCondition(&record, port);
}

std::int32_t DynamicRouterLibrary::ChangeSite(const RouterRecord &record, std::int32_t port,
                                              std::int32_t site) {
    return bound().ChangeSite(&record, port, site);
}

std::int32_t DynamicRouterLibrary::GetConditionEx(const RouterRecord &record, ConditionExRecord &ex,
                                                  std::int32_t port) {
    return bound().GetConditionEx(&record, &ex, port);
}

std::int32_t DynamicRouterLibrary::ClearCounter(const RouterRecord &record, std::int32_t port) {
    return bound().ClearCounter(&record, port);
}

// Goes through bound() like every call, so if nothing ran before, it loads and binds the library
// here and can throw LibraryUnavailable.
std::int32_t DynamicRouterLibrary::Cleanup() {
    // Waits for a binding the worker has in progress.
    return bound().Cleanup();
}

std::int32_t DynamicRouterLibrary::SetPassword(RouterRecord &record,
                                               const RouterCredentials &credentials) {
    return bound().SetPassword(&record, &credentials);
}

} // namespace tarvo
