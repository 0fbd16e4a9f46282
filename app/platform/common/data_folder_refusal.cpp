/*
 * Turns a failed claim into the sentence shown: who holds the folder, or why locking failed.
 */
#include "data_folder_lock.h"

namespace tarvo {

QString DataFolderLock::refusalText() const {
    if (heldByOther_)
        return QStringLiteral(
                   "%1 がデータフォルダ %2 を使用中です。同じフォルダで二つは動かせません。")
            .arg(failure_, folder_);
    return QStringLiteral("データフォルダ %1 をロックできません: %2").arg(folder_, failure_);
}

} // namespace tarvo
