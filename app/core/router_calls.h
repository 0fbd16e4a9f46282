#pragma once

#include "core_state.h"
#include "line_queue.h"
#include "router_library.h"

#include <QCoro/QCoroTask>

#include <array>
#include <cstdint>

namespace tarvo {

// The routers a search found, as the library hands them over.
struct FoundRouters {
    std::array<RouterRecord, kRouterTableSize> table{};
    std::int32_t count = 0;
};

struct UnlockAnswer {
    std::int32_t result = KZV_E_FAIL;
    RouterRecord record{};
};

// The library's exports as line jobs await them: each runs on the line's worker and names itself,
// so that the end knows how long it may take. Keep each awaiter in a named local (see LineQueue).
class RouterCalls {
  public:
    RouterCalls(RouterLibrary &library, LineQueue &line) : library_(library), line_(line) {}

    LineQueue::CallAwaiter GetDllVersion();
    LineQueue::CallAwaiter Find(NotifyTarget notify, std::int32_t max);
    QCoro::Task<FoundRouters> GetInformation();
    LineQueue::CallAwaiter Connect(NotifyTarget notify, RouterRecord record, int port);
    LineQueue::CallAwaiter Disconnect(NotifyTarget notify, RouterRecord record, int port);
    LineQueue::CallAwaiter GetCondition(RouterRecord record, int port);
    LineQueue::CallAwaiter ChangeSite(RouterRecord record, int port, int site);
    // A router's extended condition; a router that does not answer leaves `start` as it was.
    QCoro::Task<ConditionExRecord> ReadConditionEx(RouterRecord record, int port,
                                                   ConditionExRecord start);
    LineQueue::CallAwaiter ClearCounter(RouterRecord record, int port);
    // The router's answer to the credentials, and the record as the library left it.
    QCoro::Task<UnlockAnswer> SetPassword(RouterRecord record, RouterCredentials credentials);

  private:
    RouterLibrary &library_;
    LineQueue &line_;
};

} // namespace tarvo
