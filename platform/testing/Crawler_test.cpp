// The crawler's checks on small screens built here: the layout faults it measures on the
// window's drawing, and a crawl that finds a dead control, a page with no way back and a
// placeholder picture, and reaches a page behind a button.
#include "platform/testing/Crawler.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/render/Image.h"
#include "platform/testing/LayoutCheck.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

std::shared_ptr<Label> label(const Rect& frame, const std::string& text) {
    auto l = std::make_shared<Label>(frame);
    l->setText(text);
    return l;
}

std::vector<LayoutFault::Kind> kindsOf(Window& w) {
    std::vector<LayoutFault::Kind> out;
    for (const auto& f : checkLayout(w)) out.push_back(f.kind);
    return out;
}

TEST(LayoutCheck, FindsWhatAUserWouldCallBroken) {
    using K = LayoutFault::Kind;
    struct Case {
        const char* name;
        std::function<void(View&)> build;
        std::vector<K> expected;
    };
    const Case cases[] = {
        {"clean",
         [](View& root) {
             root.addSubview(label({10, 100, 200, 30}, "行情"));
             auto b = std::make_shared<Button>(Rect{10, 150, 100, 40});
             b->setTitle("登录");
             root.addSubview(b);
         },
         {}},
        {"cut",
         [](View& root) {
             root.addSubview(label({10, 100, 40, 30}, "您还没有添加任何道具"));
         },
         {K::TextCut}},
        {"text over text",
         [](View& root) {
             root.addSubview(label({10, 100, 100, 30}, "开:1225.78"));
             root.addSubview(label({20, 105, 100, 30}, "高:1228.23"));
         },
         {K::TextOverText}},
        {"text over a control's picture",
         [](View& root) {
             auto b = std::make_shared<Button>(Rect{100, 100, 40, 40});
             b->setImage(Image::withColor(Color::red(), {30, 30}));
             root.addSubview(b);
             root.addSubview(label({60, 105, 200, 30}, "2014/12/15 美联储"));
         },
         {K::TextOverControl}},
        {"outside the window",
         [](View& root) {
             root.addSubview(label({280, 100, 100, 30}, "外汇行情"));
         },
         {K::OutsideWindow}},
        {"under a bar",
         [](View& root) {
             root.addSubview(label({10, 540, 100, 30}, "最新价格"));
             auto bar = std::make_shared<View>(Rect{0, 550, 320, 18});
             bar->setBackgroundColor(Color::black());
             root.addSubview(bar);
         },
         {K::UnderView}},
        {"hidden under a cover",
         [](View& root) {
             root.addSubview(label({10, 100, 100, 30}, "开:1225.78"));
             root.addSubview(label({20, 105, 100, 30}, "高:1228.23"));
             auto cover = std::make_shared<View>(Rect{0, 0, 320, 568});
             cover->setBackgroundColor(Color::white());
             root.addSubview(cover);
         },
         {}},
        {"placeholder",
         [](View& root) {
             root.addSubview(std::make_shared<ImageView>(Image::placeholder({40, 40}, "missing")));
         },
         {K::Placeholder}},
    };
    for (const auto& c : cases) {
        UiTestScope t;
        auto root = std::make_shared<View>(t.window().bounds());
        root->setBackgroundColor(Color::white());
        t.window().addSubview(root);
        c.build(*root);
        EXPECT_EQ(kindsOf(t.window()), c.expected) << c.name;
    }
}

// A tiny app: a page whose "详情" button pushes a detail page with no way back and a dead
// button, and whose "提示" button shows a line of text.
class Detail : public ViewController {
  public:
    void viewDidLoad() override {
        navigationItem().hidesBackButton = true;
        view()->setBackgroundColor(Color::white());
        auto dead = std::make_shared<Button>(Rect{10, 100, 120, 40});
        dead->setTitle("没反应");
        view()->addSubview(dead);
    }
};

class Home : public ViewController {
  public:
    void viewDidLoad() override {
        view()->setBackgroundColor(Color::white());
        auto open = std::make_shared<Button>(Rect{10, 100, 120, 40});
        open->setTitle("详情");
        open->addAction(ControlEventTouchUpInside, [this](Control&) {
            navigationController()->pushViewController(std::make_shared<Detail>(), false);
        });
        view()->addSubview(open);
        auto say = std::make_shared<Button>(Rect{10, 160, 120, 40});
        say->setTitle("提示");
        say->addAction(ControlEventTouchUpInside, [this](Control&) {
            view()->addSubview(label({10, 220, 200, 30}, "已收到"));
        });
        view()->addSubview(say);
        auto picture = std::make_shared<ImageView>(Image::placeholder({40, 40}, "banner"));
        picture->setFrame({200, 100, 40, 40});
        view()->addSubview(picture);
    }
};

