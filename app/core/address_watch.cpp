#include "address_watch.h"

namespace tarvo {

namespace {
// A router that has not been given an address yet reports 0.0.0.0: nothing to publish.
bool publishable(const QString &address) {
    return !address.isEmpty() && address != QStringLiteral("0.0.0.0");
}
} // namespace

void AddressWatch::lineShown(const CoreState &state) {
    if (!state.LineUpFlag) {
        if (up_) modules_.publishLineDown();
        up_ = false;
        return;
    }
    up_ = true;
    const QString &address = state.Info.GlobalIpText;
    if (!publishable(address) || address == seen_) return;
    seen_ = address;
    if (!state.ConnectInProgress) modules_.publishAddressChanged(address);
}

void AddressWatch::connectionCompleted(const CoreState &state) {
    const QString &address = state.Info.GlobalIpText;
    if (!state.LineUpFlag || !publishable(address)) return;
    seen_ = address;
    modules_.publishConnected(address);
}

} // namespace tarvo
