#pragma once

#include "frm_about.h"
#include "ports.h"
#include "process_port.h"
#include "publish_ports.h"
#include "settings.h"

#include <QPointer>

namespace tarvo {

class BasMain;
class FrmMain;
class SystemFactsPort;
class SystemInfoTool;

// The About window as the program opens it from "Index(&I)" and "情報表示".
class AboutWindow : public AboutEnvironment {
  public:
    struct Ports {
        settings::Settings &store;
        BasMain &core;
        FrmMain &main;
        SystemFactsPort &system;
        SystemInfoTool &sysInfo;
        MessageBoxPort &messages;
        ProcessPort &process;
        // The LAN address: the interface that carries the route to the router.
        LanAddressPort &lanAddress;
        QString libraryFileName;
    };
    explicit AboutWindow(Ports ports) : p_(std::move(ports)) {}
    ~AboutWindow() override;

    // Opens the window once its text is built, or brings the open one (or the one being built)
    // to the front.
    void Show();
    void Unload();
    FrmAbout *form() const { return form_; }

    void description(std::function<void(const QString &)> ready) override;
    QIcon mainIcon() const override;
    int aboutWatch() const override { return p_.store.Watch.AboutWatch; }
    int aboutWatchTime() const override { return p_.store.Watch.AboutWatchTime; }
    bool startSystemInfo() override;
    void showMessage(const QString &text) override;

  private:
    void present();
    QString buildText() const;

    Ports p_;
    QPointer<FrmAbout> form_;
};

} // namespace tarvo
