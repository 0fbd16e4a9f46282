/*
 * Opens Qt's file and colour dialogs for the options form and reports each choice later through a
 * callback. Every picker builds its dialog as a child of `parent`, deletes it once closed, opens
 * it window-modal and returns it at once. The choice comes through `closed`, as a value or nullopt
 * on cancel. The program picker puts a proxy between the dialog and its file model; choosing a
 * name filter switches the proxy between executables-and-folders and everything.
 */
#include "qt_option_pickers.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>

namespace tarvo::options {

namespace {
// Both filters match every name. Which files show is decided by the proxy, which compares the
// chosen filter's text with this string.
const QString kExecutables = QStringLiteral("実行ﾌｧｲﾙ(*)");
const QString kAllFiles = QStringLiteral("全てのﾌｧｲﾙ(*)");

// Hides the entries that ListedAsProgram rejects, while executablesOnly_ is set.
class ExecutableFilter : public QSortFilterProxyModel {
  public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // invalidateFilter re-runs filterAcceptsRow over the rows already listed, so the view changes
    // without reopening the dialog.
    void setExecutablesOnly(bool on) {
        executablesOnly_ = on;
        invalidateFilter();
    }

  protected:
    // Any source other than a QFileSystemModel passes unfiltered, since there is no file info to
    // judge by.
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override {
        if (!executablesOnly_) return true;
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (files == nullptr) return true;
        return ListedAsProgram(files->fileInfo(files->index(row, 0, parent)), true);
    }

  private:
    // Starts true to match the dialog opening on kExecutables, the first name filter.
    bool executablesOnly_ = true;
};
} // namespace

// Folders always pass so the user can still browse into them. With executablesOnly false, every
// entry passes.
bool ListedAsProgram(const QFileInfo &entry, bool executablesOnly) {
    return !executablesOnly || entry.isDir() || entry.isExecutable();
}

QWidget *QtOptionPickers::pickProgram(QWidget *parent, const QString &folder,
                                      std::function<void(std::optional<QString>)> closed) {
    auto *dialog = new QFileDialog(parent, QStringLiteral("起動ファイル"), folder);
    // Deleted on close, so the returned pointer must not be used after `closed` has run.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("dlgStartFile"));
    // The proxy needs Qt's own dialog; the desktop's would ignore it.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // Only one file, and it must exist.
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Parented to the dialog, so it is deleted with it.
    auto *filter = new ExecutableFilter(dialog);
    dialog->setProxyModel(filter);
    dialog->setNameFilters({kExecutables, kAllFiles});
    QObject::connect(dialog, &QFileDialog::filterSelected, filter,
                     [filter](const QString &f) { filter->setExecutablesOnly(f == kExecutables); });
    // The dialog is the connection's context, so the handler goes away with the dialog and
    // `closed` fires at most once.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, closed = std::move(closed)](int result) {
                         // Read on every close; a cancel or an empty selection both yield nullopt.
                         const QStringList files = dialog->selectedFiles();
                         if (result == QDialog::Accepted && !files.isEmpty())
                             closed(files.constFirst());
                         else
                             closed(std::nullopt);
                     });
    // open() returns at once; the answer arrives only through `finished`.
    dialog->open();
    return dialog;
}

QWidget *QtOptionPickers::pickColour(QWidget *parent, const QColor &current,
                                     std::function<void(std::optional<QColor>)> closed) {
    auto *dialog = new QColorDialog(current, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("dlgColor"));
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, closed = std::move(closed)](int result) {
                         const QColor colour = dialog->selectedColor();
                         // An invalid colour counts as a cancel, so callers never receive one.
                         if (result == QDialog::Accepted && colour.isValid())
                             closed(colour);
                         else
                             closed(std::nullopt);
                     });
    dialog->open();
    return dialog;
}

} // namespace tarvo::options
