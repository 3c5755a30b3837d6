/*
 * Checks the pure geometry behind the floating panels. It covers fallback sizes for implausibly
 * small content, where popups and notices go in a frame measured from the bottom left, and how
 * many popups stack before the frame runs out. It also covers conversion between bottom-left and
 * Qt top-left coordinates, and the work area left beside X11 dock struts on one or several
 * monitors. Every value is exact, so each expectation can be traced by hand.
 */
#include "Platform/X11/X11WorkArea.h"
#include "Views/HUD/HUDController.h"
#include "Views/Panels/BottomLeftCoordinates.h"
#include "Views/Popup/PopupWindowController.h"

#include <gtest/gtest.h>

namespace {

TEST(PanelPlacementTest, ImplausiblySmallContentGetsTheFallbackSize) {
    // Popup content under 100 wide or under 40 high becomes 320 × 120, as 99 and 39 show. At 100 ×
    // 40 and above it is kept.
    const std::vector<std::pair<QSize, QSize>> popup{
        {{99, 300}, {320, 120}}, {{320, 39}, {320, 120}}, {{100, 40}, {100, 40}}, {{320, 150}, {320, 150}}};
    for (const auto& [fitting, expected] : popup)
        EXPECT_EQ(PopupWindowController::panelSize(fitting), expected)
            << fitting.width() << "x" << fitting.height();

    // Notices under 60 wide or under 30 high become 220 × 52.
    const std::vector<std::pair<QSize, QSize>> notice{
        {{59, 80}, {220, 52}}, {{400, 29}, {220, 52}}, {{60, 30}, {60, 30}}, {{480, 50}, {480, 50}}};
    for (const auto& [fitting, expected] : notice)
        EXPECT_EQ(HUDController::panelSize(fitting), expected) << fitting.width() << "x" << fitting.height();
}

TEST(PanelPlacementTest, PanelsArePlacedInTheVisibleFrame) {
    const QRectF visible(0, 0, 1440, 875);
    // Popup: x = 1440 − 320 − 16 = 1104 and y = 875 − 150 − 16 = 709, so it sits 16 in from the
    // right edge and the bottom edge.
    EXPECT_EQ(PopupWindowController::panelOrigin(visible, QSizeF(320, 150)), QPointF(1104, 709));
    // Notice: centred across, x = (1440 − 220) / 2 = 610, with its bottom 15% of the height up,
    // 875 × 0.15 = 131.25.
    EXPECT_EQ(HUDController::panelOrigin(visible, QSizeF(220, 52)), QPointF(610, 131.25));
    // x = 100 + (1000 − 300) / 2 = 450 and y = 60 + 800 × 0.15 = 180.
    EXPECT_EQ(HUDController::panelOrigin(QRectF(100, 60, 1000, 800), QSizeF(300, 52)), QPointF(450, 180));
}

TEST(PanelPlacementTest, PopupsStackDownFromTheCornerAsFarAsTheVisibleFrameHolds) {
    const std::vector<QSizeF> sizes{{320, 150}, {320, 120}, {320, 150}};
    // Each next origin is the one above, less 8, less its own height: 709 − 8 − 120 = 581, then
    // 581 − 8 − 150 = 423.
    EXPECT_EQ(PopupWindowController::stackOrigins(QRectF(0, 0, 1440, 875), sizes),
              (std::vector<QPointF>{{1104, 709}, {1104, 581}, {1104, 423}}));
    // The frame's top is 448, so the first sits at 448 − 16 − 150 = 282. Origins continue below
    // the frame, down to −4; how many fit is decided by fittingCount.
    EXPECT_EQ(PopupWindowController::stackOrigins(QRectF(100, 48, 1000, 400), sizes),
              (std::vector<QPointF>{{764, 282}, {764, 154}, {764, -4}}));

    // The lowest panel keeps 16 above the frame's bottom; the first is shown whatever the frame.
    struct Case {
        QRectF frame;
        qsizetype fitting;
    };
    // Three popups need 150 + 8 + 120 + 8 + 150 plus 16 above and 16 below, 468 in all; two need
    // 310. So a 310 frame holds two, a 309 frame one, and a 100 frame still shows the first.
    const std::vector<Case> cases{
        {QRectF(0, 0, 1440, 875), 3}, {QRectF(100, 48, 1000, 400), 2}, {QRectF(0, 0, 800, 310), 2},
        {QRectF(0, 0, 800, 309), 1},  {QRectF(0, 0, 800, 100), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PopupWindowController::fittingCount(c.frame, sizes), c.fitting) << c.frame.height();
    EXPECT_EQ(PopupWindowController::fittingCount(QRectF(0, 0, 800, 600), {}), 0);
}

TEST(PanelPlacementTest, BottomLeftCoordinatesMapToQtTopLeftAndBack) {
    // A 1440 × 900 primary screen with a 25 pixel bar at its top.
    const BottomLeftCoordinates screen(QRect(0, 0, 1440, 900));
    // y = 900 − (25 + 875) = 0, measured up from the screen's bottom.
    EXPECT_EQ(screen.fromQt(QRect(0, 25, 1440, 875)), QRectF(0, 0, 1440, 875));
    // Qt top = 900 − 709 − 150 = 41.
    EXPECT_EQ(screen.toQtTopLeft(QPointF(1104, 709), QSize(320, 150)), QPoint(1104, 41));

    // A primary screen that is not at Qt's origin, with a 48 pixel panel at its bottom.
    const BottomLeftCoordinates offset(QRect(1920, 100, 2560, 1440));
    // x = 1920 − 1920 = 0 and y = (100 + 1440) − (100 + 1392) = 48.
    EXPECT_EQ(offset.fromQt(QRect(1920, 100, 2560, 1392)), QRectF(0, 48, 2560, 1392));
    EXPECT_EQ(offset.toQtTopLeft(QPointF(0, 48), QSize(10, 20)), QPoint(1920, 100 + 1392 - 20));
}

// A dock's strut along one edge of the root window, from `start` to `end` along that edge.
X11Strut topStrut(int depth, int start, int end) {
    // Designated initializers leave every other field at its default.
    return {.top = depth, .topStartX = start, .topEndX = end};
}
X11Strut bottomStrut(int depth, int start, int end) {
    return {.bottom = depth, .bottomStartX = start, .bottomEndX = end};
}
X11Strut leftStrut(int depth, int start, int end) {
    return {.left = depth, .leftStartY = start, .leftEndY = end};
}
X11Strut rightStrut(int depth, int start, int end) {
    return {.right = depth, .rightStartY = start, .rightEndY = end};
}

TEST(PanelPlacementTest, WithoutAPublishedWorkAreaTheDocksStrutsAreLeftFree) {
    const QSize root(1920, 1080);
    const QRect screen(0, 0, 1920, 1080);
    // The older form gives left, right, top and bottom depths, so index 2 sets a top strut of 20.
    const uint32_t wholeTop[4] = {0, 0, 20, 0};
    // The partial form follows the four depths with start and end pairs for the left, right, top
    // and bottom edges: here a bottom strut of 30 from x 1000 to 1919.
    const uint32_t partialBottom[12] = {0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 1000, 1919};
    struct Case {
        const char* name;
        std::vector<X11Strut> struts;
        QRect expected;
    };
    // A strut over only part of an edge still cuts the whole band off the screen rectangle, and
    // the deeper strut on an edge wins. With every edge: 1920 − 48 − 10 = 1862 wide and 1080 − 24
    // − 30 = 1026 high. Struts that leave no width give back the whole screen.
    const std::vector<Case> cases{
        {"no dock", {}, screen},
        {"a bar across the top", {topStrut(24, 0, 1919)}, QRect(0, 24, 1920, 1056)},
        {"a tray at the top right only", {topStrut(24, 1800, 1919)}, QRect(0, 24, 1920, 1056)},
        {"the deeper of two", {topStrut(24, 0, 1919), topStrut(40, 0, 99)}, QRect(0, 40, 1920, 1040)},
        {"every edge",
         {topStrut(24, 0, 1919), bottomStrut(30, 0, 1919), leftStrut(48, 0, 1079), rightStrut(10, 0, 1079)},
         QRect(48, 24, 1862, 1026)},
        {"the older strut, along a whole edge",
         {X11Strut::wholeEdges(wholeTop, root)},
         QRect(0, 20, 1920, 1060)},
        {"the partial strut's values in order", {X11Strut::partial(partialBottom)}, QRect(0, 0, 1920, 1050)},
        {"nothing left", {leftStrut(1000, 0, 1079), rightStrut(1000, 0, 1079)}, screen},
    };
    for (const Case& c : cases)
        EXPECT_EQ(X11WorkArea::besideStruts(screen, root, c.struts), c.expected) << c.name;
}

TEST(PanelPlacementTest, OnSeveralMonitorsOnlyTheDocksThatReachIntoTheMonitorCount) {
    // Struts are measured from the edges of the root window, which spans every monitor.
    const QSize sideBySide(3840, 1080);
    const QRect left(0, 0, 1920, 1080);
    const QRect right(1920, 0, 1920, 1080);
    const QSize stacked(1920, 2160);
    const QRect upper(0, 0, 1920, 1080);
    const QRect lower(0, 1080, 1920, 1080);
    struct Case {
        const char* name;
        QSize root;
        QRect monitor;
        X11Strut strut;
        QRect expected;
    };
    // A right strut of 40 on a 3840-wide root covers x 3800 to 3839, inside the right monitor
    // only. A bottom strut of 30 on a 2160-high root covers the rows from 2130 down, inside the
    // lower monitor only.
    const std::vector<Case> cases{
        {"top, over the other", sideBySide, left, topStrut(24, 1920, 3839), left},
        {"top, over this one", sideBySide, right, topStrut(24, 1920, 3839), QRect(1920, 24, 1920, 1056)},
        {"right edge, the other", sideBySide, left, rightStrut(40, 0, 1079), left},
        {"right edge, this one", sideBySide, right, rightStrut(40, 0, 1079), QRect(1920, 0, 1880, 1080)},
        {"bottom, the other", stacked, upper, bottomStrut(30, 0, 1919), upper},
        {"bottom, this one", stacked, lower, bottomStrut(30, 0, 1919), QRect(0, 1080, 1920, 1050)},
        {"top, the other", stacked, lower, topStrut(24, 0, 1919), lower},
    };
    for (const Case& c : cases)
        EXPECT_EQ(X11WorkArea::besideStruts(c.monitor, c.root, {c.strut}), c.expected) << c.name;
}

} // namespace
