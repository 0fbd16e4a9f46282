/*
 * Runs each router library export as a job on the line queue. Each method passes LineQueue::call a
 * tag naming the export and a lambda that calls the library on the line's worker. Plain calls
 * return the queue's awaiter directly. The three that read data back (GetInformation,
 * ReadConditionEx and SetPassword) are coroutines: they keep the buffer the worker fills in shared
 * memory that the lambda captures, await the request, then return a copy of it. The lambdas
 * capture a pointer to library_, so the library must outlive every queued job.
 */
#include "router_calls.h"

#include <memory>

namespace tarvo {

LineQueue::CallAwaiter RouterCalls::GetDllVersion() {
    return line_.call(LibraryCall::GetDllVersion,
                      [library = &library_] { return library->GetDllVersion(); });
}

LineQueue::CallAwaiter RouterCalls::Find(NotifyTarget notify, std::int32_t max) {
    return line_.call(LibraryCall::Find,
                      [library = &library_, notify, max] { return library->Find(notify, max); });
}

QCoro::Task<FoundRouters> RouterCalls::GetInformation() {
    // The worker writes into memory of its own: a job that stops meanwhile takes its frame along.
    auto found = std::make_shared<FoundRouters>();
    // count goes in as the table's capacity, kRouterTableSize, which is the most entries the
    // library may write through table.data().
    found->count = kRouterTableSize;
    auto request = line_.call(LibraryCall::GetInformation, [library = &library_, found] {
        return library->GetInformation(found->table.data(), &found->count);
    });
    co_await request;
    co_return *found;
}

LineQueue::CallAwaiter RouterCalls::Connect(NotifyTarget notify, RouterRecord record, int port) {
    return line_.call(LibraryCall::Connect, [library = &library_, notify, record, port] {
        return library->Connect(notify, record, port);
    });
}

LineQueue::CallAwaiter RouterCalls::Disconnect(NotifyTarget notify, RouterRecord record, int port) {
    return line_.call(LibraryCall::Disconnect, [library = &library_, notify, record, port] {
        return library->Disconnect(notify, record, port);
    });
}

LineQueue::CallAwaiter RouterCalls::GetCondition(RouterRecord record, int port) {
    // The lambda is mutable because GetCondition takes the record by non-const reference: the
    // library works on the lambda's own copy, and any change it makes never reaches the caller.
    return line_.call(LibraryCall::GetCondition, [library = &library_, record, port]() mutable {
        return library->GetCondition(record, port);
    });
}

LineQueue::CallAwaiter RouterCalls::ChangeSite(RouterRecord record, int port, int site) {
    return line_.call(LibraryCall::ChangeSite, [library = &library_, record, port, site] {
        return library->ChangeSite(record, port, site);
    });
}

QCoro::Task<ConditionExRecord> RouterCalls::ReadConditionEx(RouterRecord record, int port,
                                                            ConditionExRecord start) {
    // As above: the record the worker fills is not in the job's frame.
    auto ex = std::make_shared<ConditionExRecord>(start);
    auto request = line_.call(LibraryCall::GetConditionEx, [library = &library_, record, port, ex] {
        return library->GetConditionEx(record, *ex, port);
    });
    co_await request;
    co_return *ex;
}

LineQueue::CallAwaiter RouterCalls::ClearCounter(RouterRecord record, int port) {
    return line_.call(LibraryCall::ClearCounter, [library = &library_, record, port] {
        return library->ClearCounter(record, port);
    });
}

QCoro::Task<UnlockAnswer> RouterCalls::SetPassword(RouterRecord record,
                                                   RouterCredentials credentials) {
    // As above: the record the worker writes back is not in the job's frame.
    auto answer = std::make_shared<UnlockAnswer>();
    // The record goes into the shared answer before the call, because the library writes back
    // through answer->record and that copy is the one returned.
    answer->record = record;
    auto request = line_.call(LibraryCall::SetPassword, [library = &library_, answer, credentials] {
        return library->SetPassword(answer->record, credentials);
    });
    // The awaited value is the library's return code for SetPassword.
    answer->result = co_await request;
    co_return *answer;
}

} // namespace tarvo
