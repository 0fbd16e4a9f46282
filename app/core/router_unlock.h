#pragma once

#include "core_state.h"
#include "ports.h"
#include "router_calls.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace tarvo {

// What the status line and the tray's tip say while the configured router asks for credentials
// the program does not have, or has only refused ones.
inline const QString kAuthNeeded = QStringLiteral("認証が必要");
inline const QString kCredentialsRefused =
    QStringLiteral("ルーターがユーザー名またはパスワードを受け付けませんでした。");

// A router that answered the search with a challenge: it takes no command without credentials.
inline bool IsLocked(const RouterRecord &record) {
    return record.auth_flag != 0;
}

// The library's form of credentials; nothing when either part is over the 20 bytes it holds.
std::optional<RouterCredentials> MakeCredentials(const QByteArray &user,
                                                 const QByteArray &password);

// Gives the configured router the stored credentials when it asks for them. Credentials go to one
// router only: the one at the address they were stored for, while that address is the configured
// router's, and only by its own address (never to whoever answers a search). Each try sends a
// digest of the password, so credentials the router refused are not tried again until they
// change.
class RouterUnlock {
  public:
    RouterUnlock(RouterCalls &calls, CoreSettings &settings, MessageBoxPort &messages)
        : calls_(calls), settings_(settings), messages_(messages) {}

    // Right after the router is chosen: the entry `index` of the table, when it is the configured
    // router and locked, is given the stored credentials once; on success it holds them (and its
    // name and ports) for every later call.
    QCoro::Task<> Unlock(CoreState &state, int index);

    // The user's credentials for the configured router at `index`, tried at once (the options
    // dialog). The library's result: 0 accepted (the table's entry now holds them), -111 refused
    // (now or before: refused credentials are not sent again), -101 no answer, -102 not the
    // configured router or credentials too long, ...
    QCoro::Task<std::int32_t> TryCredentials(CoreState &state, int index, QString address,
                                             QByteArray user, QByteArray password);

    // The configured router is locked and has no working credentials.
    bool NeedsCredentials(const CoreState &state) const;

  private:
    QCoro::Task<std::int32_t> tryOn(CoreState &state, int index, StoredCredentials credentials);

    RouterCalls &calls_;
    CoreSettings &settings_;
    MessageBoxPort &messages_;
    // The last credentials the router refused: not sent again while the settings hold them.
    std::optional<StoredCredentials> refused_;
};

} // namespace tarvo
