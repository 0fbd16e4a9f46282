#include "router_unlock.h"

#include "bas_main.h"
#include "configured_router.h"

#include <cstring>

namespace tarvo {

namespace {
constexpr int kCredentialBytes = 20;
} // namespace

std::optional<RouterCredentials> MakeCredentials(const QByteArray &user,
                                                 const QByteArray &password) {
    if (user.size() > kCredentialBytes || password.size() > kCredentialBytes) return std::nullopt;
    RouterCredentials c{};
    c.user_length = static_cast<std::uint32_t>(user.size());
    std::memcpy(c.user, user.constData(), static_cast<std::size_t>(user.size()));
    c.password_length = static_cast<std::uint32_t>(password.size());
    std::memcpy(c.password, password.constData(), static_cast<std::size_t>(password.size()));
    return c;
}

bool RouterUnlock::NeedsCredentials(const CoreState &state) const {
    if (ConfiguredRouterMissing(state, settings_.IP()) || settings_.IP() == kNoRouterAddress)
        return false;
    return IsLocked(state.RouterTable[static_cast<std::size_t>(state.SelectedRouter)]);
}

QCoro::Task<> RouterUnlock::Unlock(CoreState &state, int index) {
    const RouterRecord *record = ConfiguredRouter(state.RouterTable, index, settings_.IP());
    if (record == nullptr || !IsLocked(*record)) co_return;
    const std::optional<StoredCredentials> stored = settings_.Auth();
    if (!stored || stored->router != settings_.IP()) co_return;
    // Changed credentials are new ones: a set refused before may be tried again after them.
    if (refused_ && refused_ != stored) refused_.reset();
    if (refused_ == stored) co_return;
    const std::int32_t result = co_await tryOn(state, index, *stored);
    if (result == KZV_E_REFUSED) {
        refused_ = stored;
        messages_.show(kCredentialsRefused + QStringLiteral("\r\n") + stored->router, kWarningTitle,
                       MessageIcon::Warning);
    }
    // No answer: the next search finds the router locked again and tries once more.
}

QCoro::Task<std::int32_t> RouterUnlock::TryCredentials(CoreState &state, int index, QString address,
                                                       QByteArray user, QByteArray password) {
    const StoredCredentials typed{address, user, password};
    // Typed again after a refusal, they would only send the router another digest.
    if (refused_ == typed) co_return KZV_E_REFUSED;
    const std::int32_t result = co_await tryOn(state, index, typed);
    if (result == KZV_E_REFUSED) refused_ = typed;
    co_return result;
}

QCoro::Task<std::int32_t> RouterUnlock::tryOn(CoreState &state, int index,
                                              StoredCredentials credentials) {
    const QString ip = settings_.IP();
    const RouterRecord *record = ConfiguredRouter(state.RouterTable, index, ip);
    // Only the configured router, by the address the credentials were given for.
    if (record == nullptr || credentials.router != ip || !IsLocked(*record)) co_return KZV_E_PARAM;
    const std::optional<RouterCredentials> c =
        MakeCredentials(credentials.user, credentials.password);
    if (!c) co_return KZV_E_PARAM;
    const RouterRecord asked = *record;
    const UnlockAnswer answer = co_await calls_.SetPassword(asked, *c);
    if (answer.result != KZV_OK) co_return answer.result;
    // The router keeps its address: a record that came back naming another one is not taken.
    if (answer.record.address != asked.address) co_return KZV_E_FAIL;
    // A search may have rebuilt the table meanwhile: the entry is the router's only while it still
    // stands at the same place.
    RouterRecord *now = ConfiguredRouter(state.RouterTable, index, ip);
    if (now == nullptr || now->address != asked.address) co_return KZV_E_FAIL;
    *now = answer.record;
    co_return KZV_OK;
}

} // namespace tarvo
