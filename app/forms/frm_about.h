#pragma once

#include "about_text.h"

#include <QIcon>
#include <QWidget>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace tarvo {

// What the About window needs from the rest of the program.
class AboutEnvironment {
  public:
    virtual ~AboutEnvironment() = default;
    // The information text as known now, given to `ready` at once, and again once the line has
    // been polled (not when the program ends first).
    virtual void description(std::function<void(const QString &)> ready) = 0;
    virtual QIcon mainIcon() const = 0;
    virtual int aboutWatch() const = 0;
    virtual int aboutWatchTime() const = 0;
    // False when no system-information tool could be started.
    virtual bool startSystemInfo() = 0;
    virtual void showMessage(const QString &text) = 0;
};

inline const QString kDisclaimer =
    QStringLiteral("本ソフトウェアは、個人の責任を持って使用していただくものです。\r\n"
                   "本ソフトウェアを使用しての、如何なる責任も作成者には無い物とします。\r\n"
                   "使用する使用者が、全責任を負うものとします。");
inline const QString kSysInfoMissing = QStringLiteral("現時点ではｼｽﾃﾑ情報を使用できません");

// The About window: title, version, the system and connection text, the disclaimer.
class FrmAbout : public QWidget {
    Q_OBJECT
  public:
    FrmAbout(AboutEnvironment &environment, const QString &title, const QString &versionText,
             QWidget *parent = nullptr);

    // Asks for the text; it shows when the line has been polled.
    void RefreshAboutInfo();
    // The text has been shown at least once.
    bool isBuilt() const { return built_; }
    void StartSysInfo();
    void TimerAboutWatchTick();
    QTimer *timer() const { return timer_; }

  signals:
    void unloaded();
    // The first text is in.
    void built();

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    void showDescription(const QString &text);

    AboutEnvironment &env_;
    bool built_ = false;
    QLabel *picIcon_;
    QPlainTextEdit *txtDescription_;
    QTimer *timer_;
    AboutRefreshCounter counter_;
};

} // namespace tarvo
