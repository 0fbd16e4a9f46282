// The router list and the dial entries that come from the chosen router.
#include "markup_probe_fixture.h"
#include "option_fixture.h"
#include "outside_text.h"

#include <QGroupBox>
#include <QHeaderView>

namespace tarvo::options::testing {
namespace {

class RouterList : public OptionDialog {
  protected:
    QTableWidget *grid() const { return w<QTableWidget>("MSFlexGrid"); }
    // Column 1 is set because the grid's current cell sits on the nickname column. The signal is
    // emitted by hand because setCurrentCell does not emit it.
    void click(int row) const {
        grid()->setCurrentCell(row, 1);
        emit grid()->cellClicked(row, 1);
    }
    // setCurrentIndex emits only currentIndexChanged, so activated is emitted by hand, as a user's
    // choice would.
    void choosePort(int index) const {
        auto *port = w<QComboBox>("cmdPort");
        port->setCurrentIndex(index);
        emit port->activated(index);
    }
    QString caption(int n) const { return option(Indexed("optDialList", n))->text(); }
};

TEST_F(RouterList, ThreeRoutersFillThreeRowsUnderTheHeaders) {
    loadAll();
    addRouter(Router(0xC0A80001, 0xFFFFFF00, "Office", 0x22040));
    addRouter(Router(0xC0A80002, 0xFFFFFF00, "Branch", 0x23090));
    addRouter(Router(0x0A000003, 0xFF000000, "Lab", 0x3A0F1C));
    open();
    ASSERT_EQ(grid()->rowCount(), 3);
    ASSERT_EQ(grid()->columnCount(), 5);
    const char *headers[] = {"No", "NickName", "IpAddress", "SubNetMask", "Version"};
    // Integer division, so the expected widths are 33, 66, 100, 100 and 66 pixels.
    const int widths[] = {500 / 15, 1000 / 15, 1500 / 15, 1500 / 15, 1000 / 15};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(grid()->horizontalHeaderItem(c)->text(), headers[c]);
        EXPECT_EQ(grid()->columnWidth(c), widths[c]) << c;
    }
    const char *rows[3][5] = {{"1", "Office", "192.168.0.1", "255.255.255.0", "2.2040"},
                              {"2", "Branch", "192.168.0.2", "255.255.255.0", "2.3090"},
                              {"3", "Lab", "10.0.0.3", "255.0.0.0", "3A.0F1C"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(grid()->item(r, c)->text(), rows[r][c]) << r << "," << c;
    // With no stored address, the first row and its nickname cell are current at opening.
    EXPECT_EQ(grid()->currentRow(), 0);
    EXPECT_EQ(grid()->currentColumn(), 1);
    EXPECT_TRUE(usable("fraGateway"));
    EXPECT_TRUE(usable("cmdPort"));
}

// RouterCount is 3, but the rows stop at the zero address, so the third router never shows.
TEST_F(RouterList, AnAddressOfZeroEndsTheList) {
    loadAll();
    addRouter(Router(0xC0A80001, 0xFFFFFF00, "Office", 0x22040));
    addRouter(Router(0, 0, "", 0));
    addRouter(Router(0xC0A80003, 0xFFFFFF00, "Late", 0x22040));
    open();
    EXPECT_EQ(grid()->rowCount(), 1);
}

TEST_F(RouterList, NoRouterDisablesTheGateway) {
    loadAll();
    open();
    EXPECT_EQ(grid()->rowCount(), 0);
    // The check covers the labels and frames inside the gateway area as well as the frames
    // themselves.
    for (const char *name : {"MSFlexGrid", "fraGateway", "cmdPort", "lblIP(0)", "lblMask(3)",
                             "fraISP", "lblTIP", "lblPort"})
        EXPECT_FALSE(w(QString::fromLatin1(name))->isEnabled()) << name;
}

TEST_F(RouterList, AClickStoresTheAddressAtOnceAndReadsThatRoutersEntries) {
    loadAll();
    addRouter(Router(0xC0A80001, 0xFFFFFF00, "Office", 0x22040));
    addRouter(Router(0xC0A80002, 0xFFFF0000, "Branch", 0x22040));
    library.entries[0xC0A80002] = DialEntries({"ISP-A", "ISP-B", "", "RAS-R"}, {1, 0, 0, 1}, 3);
    open();
    click(1);
    // Written to the store by the click itself, before any SET.
    EXPECT_EQ(store.Standard.IP, "192.168.0.2");
    EXPECT_EQ(store.Standard.Mask, "255.255.0.0");
    const char *ip[] = {"192", "168", "0", "2"};
    const char *mask[] = {"255", "255", "0", "0"};
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(w<QLabel>(Indexed("lblIP", n))->text(), ip[n]);
        EXPECT_EQ(w<QLabel>(Indexed("lblMask", n))->text(), mask[n]);
    }
    ASSERT_FALSE(library.exCalls.empty());
    EXPECT_EQ(library.exCalls.back().address, 0xC0A80002u);
    // The first read is on port index 0.
    EXPECT_EQ(library.exCalls.back().port, 0);
    EXPECT_EQ(caption(0), "ISP-A");
    EXPECT_EQ(caption(1), "ISP-B");
    EXPECT_TRUE(option("optDialList(0)")->isEnabled());
    // Entry 1 is not registered, so its option is disabled.
    EXPECT_FALSE(option("optDialList(1)")->isEnabled());
    // selected_site is 3, the RAS entry, yet the checked option is the first ISP one.
    EXPECT_TRUE(option("optDialList(0)")->isChecked()) << "the RAS entry selected: first ISP one";
    EXPECT_EQ(caption(3), "RAS1-4") << "the RAS entry is not refreshed by a change";

    // A port change reads the same router again on the new port and leaves the stored address
    // alone.
    choosePort(1);
    EXPECT_EQ(library.exCalls.back().port, 1);
    EXPECT_EQ(store.Standard.IP, "192.168.0.2");
}

// Names from the router show as the characters they hold: no markup, no shortcut marks.
TEST_F(RouterList, TheRoutersNamesShowAsTheyAre) {
    // The probe name goes into the grid and into the first dial entry. "R&D" checks that
    // ampersands are escaped.
    tarvo::testing::MarkupProbe probe;
    const std::string name = tarvo::testing::MarkupProbe::text().toStdString();
    loadAll();
    addRouter(Router(0xC0A80001, 0xFFFFFF00, name.c_str(), 0x22040));
    library.entries[0xC0A80001] = DialEntries({name.c_str(), "R&D"}, {1, 1, 0, 0}, 0);
    open();
    click(0);
    EXPECT_EQ(grid()->item(0, 1)->text(), QString::fromStdString(name));
    // Ampersands are doubled so none becomes a shortcut mark, and the tags stay plain text.
    EXPECT_EQ(caption(0), QStringLiteral("<b>A</b>&&amp;B&&<img src=p.png>"));
    EXPECT_EQ(caption(1), QStringLiteral("R&&D"));
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(w<QLabel>(Indexed("lblIP", n))->textFormat(), Qt::PlainText);
    dialog().show();
    // Painting the shown dialog must not open the image that the name refers to.
    EXPECT_EQ(probe.opensAfterPainting(dialog()), 0);
}

TEST_F(RouterList, CaptionFormsWithoutARouter) {
    loadAll();
    addRouter(Router(0xC0A80001, 0xFFFFFF00, "Office", 0x22040));
    open();
    // At opening, with IP 0.0.0.0: without a blank, all four disabled, RAS off.
    const char *opening[] = {"ISP1-1", "ISP1-2", "ISP1-3", "RAS1-4"};
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(caption(n), opening[n]);
        EXPECT_FALSE(option(Indexed("optDialList", n))->isEnabled()) << n;
    }
    EXPECT_FALSE(check("chkRAS")->isChecked());
    EXPECT_FALSE(check("chkRAS")->isEnabled());
    EXPECT_TRUE(library.exCalls.empty());

