// ScreenWalk: an application test that walks screens headless and keeps each one as a PNG
// in <build>/<folder>/ (numbered in the order shown); no screen may draw the neutral
// placeholder where a picture was asked for (a named picture that does not exist, or a
// picture from an address that never arrived). Main thread.
#pragma once

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/AppTestFixture.h"
#include "platform/net/ImageLoader.h"

class ScreenWalk : public AppTest {
  protected:
    explicit ScreenWalk(const std::string& folder)
        : dir(std::string(FL_BINARY_DIR) + "/" + folder) {}

    std::string dir;
    int count = 0;

    void SetUp() override {
        AppTest::SetUp();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }

    // Lets the replies and the pictures they name arrive, then checks and keeps the screen.
    void screen(const std::string& name) {
        // Lists ask for their rows after their first layout, which the shell does before
        // every frame.
        for (int i = 0; i < 3; ++i) {
            app->window()->layoutIfNeeded();
            waitForReplies();
        }
        ASSERT_TRUE(loop().runUntil([] { return !platform::ImageLoader::shared().isBusy(); }));
        settle();
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "%02d-", ++count);
        const std::string file = dir + "/" + prefix + name + ".png";
        EXPECT_TRUE(ui().snapshot(file)) << file;
        std::ostringstream missing;
        for (const auto& n : ui().placeholderPictures()) missing << " " << n;
        EXPECT_EQ(missing.str(), "") << "placeholders on " << name;
    }
};
