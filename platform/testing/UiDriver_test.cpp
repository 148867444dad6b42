/*
 * Checks UiDriver against small view trees built in a UiTestScope, whose window is 320 by 568
 * points. The tests cover which view is found first, what counts as visible, a search limited to
 * one panel, the snapshot file and the list of placeholder pictures. A view added later lies in
 * front of its earlier siblings, so the order of the addSubview calls decides which of two equal
 * texts is found.
 */
#include "platform/testing/UiDriver.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/testing/UiTestScope.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

using namespace platform;

TEST(UiDriver, FindsVisibleViewsFrontMostFirst) {
    UiTestScope t;
    auto back = std::make_shared<Label>(Rect{0, 0, 100, 30});
    back->setText("确定");
    auto front = std::make_shared<Button>(Rect{0, 40, 100, 30});
    front->setTitle("确定");
    front->setTag(77);
    front->setAccessibilityLabel("ok-button");
    auto hidden = std::make_shared<Label>(Rect{0, 80, 100, 30});
    hidden->setText("隐藏");
    hidden->setHidden(true);
    // The window is 568 points high, so a top at 900 puts this label below it: not hidden, yet not
    // visible either.
    auto offscreen = std::make_shared<Label>(Rect{0, 900, 100, 30});
    offscreen->setText("屏幕外");
    for (auto v : std::vector<std::shared_ptr<View>>{back, front, hidden, offscreen})
        t.window().addSubview(v);

    EXPECT_EQ(t.ui().find("确定"), front);
    EXPECT_EQ(t.ui().findTarget("#77"), front);
    EXPECT_EQ(t.ui().findTarget("@ok-button"), front);
    // There is no number after the sign, so the tag target has to give null.
    EXPECT_EQ(t.ui().findTarget("#x"), nullptr);
    EXPECT_FALSE(t.ui().find("隐藏"));
    EXPECT_FALSE(t.ui().find("屏幕外"));
    EXPECT_EQ(t.ui().findContaining("定"), front);
    EXPECT_EQ(t.ui().findClass<Label>(), back);
    // One entry per visible view, so the equal texts of back and front both appear, while the
    // hidden and off-screen labels add nothing.
    EXPECT_EQ(t.ui().visibleTexts(), (std::vector<std::string>{"确定", "确定"}));
    EXPECT_NE(t.ui().dump().find("Button"), std::string::npos);
    EXPECT_FALSE(t.ui().tap("没有这个"));

    // A view scrolled out of its clipping scroll view is not visible.
    auto sv = std::make_shared<ScrollView>(Rect{0, 200, 320, 100});
    // At 200 + 150 = 350 the label would still fit in the window; it is the scroll view's height
    // of 100 that cuts it off.
    auto inner = std::make_shared<Label>(Rect{0, 150, 100, 30});
    inner->setText("里面");
    sv->addSubview(inner);
    t.window().addSubview(sv);
    EXPECT_FALSE(t.ui().find("里面"));
    sv->setContentOffset({0, 100});
    EXPECT_EQ(t.ui().find("里面"), inner);
    // The scroll view's top is 200, the label sits at 150 - 100 = 50 after scrolling, and half its
    // height of 30 is 15.
    EXPECT_EQ(UiDriver::centerOf(*inner).y, 200 + 50 + 15);
}

TEST(UiDriver, AScopedDriverFindsOnlyWithinItsView) {
    UiTestScope t;
    auto panelA = std::make_shared<View>(Rect{0, 0, 160, 100});
    auto panelB = std::make_shared<View>(Rect{160, 0, 160, 100});
    auto sendA = std::make_shared<Button>(Rect{0, 0, 80, 30});
    sendA->setTitle("发送");
    auto sendB = std::make_shared<Button>(Rect{0, 0, 80, 30});
    sendB->setTitle("发送");
    panelA->addSubview(sendA);
    panelB->addSubview(sendB);
    t.window().addSubview(panelA);
    t.window().addSubview(panelB);

    EXPECT_EQ(t.ui().find("发送"), sendB);  // front-most in the whole window
    auto a = t.ui().within(panelA);
    EXPECT_EQ(a.find("发送"), sendA);
    EXPECT_EQ(a.scope(), panelA);
    int tapped = 0;
    sendA->addAction(ControlEventTouchUpInside, [&](Control&) { ++tapped; }, nullptr);
    EXPECT_TRUE(a.tap("发送"));
    EXPECT_EQ(tapped, 1);
    // A scope off screen, or taken out of the window, finds nothing.
    panelA->setHidden(true);
    EXPECT_FALSE(a.find("发送"));
    panelA->setHidden(false);
    panelA->removeFromSuperview();
    // The test still holds panelA, so the scope is alive here; the search has to notice that it
    // has left the window.
    EXPECT_FALSE(a.find("发送"));
}

TEST(UiDriver, SnapshotWritesAPng) {
    UiTestScope t;
    auto l = std::make_shared<Label>(Rect{0, 0, 320, 40});
    l->setText("快讯");
    t.window().addSubview(l);
    auto path = std::filesystem::temp_directory_path() / "ui_driver_snapshot_test.png";
    ASSERT_TRUE(t.ui().snapshot(path.string(), 1.0));
    EXPECT_GT(std::filesystem::file_size(path), 100u);
    std::filesystem::remove(path);
}

TEST(UiDriver, ListsOnlyThePicturesDrawnAsThePlaceholder) {
    UiTestScope t;
    auto missing = std::make_shared<ImageView>(Rect{0, 0, 30, 30});
    missing->setImage("no_such_picture_anywhere");
    auto found = std::make_shared<ImageView>(Rect{40, 0, 30, 30});
    found->setImage("live_search_normal");
    auto hidden = std::make_shared<ImageView>(Rect{80, 0, 30, 30});
    hidden->setImage("another_missing_picture");
    hidden->setHidden(true);
    for (const auto& v : {missing, found, hidden}) t.window().addSubview(v);
    // The third picture is missing too, but its view is hidden and therefore not drawn, which
    // keeps it off the list.
    EXPECT_EQ(t.ui().placeholderPictures(), std::vector<std::string>{"no_such_picture_anywhere"});
}
