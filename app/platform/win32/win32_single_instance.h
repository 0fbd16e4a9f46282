#pragma once

#include <QObject>
#include <QString>

namespace tarvo {

// One program per logon session on Windows, found by the application title: the first start
// holds a mutex named after the title and a hidden window captioned with it; a second start
// finds that window, lets it come to the foreground, asks it to show the program, and ends.
class Win32SingleInstance : public QObject {
    Q_OBJECT
  public:
    explicit Win32SingleInstance(const QString &title, QObject *parent = nullptr);
    ~Win32SingleInstance() override;

    // True when another instance runs; its window has been asked to show itself.
    bool activateRunning();
    // Starts answering later starts; false when the title's window cannot be made.
    bool listen();

  signals:
    void activationRequested();

  private:
    QString title_;
    void *mutex_ = nullptr;
    void *window_ = nullptr;
};

} // namespace tarvo
