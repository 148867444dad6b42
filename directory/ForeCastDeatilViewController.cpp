/*
 * Shows one forecast with a bar for praising and sharing it. Loading the view builds the parts,
 * places the bar and asks the service for the forecast by foreCastId, which must be set by then;
 * showDetail fills the views from the reply. The row is kept in detailDict, which the share text
 * and the analyst page are made from. Button and request callbacks hold the page weakly, so an
 * answer that comes after the page is gone changes nothing.
 */
#include "directory/ForeCastDeatilViewController.h"

#include <cstdio>

#include "BuildSettings.h"
#include "core/net/RequestManage.h"
#include "core/ui/Pages.h"
#include "core/ui/XXNavigationController.h"
#include "core/util/Utils.h"
#include "directory/ForecastText.h"
#include "directory/PersonDeatilViewController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/ShareSheet.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

using namespace platform;

namespace {

// Read from the defaults at each call, so a login made while the page is open counts at the next
// praise. Empty means nobody is logged in.
std::string spareDetailUserId() {
    return UserDefaults::standardUserDefaults().stringForKey("UserId");
}

}  // namespace

// Needs the page to be owned by a shared_ptr already, so it cannot be used in a constructor.
std::shared_ptr<ForeCastDeatilViewController> ForeCastDeatilViewController::self() {
    return std::static_pointer_cast<ForeCastDeatilViewController>(shared_from_this());
}

void ForeCastDeatilViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    const Size s = Screen::main().size();
    userHeadButton = std::make_shared<Button>(Rect(10, 10, 40, 40));
    nameLabel = std::make_shared<Label>(Rect(60, 10, s.width - 160, 20));
    timeLabel = std::make_shared<Label>(Rect(s.width - 100, 10, 90, 20));
    titleLabel = std::make_shared<Label>(Rect(60, 32, s.width - 70, 20));
    contentTextView = std::make_shared<TextView>(Rect(0, 60, s.width, 100));
    // The position is provisional: initViews moves the bar down and puts it into the page, keeping
    // the height of 32.
    shareViews = std::make_shared<View>(Rect(0, 0, s.width, 32));
    goodsLabel = std::make_shared<Label>(Rect(40, 6, 60, 20));
    auto praise = std::make_shared<Button>(Rect(10, 6, 24, 20));
    praise->setAccessibilityLabel("zan");
    auto share = std::make_shared<Button>(Rect(s.width - 40, 6, 24, 20));
    share->setAccessibilityLabel("share");
    // The page owns these buttons through its views; a strong pointer in their actions would form
    // a cycle and the page would never be freed.
    std::weak_ptr<ForeCastDeatilViewController> weak = self();
    praise->addAction(ControlEventTouchUpInside, [weak](Control&) {
        if (auto p = weak.lock()) p->zan();
    });
    share->addAction(ControlEventTouchUpInside, [weak](Control&) {
        if (auto p = weak.lock()) p->shareForeCast();
    });
    for (const auto& v : std::initializer_list<std::shared_ptr<View>>{praise, goodsLabel, share})
        shareViews->addSubview(v);
    for (const auto& v : std::initializer_list<std::shared_ptr<View>>{
             userHeadButton, nameLabel, timeLabel, titleLabel, contentTextView})
        view()->addSubview(v);
    initViews();
    setTitle("预测详情");
    // Empty, not null, because shareForeCast and intoDeatil read it without a check and can be
    // tapped before the reply is there.
    detailDict = Dictionary::make();
    auto back = std::make_shared<Button>(Rect(0, 0, 33, 32));
    back->setBackgroundImage("btn_back_normal");
    back->setBackgroundImage("btn_back_pressed", ControlStateHighlighted);
    back->addAction(ControlEventTouchUpInside, [weak](Control&) {
        if (auto p = weak.lock()) p->backAction();
    });
    navigationItem().leftBarButtonItem = BarButtonItem::withCustomView(back);
}

void ForeCastDeatilViewController::initViews() {
    const Size s = Screen::main().size();
    // On a screen 667 high the bar starts at 667 - 96 = 571 and ends at 603.
    shareViews->setFrame(Rect(0, s.height - 96, s.width, shareViews->frame().height()));
    // Added after the text view, so the bar lies on top where the two overlap.
    view()->addSubview(shareViews);
    contentTextView->setFrame(Rect(0, contentTextView->frame().y(), s.width, s.height - 96));
    std::weak_ptr<ForeCastDeatilViewController> weak = self();
    RequestManage::requestWithParams(
        Dictionary::make({{"Id", foreCastId}}), RequestManage::endpointURL(), "190362",
        [weak](const Value& reply) {
            if (auto p = weak.lock()) p->showDetail(reply);
        },
        nullptr);
}

