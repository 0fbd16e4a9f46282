/*
 * Implements the SettingsView members that do more than forward a field: loading every settings
 * group, turning the stored credentials into the form the core takes, and picking one of five end
 * types by number.
 */
#include "settings_view.h"

#include "cp932.h"
#include "password_text.h"

namespace tarvo {

void SettingsView::loadAll() {
    // Each group reports its own failure and the others still load; nobody acts on the status.
    s_.LoadStandard();
    s_.LoadConnectionStart();
    s_.LoadWatch();
    s_.LoadPopMun();
    s_.LoadOther();
    s_.LoadAuth();
    s_.LoadDns();
    if (dnsLoaded) dnsLoaded();
}

std::optional<StoredCredentials> SettingsView::Auth() const {
    const settings::AuthKeys &a = s_.Auth;
    // No router, or neither a user nor a password, means no credentials; a router with only a
    // password still goes on.
    if (a.Router.empty() || (a.User.empty() && a.Password.empty())) return std::nullopt;
    const std::optional<std::string> user = settings::cp932::fromUtf8(a.User);
    const std::optional<std::string> password = settings::passwordBytes(a.Password);
    // If the user does not convert to CP932 or passwordBytes rejects the password, the whole set
    // is dropped.
    if (!user || !password) return std::nullopt;
    return StoredCredentials{QString::fromStdString(a.Router), QByteArray::fromStdString(*user),
                             QByteArray::fromStdString(*password)};
}

int SettingsView::EndType(int n) const {
    switch (n) {
    case 1:
        return s_.Standard.EndType1;
    case 2:
        return s_.Standard.EndType2;
    case 3:
        return s_.Standard.EndType3;
    case 4:
        return s_.Standard.EndType4;
    case 5:
        return s_.Standard.EndType5;
    default:
        return 0;
    }
}

} // namespace tarvo