    // After a port change: with a blank, on the new port.
    choosePort(1);
    // Changing the port does not store the empty address again, but the captions switch to the
    // spaced form with the new port's number.
    EXPECT_EQ(store.Standard.IP, "0.0.0.0");
    const char *changed[] = {"ISP 2-1", "ISP 2-2", "ISP 2-3"};
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(caption(n), changed[n]);
        EXPECT_FALSE(option(Indexed("optDialList", n))->isEnabled()) << n;
    }
    // The RAS option keeps its opening caption and port 1 after the change.
    EXPECT_EQ(caption(3), "RAS1-4");
    EXPECT_TRUE(library.exCalls.empty());
}

TEST_F(RouterList, OpeningOnPortTwoNamesItsEntries) {
    // Port=1 in the file is index 1, shown to the user as port 2.
    writeFile("[Standard]\r\nPort=1\r\n");
    loadAll();
    open();
    EXPECT_EQ(caption(0), "ISP2-1");
    EXPECT_EQ(caption(3), "RAS2-4");
}

TEST_F(RouterList, RasCheckFollowsTheRoutersRasEntryAtOpening) {
    struct Case {
        std::uint16_t rasRegistered;
        int storedRas;
        bool enabled;
        bool checked;
    };
    // Each case is registered RAS, stored RAS, and then the expected enabled and checked states.
    // The check box is enabled only when the router has a RAS entry, and checked only when RAS is
    // also stored.
    const Case cases[] = {{1, 1, true, true}, {0, 1, false, false}, {1, 0, true, false}};
    for (const Case &c : cases) {
        loadAll();
        // The core state is reset so each pass adds its router at slot 0 again.
        core = CoreState{};
        addRouter(Router(0xC0A80001, 0xFFFFFF00, "Office", 0x22040));
        library.entries[0xC0A80001] =
            DialEntries({"A", "B", "C", "R"}, {1, 1, 1, c.rasRegistered}, 0);
        store.Standard.IP = "192.168.0.1";
        store.Standard.RAS = static_cast<std::int16_t>(c.storedRas);
        open();
        EXPECT_EQ(check("chkRAS")->isEnabled(), c.enabled) << c.rasRegistered;
        EXPECT_EQ(check("chkRAS")->isChecked(), c.checked) << c.rasRegistered;
        EXPECT_EQ(option("optDialList(3)")->isEnabled(), c.rasRegistered != 0);
        // Closed and flushed so the next pass opens a new dialog.
        dialog().close();
        flush();
    }
}

