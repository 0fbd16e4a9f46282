// The About dialog's information text and its refresh counter.
#include "about_text.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

namespace tarvo {
namespace {

// Library versions split at the 16-bit boundary: 66048 is 0x00010200, so the high half prints as
// hex without leading zeros ("1") and the low half as four hex digits ("0200"), giving "1.0200";
// 0x01020304 gives "102.0304".
TEST(AboutTextTest, NumberForms) {
    EXPECT_EQ(LibraryVersionText(66048), QStringLiteral("1.0200"));
    EXPECT_EQ(LibraryVersionText(0x01020304), QStringLiteral("102.0304"));
    EXPECT_EQ(LibraryVersionText(0x0000ABCD), QStringLiteral("0.ABCD"));

    // The connect time is a count of tenths of a second: "37250" is 3725 s = 3600 + 120 + 5, hence
    // 1時間02分05秒, and "360009" is 36000.9 s, truncated to 10 hours exactly. An empty string stays
    // empty rather than showing zero.
    EXPECT_EQ(ConnectTimeDisplay(QStringLiteral("37250")), QStringLiteral("1時間02分05秒"));
    EXPECT_EQ(ConnectTimeDisplay(QStringLiteral("360009")), QStringLiteral("10時間00分00秒"));
    EXPECT_EQ(ConnectTimeDisplay(QStringLiteral("7")), QStringLiteral("0時間00分00秒"));
    EXPECT_EQ(ConnectTimeDisplay(QString()), QString());

    // Only major.minor is kept, and the build is the third numeric field: "5.15.133+" gives 133,
    // while a third field of "0" or none at all gives Build:0.
    EXPECT_EQ(KernelVersionText(QStringLiteral("6.1.0-18-amd64")), QStringLiteral("6.1(Build:0)"));
    EXPECT_EQ(KernelVersionText(QStringLiteral("5.15.133+")), QStringLiteral("5.15(Build:133)"));
    EXPECT_EQ(KernelVersionText(QStringLiteral("6.8")), QStringLiteral("6.8(Build:0)"));

    // Kilobytes are bytes / 1024 printed exactly, with trailing zeros dropped: 1536 gives 1.5,
    // 1792 gives 1.75, 1025 gives 1.0009765625, and 2^47 bytes gives 2^37.
    EXPECT_EQ(KilobytesText(2048), QStringLiteral("2"));
    EXPECT_EQ(KilobytesText(1536), QStringLiteral("1.5"));
    EXPECT_EQ(KilobytesText(1025), QStringLiteral("1.0009765625"));
    EXPECT_EQ(KilobytesText(140737488355328ULL), QStringLiteral("137438953472"));
    EXPECT_EQ(KilobytesText(1023), QStringLiteral("0.9990234375"));
    EXPECT_EQ(KilobytesText(1024 + 512 + 256), QStringLiteral("1.75"));
    // Beyond 2^53 bytes: 18446744073709551615 = 18014398509481983 * 1024 + 1023.
    EXPECT_EQ(KilobytesText(18446744073709551615ULL),
              QStringLiteral("18014398509481983.9990234375"));
    // 2^60 + 1 bytes is 2^50 KB plus 1/1024, and every digit is kept even though the value is past
    // a double's 53-bit precision.
    EXPECT_EQ(KilobytesText((1ULL << 60) + 1), QStringLiteral("1125899906842624.0009765625"));
}

// Display columns as the labels were laid out: half-width characters one, the others two.
int columns(const QString &text) {
    // ASCII and the half-width katakana block U+FF61–U+FF9F count one column each and everything
    // else counts two, so "物理ﾒﾓﾘ" is 2+2+1+1+1 = 7 columns and needs nine spaces to reach 16.
    int n = 0;
    for (QChar c : text)
        n += (c.unicode() < 0x80 || (c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F)) ? 1 : 2;
    return n;
}

// Every field is filled. The memory values trace as 8 GiB → 8388608 KB, 1536 → 1.5, 4096 → 4 and
// 1024 → 1.
AboutInputs connectedFixture() {
    AboutInputs in;
    in.system.systemName = QStringLiteral("Linux");
    in.system.kernelRelease = QStringLiteral("6.1.0-18-amd64");
    in.system.cpuModel = QStringLiteral("Example CPU @ 2.00GHz");
    in.system.physicalTotal = 8ULL * 1024 * 1024 * 1024;
    in.system.physicalAvailable = 1536;
    in.system.addressSpaceTotal = 4096;
    in.system.addressSpaceAvailable = 1024;
    in.system.screenWidth = 1024;
    in.system.screenHeight = 600;
    // Written in lower case so the test can show that the host name is upper-cased ("PC-LAB") in
    // the output.
    in.system.hostName = QStringLiteral("pc-lab");
    in.system.lanAddress = QStringLiteral("10.77.0.2");
    in.libraryFileName = QStringLiteral("libQuaystone.so");
    in.libraryVersion = 66048;
    in.info.ModeText = QStringLiteral("常時接続");
    in.info.LineText = QStringLiteral("ISDN");
    in.info.GlobalIpText = QStringLiteral("198.51.100.22");
    in.info.SentBytesText = QStringLiteral("1200");
    in.info.ReceivedBytesText = QStringLiteral("5400");
    in.info.SentPacketsText = QStringLiteral("3");
    in.info.ReceivedPacketsText = QStringLiteral("4");
    in.info.ErrorPacketsText = QStringLiteral("0");
    in.info.ConnectTimeText = QStringLiteral("37250");
    in.dataFolder = QStringLiteral("/home/user/.config/Tarvo");
    return in;
}

// The output is 21 lines, with an empty line between the system block and the connection block.
TEST(AboutTextTest, LinesInTheirPlaces) {
    const QStringList lines = AboutLines(connectedFixture());
    const QStringList expected = {
        QStringLiteral("Linux           : 6.1(Build:0)"),
        QStringLiteral("CPU             : Example CPU @ 2.00GHz"),
        QStringLiteral("物理ﾒﾓﾘ         : 8388608(KB)"),
        QStringLiteral("空き物理ﾒﾓﾘ     : 1.5(KB)"),
        QStringLiteral("仮想ﾒﾓﾘ         : 4(KB)"),
        QStringLiteral("空き仮想ﾒﾓﾘ     : 1(KB)"),
        QStringLiteral("Screen          : 1024×600"),
        QStringLiteral("libQuaystone.so : 1.0200"),
        QStringLiteral("LocalHostName   : PC-LAB"),
        QStringLiteral("LocalIP         : 10.77.0.2"),
        QString(),
        QStringLiteral("接続ﾓｰﾄﾞ        : 常時接続"),
        QStringLiteral("接続時の回線    : ISDN"),
        QStringLiteral("取得IPｱﾄﾞﾚｽ     : 198.51.100.22"),
        QStringLiteral("送信ﾊﾞｲﾄ数      : 1200"),
        QStringLiteral("受信ﾊﾞｲﾄ数      : 5400"),
        QStringLiteral("送信ﾊﾟｹｯﾄ数     : 3"),
        QStringLiteral("受信ﾊﾟｹｯﾄ数     : 4"),
        QStringLiteral("ｴﾗｰﾊﾟｹｯﾄ数      : 0"),
        QStringLiteral("接続時間        : 1時間02分05秒"),
        QStringLiteral("ﾃﾞｰﾀﾌｫﾙﾀﾞ       : /home/user/.config/Tarvo"),
    };
    EXPECT_EQ(lines, expected);
    // Every label up to ": " must span 16 display columns. The empty line and the library line are
    // skipped.
    for (const QString &line : lines) {
        if (line.isEmpty() || line.startsWith(QStringLiteral("libQuaystone"))) continue;
        EXPECT_EQ(columns(line.left(line.indexOf(QStringLiteral(": ")))), 16) << line.toStdString();
    }
    // The 21 lines are joined with CRLF, which gives 20 separators and none after the last line.
    EXPECT_FALSE(AboutDescription(connectedFixture()).endsWith(QStringLiteral("\r\n")));
    EXPECT_EQ(AboutDescription(connectedFixture()).count(QStringLiteral("\r\n")), 20);
}

// Each missing value keeps its label but leaves an empty value, with two exceptions: an empty
// system name shows 不明, and a library version of 0 shows a not-found message naming the file.
TEST(AboutTextTest, MissingValuesLeaveTheLabelAlone) {
    AboutInputs in = connectedFixture();
    in.libraryVersion = 0;
    in.info = ConnectionInfo{};
    in.system.cpuModel.clear();
    in.system.physicalTotal.reset();
    in.system.hostName.clear();
    in.system.lanAddress.clear();
    in.system.systemName.clear();
    const QStringList lines = AboutLines(in);
    EXPECT_EQ(lines[0], QStringLiteral("不明            : 6.1(Build:0)"));
    EXPECT_EQ(lines[1], QStringLiteral("CPU             : "));
    EXPECT_EQ(lines[2], QStringLiteral("物理ﾒﾓﾘ         : "));
    EXPECT_EQ(lines[7], QStringLiteral("libQuaystone.so : 「libQuaystone.so」が見つかりません"));
    EXPECT_EQ(lines[8], QStringLiteral("LocalHostName   : "));
    EXPECT_EQ(lines[9], QStringLiteral("LocalIP         : "));
    EXPECT_EQ(lines[19], QStringLiteral("接続時間        : "));
}

// With a limit of 30, every 30th tick returns Refresh. A limit of 1 or less refreshes on every
// tick, and a first argument of 0 returns Stop and resets the count to zero.
TEST(AboutRefreshCounterTest, RefreshesEveryAboutWatchTimeMinutes) {
    AboutRefreshCounter c;
    using A = AboutRefreshCounter::Action;
    std::vector<int> refreshedAt;
    for (int minute = 1; minute <= 90; ++minute)
        if (c.tick(1, 30) == A::Refresh) refreshedAt.push_back(minute);
    EXPECT_EQ(refreshedAt, (std::vector<int>{30, 60, 90}));
    for (int time : {1, 0, -5})
        EXPECT_EQ(c.tick(1, time), A::Refresh) << time;
    c.tick(1, 30);
    EXPECT_EQ(c.tick(0, 30), A::Stop);
    EXPECT_EQ(c.count(), 0);
}

} // namespace
} // namespace tarvo
