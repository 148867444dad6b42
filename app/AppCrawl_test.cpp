// The crawler over the whole application against the local service stand-in: first as a
// guest, then as a logged-in user with money in the wallet. It tries every control it can
// reach (see platform/testing/Crawler.h) and keeps each new screen as a PNG in
// <build>/crawl/. A finding fails the test unless the allow-list below gives the reason a
// user would accept.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppTestFixture.h"
#include "core/store/SaveZixuan.h"
#include "market/views/FSView.h"
#include "market/views/MarketChartProbes_test.h"
#include "platform/net/ImageLoader.h"
#include "platform/testing/Crawler.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Responder.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TextField.h"
#include "quotes/QuoteKind.h"
#include "service/Recorder.h"
#include "service/handlers/Handlers.h"

namespace {

using Finding = platform::Crawler::Finding;

// Findings that are how the product is meant to behave, with the reason.
struct Allowed {
    const char* kind;
    const char* page;     // a substring of the page ("" any)
    const char* subject;  // a substring of the subject ("" any)
    const char* reason;
};
const Allowed kAllowed[] = {
    // Controls that by the product's rules do nothing where the crawl meets them.
    {"dead control", "", "_press", "the tab in view is chosen already; its button keeps it"},
    {"dead control", "HomePlayViewController", "SegmentedControl \"我的收藏\"",
     "the segment in view is chosen already"},
    {"dead control", "HomePlayViewController", "@搜索",
     "a search with an empty box does nothing; the box says what to type"},
    {"dead control", "", "Control #11520",
     "the notice popup closes with its close button; a touch beside it changes nothing"},
    {"dead control", "HomePlayViewController", "Control #16222",
     "the sort menu's empty part takes no action; the sort button closes the menu"},
    {"dead control", "", "long-press AssetView",
     "a long press starts a drag; ending it where it began leaves the order as it was"},
    {"dead control", "SetViewController", "tap TableViewCell",
     "a setting changes with the switch in its row; the row's text is a label"},
    {"dead control", "MoneyPacketViewController", "tap TableViewCell",
     "the wallet's titles and balances are to be read; only \"我的红包\" opens a list"},
    {"dead control", "AmountViewController", "tap TableViewCell",
     "a bill is a record to read; it has nothing more to show"},
    {"dead control", "BuyViewController", "tap TableViewCell",
     "the cart's row shows the prop; the buttons under it buy"},
    {"dead control", "PropShopViewController", "tap ShopPropCell",
     "a prop's row shows it; its 购买 button buys it"},
    {"dead control", "FindAnlystViewController", "tap TableViewCell",
     "an analyst's row shows him; its 赠送 button gives the prop"},
    {"dead control", "LookLineNewViewController", "AnalystCell",
     "the analyst tapped is the one ticked already (the first is ticked until another is)"},
    {"dead control", "NickNameViewController", "\"保存\"",
     "保存 with an empty field does nothing; the field asks for the new account"},
    {"dead control", "TakeOutTableViewController", "\"下一步\"",
     "下一步 stays off (pale) until the form is filled in"},
    {"dead control", "SelectorViewController", "邀请(0)",
     "inviting nobody does nothing; the button's count shows no one is chosen"},
    {"dead control", "PayStyleViewController", "tap TableViewCell \"支付宝\"",
     "the service ticked already stays ticked"},
    {"dead control", "LookLineNewViewController", "tap RoomAnalystList",
     "a tap on the form closes the keyboard; with none open it changes nothing"},
    {"dead control", "QuickViewController", "img:alerts_top_nor",
     "back to the top of a list that is at its top already"},
    {"dead control", "QuickViewController", "CalenderTableViewCell",
     "a calendar entry is to be read; it has nothing more to show"},
    {"dead control", "QuotesListViewController", "img:icon_market_flash",
     "the news strip's icon is a picture, not a button"},
    {"dead control", "TalkViewController", "IntoTalkCell",
     "a text message, and the user's own head, have nothing more to show"},
    {"dead control", "LookLineNewViewController", "tap GroupTalkCell",
     "a text message in the room chat has nothing more to show (a voice message plays, a "
     "picture opens); a tap ends typing, which the return key may have ended already"},
    // The line that is being read aloud shows its start; the list under it shows it whole.
    {"text cut", "QuickViewController", "美联储维持利率不变",
     "the read-aloud strip shows the start of the item being read; the list shows it whole"},
};

// Controls the crawl leaves alone: they end the session it runs in.
bool skipControl(const std::string& page, const std::string& key) {
    (void)page;
    for (const char* word : {"退出登录", "注销", "清除缓存"})
        if (key.find(word) != std::string::npos) return true;
    return false;
}

class AppCrawlTest : public AppTest {
  protected:
    const std::string dir = std::string(FL_BINARY_DIR) + "/crawl";