void ForeCastDeatilViewController::showDetail(const Value& reply) {
    // The reply is a list although one forecast was asked for; its first row is taken. With no
    // list, an empty one or a row of another type, the page stays as it was.
    const List rows = reply["Data"].asList();
    if (!rows || rows->count() == 0) return;
    const Dict row = rows->objectAtIndex(0).asDict();
    if (!row) return;
    // A copy of its own, so later changes to it do not reach the reply.
    detailDict = row->mutableCopy();
    userHeadButton->setBackgroundImageWithURL(userHeadImage);
    std::weak_ptr<ForeCastDeatilViewController> weak = self();
    // The head button gets its action here, so it does nothing until a row has arrived.
    userHeadButton->addAction(ControlEventTouchUpInside, [weak](Control&) {
        if (auto p = weak.lock()) p->intoDeatil();
    });
    // The text view is given plain text, so the "<br>" of the service has to become a real line
    // break first.
    contentTextView->setText(replaceBreaks(textOfValue(row->objectForKey("Contents")), "\n"));
    contentTextView->editable = false;
    nameLabel->setText(textOfValue(row->objectForKey("NickName")));
    timeLabel->setText(Utils::calcCreateTime(textOfValue(row->objectForKey("AddTime"))));
    titleLabel->setText(textOfValue(row->objectForKey("Title")));
    // This label is also where the page keeps the praise count: zan reads the number back from it.
    goodsLabel->setText(std::to_string(row->objectForKey("Praises").integerValue()));
}

void ForeCastDeatilViewController::backAction() {
    if (auto nav = navigationController()) nav->popViewController(true);
}

void ForeCastDeatilViewController::intoDeatil() {
    auto nav = navigationController();
    if (!nav) return;
    auto person = std::make_shared<PersonDeatilViewController>();
    person->setPersonDict(detailDict);
    // The OwnerId of the row is the forecast's analyst, unlike the one zan sends.
    person->setOwnerId(textOfValue(detailDict->objectForKey("OwnerId")));
    nav->pushViewController(person, true);
}

void ForeCastDeatilViewController::zan() {
    // The praise is dropped here, not put off: after the login the user has to tap again.
    if (spareDetailUserId().empty()) {
        presentViewController(
            std::make_shared<XXNavigationController>(Pages::make("LoginViewViewController")), true);
        return;
    }
    // OwnerId is the user who praises, and LiveYcId names the forecast.
    auto params = Dictionary::make({{"LiveYcId", foreCastId},
                                    {"OwnerId", spareDetailUserId()},
                                    {"Type", "2"},
                                    {"AddTime", Utils::getNowTimestamp()}});
    std::weak_ptr<ForeCastDeatilViewController> weak = self();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "131123",
        [weak](const Value& reply) {
            auto p = weak.lock();
            // "Code" has to be there and be 0. Its presence is tested apart, so that a reply
            // without it cannot pass for a success.
            if (!p || reply["Code"].isNone() || reply["Code"].intValue() != 0) return;
            // Counts up from the shown text without asking the service again: "7" becomes "8".
            p->goodsLabel->setText(std::to_string(Value(p->goodsLabel->text()).integerValue() + 1));
        },
        nullptr);
}

void ForeCastDeatilViewController::shareForeCast() {
    const std::string text = "【预测】@" + textOfValue(detailDict->objectForKey("NickName")) +
                             " 预测： " + textOfValue(detailDict->objectForKey("Contents")) +
                             " （@朔衡 专业的操作建议随时看）";
    const ShareContent content = ShareContent::news(text, "朔衡", FL_APP_DOWNLOAD_URL);
    // Captures nothing of the page, so it may run after the page has closed; the result goes to
    // the log and the user is shown nothing from here.
    ShareSheet::show(content, true, [](const std::string& platform, ShareState state) {
        log("share: forecast to " + platform +
            (state == ShareState::Success  ? " done"
             : state == ShareState::Cancel ? " cancelled"
                                           : " failed"));
    });
}
