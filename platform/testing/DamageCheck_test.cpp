// The damage check finds a view that changed what it draws without marking it.
#include "platform/testing/DamageCheck.h"

#include <gtest/gtest.h>

#include "platform/render/GraphicsContext.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

// Draws a square in its colour, which changes with or without a mark.
struct Swatch : View {
    using View::View;
    Color colour = Color::red();
    void draw(GraphicsContext& g, const Rect&) override { g.fillRect(bounds(), colour); }
};

TEST(DamageCheck, ReportsAChangeThatWasNotMarked) {
    UiTestScope scope;
    auto page = std::make_shared<ViewController>();
    auto swatch = std::make_shared<Swatch>(Rect{40, 40, 50, 50});
    page->view()->addSubview(swatch);
    scope.show(page);
    DamageCheck check;
    EXPECT_TRUE(check.check(scope.window()).empty());  // the first look paints whole

    swatch->colour = Color::blue();
    swatch->setNeedsDisplay();
    EXPECT_TRUE(check.check(scope.window()).empty());

    swatch->colour = Color::green();  // no mark
    const auto problems = check.check(scope.window());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("unmarked change at (40, 40"), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find("View"), std::string::npos);
    // The kept picture was made whole again: the next look agrees.
    EXPECT_TRUE(check.check(scope.window()).empty());
}

}  // namespace
}  // namespace platform