    void SetUp() override {
        AppTest::SetUp();
        std::filesystem::create_directories(dir);
        defaults().setInteger(1, "isFirstKey");
        // Two instruments in the watchlist, so that the quote detail is a tap away.
        SaveZixuan::addZixuan(platform::Value("XAU"), QuoteKind::kZixuanKey);
        SaveZixuan::addZixuan(platform::Value("XAG"), QuoteKind::kZixuanKey);
    }

    // Lets the replies and the pictures they name arrive.
    void settleAll() {
        // Until a round sends nothing more: a list refreshes a moment after its first layout
        // (which the shell does before every frame), and a reply may lead to more requests.
        for (int i = 0, quiet = 0; i < 10 && quiet < 2; ++i) {
            size_t sent = svc.recorder().requests().size();
            if (app && app->window()) app->window()->layoutIfNeeded();
            platform::UiDriver(app ? app->window() : nullptr).advance(0.25);
            (void)loop().runUntil([] { return RequestManage::requestsInFlight() == 0; },
                                  std::chrono::seconds(5));
            loop().runUntilIdle();
            quiet = svc.recorder().requests().size() == sent ? quiet + 1 : 0;
        }
        (void)loop().runUntil([] { return !platform::ImageLoader::shared().isBusy(); },
                              std::chrono::seconds(5));
        platform::UiDriver(app ? app->window() : nullptr).advance(0.6);
    }

    // The settings the crawl starts from: every launch starts from them again, as after a
    // fresh install (a one-key login on the way must not turn the guest into a user).
    platform::Dict initialSettings;

    // A fresh start of the application object, as after the process was started again.
    std::shared_ptr<platform::Window> relaunch() {
        if (auto fr = platform::Responder::currentFirstResponder()) fr->resignFirstResponder();
        platform::Keyboard::reset();
        // As in the desktop window: no keyboard is drawn, none takes room.
        platform::Keyboard::setHeight(0);
        if (app && app->window()) {
            app->window()->setRootViewController(nullptr);
            app->window()->removeAllSubviews();
        }
        app.reset();
        CommonObject::resetForTesting();
        TcpObject::resetForTesting();
        RequestManage::resetForTesting();
        platform::Application::resetForTesting();
        loop().runUntilIdle();
        if (!initialSettings) initialSettings = defaults().dictionaryRepresentation()->deepCopy();
        (void)defaults().removePersistentDomain();
        for (const auto& [key, value] : *initialSettings) defaults().setObject(value, key);
        launch();
        // The first screen starts the links; the lists load once they are up.
        (void)loop().runUntil([] { return CommonObject::connected() && TcpObject::connected(); },
                              std::chrono::seconds(5));
        settleAll();
        // The lists of the first screen refresh a moment after their first layout.
        ui().advance(1.0);
        settleAll();
        return app->window();
    }

    // Requests and packets the client sent (not the heartbeats and identifications that a
    // link sends on its own).
    size_t activity() {
        size_t n = svc.recorder().requests().size();
        for (const auto& p : svc.recorder().packets(service::Link::kMain))
            n += p.packet.type != -1 && p.packet.type != 10001;
        return n;
    }

    static std::string allowed(const Finding& f) {
        for (const auto& a : kAllowed) {
            if (!*a.reason) continue;
            if (*a.kind && f.kind != a.kind) continue;
            if (f.page.find(a.page) == std::string::npos) continue;
            if (f.subject.find(a.subject) == std::string::npos) continue;
            return a.reason;
        }
        return {};
    }

