/*
 * Matches the router table against the address setting: an entry counts only when its formatted
 * address equals the setting, and the no-router address matches no entry.
 */
#include "configured_router.h"

#include "connection_texts.h"

namespace tarvo {

namespace {
bool names(const RouterRecord &record, const QString &ip) {
    return ip != kNoRouterAddress && FormatIp(record.address) == ip;
}
} // namespace

RouterRecord *ConfiguredRouter(std::array<RouterRecord, kRouterTableSize> &table, int index,
                               const QString &ip) {
    // An index out of range, such as the -1 of a router not found, gives nullptr.
    if (index < 0 || index >= kRouterTableSize) return nullptr;
    RouterRecord &record = table[static_cast<std::size_t>(index)];
    return names(record, ip) ? &record : nullptr;
}

bool ConfiguredRouterMissing(const CoreState &state, const QString &ip) {
    // With no router configured, nothing can be missing.
    if (ip == kNoRouterAddress) return false;
    const int i = state.SelectedRouter;
    return i < 0 || i >= kRouterTableSize ||
           !names(state.RouterTable[static_cast<std::size_t>(i)], ip);
}

} // namespace tarvo
