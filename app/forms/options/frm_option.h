#pragma once

#include "core_state.h"
#include "option_ports.h"
#include "option_rules.h"
#include "settings.h"

#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace tarvo::options {

class AuthPrompt;

// "name(i)": the name of element i of a control array.
QString Indexed(const char *name, int i);

// The options dialog: six pages, one per settings section. Each page is stored on its own;
// controls are named as the settings they edit, so tests find them by name.
class FrmOption : public QDialog {
    Q_OBJECT
  public:
    struct Ports {
        settings::Settings &store;
        const CoreState &core;
        OptionHost &host;
        OptionPickers &pickers;
        MonitorGeometrySource &monitor;
        // The one extended condition the dialog reads dial entries into; a router that does not
        // answer leaves what an earlier call put there.
        ConditionExRecord &condition;
    };

    explicit FrmOption(Ports ports, QWidget *parent = nullptr);
    ~FrmOption() override;

    // Fills every page from the store and runs the enabling rules.
    void ShowOptions();
    enum class PageApplied {
        Stored,
        FtpEntriesMissing, // said so; the dialog may close all the same
        TextNotStorable,   // said so, naming the field; the dialog stays for the correction
    };
    // Stores the visible page and reads its section back, so that its effects apply at once.
    PageApplied ApplyOptionsPage();

    // The router list and the dial entries.
    void FillRouterGrid();
    void SplitAddressToLabels(const QString &ip, const QString &mask);
    void JoinLabelsToAddress();
    void RefreshDialEntries();
    // The prompt for the chosen router's credentials, while it is open.
    AuthPrompt *authPrompt() const;

    // Control behaviour.
    void ApplyRasMode();
    void EnableCurrentPage();
    void CheckProgramEntry(int i);
    int CheckFtpEntries() const;
    void ShowOptionTips();
    // The clock correction's test reply.
    void showTimeTestReply(const QString &text);
    // The last outcome of publishing the address by DNS, in one line.
    void showDnsOutcome(const QString &line);

    template <class T = QWidget> T *control(const QString &name) const {
        return findChild<T *>(name);
    }

    // Esc, reject() and accept() end here: the same closing actions as the close box. QDialog
    // eats the close event on this path, so closeEvent alone would miss it.
    void done(int result) override;

  protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    // What closing does, once, whichever way the dialog goes.
    void runClosingActions();
    // Says which text of the page has no Shift-JIS form and puts the focus there; false when
    // every text can be stored.
    bool refuseUnstorableText(int page);

    // Pages.
    QWidget *buildStandardPage();
    QWidget *buildConnectionStartPage();
    QWidget *buildWatchPage();
    QWidget *buildPopMunPage();
    QWidget *buildOtherPage();
    QWidget *buildDnsPage();
    QWidget *buildGatewayFrame(QWidget *parent);

    // Bindings, page by page.
    void loadStandard();
    void loadConnectionStart();
    void loadWatch();
    void loadPopMun();
    void loadOther();
    void loadDns();
    void storeStandard();
    void storeConnectionStart();
    void storeWatch();
    void storePopMun();
    void storeOther();
    void storeDns();
    // Says so and puts the focus there when the DNS page holds an update URL that is not
    // https://; false when it may be stored.
    bool refuseDnsEntries();
    void testDns();
    void markUnavailableDnsMethods();

    // Enabling rules, one per trigger box.
    void ruleAutoStart();
    void ruleEnd();
    void ruleStart();
    void ruleApiEnd();
    void ruleFtp();
    void ruleGotoIpPage();
    void ruleWatch();
    void ruleWatch2();
    void ruleAboutWatch();
    void ruleCorvastineWatch();
    void ruleDns();
    void enable(std::initializer_list<QString> names, bool on);
    bool checked(const QString &name) const;

    void connectBehaviour();
    void installFilters();
    void openingDialRefresh();
    void readCondition(int at, int port,
                       std::function<void(FrmOption &, const ConditionExRecord &)> apply);
    void showDialEntries(const ConditionExRecord &ex);
    void showOpeningEntries(const ConditionExRecord &ex);
    void gridClicked(int row);
    // Makes the router of `row` the chosen one; false when the row holds none.
    bool chooseRow(int row);
    void fillRouterRow(int row);
    void updateAuthButton();
    void openAuthPrompt();
    void tryCredentials(const QString &address, const QByteArray &user, const QByteArray &password);
    void credentialsAnswered(const QString &address, const QByteArray &user,
                             const QByteArray &password, std::int32_t result);
    void portChosen();
    void pickProgram(int i);
    void pickColour(int i);
    void closePicker();
    void setSwatch(int i, std::uint32_t colour);
    std::uint32_t swatch(int i) const;
    int portNumber() const;

    Ports p_;
    QTabWidget *tabs_ = nullptr;
    QTableWidget *grid_ = nullptr;
    std::map<QObject *, FieldCheck> fieldChecks_;
    std::map<QObject *, int (*)(int)> keyFilters_;
    // The program or colour picker while one is open.
    QPointer<QWidget> picker_;
    bool pageSwitched_ = false;
    bool closed_ = false;
    // ShowOptions has run its rules once.
    bool opened_ = false;
    QPointer<AuthPrompt> authPrompt_;
};

} // namespace tarvo::options