    // Taps the first of the texts shown, then lets the screen settle.
    bool tapAny(std::initializer_list<const char*> texts) {
        for (const char* text : texts)
            if (auto v = ui().find(text)) {
                ui().tap(v);
                settleAll();
                return true;
            }
        if (std::getenv("CRAWL_DEBUG")) {
            std::string shown;
            for (const auto& t : ui().visibleTexts()) shown += t + "|";
            std::fprintf(stderr, "seed: not shown: %s; shown: %s\n", *texts.begin(), shown.c_str());
        }
        return false;
    }
    bool tapTab(int tag) {
        if (!ui().tap(ui().findTag(tag))) return false;
        settleAll();
        return true;
    }
    // The gold room's watch chart opened after the silver quote detail: the room's
    // subscription, the latest, has the link push gold's time-sharing minutes, and the chart
    // takes them (the start fails when its last minute is not the last one pushed) and keeps
    // to gold (the crawler's chart check looks at it).
    bool watchChartAfterAQuoteDetail() {
        if (!tapTab(1)) return false;
        if (auto close = ui().findAccessibility("close")) ui().tap(close);
        settleAll();
        if (!tapAny({"伦敦银"})) return false;
        ui().advance(1.0);  // its time-sharing chart
        settleAll();
        if (!ui().tap(ui().findAccessibility("back"))) return false;
        settleAll();
        auto live = ui().findAll([](platform::View& v) {
            auto* b = dynamic_cast<platform::Button*>(&v);
            auto img = b ? b->backgroundImageForState(platform::ControlStateNormal) : nullptr;
            return img && img->name() == "zhibo_nor";
        });
        if (live.empty() || !ui().tap(live.front())) return false;
        settleAll();
        auto field = ui().findClass<platform::TextField>();
        if (!field || !ui().tap(field) || !ui().type("黄金早盘直播\n")) return false;
        settleAll();
        // The results list loads a moment after its first layout.
        ui().advance(1.0);
        settleAll();
        // The room's title on its cover (not the same text in the search box).
        auto covers = ui().findAll([](platform::View& v) {
            return v.displayText() == "黄金早盘直播" && !dynamic_cast<platform::TextField*>(&v);
        });
        if (covers.empty() || !ui().tap(covers.front())) return false;
        settleAll();
        if (!tapAny({"盯盘模式"})) return false;
        ui().advance(1.0);  // the watch chart's trading time, then its minutes
        settleAll();
        // Three rounds of the stand-in's pushes, each with a gold time-sharing minute.
        int pushed = 0;
        platform::Dict last;
        auto owner = std::make_shared<int>(0);
        platform::NotificationCenter::defaultCenter().addObserver(
            owner, "RecvPushFsdata", [&](const platform::Notification& n) {
                ++pushed;
                last = n.object.asDict();
            });
        for (int i = 1; i <= 3; ++i) {
            (void)service::pushQuoteRound(svc);
            (void)loop().runUntil([&] { return pushed >= i; }, std::chrono::seconds(5));
        }
        platform::NotificationCenter::defaultCenter().removeObserver(owner);
        settleAll();
        auto charts = ui().findAll(
            [](platform::View& v) { return dynamic_cast<FSView*>(&v) && v.isVisibleOnScreen(); });
        if (pushed != 3 || !last || charts.size() != 1) return false;
        const auto& points = static_cast<FSView&>(*charts.front()).fsData;
        return points && !points->empty() &&
               points->back().time == last->objectForKey("quoteTime").intValue() &&
               points->back().close == last->objectForKey("last").floatValue();
    }
    // The places the crawl starts from besides the first screen: the rooms (audio and video),
    // the quote detail and a watch chart after it for everyone; the wallet and a group chat
    // for a user.
    std::vector<platform::Crawler::Options::Seed> seeds(bool user) {
        std::vector<platform::Crawler::Options::Seed> out;
        out.push_back({"audio room", [this] {
                           return tapAny({"原油"}) && tapAny({"原油早盘播报", "原油夜盘精讲"});
                       }});
        // A video room on air, found by its title.
        out.push_back({"video room", [this] {
                           auto field = ui().findClass<platform::TextField>();
                           if (!field || !ui().tap(field) || !ui().type("原油短线实战\n"))
                               return false;
                           settleAll();
                           return tapAny({"原油短线实战"});
                       }});
        out.push_back({"quote detail", [this] {
                           if (!tapTab(1)) return false;
                           if (auto close = ui().findAccessibility("close")) ui().tap(close);
                           settleAll();
                           return tapAny({"伦敦金"});
                       }});
        out.push_back(
            {"watch chart after a quote detail", [this] { return watchChartAfterAQuoteDetail(); }});
        if (user) {
            out.push_back({"wallet", [this] { return tapTab(4) && tapAny({"我的钱包"}); }});
            out.push_back(
                {"group chat", [this] {
                     if (!tapTab(3)) return false;
                     auto contacts = ui().findAll([](platform::View& v) {
                         auto* b = dynamic_cast<platform::Button*>(&v);
                         auto img = b ? b->imageForState(platform::ControlStateNormal) : nullptr;
                         return img && img->name() == "personnellist_btn_nor";
                     });
                     if (contacts.empty()) return false;
                     ui().tap(contacts.front());
                     settleAll();
                     auto segments = ui().findClass<platform::SegmentedControl>();
                     if (!segments) return false;
                     ui().tapAt(segments->convertPoint(segments->segmentRect(1).center(), nullptr));
                     settleAll();
                     return tapAny({"黄金交流群"});
                 }});
        }
        return out;
    }

