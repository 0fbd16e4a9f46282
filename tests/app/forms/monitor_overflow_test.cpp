// The monitor's arithmetic and drawing with the largest values anything can hand them: the
// router's counters at their ends, and window sizes from a settings file that says anything.
// Built with the undefined-behaviour sanitizer, which ends the test at the first overflow.
#include "monitor_canvas.h"

#include <QImage>
#include <climits>
#include <gtest/gtest.h>

namespace tarvo {
namespace {

// Rings holding the largest value the sampling can give (a counter that jumped from 1 to the
// top: clamped to 2^31 - 1), beside zeros.
TrafficHistory extremeHistory(int points) {
    TrafficHistory h(points);
    h.sample(QStringLiteral("1"), QStringLiteral("1"));
    h.sample(QStringLiteral("4294967295"), QStringLiteral("4294967295"));
    h.sample(QStringLiteral("4294967295"), QStringLiteral("0"));
    return h;
}

TEST(MonitorOverflowTest, SamplingNeverLeavesTheRingsRange) {
    const TrafficHistory h = extremeHistory(4);
    EXPECT_EQ(h.received()[1], INT32_MAX);
    EXPECT_EQ(h.received()[0], 0);
    EXPECT_EQ(h.sent()[0], 0); // cleared to 0
    EXPECT_EQ(h.highest(), INT32_MAX);
    for (const auto *ring : {&h.received(), &h.sent()})
        for (std::int32_t v : *ring)
            EXPECT_GE(v, 0);
}

TEST(MonitorOverflowTest, ScalesStayWithinThePicture) {
    const struct {
        std::int32_t value, highest;
        int height;
        int scaled;
    } cases[] = {
        {INT32_MAX, INT32_MAX, INT_MAX, INT_MAX},
        {INT32_MAX, 1, 1400, 1400},  // above the highest: the top, no further
        {INT32_MIN, 1, 1400, -1400}, // below: as far down, no further
        {INT32_MIN, INT32_MAX, INT_MAX, -INT_MAX},
        {1, INT32_MAX, INT_MAX, 1},
        {5, -3, 1400, 0}, // no scale without a positive highest value
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " of " << c.highest << " in " << c.height);
        EXPECT_EQ(ScaledHeight(c.value, c.highest, c.height), c.scaled);
    }
    EXPECT_EQ(LevelBarHeight(INT32_MAX, 1, INT_MAX), INT_MAX - 100);
    EXPECT_EQ(LevelBarHeight(INT32_MAX, INT32_MAX, INT_MIN), INT_MIN);
}

TEST(MonitorOverflowTest, DrawingTheExtremesIsDefined) {
    const TrafficHistory history = extremeHistory(80);
    const int windows[][2] = {
        {6000, 1500}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}, {INT_MAX, 1000}, {1500, INT_MAX}};
    for (const auto &w : windows) {
        SCOPED_TRACE(testing::Message() << w[0] << " x " << w[1]);
        const MonitorLayout l = LayoutMonitor(w[0], w[1]);
        EXPECT_GT(l.graph.width, 0);
        EXPECT_GT(l.graph.height, 0);
        QImage image(64, 32, QImage::Format_RGB32);
        for (int offset : {0, l.gridStepX})
            EXPECT_TRUE(DrawGraph(image, l, offset, history, GraphStyle{true, true}, true));
        QImage bar(16, 16, QImage::Format_RGB32);
        DrawLevelBar(bar, l.received.width, l.received.height, INT_MAX, INT32_MAX, 1,
                     kReceivedColour);
        DrawLevelBar(bar, l.received.width, l.received.height, 0, INT32_MAX, 1, kReceivedColour);
        EXPECT_FALSE(PointerOverWindow(QPoint(0, 0), TwipRect{INT_MAX, INT_MAX, INT_MAX, INT_MAX}));
    }
}

} // namespace
} // namespace tarvo
