/*
 * Copies one menu into another as separate actions that stay in step with the source's actions and
 * pass their choices on to them.
 */
#include "menu_mirror.h"

#include <QAction>
#include <QMenu>

namespace tarvo {

// Twins copy text, enabled and visible state now and on each changed signal. Each connection has
// the other action as context, so it ends when either action is destroyed. Submenu entries do not
// forward triggers.
void MirrorMenu(QMenu &source, QMenu &copy) {
    copy.setSeparatorsCollapsible(source.separatorsCollapsible());
    for (QAction *original : source.actions()) {
        QAction *twin = nullptr;
        if (QMenu *sub = original->menu()) {
            QMenu *subCopy = copy.addMenu(original->text());
            MirrorMenu(*sub, *subCopy);
            twin = subCopy->menuAction();
        } else if (original->isSeparator()) {
            twin = copy.addSeparator();
        } else {
            twin = copy.addAction(original->text());
            QObject::connect(twin, &QAction::triggered, original,
                             [original] { original->trigger(); });
        }
        const auto follow = [twin, original] {
            twin->setText(original->text());
            twin->setEnabled(original->isEnabled());
            twin->setVisible(original->isVisible());
        };
        follow();
        QObject::connect(original, &QAction::changed, twin, follow);
    }
}

} // namespace tarvo
