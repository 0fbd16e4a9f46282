/*
 * Turns the service's view of the line into the one status line, and appends the last DNS outcome
 * to it.
 */
#include "line_status.h"

#include "core_state.h"

namespace tarvo::service {

QString LineStatusText(const LineView &v) {
    // The first matching case wins. For example, a missing router hides a connect sequence that is
    // running, and the link state is reached only when none of the earlier flags is set.
    if (!v.started) return QStringLiteral("起動中: ルーターを検索しています");
    if (v.routerMissing)
        return QStringLiteral("ルーター %1 が見つかりません: 検索を続けます").arg(v.routerAddress);
    if (v.authNeeded) return QStringLiteral("ルーター %1: 認証が必要").arg(v.routerAddress);
    if (v.connecting) return QStringLiteral("接続処理中");
    switch (v.linkState) {
    case LINK_CONNECTED:
        return v.uploading ? QStringLiteral("接続中 %1 (IP情報送信中)").arg(v.globalAddress)
                           : QStringLiteral("接続中 %1").arg(v.globalAddress);
    case LINK_IDLE:
        return QStringLiteral("待機中");
    case LINK_BUSY:
        return QStringLiteral("回線使用中");
    case LINK_OFF:
        return QStringLiteral("ポート停止");
    default:
        return QStringLiteral("回線状態不明");
    }
}

QString ServiceStatusText(const QString &line, const QString &dnsOutcome) {
    // An empty outcome leaves the line alone; for example, "待機中" and "x" give "待機中 / x".
    return dnsOutcome.isEmpty() ? line : line + QStringLiteral(" / ") + dnsOutcome;
}

} // namespace tarvo::service
