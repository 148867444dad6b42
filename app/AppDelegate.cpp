#include "app/AppDelegate.h"

#include "BuildSettings.h"
#include "account/identity/AccountIdentity.h"
#include "account/payment/RechargeRoad.h"
#include "app/PageRegistry.h"
#include "core/net/CommonObject.h"
#include "core/net/RequestManage.h"
#include "core/net/ServiceAddress.h"
#include "core/store/SaveRoom.h"
#include "core/ui/NetReportThroughAlert.h"
#include "core/ui/WDAlert.h"
#include "core/util/Notifications.h"
#include "liveaudio/client/AudioLiveManager.h"
#include "messages/TalkViewController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/Analytics.h"
#include "platform/kits/PaymentServiceKit.h"
#include "platform/kits/PushNotifications.h"
#include "platform/kits/ShareKit.h"
#include "platform/kits/SystemURLOpener.h"
#include "platform/kits/WeChatPayKit.h"
#include "platform/net/ImageLoader.h"
#include "platform/shell/Shell.h"
#include "platform/ui/Screen.h"
#include "room/LookLineNewViewController.h"

using platform::Application;
using platform::UserDefaults;
using platform::Value;

namespace {

// The microblog connector's redirect address: the maker's web site.
constexpr const char* kWeiboRedirect = "http://www.finlive.example/";

UserDefaults& defaults() {
    return UserDefaults::standardUserDefaults();
}

}  // namespace

const char* AppDelegate::shortVersion() {
    return AppShell::shortVersion();
}

std::shared_ptr<AppDelegate> AppDelegate::shared() {
    return std::dynamic_pointer_cast<AppDelegate>(Application::shared().delegate());
}

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() {
    if (pushInbox_) pushInbox_->invalidate();
}

bool AppDelegate::didFinishLaunching(Application& app, const platform::Dict&) {
    // The request endpoint and the video streams' base given on the command line, if any.
    const std::string& endpoint = platform::currentShellOptions().endpoint;
    if (!endpoint.empty()) RequestManage::setEndpointURL(endpoint);
    // The messaging app's pay server (a stand-in) reports paid orders to the service.
    platform::WeChatPayKit::setNotifyURL(ServiceAddress::follow(FL_WXPAY_NOTIFY_URL));
    const std::string& videoBase = platform::currentShellOptions().videoBase;
    if (!videoBase.empty()) LookLineNewViewController::setVideoBaseURL(videoBase);

    // The pages that subsystems open in each other, and how the network reports.
    registerPages();
    reportNetworkThroughAlert();
    // Session tokens live only in the credential store.
    AccountIdentity::moveTokensToCredentialStore();
    // Half-written files of a run that was killed.
    SaveRoom::removeStaleTemporaryFiles();
    // Decoded pictures from the network held in memory: the covers and heads of about a
    // screenful of lists (the rest come back from the disk cache when shown again).
    platform::ImageLoader::shared().setMemoryLimit(kPictureMemoryBytes);
    // Pictures pushed on the main link are made to fit the screen turned to landscape.
    const platform::Screen& screen = platform::Screen::main();
    CommonObject::setPictureFit(
        {screen.size().width * screen.scale(), screen.size().height * screen.scale()});

    // 1. Badge and payment kind.
    app.setApplicationIconBadgeNumber(0);
    payType = 0;

    // 2. Analytics.
    platform::Analytics::setLogEnabled(true);
    platform::Analytics::setAppVersion(shortVersion());
    platform::Analytics::startWithAppkey(FL_ANALYTICS_KEY, 0, "");
    platform::Analytics::onlineConfigDidFinish([](const platform::Dict& config) {
        platform::log("online config: " + std::to_string(config ? config->count() : 0) +
                      " entries");
    });
    platform::Analytics::updateOnlineConfig();

    // 3. The main link's receive buffer (its Link's).
    _cacheBuff = CommonObject::receiveBuffer();

    // 4. Sharing.
    initShare();

    // 5. Window and tab frame.
    window_ = std::make_shared<platform::Window>(platform::Screen::main().bounds());
    rootTabBarController = RootTabBarController::create();

    // 6. Status bar.
    app.setStatusBarStyle(platform::StatusBarStyle::LightContent);

    // 7. Live audio, once per process.
    AudioLiveManager::initAudioLive();

    // 8. Followed analysts (no link is opened here).
    CommonObject::sharedInstance()->initArray();
    CommonObject::sharedInstance()->reloadLike();

    // 9.
    isAppearVedioRoom = false;

    // 10. Guide pages or the tab frame.
    if (defaults().integerForKey("isFirstKey") != 0) {
        window_->setRootViewController(rootTabBarController);
    } else {
        leaderPage = std::make_shared<LeaderPageViewController>();
        window_->setRootViewController(leaderPage);
    }
    window_->makeKeyAndVisible();

    // 11. Remote notifications (the settings are granted at once).
    didRegisterUserNotificationSettings();
    return true;
}

