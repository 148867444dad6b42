#include "messages/MembersViewController.h"

#include "core/net/RequestManage.h"
#include "core/store/GroupInfo.h"
#include "core/store/wines_model.h"
#include "core/ui/BackButton.h"
#include "core/ui/Pages.h"
#include "core/ui/PersonScreen.h"
#include "core/ui/WDAlert.h"
#include "core/util/Notifications.h"
#include "messages/GroupPageSupport.h"
#include "messages/MemberTableViewCell.h"
#include "messages/SelectorViewController.h"
#include "platform/render/Image.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Gestures.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"

using platform::Color;
using platform::Rect;

MembersViewController::MembersViewController() = default;

MembersViewController::~MembersViewController() {
    platform::NotificationCenter::defaultCenter().removeObserver(token_);
}

void MembersViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    const auto size = platform::Screen::main().size();
    const Color pale = Color::rgb(235, 240, 245);
    isOwner = GroupPages::isOwner(groupDict);
    std::weak_ptr<MembersViewController> weak = selfAs<MembersViewController>();
    platform::NotificationCenter::defaultCenter().addObserver(
        token_, Notifications::ResultSuccess, [weak](const platform::Notification& n) {
            if (auto me = weak.lock()) me->dealResult(n);
        });
    setTitle("群成员");
    view()->setBackgroundColor(Color::rgb(245, 245, 245));
    members = platform::Array::make();
    addBackButton(*this, [weak] {
        auto me = weak.lock();
        if (me && me->navigationController()) me->navigationController()->popViewController(true);
    });
    if (isOwner) {
        auto button = platform::Button::withType(platform::ButtonType::Custom);
        button->setFrame(Rect(5, 5, 30, 30));
        button->setImage("colonization_btn_nor");
        button->setImage("colonization_btn_press", platform::ControlStateHighlighted);
        button->addTarget(selfAs<MembersViewController>(), &MembersViewController::invite,
                          platform::ControlEventTouchUpInside);
        navigationItem().rightBarButtonItem = platform::BarButtonItem::withCustomView(button);
    }
    sentRequest();

    const double height = size.height - 64 - (isOwner ? 44 : 0);
    tableView = std::make_shared<platform::TableView>(Rect(0, 0, size.width, height));
    tableView->setBackgroundColor(pale);
    tableView->separatorColor = Color::clear();
    tableView->allowsSelection = false;
    tableView->setDataSource(
        std::static_pointer_cast<platform::TableViewDataSource>(selfAs<MembersViewController>()));
    tableView->setDelegate(
        std::static_pointer_cast<platform::TableViewDelegate>(selfAs<MembersViewController>()));
    if (isOwner) {
        auto header = std::make_shared<platform::Label>(Rect(0, 0, size.width, 20));
        header->setText("长按图标删除成员");
        header->setTextColor(Color::lightGray());
        header->setTextAlignment(platform::TextAlignment::Center);
        header->setFont(platform::Font::system(13));
        header->setBackgroundColor(pale);
        tableView->setTableHeaderView(header);
        auto footer = std::make_shared<platform::Label>(Rect(0, height, size.width, 44));
        footer->setText("  当前群可同时聊天的上限人数为50人");
        footer->setTextColor(Color::lightGray());
        footer->setFont(platform::Font::system(13));
        footer->setBackgroundColor(pale);
        view()->addSubview(footer);
    }
    view()->addSubview(tableView);
}

void MembersViewController::sentRequest() {
    auto params = platform::Dictionary::make(
        {{"PageSize", "2000000"},
         {"PageIndex", "1"},
         {"GroupId", groupDict ? groupDict->objectForKey("Id") : platform::Value("")}});
    std::weak_ptr<MembersViewController> weak = selfAs<MembersViewController>();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "140412",
        [weak](const platform::Value& reply) {
            auto me = weak.lock();
            auto dict = reply.asDict();
            if (!me || !dict || dict->empty()) return;
            auto data = reply["Data"].asList();
            me->members = data ? data->mutableCopy() : platform::Array::make();
            if (me->tableView) me->tableView->reloadData();
        },
        [](const platform::Status&) {});
}

void MembersViewController::invite() {
    auto picker = std::make_shared<SelectorViewController>();
    platform::Dict group = groupDict;
    picker->finishAction = [group](const platform::List& chosen) {
        GroupPages::send(kGroupInvite, group,
                         platform::Value(SelectorViewController::joinedIds(chosen)));
    };
    if (auto nav = navigationController()) nav->pushViewController(picker, true);
}

bool MembersViewController::isOwnMember(size_t index) const {
    const platform::Dict m = (*members)[index].asDict();
    return m && GroupPages::integerOf(m->objectForKey("userId")) ==
                    ManageGroupPackage::integerValue(GroupPages::ownId());
}

int MembersViewController::numberOfRowsInSection(platform::TableView&, int) {
    return int((members->count() + 3) / 4);
}

double MembersViewController::heightForRowAtIndexPath(platform::TableView&,
                                                      const platform::IndexPath&) {
    return MemberTableViewCell::rowHeight();
}

