// Page 0 "基本設定": the dial settings, the schedule, the end action and the router.
#include "frm_option.h"
#include "option_widgets.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::options {

namespace {
// Builds page 0 of the options dialog, named fraTab with index 0, and the router's gateway frame
// inside it. buildStandardPage makes a stretching left column for the connection count, interval
// and times. Beside it is a right column at its natural width, holding the row table, the
// authentication button and the frame from buildGatewayFrame. The end frame runs under both
// columns. Only the table is kept, in grid_; refuseUnstorableText finds txtCount, txtStartTime,
// txtEndTime and cmdPort by their object names, so those names must not change.
QGridLayout *tightGrid(QWidget *frame) {
    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(6, 2, 6, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    return grid;
}
} // namespace

QWidget *FrmOption::buildStandardPage() {
    auto *page = named(new QWidget, Indexed("fraTab", 0));
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(4);
    // Left stretch 1 and right stretch 0: the right column keeps the width of its contents, set by
    // the fixed-size table, and the left column takes all spare width.
    auto *columns = new QHBoxLayout;
    columns->setSpacing(6);
    auto *left = new QVBoxLayout;
    left->setSpacing(4);
    auto *right = new QVBoxLayout;
    right->setSpacing(4);
    columns->addLayout(left, 1);
    columns->addLayout(right, 0);
    outer->addLayout(columns, 1);

    auto *fraDefault = makeFrame(page, QStringLiteral("fraDefault"), QStringLiteral("DEFAULT"));
    auto *g = tightGrid(fraDefault);
    g->addWidget(makeLabel(fraDefault, QStringLiteral("lblCount"), QStringLiteral("接続回数：")), 0,
                 0);
    // Connection count runs 1 to 9999 and starts at 1, four digits in a 44 pixel box. The interval
    // below runs 0 to 99, two digits in a 30 pixel box.
    g->addWidget(makeNumber(fraDefault, QStringLiteral("txtCount"), QStringLiteral("UpDown1"),
                            QStringLiteral("1"), 4, 1, 9999, 44),
                 0, 1);
    g->addWidget(makeLabel(fraDefault, QStringLiteral("lblSTime"), QStringLiteral("接続間隔：")), 1,
                 0);
    g->addWidget(makeNumber(fraDefault, QStringLiteral("txtSTime"), QStringLiteral("UpDown2"),
                            QStringLiteral("0"), 2, 0, 99, 30),
                 1, 1);
    g->addWidget(
        makeCheck(fraDefault, QStringLiteral("chkAutoStart"), QStringLiteral("自動接続・切断？")),
        2, 0, 1, 2);
    left->addWidget(fraDefault);

    auto *fraTime = makeFrame(page, QStringLiteral("fraTime"), QStringLiteral("TIME"));
    g = tightGrid(fraTime);
    g->addWidget(makeLabel(fraTime, QStringLiteral("lblStartTime"), QStringLiteral("接続時刻：")),
                 0, 0);
    g->addWidget(makeEdit(fraTime, QStringLiteral("txtStartTime"), QStringLiteral("0000"), 4, 44),
                 0, 1);
    g->addWidget(makeLabel(fraTime, QStringLiteral("lblEndTime"), QStringLiteral("切断時刻：")), 1,
                 0);
    g->addWidget(makeEdit(fraTime, QStringLiteral("txtEndTime"), QStringLiteral("0000"), 4, 44), 1,
                 1);
    // The button spans columns 0 to 2, and stretch on column 2 keeps the captions and edits in
    // columns 0 and 1 at their natural width.
    g->addWidget(makeButton(fraTime, QStringLiteral("cmdTime"), QStringLiteral("テレホーダイ時間")),
                 2, 0, 1, 3);
    g->setColumnStretch(2, 1);
    left->addWidget(fraTime);

    // Stretch after the two frames keeps them at the top when the right column is taller.
    left->addStretch(1);

    auto *fraEnd = makeFrame(page, QStringLiteral("fraEnd"), QStringLiteral("END"));
    auto *endGrid = tightGrid(fraEnd);
    endGrid->addWidget(
        makeCheck(fraEnd, QStringLiteral("chkEnd"), QStringLiteral("回線切断後Windows自動終了？")),
        0, 0);
    endGrid->addWidget(makeCheck(fraEnd, QStringLiteral("chkSEnd"), QStringLiteral("無条件終了")),
                       0, 1);
    endGrid->setColumnStretch(2, 1);
    auto *fraEndType = makeFrame(fraEnd, QStringLiteral("fraEndType"), QStringLiteral("終了方法"));
    auto *endRow = new QHBoxLayout(fraEndType);
    endRow->setContentsMargins(6, 2, 6, 4);
    // Owned by the dialog, as a QButtonGroup is no widget. Ids 0 to 4 follow endTypes, so REBOOT,
    // for example, is id 2.
    auto *endGroup = named(new QButtonGroup(this), QStringLiteral("grpEndType"));
    const char *endTypes[] = {"POWEROFF", "LOGOFF", "REBOOT", "FORCE", "SHUTDOWN"};
    for (int n = 0; n < 5; ++n) {
        auto *o =
            makeOption(fraEndType, Indexed("optEndType", n), QString::fromLatin1(endTypes[n]));
        endGroup->addButton(o, n);
        endRow->addWidget(o);
    }
    endRow->addStretch(1);
    // The end type row spans three columns, including the stretching column 2, so it can use the
    // full frame width under both checks.
    endGrid->addWidget(fraEndType, 1, 0, 1, 3);
    // Added to outer rather than to a column, so the end frame spans the page width under both
    // columns.
    outer->addWidget(fraEnd);

    // The only control on this page kept as a member. It is read-only, and selection takes one
    // whole row at a time.
    grid_ = named(new QTableWidget(page), QStringLiteral("MSFlexGrid"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->setVisible(false);
    grid_->verticalHeader()->setDefaultSectionSize(20);
    grid_->horizontalHeader()->setHighlightSections(false);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Fixed at 385 by 104 pixels. With the horizontal scroll bar off, anything wider than 385 is
    // cut off, not scrolled, and this width also sets the right column's width.
    grid_->setFixedSize(33 + 67 + 100 + 100 + 67 + 2 + 16, 104);
    right->addWidget(grid_);
    auto *authRow = new QHBoxLayout;
    auto *cmdAuth = makeButton(page, QStringLiteral("cmdAuth"), QStringLiteral("認証..."));
    cmdAuth->setEnabled(false);
    authRow->addWidget(cmdAuth);
    authRow->addStretch(1);
    right->addLayout(authRow);
    right->addWidget(buildGatewayFrame(page));
    right->addStretch(1);
    return page;
}

QWidget *FrmOption::buildGatewayFrame(QWidget *parent) {
    auto *fraGateway = makeFrame(parent, QStringLiteral("fraGateway"), QStringLiteral("Gateway"));
    auto *row = new QHBoxLayout(fraGateway);
    row->setContentsMargins(6, 2, 6, 4);
    row->setSpacing(6);

    auto *addresses = new QGridLayout;
    addresses->setHorizontalSpacing(2);
    addresses->setVerticalSpacing(3);
    const auto octets = [&](int line, const char *caption, const QString &captionText,
                            const char *name) {
        addresses->addWidget(makeLabel(fraGateway, QString::fromLatin1(caption), captionText), line,
                             0);
        for (int n = 0; n < 4; ++n) {
            auto *octet = makeLabel(fraGateway, Indexed(name, n), QStringLiteral("0"));
            octet->setFrameShape(QFrame::StyledPanel);
            octet->setFrameShadow(QFrame::Sunken);
            octet->setAlignment(Qt::AlignCenter);
            octet->setMinimumWidth(30);
            addresses->addWidget(octet, line, n + 1);
        }
    };
    octets(0, "lblTIP", QStringLiteral("IP："), "lblIP");
    octets(1, "lblTMask", QStringLiteral("MASK："), "lblMask");
    addresses->addWidget(makeLabel(fraGateway, QStringLiteral("lblPort"), QStringLiteral("PORT：")),
                         2, 0);
    auto *cmdPort = named(new QComboBox(fraGateway), QStringLiteral("cmdPort"));
    // Only 0 and 1 are offered; the combo spans columns 1 and 2, leaving columns 3 and 4 of the
    // same line to chkRAS. refuseUnstorableText checks its current text.
    cmdPort->addItems({QStringLiteral("0"), QStringLiteral("1")});
    addresses->addWidget(cmdPort, 2, 1, 1, 2);
    addresses->addWidget(makeCheck(fraGateway, QStringLiteral("chkRAS"), QStringLiteral("RAS接続")),
                         2, 3, 1, 2);
    row->addLayout(addresses);

    // Nested in the gateway frame to the right of the address grid; stretch 1 gives it the spare
    // width.
    auto *fraISP = makeFrame(fraGateway, QStringLiteral("fraISP"), QStringLiteral("ISP"));
    auto *entries = new QVBoxLayout(fraISP);
    entries->setContentsMargins(6, 2, 6, 4);
    entries->setSpacing(2);
    // Ids 0 to 3 follow captions, so the RAS entry is id 3.
    auto *dialGroup = named(new QButtonGroup(this), QStringLiteral("grpDialList"));
    const char *captions[] = {"ISP登録1", "ISP登録2", "ISP登録3", "RAS登録1"};
    for (int n = 0; n < 4; ++n) {
        auto *o = makeOption(fraISP, Indexed("optDialList", n), QString::fromUtf8(captions[n]));
        dialGroup->addButton(o, n);
        entries->addWidget(o);
    }
    entries->addStretch(1);
    row->addWidget(fraISP, 1);
    // The frame is a child of parent but not in any layout; the caller must add it to one, as
    // buildStandardPage does.
    return fraGateway;
}

} // namespace tarvo::options
