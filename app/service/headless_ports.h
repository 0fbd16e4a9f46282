// The core's windows, boxes and tray when there is no desktop.
#pragma once

#include "ports.h"
#include "publish_ports.h"
#include "secondary_windows.h"
#include "service_log.h"

#include <functional>

namespace tarvo::service {

// The main window nobody sees. It reports the normal state, so that the core reports what it
// would show in boxes there ("接続完了", "接続できませんでした。", "切断しました。"), and those
// reports become log lines.
class HeadlessWindow : public MainWindowPort {
  public:
    QRect geometryPixels() const override { return {}; }
    void setWindowPos(bool, const QRect &) override {}
    void setCaption(const QString &text) override;
    QString caption() const override { return caption_; }
    void setEnabled(Command, bool) override {}
    void setStatusText(const QString &) override {}
    void setCountText(const QString &) override {}
    void setIpText(const QString &) override {}
    WindowState windowState() const override { return WindowState::Normal; }
    void setWindowState(WindowState) override {}
    void setVisible(bool) override {}
    void showForm() override {}
    bool isActiveForm() const override { return false; }
    void popupTrayMenu() override {}
    void setIconTimer(int) override {}
    void unload() override {}

    // The caption is the global address while connected: the line's state may have changed.
    std::function<void()> captionChanged;

  private:
    QString caption_;
};

// Nobody can press 中止: the connect sequence ends by its attempts, or by SIGTERM.
class HeadlessCancelWindow : public CancelWindowPort {
  public:
    QRect geometryPixels() const override { return {}; }
    void setWindowPos(bool, const QRect &) override {}
    bool isLoaded() const override { return false; }
    void unload() override {}
};

// Every box is one log line with the box's text, its priority from the title.
class LoggedMessages : public MessageBoxPort {
  public:
    explicit LoggedMessages(LogSink &log) : log_(log) {}
    void show(const QString &text, const QString &title, MessageIcon) override {
        log_.write(BoxPriority(title), text);
    }
    void showAndWait(const QString &text, const QString &title, MessageIcon icon) override {
        show(text, title, icon);
    }

  private:
    LogSink &log_;
};

// The tray picture is kept (it tells an upload in flight) but drawn nowhere.
class NoTray : public TrayPort {
  public:
    bool add(int picture, const QString &) override {
        picture_ = picture;
        return true;
    }
    bool setPicture(int picture) override {
        picture_ = picture;
        return true;
    }
    bool remove() override { return true; }
    int picture() const { return picture_; }

  private:
    int picture_ = -1;
};

class NoHelpViewer : public HelpViewer {
  public:
    std::optional<QString> open(const QString &) override {
        return QStringLiteral("no desktop to show the manual on");
    }
};

// Nobody's clipboard: the copy entries are the tray menu's, which the service has not.
class NoClipboard : public ClipboardPort {
  public:
    void clear() override {}
    void setText(const QString &) override {}
};

// No traffic monitor, About or options dialog: nothing to clear, stop, unload or refill.
class NoSecondaryWindows : public SecondaryWindows {
  public:
    void clearMonitorShownFlag() override {}
    void stopTrafficMonitor() override {}
    void unloadSecondaryForms() override {}
    void fillRouterGrid() override {}
};

// The end actions without a desktop session: power-off and reboot go to the system, a log-off
// has no session to end and is logged instead.
class ServiceSessionEnd : public SessionEndPort {
  public:
    ServiceSessionEnd(SessionEndPort &system, LogSink &log) : system_(system), log_(log) {}
    void request(EndRequest what) override;

  private:
    SessionEndPort &system_;
    LogSink &log_;
};

} // namespace tarvo::service
