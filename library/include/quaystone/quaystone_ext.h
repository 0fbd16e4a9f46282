/*
 * Quaystone on Linux: what the library offers beyond its eleven KZV_ entry points.
 *
 * Not part of the Windows DLL. The symbols carry their own version node (QUAYSTONE_EXT_1), so a
 * program that uses them and meets a library without them fails at start-up, not at the call.
 */
#ifndef QUAYSTONE_QUAYSTONE_EXT_H
#define QUAYSTONE_QUAYSTONE_EXT_H

#include "quaystone/quaystone.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * The routers the current search has accepted so far, in the order KZV_GetInformation will give
 * them, without taking the list: KZV_GetInformation still hands out the whole list once the
 * search has ended. Lets a caller that needs one router, or a few, go on as soon as they have
 * answered instead of waiting for the LAN to fall silent.
 *
 * Copies at most `room` records (0 is allowed, and then records_out may be null) and stores in
 * *count_out how many the list holds, which may be more than room. Safe to call from any thread
 * at any time, also while the search runs and while KZV_Cleanup or KZV_GetInformation is called
 * on another thread.
 *
 * Returns KZV_OK; KZV_E_PARAM when count_out is null, room is negative, or room is positive and
 * records_out is null; KZV_E_NO_LIST (and *count_out 0) when no search was started, its list
 * was fetched, or KZV_Cleanup dropped it. A router the search accepted may still leave the final
 * list in one case: its family's search failed (the completion then reports the failure).
 */
KZV_API int32_t QSX_PeekFound(RouterRecord *records_out, int32_t room, int32_t *count_out);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QUAYSTONE_QUAYSTONE_EXT_H */