void AppDelegate::didRegisterUserNotificationSettings() {
    platform::PushNotifications::registerForRemoteNotifications();
    if (!pushInbox_) pushInbox_ = platform::PushNotifications::watchInbox();
}

void AppDelegate::didRegisterForRemoteNotifications(Application&, const platform::Bytes& token) {
    storeDeviceToken(platform::PushNotifications::tokenDescription(token));
}

void AppDelegate::storeDeviceToken(const std::string& description) {
    std::string token;
    for (char c : description)
        if (c != '<' && c != '>' && c != ' ') token.push_back(c);
    defaults().setObject(Value(token), "DeviceToken");
    defaults().synchronize();
    sendToken();
}

void AppDelegate::sendToken() {
    const std::string token = defaults().stringForKey("DeviceToken");
    const std::string userId = defaults().stringForKey("UserId");
    if (token.empty() || userId.empty()) return;
    auto params = platform::Dictionary::make(
        {{"Id", Value(token)}, {"UserId", Value(userId)}, {"Type", Value(2)}});
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "170701",
        [](const Value& reply) {
            const Value& first = reply["Data"].objectAtIndex(0);
            platform::log(first.intValue() == 1 ? "send token success!" : "send token fail!");
        },
        [](const platform::Status&) { platform::log("send token fail!"); });
}

void AppDelegate::didReceiveRemoteNotification(Application& app, const platform::Dict& userInfo) {
    // Only a notification the user tapped (the application is inactive) is acted on.
    if (app.state() != Application::State::Inactive || !userInfo) return;
    const Value& alert = (*userInfo)["aps"]["alert"];
    if (!alert.isDict() || !alert.asDict()->hasKey("type")) return;
    const int type = alert["type"].intValue();
    if (!rootTabBarController) return;
    if (type == 2) {
        if (rootTabBarController->selectedIndex() != 0) {
            rootTabBarController->setSelectedIndex(0);
            rootTabBarController->selectedWithIndex(0);
        }
    } else if (type == 1) {
        std::weak_ptr<AppDelegate> weak = weak_from_this();
        showMessageCall_.cancel();
        showMessageCall_ = platform::RunLoop::main().schedule(std::chrono::seconds(2), [weak] {
            if (auto self = weak.lock()) self->showmessage();
        });
    }
}

void AppDelegate::showmessage() {
    if (!rootTabBarController || rootTabBarController->selectedIndex() == 3) return;
    rootTabBarController->setSelectedIndex(3);
    rootTabBarController->selectedWithIndex(3);
}

namespace {

// The chat page on top of the messages tab, when it shows a conversation.
std::shared_ptr<TalkViewController> openChat(const std::shared_ptr<RootTabBarController>& tabs) {
    if (!tabs || !tabs->shoppingCartNav()) return nullptr;
    auto top =
        std::dynamic_pointer_cast<TalkViewController>(tabs->shoppingCartNav()->topViewController());
    if (!top || top->roomId.empty()) return nullptr;
    return top;
}

}  // namespace

void AppDelegate::didEnterBackground(Application& app) {
    sendToken();
    // What has arrived is stored before the link closes; the counts go to their file.
    (void)CommonObject::sharedInstance()->storeReceivedMessages();
    SaveRoom::flushUnread();
    CommonObject::sharedInstance()->diconnectSocket();
    int badge = 0;
    if (auto counts = SaveRoom::readUnreadMsg())
        for (const auto& [key, value] : *counts) badge += value.intValue();
    app.setApplicationIconBadgeNumber(badge);
    if (auto chat = openChat(rootTabBarController)) chat->viewWillDisappear(false);
}

void AppDelegate::willEnterForeground(Application&) {
    if (isAppearVedioRoom)
        platform::NotificationCenter::defaultCenter().postNotificationName(
            Notifications::ExitVedioRoom);
    CommonObject::sharedInstance()->initTcp();
    sendToken();
    if (auto chat = openChat(rootTabBarController)) chat->viewWillAppear(false);
}

void AppDelegate::willTerminate(Application&) {
    auto link = CommonObject::sharedInstance();
    (void)link->storeReceivedMessages();
    // What was written on the main link (typed messages, the acknowledgement just sent) is
    // given a bounded time to go; a typed message that did not go waits for the next start.
    (void)link->finishWrites();
    link->finishPictures();
    SaveRoom::flushUnread();
}

bool AppDelegate::openURL(Application&, const std::string& url, const std::string&) {
    // Every address goes to the payment-service kit, whose result is only logged.
    platform::PaymentServiceKit::processOrderWithPaymentResult(
        url, [](const platform::Dict& result) {
            platform::log("result = payment status " +
                          (result ? (*result)["resultStatus"].description() : std::string()));
        });
    return true;
}