std::shared_ptr<platform::TableViewCell> MembersViewController::cellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<MemberTableViewCell>(
        table.dequeueReusableCell(MemberTableViewCell::kReuse));
    if (!cell) {
        cell = std::make_shared<MemberTableViewCell>();
        std::weak_ptr<MembersViewController> weak = selfAs<MembersViewController>();
        for (auto& image : cell->imageArray) {
            platform::ImageView* avatar = image.get();
            image->addGestureRecognizer(std::make_shared<platform::TapGesture>(
                [weak, avatar](platform::GestureRecognizer&) {
                    auto me = weak.lock();
                    if (me && avatar->tag() >= kMemberTagBase)
                        me->tapMember(size_t(avatar->tag() - kMemberTagBase));
                }));
            image->addGestureRecognizer(std::make_shared<platform::LongPressGesture>(
                [weak, avatar](platform::GestureRecognizer& g) {
                    auto me = weak.lock();
                    if (!me || avatar->tag() < kMemberTagBase) return;
                    if (g.state() == platform::GestureState::Began) {
                        me->pressMember(size_t(avatar->tag() - kMemberTagBase), *avatar);
                    } else if (g.state() == platform::GestureState::Ended ||
                               g.state() == platform::GestureState::Cancelled) {
                        avatar->setBorderWidth(0);
                    }
                }));
        }
    }
    for (int k = 0; k < MemberTableViewCell::kSlots; ++k) {
        const size_t index = size_t(ip.row) * 4 + size_t(k);
        auto& image = cell->imageArray[size_t(k)];
        auto& label = cell->labelArray[size_t(k)];
        const bool shown = index < members->count();
        image->setHidden(!shown);
        label->setHidden(!shown);
        image->setTag(shown ? kMemberTagBase + int(index) : -1);
        if (!shown) continue;
        const platform::Dict m = (*members)[index].asDict();
        image->setImageWithURL(m ? m->stringForKey("headImg") : "",
                               platform::Image::named("投资者-头像_03"));
        label->setText(m ? m->stringForKey("nickName") : "");
        if (isOwnMember(index)) {
            image->setBorderColor(Color::red());
            image->setBorderWidth(2);
        } else {
            image->setBorderWidth(0);
        }
    }
    return cell;
}

void MembersViewController::tapMember(size_t index) {
    if (index >= members->count() || isOwnMember(index)) return;
    const platform::Dict m = (*members)[index].asDict();
    if (!m) return;
    auto page = Pages::make("PersonDeatilViewController");
    if (auto screen = std::dynamic_pointer_cast<PersonScreen>(page))
        screen->setPersonDict(
            platform::Dictionary::make({{"AnalystNickName", m->objectForKey("nickName")},
                                        {"AnalystId", m->objectForKey("userId")},
                                        {"AnalystHeadImg", m->objectForKey("headImg")}}));
    page->setHidesBottomBarWhenPushed(true);
    if (auto nav = navigationController()) nav->pushViewController(page, true);
}

void MembersViewController::pressMember(size_t index, platform::View& avatar) {
    if (!isOwner || index >= members->count() || isOwnMember(index)) return;
    pendingRemoval = index;
    avatar.setBorderColor(Color::yellow());
    avatar.setBorderWidth(2);
    auto alert = std::make_shared<platform::AlertView>("", "是否剔除该成员",
                                                       std::weak_ptr<platform::AlertViewDelegate>(),
                                                       "否", std::vector<std::string>{"是"});
    std::weak_ptr<MembersViewController> weak = selfAs<MembersViewController>();
    alert->onClick = [weak, alert = alert.get()](int i) {
        auto me = weak.lock();
        if (me && i != alert->cancelButtonIndex()) me->removePending();
    };
    alert->show();
}

void MembersViewController::removePending() {
    if (!pendingRemoval || *pendingRemoval >= members->count()) return;
    const platform::Dict m = (*members)[*pendingRemoval].asDict();
    GroupPages::send(kGroupRemove, groupDict, m ? m->objectForKey("userId") : platform::Value(""));
}

void MembersViewController::dealResult(const platform::Notification& note) {
    WDAlert::shareAlert()->hiddenHUD();
    auto info = note.object.object<GroupInfo>();
    if (!info) return;
    const int64_t value = ManageGroupPackage::integerValue(info->Info);
    if (info->Type == kGroupRemove && pendingRemoval) {
        const bool failed = !info->Info.value_or("").empty() && value < 1;
        if (!failed && *pendingRemoval < members->count()) {
            members->removeObjectAtIndex(*pendingRemoval);
            tableView->reloadData();
        }
        pendingRemoval.reset();
    }
    if (info->GroupId == GroupPages::groupIdOf(groupDict) && value == 2 &&
        (info->Type == kGroupRemove || info->Type == kGroupDissolve)) {
        wines_model::shareObject()
            ->deletePrivateMessage(std::to_string(info->GroupId), GroupPages::ownId())
            .ignore();
        if (auto nav = navigationController()) nav->popToRootViewController(true);
    }
}
