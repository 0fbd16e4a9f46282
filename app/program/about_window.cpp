#include "about_window.h"

#include "bas_main.h"
#include "frm_main.h"
#include "system_facts.h"

#include <QCoreApplication>

namespace tarvo {

AboutWindow::~AboutWindow() {
    delete form_.data();
}

void AboutWindow::Show() {
    if (!form_) {
        // One window per opening: a second 情報表示 while the text is still being built finds
        // this one and brings it forward once it is shown.
        form_ = new FrmAbout(*this, kApplicationTitle,
                             QStringLiteral("ﾊﾞｰｼﾞｮﾝ ") + QCoreApplication::applicationVersion());
        QObject::connect(form_.data(), &FrmAbout::unloaded, &p_.main, [this] {
            // Closing the About window, by OK or otherwise, brings the main window up; not when
            // the program is ending and closes it itself.
            if (!p_.core.state.ExitInProgress) p_.main.showForm();
            if (form_) form_->deleteLater();
        });
        QObject::connect(form_.data(), &FrmAbout::built, &p_.main, [this] { present(); });
    }
    if (form_->isBuilt()) present();
}

void AboutWindow::present() {
    if (!form_) return;
    form_->setWindowIcon(p_.main.windowIcon());
    form_->show();
    form_->raise();
    form_->activateWindow();
}

void AboutWindow::Unload() {
    if (form_) form_->close();
}

void AboutWindow::description(std::function<void(const QString &)> ready) {
    // What is known now at once (a dial may hold the line for minutes); the line's own answer
    // once the poll behind it is done.
    ready(buildText());
    p_.core.RequestPoll([this, ready = std::move(ready)] { ready(buildText()); });
}

QString AboutWindow::buildText() const {
    AboutInputs in;
    in.system = p_.system.read();
    in.system.lanAddress = p_.lanAddress.lanAddress(QString::fromStdString(p_.store.Standard.IP));
    in.libraryFileName = p_.libraryFileName;
    in.libraryVersion = p_.core.state.LibraryVersion;
    in.info = p_.core.state.Info;
    in.dataFolder = p_.process.dataFolder();
    return AboutDescription(in);
}

QIcon AboutWindow::mainIcon() const {
    return p_.main.windowIcon();
}

bool AboutWindow::startSystemInfo() {
    return p_.sysInfo.start();
}

void AboutWindow::showMessage(const QString &text) {
    p_.messages.show(text, kApplicationTitle, MessageIcon::None);
}

} // namespace tarvo
