// A router that asks for credentials in the router list: its mark, the 認証... button and the
// prompt that asks for the user name and password.
#include "auth_prompt.h"
#include "option_fixture.h"
#include "router_unlock.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

namespace tarvo::options::testing {
namespace {

// Checks how the options dialog handles a router that asks for credentials, using the OptionDialog
// fixture with one open router and one locked router. CheckCredentialField is tested on its own
// first: it turns text into at most 20 Shift-JIS bytes or returns a problem message naming the
// field. The fixture tests then follow one path: clicking the locked row opens an AuthPrompt, OK
// sends one entry to host.credentialTries, and the test answers it with done(). On acceptance, the
// router table is changed in core before the answer, so the refreshed row shows the new name, and
// the credentials are written to the [Auth] section.
constexpr std::uint32_t kOpen = 0xC0A80001;   // 192.168.0.1
constexpr std::uint32_t kLocked = 0xC0A80002; // 192.168.0.2

// Builds a record the list treats as locked: both auth_flag and from_challenge are set on an
// otherwise nameless router.
RouterRecord LockedRouter(std::uint32_t address) {
    RouterRecord r = Router(address, 0, "", 0x301400);
    r.auth_flag = 1;
    r.from_challenge = 1;
    return r;
}

// A field takes text only if every character maps to Shift-JIS and the encoded result is at most
// 20 bytes. Otherwise bytes is empty and problem carries the field name plus a hint.
TEST(CredentialFieldTest, TwentyBytesOfShiftJisAndNoMore) {
    struct Case {
        QString text;
        bool password;
        std::optional<QByteArray> bytes;
        const char *problemHas;
    };
    // Ten two-byte characters make exactly 20 bytes, the limit; one more ASCII letter makes 10×2+1
    // = 21. The expected message then contains "21".
    const QString kanji10 = QString(10, QChar(0x65E5)); // 日: 2 bytes, 93 FA
    const std::vector<Case> cases = {
        {QStringLiteral("admin"), false, QByteArray("admin"), ""},
        {QString(20, QLatin1Char('a')), false, QByteArray(20, 'a'), ""},
        {QString(21, QLatin1Char('a')), false, std::nullopt, "ユーザー名"},
        {kanji10, false, QByteArray("\x93\xFA").repeated(10), ""},
        {kanji10 + QStringLiteral("x"), false, std::nullopt, "21"},
        {QStringLiteral("\U0001F600"), false, std::nullopt, "Shift-JIS"},
        {QString(21, QLatin1Char('p')), true, std::nullopt, "パスワード"},
        // A byte with no character of its own, as the settings file carries it.
        {QString(QChar(0xF780)), true, QByteArray("\x80"), ""},
        {QString(), false, QByteArray(), ""},
    };
    // Each case is checked with the field label that matches its password flag. This lets the
    // problem text be required to name the right field.
    for (const Case &c : cases) {
        const QString field =
            c.password ? QStringLiteral("パスワード") : QStringLiteral("ユーザー名");
        const CredentialBytes got = CheckCredentialField(field, c.text, c.password);
        EXPECT_EQ(got.bytes, c.bytes) << c.text.toStdString();
        // Problem text is checked only for refused input; accepted cases give no requirement on
        // it.
        if (!c.bytes) {
            EXPECT_TRUE(got.problem.contains(field)) << got.problem.toStdString();
            EXPECT_TRUE(got.problem.contains(QString::fromUtf8(c.problemHas)))
                << got.problem.toStdString();
        }
    }
}

// Opens the dialog with two routers, row 0 open and row 1 locked. It also gives shortcuts to the
// list, the prompt and the prompt's controls, all found by object name.
class LockedRouterList : public OptionDialog {
  protected:
    void openWithTwo() {
        writeFile("[Standard]\r\nIP=192.168.0.1\r\n");
        loadAll();
        addRouter(Router(kOpen, 0xFFFFFF00, "Office", 0x22040));
        addRouter(LockedRouter(kLocked));
        open();
    }
    QTableWidget *grid() const { return w<QTableWidget>("MSFlexGrid"); }
    // setCurrentCell alone does not emit cellClicked, so the click is emitted by hand. flush()
    // then lets any queued work, such as showing the prompt, run before the test looks.
    void click(int row) const {
        grid()->setCurrentCell(row, 1);
        emit grid()->cellClicked(row, 1);
        flush();
    }
    // Returns null while no prompt exists. Tests use this to check that the prompt was never made,
    // or was destroyed.
    AuthPrompt *prompt() const { return dialog().findChild<AuthPrompt *>("frmAuth"); }
    template <class T = QWidget> T *p(const char *name) const {
        return prompt()->findChild<T *>(QString::fromLatin1(name));
    }
    void type(const QString &user, const QString &password) const {
        p<QLineEdit>("txtAuthUser")->setText(user);
        p<QLineEdit>("txtAuthPassword")->setText(password);
    }
    // The router took the credentials: the program's list now holds its name.
    void accept() {
        ASSERT_EQ(host.credentialTries.size(), 1u);
        RouterRecord open = Router(kLocked, 0xFFFF0000, "Quay", 0x301400);
        // The named record replaces the locked one before the OK answer. Whatever the dialog reads
        // when the answer arrives is then already "Quay".
        core.RouterTable[1] = open;
        host.credentialTries.back().done(KZV_OK);
        flush();
    }
};

TEST_F(LockedRouterList, ALockedRouterIsMarkedAndOnlyItOffersTheButton) {
    openWithTwo();
    ASSERT_EQ(grid()->rowCount(), 2);
    EXPECT_EQ(grid()->item(0, 1)->text(), "Office");
    EXPECT_TRUE(grid()->item(0, 1)->icon().isNull());
    EXPECT_EQ(grid()->item(1, 1)->text(), kAuthNeeded);
    EXPECT_FALSE(grid()->item(1, 1)->icon().isNull());
    EXPECT_EQ(grid()->item(1, 2)->text(), "192.168.0.2");
    auto *button = w<QPushButton>("cmdAuth");
    EXPECT_EQ(button->text(), "認証...");
    // No row is current right after opening, so the button starts disabled. Only the locked row's
    // selection enables it.
    EXPECT_FALSE(button->isEnabled());
    grid()->setCurrentCell(1, 1);
    EXPECT_TRUE(button->isEnabled());
    grid()->setCurrentCell(0, 1);
    EXPECT_FALSE(button->isEnabled());
    // Changing the current cell only updates the button; a prompt needs an explicit click.
    EXPECT_EQ(prompt(), nullptr) << "moving through the list chooses nothing";
}

TEST_F(LockedRouterList, ChoosingItWithoutCredentialsAsksForThemAndTheAnswerFillsItsRow) {
    openWithTwo();
    click(1);
    ASSERT_NE(prompt(), nullptr);
    EXPECT_TRUE(prompt()->isVisible());
    // The prompt must not block the whole application.
    EXPECT_FALSE(prompt()->isModal() && prompt()->windowModality() == Qt::ApplicationModal);
    // The click makes the locked router the chosen one before any credentials are given.
    EXPECT_EQ(store.Standard.IP, "192.168.0.2");
    auto *password = p<QLineEdit>("txtAuthPassword");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    type(QStringLiteral("admin"), QStringLiteral("abc"));
    // In password echo mode, three typed characters show as three stars.
    EXPECT_EQ(password->displayText(), "***");

    p<QPushButton>("cmdAuthOK")->click();
    ASSERT_EQ(host.credentialTries.size(), 1u);
    EXPECT_EQ(host.credentialTries[0].address, "192.168.0.2");
    EXPECT_EQ(host.credentialTries[0].user, "admin");
    EXPECT_EQ(host.credentialTries[0].password, "abc");
    // While the router is asked, a second OK sends nothing more.
    EXPECT_FALSE(p<QPushButton>("cmdAuthOK")->isEnabled());

    accept();
    // After acceptance, the prompt is destroyed, not only hidden.
    EXPECT_EQ(prompt(), nullptr);
    EXPECT_EQ(grid()->item(1, 1)->text(), "Quay");
    EXPECT_TRUE(grid()->item(1, 1)->icon().isNull());
    EXPECT_FALSE(w<QPushButton>("cmdAuth")->isEnabled());
    // "abc" as the FTP password's codec stores it (worked out in the FTPTLS key's test).
    EXPECT_EQ(section("Auth"), "[Auth]\r\nRouter=192.168.0.2\r\nUser=admin\r\nPassword=126366\r\n");
}

// A refusal keeps the prompt open with the refusal text as plain text. OK is enabled again for
// another try, and the row stays unnamed. Nothing goes to [Auth].
TEST_F(LockedRouterList, RefusedCredentialsAreSaidAndNotStored) {
    openWithTwo();
    click(1);
    type(QStringLiteral("admin"), QStringLiteral("wrong"));
    p<QPushButton>("cmdAuthOK")->click();
    ASSERT_EQ(host.credentialTries.size(), 1u);
    host.credentialTries[0].done(KZV_E_REFUSED);
    flush();
    ASSERT_NE(prompt(), nullptr);
    EXPECT_EQ(p<QLabel>("lblAuthMessage")->text(), kCredentialsRefused);
    EXPECT_EQ(p<QLabel>("lblAuthMessage")->textFormat(), Qt::PlainText);
    EXPECT_TRUE(p<QPushButton>("cmdAuthOK")->isEnabled());
    EXPECT_EQ(grid()->item(1, 1)->text(), kAuthNeeded);
    EXPECT_EQ(section("Auth"), "");
}

TEST_F(LockedRouterList, TextOverTheLimitIsRefusedNamingTheFieldAndNothingIsSent) {
    openWithTwo();
    click(1);
    struct Case {
        QString user;
        QString password;
        const char *field;
    };
    // Eleven two-byte characters make 22 bytes, over the 20-byte limit. An empty user name is also
    // refused by the prompt, although CheckCredentialField accepts empty text.
    const std::vector<Case> cases = {
        {QString(11, QChar(0x65E5)), QStringLiteral("abc"), "ユーザー名"},
        {QStringLiteral("admin"), QString(11, QChar(0x65E5)), "パスワード"},
        {QString(), QString(), "ユーザー名"},
    };
    // The prompt stays open after each refused OK, so the same prompt is reused for every case.
    for (const Case &c : cases) {
        type(c.user, c.password);
        p<QPushButton>("cmdAuthOK")->click();
        EXPECT_TRUE(p<QLabel>("lblAuthMessage")->text().startsWith(QString::fromUtf8(c.field)))
            << p<QLabel>("lblAuthMessage")->text().toStdString();
    }
    EXPECT_TRUE(host.credentialTries.empty());
    EXPECT_EQ(section("Auth"), "");
}

// With [Auth] naming the locked router, clicking its row sends the stored user and decoded
// password straight away, and no prompt appears.
TEST_F(LockedRouterList, StoredCredentialsAreTriedOnTheChoiceWithoutAPrompt) {
    writeFile("[Standard]\r\nIP=192.168.0.1\r\n[Auth]\r\nRouter=192.168.0.2\r\nUser=admin\r\n"
              "Password=126366\r\n");
    loadAll();
    // LoadAuth is called apart from loadAll, so the stored credentials are read only when this
    // test asks for them.
    store.LoadAuth();
    addRouter(Router(kOpen, 0xFFFFFF00, "Office", 0x22040));
    addRouter(LockedRouter(kLocked));
    open();
    click(1);
    ASSERT_EQ(host.credentialTries.size(), 1u);
    EXPECT_EQ(host.credentialTries[0].password, "abc");
    EXPECT_EQ(prompt(), nullptr);
    accept();
    EXPECT_EQ(grid()->item(1, 1)->text(), "Quay");
}

// Each way of closing is run in a fresh dialog. Before each run the previous dialog is closed,
// core is reset, and the recorded tries are cleared, so counts from one run do not carry into the
// next.
TEST_F(LockedRouterList, EveryWayOfClosingThePromptLeavesTheDialogAsItWas) {
    enum class Way { Cancel, CloseBox, Esc, OkAccepted };
    for (Way way : {Way::Cancel, Way::CloseBox, Way::Esc, Way::OkAccepted}) {
        SCOPED_TRACE(static_cast<int>(way));
        if (opener.dialog() != nullptr) opener.dialog()->close();
        flush();
        core = CoreState{};
        host.credentialTries.clear();
        openWithTwo();
        click(1);
        ASSERT_NE(prompt(), nullptr);
        type(QStringLiteral("admin"), QStringLiteral("abc"));
        switch (way) {
        case Way::Cancel:
            p<QPushButton>("cmdAuthCancel")->click();
            break;
        case Way::CloseBox:
            prompt()->close();
            break;
        case Way::Esc:
            QTest::keyClick(p<QLineEdit>("txtAuthPassword"), Qt::Key_Escape);
            break;
        case Way::OkAccepted:
            p<QPushButton>("cmdAuthOK")->click();
            accept();
            break;
        }
        flush();
        EXPECT_EQ(prompt(), nullptr);
        EXPECT_TRUE(dialog().isVisible());
        // Only OK sends a try. Cancel, the close box and Esc send nothing and store nothing.
        EXPECT_EQ(host.credentialTries.size(), way == Way::OkAccepted ? 1u : 0u);
        EXPECT_EQ(section("Auth").empty(), way != Way::OkAccepted);
    }
}

// An answer can still arrive after the prompt was closed. A refusal then brings the prompt back
// with its message and still stores nothing.
TEST_F(LockedRouterList, AnAnswerAfterThePromptClosedStoresNothingWithoutIt) {
    openWithTwo();
    click(1);
    type(QStringLiteral("admin"), QStringLiteral("wrong"));
    p<QPushButton>("cmdAuthOK")->click();
    prompt()->close();
    flush();
    host.credentialTries[0].done(KZV_E_REFUSED);
    flush();
    // The user gave up: the refusal opens the prompt again, saying why.
    ASSERT_NE(prompt(), nullptr);
    EXPECT_EQ(p<QLabel>("lblAuthMessage")->text(), kCredentialsRefused);
    EXPECT_EQ(section("Auth"), "");
}

TEST_F(LockedRouterList, ClosingTheOptionsDialogClosesThePromptFirst) {
    openWithTwo();
    click(1);
    QPointer<AuthPrompt> open = prompt();
    ASSERT_NE(open, nullptr);
    bool promptGoneFirst = false;
    // The hook runs while the options dialog closes. At that moment the QPointer is null or the
    // prompt is hidden if the prompt went first.
    host.duringClosing = [&] { promptGoneFirst = open == nullptr || !open->isVisible(); };
    dialog().close();
    flush();
    EXPECT_TRUE(promptGoneFirst);
    // QPointer clears itself once the prompt is deleted, so null here means the prompt was
    // destroyed, not only hidden.
    EXPECT_EQ(open, nullptr);
}

TEST_F(LockedRouterList, TabGoesFromUserToPasswordToOkToCancel) {
    openWithTwo();
    click(1);
    auto *user = p<QWidget>("txtAuthUser");
    auto *password = p<QWidget>("txtAuthPassword");
    auto *ok = p<QWidget>("cmdAuthOK");
    auto *cancel = p<QWidget>("cmdAuthCancel");
    // The next control Tab reaches: labels and the like are in the chain but take no focus.
    const auto next = [](QWidget *from) {
        // The loop stops if it comes back to the start widget, so the walk ends even when no other
        // widget could take Tab focus.
        QWidget *w = from->nextInFocusChain();
        while (w != from && !((w->focusPolicy() & Qt::TabFocus) && w->isEnabled()))
            w = w->nextInFocusChain();
        return w;
    };
    EXPECT_EQ(next(user), password);
    EXPECT_EQ(next(password), ok);
    EXPECT_EQ(next(ok), cancel);
    EXPECT_EQ(next(cancel), user);
}

} // namespace
} // namespace tarvo::options::testing
