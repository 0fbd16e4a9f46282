// The Linux library's entry points beyond the eleven.
#include "quaystone/quaystone_ext.h"

#include "library_state.h"

using namespace qs;

extern "C" {

KZV_API int32_t QSX_PeekFound(RouterRecord *records_out, int32_t room, int32_t *count_out) {
    try {
        if (!count_out || room < 0 || (room > 0 && !records_out)) return KZV_E_PARAM;
        *count_out = 0;
        // A copy of the pointer: a cleanup or a fetch on another thread may drop the state's
        // own at any moment, and the search's worker keeps appending to it.
        const auto list = libraryState().peekList();
        if (!list) return KZV_E_NO_LIST;
        *count_out = static_cast<int32_t>(list->copyTo(records_out, static_cast<size_t>(room)));
        return KZV_OK;
    } catch (...) {
        return KZV_E_FAIL;
    }
}

} // extern "C"