    void crawl(const std::string& label, size_t maxScreens, size_t maxActions) {
        for (const auto& f : std::filesystem::directory_iterator(dir))
            if (f.path().filename().string().rfind(label + "-", 0) == 0)
                std::filesystem::remove(f.path());
        platform::Crawler::Hooks hooks;
        hooks.launch = [this] { return relaunch(); };
        hooks.settle = [this] { settleAll(); };
        hooks.activity = [this] { return activity(); };
        hooks.awaitActivity = [this](size_t since) {
            // A packet may still be on its way to the stand-in.
            auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
            while (std::chrono::steady_clock::now() < deadline) {
                if (activity() != since) return true;
                (void)loop().runUntil([] { return false; }, std::chrono::milliseconds(10));
            }
            return activity() != since;
        };
        hooks.drifted = [this] {
            return defaults().stringForKey("UserId") != initialSettings->stringForKey("UserId");
        };
        platform::Crawler::Options options;
        options.label = label;
        options.shotsDir = dir;
        options.maxScreens = maxScreens;
        options.maxActions = maxActions;
        options.skip = skipControl;
        options.seeds = seeds(label == "user");
        options.chartProbes = marketChartProbes();
        platform::Crawler crawler(hooks, options);
        crawler.setAllowList(allowed);
        auto start = std::chrono::steady_clock::now();
        crawler.run();
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("crawl %s: %zu screens, %zu actions, %zu launches, %zu pages, %.1f s\n",
                    label.c_str(), crawler.screensVisited(), crawler.actionsTried(),
                    crawler.relaunches(), crawler.pages().size(), seconds);
        for (const auto& p : crawler.pages()) std::printf("  page %s\n", p.c_str());
        for (const auto& f : crawler.findings()) {
            // A screen the crawl could not reach again is left unexplored: a note, not a fault.
            if (f.kind == "unreachable")
                std::printf("note: %s\n", f.describe().c_str());
            else if (f.allowedBecause.empty())
                ADD_FAILURE() << f.describe();
            else
                std::printf("allowed: %s\n", f.describe().c_str());
        }
    }
};

TEST_F(AppCrawlTest, AsAGuest) {
    crawl("guest", 60, 400);
}

TEST_F(AppCrawlTest, AsAUserWithMoney) {
    defaults().setObject(platform::Value("100001"), "UserId");
    crawl("user", 60, 400);
}

}  // namespace