TEST_F(RouterList, ARouterMissingFromTheListNeverLendsAnotherRoutersEntries) {
    loadAll();
    addRouter(Router(0xC0A80001, 0xFFFFFF00, "Office", 0x22040));
    library.entries[0xC0A80001] = DialEntries({"A", "B", "C", "R"}, {1, 1, 1, 1}, 0);
    // This address is not in the list, so no read is made even though the library has entries for
    // the listed router.
    store.Standard.IP = "192.168.0.9";
    open();
    EXPECT_TRUE(library.exCalls.empty());
    EXPECT_EQ(caption(0), "ISP1-1");
    EXPECT_FALSE(check("chkRAS")->isEnabled());
    choosePort(0);
    EXPECT_TRUE(library.exCalls.empty());
    // After a port change the captions take the spaced, changed form, still with no read.
    EXPECT_EQ(caption(0), "ISP 1-1");
}

// Nothing is known of a router the last search did not find: RAS and the chosen dial entry stay
// as the file has them, and a SET of the page writes them back unchanged.
TEST_F(RouterList, RasAndTheDialChoiceStayAsLoadedWhileTheRouterIsNotListed) {
    const std::string standard = "[Standard]\r\nIP=10.0.0.9\r\nMask=255.0.0.0\r\nRAS=1\r\n"
                                 "UseNumber=3\r\nIspType1=0\r\nRasType1=-1\r\n";
    // One pass with no routers listed and one with only a different router listed.
    const std::vector<RouterRecord> others[] = {
        {},
        {Router(0x0A000001, 0xFF000000, "Office", 0x22040)},
    };
    for (const auto &found : others) {
        writeFile(standard);
        loadAll();
        core = CoreState{};
        for (const RouterRecord &r : found)
            addRouter(r);
        open();
        EXPECT_TRUE(check("chkRAS")->isChecked()) << found.size();
        EXPECT_FALSE(check("chkRAS")->isEnabled()) << found.size();
        EXPECT_TRUE(option("optDialList(3)")->isChecked()) << found.size();
        EXPECT_FALSE(option("optDialList(3)")->isHidden()) << found.size();
        press("cmdSet");
        const std::string stored = section("Standard");
        // Each line is matched with its line ends, so RAS=1 cannot match inside a longer key.
        for (const char *line : {"\r\nRAS=1\r\n", "\r\nUseNumber=3\r\n", "\r\nIspType1=0\r\n",
                                 "\r\nRasType1=-1\r\n", "\r\nIP=10.0.0.9\r\n"})
            EXPECT_NE(stored.find(line), std::string::npos) << found.size() << line;
        dialog().close();
        flush();
    }
}

TEST_F(RouterList, MalformedAddressesShowWithoutHarm) {
    loadAll();
    store.Standard.IP = "10.0.0";
    store.Standard.Mask = "garbage";
    open();
    // A three-part address fills three labels and leaves the fourth empty. A mask with no dots
    // goes whole into the first label.
    EXPECT_EQ(w<QLabel>("lblIP(0)")->text(), "10");
    EXPECT_EQ(w<QLabel>("lblIP(3)")->text(), "");
    EXPECT_EQ(w<QLabel>("lblMask(0)")->text(), "garbage");
    press("cmdSet");
    // The SET joins the four labels, so the empty fourth one adds a trailing dot.
    EXPECT_EQ(store.Standard.IP, "10.0.0.");
}

TEST_F(RouterList, ANewSearchRefillsTheOpenList) {
    loadAll();
    open();
    EXPECT_EQ(grid()->rowCount(), 0);
    addRouter(Router(0xC0A80001, 0xFFFFFF00, "Office", 0x22040));
    // The router is added after opening, and the list is refilled in the dialog that is already
    // open.
    opener.refillRouterGrid();
    EXPECT_EQ(grid()->rowCount(), 1);
    EXPECT_TRUE(usable("fraGateway"));
}

} // namespace
} // namespace tarvo::options::testing