void AppDelegate::sendPayRequest(int32_t type, const std::string& amount) {
    RechargeRoad::sendPayRequest(type, amount);
}

void AppDelegate::aliPayActionByOrderId(const std::string& tradeNo, const std::string& amount,
                                        std::string privateKey) {
    RechargeRoad::aliPayActionByOrderId(tradeNo, amount, std::move(privateKey));
}

void AppDelegate::wxActionWithAmount(const std::string& amount, const std::string& prepareId,
                                     std::string key) {
    RechargeRoad::wxActionWithAmount(amount, prepareId, std::move(key));
}

std::string AppDelegate::generateTradeNO() {
    return RechargeRoad::generateTradeNO();
}

std::string AppDelegate::createMd5Sign(const std::map<std::string, std::string>& pairs,
                                       const std::string& spKey) {
    return RechargeRoad::createMd5Sign(pairs, spKey);
}

void AppDelegate::checkVision(int kind) {
    checkVisionEnterprs(kind);
}

void AppDelegate::checkVisionEnterprs(int kind) {
    // The automatic check's skip test, as the service's clients have it: a stored 1 under
    // "noTishUpdate" (which this client never writes) with a known version of at least ours.
    if (kind == 2 && defaults().integerForKey("curLocalVision") >= kVersionNumber &&
        defaults().integerForKey("noTishUpdate") == 1)
        return;
    auto params = platform::Dictionary::make({{"DeviceType", Value("2")},
                                              {"VerCategory", Value("2")},
                                              {"OrgChannelNo", Value("0")},
                                              {"VersionNo", Value(shortVersion())},
                                              {"VersionDesNo", Value(FL_APP_VERSION)}});
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "190322",
        [weak, kind](const Value& reply) {
            auto self = weak.lock();
            if (!self) return;
            const Value& first = reply["Data"].objectAtIndex(0);
            if (!first.isDict()) return;
            const int newest = first["VersionDesNo"].intValue();
            defaults().setInteger(newest, "curLocalVision");
            defaults().synchronize();
            self->visionNewUrl = first["DownUrl"].string();
            if (newest > kVersionNumber) {
                const bool required = first["Nature"].intValue() == 2;
                const std::string text =
                    first["Description"].isString() ? first["Description"].string() : std::string();
                std::shared_ptr<platform::AlertView> alert;
                if (required) {
                    alert =
                        std::make_shared<platform::AlertView>("版本更新", text, self, "立即更新");
                    alert->setTag(kind * 10);
                } else {
                    alert = std::make_shared<platform::AlertView>(
                        "版本更新", text, self, "稍后再说", std::vector<std::string>{"立即更新"});
                    alert->setTag(kind);
                }
                self->versionAlert_ = alert;
                alert->show();
            } else if (kind != 2) {
                WDAlert::showAlertWithMessage("当前已经是最新版本", 1);
            }
        },
        [](const platform::Status&) {});
}

void AppDelegate::alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) {
    if (versionAlert_.lock().get() != &alert) return;
    if (alert.buttonTitleAtIndex(buttonIndex) != "立即更新") return;
    (void)platform::SystemURLOpener::openURL(visionNewUrl);
    defaults().setInteger(2, "noTishUpdate");
    defaults().synchronize();
}

void AppDelegate::initShare() {
    platform::ShareKit::registerApp(FL_SHARE_KEY);
    platform::ShareKit::connectSinaWeibo(FL_WEIBO_KEY, FL_WEIBO_SECRET, kWeiboRedirect);
    platform::ShareKit::connectWeChat(FL_WECHAT_APP_ID);
    platform::ShareKit::setWeiboDelegate(weak_from_this());
}

void AppDelegate::didReceiveWeiboResponse(int statusCode) {
    if (!isSinaShare) return;
    if (statusCode != 0) {
        WDAlert::showAlertWithMessage("分享失败，请重试!", 2);
        return;
    }
    // The application object lives for the whole process; the value does not own it.
    platform::NotificationCenter::defaultCenter().postNotificationName(
        Notifications::shareSinaSuccess,
        platform::Value::object(std::shared_ptr<platform::Application>(
            std::shared_ptr<void>(), &platform::Application::shared())));
}

std::shared_ptr<platform::ViewController> AppDelegate::getCurrentVC() const {
    auto w = platform::Window::keyWindow();
    if (!w) w = window_;
    if (!w) return nullptr;
    if (!w->subviews().empty())
        if (auto vc = w->subviews().front()->viewController()) return vc;
    return w->rootViewController();
}

void AppDelegate::showTabFrame() {
    if (window_ && rootTabBarController) window_->setRootViewController(rootTabBarController);
    leaderPage.reset();
}
