#include "Platform/BottomLeftCoordinates.h"
#include "Views/HUD/HUDController.h"
#include "Views/Popup/PopupWindowController.h"

#include <gtest/gtest.h>

namespace {

TEST(PanelPlacementTest, ImplausiblySmallContentGetsTheFallbackSize) {
    const std::vector<std::pair<QSize, QSize>> popup{
        {{99, 300}, {320, 120}}, {{320, 39}, {320, 120}}, {{100, 40}, {100, 40}}, {{320, 150}, {320, 150}}};
    for (const auto& [fitting, expected] : popup)
        EXPECT_EQ(PopupWindowController::panelSize(fitting), expected)
            << fitting.width() << "x" << fitting.height();

    const std::vector<std::pair<QSize, QSize>> notice{
        {{59, 80}, {220, 52}}, {{400, 29}, {220, 52}}, {{60, 30}, {60, 30}}, {{480, 50}, {480, 50}}};
    for (const auto& [fitting, expected] : notice)
        EXPECT_EQ(HUDController::panelSize(fitting), expected) << fitting.width() << "x" << fitting.height();
}

TEST(PanelPlacementTest, PanelsArePlacedInTheVisibleFrame) {
    const QRectF visible(0, 0, 1440, 875);
    EXPECT_EQ(PopupWindowController::panelOrigin(visible, QSizeF(320, 150)), QPointF(1104, 709));
    EXPECT_EQ(HUDController::panelOrigin(visible, QSizeF(220, 52)), QPointF(610, 131.25));
    EXPECT_EQ(HUDController::panelOrigin(QRectF(100, 60, 1000, 800), QSizeF(300, 52)), QPointF(450, 180));
}

TEST(PanelPlacementTest, PopupsStackDownFromTheCornerAsFarAsTheVisibleFrameHolds) {
    const std::vector<QSizeF> sizes{{320, 150}, {320, 120}, {320, 150}};
    EXPECT_EQ(PopupWindowController::stackOrigins(QRectF(0, 0, 1440, 875), sizes),
              (std::vector<QPointF>{{1104, 709}, {1104, 581}, {1104, 423}}));
    EXPECT_EQ(PopupWindowController::stackOrigins(QRectF(100, 48, 1000, 400), sizes),
              (std::vector<QPointF>{{764, 282}, {764, 154}, {764, -4}}));

    // The lowest panel keeps 16 above the frame's bottom; the first is shown whatever the frame.
    struct Case {
        QRectF frame;
        qsizetype fitting;
    };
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
    EXPECT_EQ(screen.fromQt(QRect(0, 25, 1440, 875)), QRectF(0, 0, 1440, 875));
    EXPECT_EQ(screen.toQtTopLeft(QPointF(1104, 709), QSize(320, 150)), QPoint(1104, 41));

    // A primary screen that is not at Qt's origin, with a 48 pixel panel at its bottom.
    const BottomLeftCoordinates offset(QRect(1920, 100, 2560, 1440));
    EXPECT_EQ(offset.fromQt(QRect(1920, 100, 2560, 1392)), QRectF(0, 48, 2560, 1392));
    EXPECT_EQ(offset.toQtTopLeft(QPointF(0, 48), QSize(10, 20)), QPoint(1920, 100 + 1392 - 20));
}

} // namespace