TEST(Crawler, FindsDeadControlsPagesWithNoWayBackAndPlaceholders) {
    UiTestScope t;
    Crawler::Hooks hooks;
    hooks.launch = [&t] {
        t.show(std::make_shared<NavigationController>(std::make_shared<Home>()));
        return t.windowPtr();
    };
    hooks.settle = [&t] { t.ui().settle(); };
    Crawler::Options options;
    options.label = "toy";
    Crawler crawler(hooks, options);
    crawler.run();

    std::vector<std::string> found;
    for (const auto& f : crawler.findings())
        found.push_back(f.kind + " " + f.page + " " + f.subject);
    auto has = [&](const std::string& text) {
        for (const auto& f : found)
            if (f.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("dead control Detail tap Button \"没反应\""))
        << ::testing::PrintToString(found);
    EXPECT_TRUE(has("no way back Detail")) << ::testing::PrintToString(found);
    EXPECT_TRUE(has("placeholder picture Home banner")) << ::testing::PrintToString(found);
    EXPECT_FALSE(has("dead control Home tap Button \"提示\"")) << ::testing::PrintToString(found);
    EXPECT_FALSE(has("dead control Home tap Button \"详情\"")) << ::testing::PrintToString(found);
    EXPECT_TRUE(crawler.pages().count("Detail"));
    EXPECT_GE(crawler.screensVisited(), 2u);
    // The path of a finding leads to it from the launch.
    for (const auto& f : crawler.findings()) {
        if (f.kind == "dead control") {
            EXPECT_EQ(f.path, "Home: tap Button \"详情\" > Detail: tap Button \"没反应\"");
        }
    }
}

// A tiny room: a top bar with a watch button, a stage that slides the bar away and back, and
// a chat button that opens a panel (sliding the bar away) and closes it again. How the close
// leaves the screen is the case under test.
enum class Close { Mended, BarStaysAway, OverlayLeft };

class Room : public ViewController {
  public:
    explicit Room(Close close) : close_(close) {}
    void viewDidLoad() override {
        view()->setBackgroundColor(Color::white());
        stage_ = std::make_shared<Button>(Rect{0, 0, 320, 568});
        stage_->setAccessibilityLabel("stage");
        stage_->addAction(ControlEventTouchUpInside, [this](Control&) { slideBar(!barAway_); });
        view()->addSubview(stage_);
        bar_ = std::make_shared<View>(Rect{0, 20, 320, 44});
        bar_->setBackgroundColor(Color::darkGray());
        auto watch = std::make_shared<Button>(Rect{200, 0, 100, 44});
        watch->setTitle("盯盘模式");
        watch->addAction(ControlEventTouchUpInside, [this](Control&) {
            mode_->setText(mode_->text() == "看盘" ? "盯盘" : "看盘");
        });
        bar_->addSubview(watch);
        view()->addSubview(bar_);
        mode_ = label({10, 300, 100, 30}, "看盘");
        view()->addSubview(mode_);
        auto chat = std::make_shared<Button>(Rect{0, 500, 100, 44});
        chat->setTitle("聊天");
        chat->addAction(ControlEventTouchUpInside, [this](Control&) { toggleChat(); });
        view()->addSubview(chat);
    }

  private:
    void slideBar(bool away) {
        barAway_ = away;
        bar_->setFrame({0, away ? -44.0 : 20.0, 320, 44});
    }
    void toggleChat() {
        if (!panel_) {
            panel_ = std::make_shared<View>(Rect{0, 100, 320, 300});
            panel_->setBackgroundColor(Color::lightGray());
            auto send = std::make_shared<Button>(Rect{200, 250, 100, 40});
            send->setTitle("发送");
            send->addAction(ControlEventTouchUpInside, [this](Control&) {
                panel_->addSubview(label({10, 10, 200, 30}, "已发送"));
            });
            panel_->addSubview(send);
            view()->addSubview(panel_);
            slideBar(true);
            return;
        }
        panel_->removeFromSuperview();
        panel_.reset();
        if (close_ == Close::Mended) slideBar(false);
        if (close_ == Close::OverlayLeft) {
            // A clear view over everything that takes the next touch and goes.
            slideBar(false);
            auto overlay = std::make_shared<Button>(Rect{0, 0, 320, 480});
            overlay->setBackgroundColor(Color::clear());
            std::weak_ptr<View> weak = overlay;
            overlay->addAction(ControlEventTouchUpInside, [weak](Control&) {
                if (auto v = weak.lock()) v->removeFromSuperview();
            });
            view()->addSubview(overlay);
        }
    }

    Close close_;
    bool barAway_ = false;
    std::shared_ptr<Button> stage_;
    std::shared_ptr<View> bar_;
    std::shared_ptr<View> panel_;
    std::shared_ptr<Label> mode_;
};

TEST(Crawler, FindsATapSwallowedRightAfterAPanelCloses) {
    const struct {
        Close close;
        bool swallowed;
    } cases[] = {{Close::BarStaysAway, true}, {Close::OverlayLeft, true}, {Close::Mended, false}};
    for (const auto& c : cases) {
        UiTestScope t;
        Crawler::Hooks hooks;
        hooks.launch = [&t, &c] {
            t.show(std::make_shared<Room>(c.close));
            return t.windowPtr();
        };
        hooks.settle = [&t] { t.ui().settle(); };
        Crawler crawler(hooks, {});
        crawler.run();
        std::vector<std::string> found;
        for (const auto& f : crawler.findings())
            if (f.kind == "swallowed tap")
                found.push_back(f.subject + " | " + f.detail + " | " + f.path);
        const int close = int(c.close);
        if (!c.swallowed) {
            EXPECT_TRUE(found.empty()) << close << ::testing::PrintToString(found);
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << close << ::testing::PrintToString(found);
        EXPECT_NE(found[0].find("盯盘模式"), std::string::npos) << found[0];
        EXPECT_NE(found[0].find("聊天"), std::string::npos) << found[0];
    }
}

}  // namespace

namespace {

// Holds its input's content at the top, as an input that never follows its caret would.
class PinnedTop : public TextViewDelegate {
  public:
    void scrollViewDidScroll(ScrollView& v) override {
        if (v.contentOffset().y != 0) v.setContentOffset({0, 0});
    }
};

// A chat bar's input, one line high: the text typed into it wraps past its height.
class ChatBar : public ViewController {
  public:
    explicit ChatBar(bool pinned) : pinned_(pinned) {}
    void viewDidLoad() override {
        view()->setBackgroundColor(Color::white());
        input_ = std::make_shared<TextView>(Rect{60, 500, 185, 34});
        input_->font = Font::system(18);
        input_->setAccessibilityLabel("chat input");
        if (pinned_) input_->setDelegate(pin_);
        view()->addSubview(input_);
    }

  private:
    bool pinned_;
    std::shared_ptr<PinnedTop> pin_ = std::make_shared<PinnedTop>();
    std::shared_ptr<TextView> input_;
};

}  // namespace

// Typing on into a one-line input, the crawl finds an input whose caret's line leaves the view,
// and none in an input that follows its caret; the lines typed are taken back.
TEST(Crawler, FindsACaretTypedOutOfView) {
    for (bool pinned : {false, true}) {
        UiTestScope t;
        std::shared_ptr<ChatBar> page;
        Crawler::Hooks hooks;
        hooks.launch = [&] {
            page = std::make_shared<ChatBar>(pinned);
            t.show(page);
            return t.windowPtr();
        };
        hooks.settle = [&t] { t.ui().settle(); };
        Crawler crawler(hooks, Crawler::Options{});
        crawler.run();
        std::vector<std::string> found;
        for (const auto& f : crawler.findings()) found.push_back(f.kind + " " + f.subject);
        const bool caret = std::any_of(found.begin(), found.end(), [](const std::string& f) {
            return f.rfind("caret out of view TextView", 0) == 0;
        });
        EXPECT_EQ(caret, pinned) << ::testing::PrintToString(found);
        auto input = t.ui().findClass<TextView>();
        ASSERT_TRUE(input);
        EXPECT_EQ(input->text().find("long"), std::string::npos) << input->text();
    }
}

// While typed in, the input shows its last line; the layout check says so of one that does not.
TEST(LayoutCheck, TheCaretsLineStaysInViewWhileTyping) {
    for (bool pinned : {false, true}) {
        UiTestScope t;
        auto input = std::make_shared<TextView>(Rect{60, 500, 185, 34});
        input->font = Font::system(18);
        auto pin = std::make_shared<PinnedTop>();
        if (pinned) input->setDelegate(pin);
        t.window().addSubview(input);
        t.ui().tap(input);
        std::string typed;
        for (int i = 0; i < 300; ++i) {
            const std::string key(1, "abcdefghij "[i % 11]);
            t.ui().type(key);
            typed += key;
            if (i % 25 != 24) continue;
            const auto kinds = kindsOf(t.window());
            const bool out =
                std::count(kinds.begin(), kinds.end(), LayoutFault::Kind::CaretOutOfView) > 0;
            // A pinned input shows its first line only: once a second one comes, the caret is
            // out of view.
            if (!pinned) {
                EXPECT_FALSE(out) << i;
            } else if (i > 50) {
                EXPECT_TRUE(out) << i;
            }
        }
        EXPECT_EQ(input->text(), typed);
        if (pinned) continue;
        // Emptied (sent), the input is back at its top; not typed in, it does not move.
        input->setText("");
        EXPECT_EQ(input->contentOffset().y, 0);
        input->resignFirstResponder();
        input->setText(typed);
        EXPECT_EQ(input->contentOffset().y, 0);
    }
}
