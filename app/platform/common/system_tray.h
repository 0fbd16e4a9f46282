#pragma once

#include "ports.h"

#include <QObject>
#include <QSystemTrayIcon>
#include <memory>

namespace tarvo {

class WindowMessageBridge;

// The task-tray icon. Clicks reach the program as tray messages posted to the main window, the
// way the core expects them.
class SystemTray : public QObject, public TrayPort {
    Q_OBJECT
  public:
    explicit SystemTray(const WindowMessageBridge &window, QObject *parent = nullptr);
    ~SystemTray() override;

    bool add(int picture, const QString &tip) override;
    bool setPicture(int picture) override;
    bool remove() override;
    void setTip(const QString &tip) override;

    QSystemTrayIcon *icon() const { return icon_.get(); }
    // A line under the tip (the last outcome of publishing the address); empty: none.
    void setStatusLine(const QString &line);

    // The icon's tooltip for `tip`: the tray shows tooltips as rich text, so the text is escaped
    // to show as it is.
    static QString toolTipOf(const QString &tip);

  private:
    const WindowMessageBridge &window_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    QString tip_;
    QString statusLine_;
    void showToolTip();
};

} // namespace tarvo
