/* A router library whose file takes its time to load (as on a slow disk or under a virus scanner)
 * and that records the order of the calls it receives, for the tests of the binding. */
#define QUAYSTONE_BUILDING
#include <quaystone/quaystone.h>

#include <stdatomic.h>
#include <time.h>

/* Counts every entry that goes through enter, which covers every export except Cleanup. */
static atomic_int calls;
/* Counts the calls that arrived after at least one Cleanup, so a test can see that none followed
   it. */
static atomic_int callsAfterCleanup;
static atomic_int cleanups;

/* Runs while the file is being loaded, so the loading call returns only after the 300 ms sleep. */
__attribute__((constructor)) static void loadSlowly(void) {
    const struct timespec wait = {0, 300 * 1000 * 1000};
    nanosleep(&wait, NULL);
}

static int32_t enter(void) {
    /* The cleanup check comes before the count, and both counters are atomic because calls may
       arrive from several threads. */
    if (atomic_load(&cleanups) > 0) atomic_fetch_add(&callsAfterCleanup, 1);
    atomic_fetch_add(&calls, 1);
    return KZV_OK;
}

/* Read by the tests through dlsym on the same file. */
__attribute__((visibility("default"))) void SlowBindingCounts(int *callsOut, int *afterCleanupOut,
                                                              int *cleanupsOut) {
    *callsOut = atomic_load(&calls);
    *afterCleanupOut = atomic_load(&callsAfterCleanup);
    *cleanupsOut = atomic_load(&cleanups);
}

/* Counts as a call like the other entries, but returns the interface version instead of KZV_OK. */
KZV_API int32_t KZV_CALL KZV_GetDllVersion(uintptr_t *table_out, uint32_t *count_out) {
    (void)table_out;
    (void)count_out;
    enter();
    return KZV_INTERFACE_VERSION;
}
KZV_API int32_t KZV_CALL KZV_Find(const NotifyTarget *target, int32_t max) {
    (void)target;
    (void)max;
    return enter();
}
KZV_API int32_t KZV_CALL KZV_GetInformation(RouterRecord *records_out, int32_t *count_out) {
    (void)records_out;
    (void)count_out;
    return enter();
}
KZV_API int32_t KZV_CALL KZV_Connect(const NotifyTarget *target, const RouterRecord *record,
                                     int32_t port) {
    (void)target;
    (void)record;
    (void)port;
    return enter();
}
KZV_API int32_t KZV_CALL KZV_Disconnect(const NotifyTarget *target, const RouterRecord *record,
                                        int32_t port) {
    (void)target;
    (void)record;
    (void)port;
    return enter();
}
KZV_API int32_t KZV_CALL KZV_GetCondition(RouterRecord *record, int32_t port) {
    (void)record;
    (void)port;
    return enter();
}
KZV_API int32_t KZV_CALL KZV_ChangeSite(const RouterRecord *record, int32_t port, int32_t site) {
    (void)record;
    (void)port;
    (void)site;
    return enter();
}
KZV_API int32_t KZV_CALL KZV_GetConditionEx(const RouterRecord *record, ConditionExRecord *ex_out,
                                            int32_t port) {
    (void)record;
    (void)ex_out;
    (void)port;
    return enter();
}
KZV_API int32_t KZV_CALL KZV_ClearCounter(const RouterRecord *record, int32_t port) {
    (void)record;
    (void)port;
    return enter();
}
KZV_API int32_t KZV_CALL KZV_Cleanup(void) {
    /* Only raises the cleanup count and never counts as a call. */
    atomic_fetch_add(&cleanups, 1);
    return KZV_OK;
}
KZV_API int32_t KZV_CALL KZV_SetPassword(RouterRecord *record,
                                         const RouterCredentials *credentials) {
    (void)record;
    (void)credentials;
    return enter();
}
