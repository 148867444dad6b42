/*
 * Shows one forecast with its comments in a table, above a bar for praising, sharing and writing a
 * comment. The page first draws the row handed over by the list, then replaces it when the detail
 * reply arrives. The bar is one view holding an input row and a tools row; folding, typing and the
 * keyboard all work by changing its frame, so its bottom edge is what the methods keep in step.
 * Replies reach the page through weak pointers, since it may be closed before they come, and a
 * posted comment leads to a fresh count and comment list.
 */
#include "directory/ForCastDetailNewViewController.h"

#include <algorithm>
#include <cstdio>

#include "BuildSettings.h"
#include "core/net/RequestManage.h"
#include "core/ui/BackButton.h"
#include "core/ui/Pages.h"
#include "core/ui/WDAlert.h"
#include "core/ui/XXNavigationController.h"
#include "core/util/FactoryFunction.h"
#include "core/util/Utils.h"
#include "directory/CommentTableViewCell.h"
#include "directory/ForecastText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/ShareSheet.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

using namespace platform;

namespace {

// Being logged in means that a "UserId" is stored; its value is not looked at.
bool detailLoggedIn() {
    return UserDefaults::standardUserDefaults().hasKey("UserId");
}

std::string detailUserId() {
    return UserDefaults::standardUserDefaults().stringForKey("UserId");
}

// Takes the frame by value and returns the changed copy, so a caller can alter one part of a
// view's frame in a single setFrame.
Rect detailWithY(Rect r, double y) {
    r.origin.y = y;
    return r;
}

Rect detailWithHeight(Rect r, double h) {
    r.size.height = h;
    return r;
}

}  // namespace

// Needs the page to be owned by a shared_ptr already, so it cannot be used in the constructor. The
// delegates and the weak pointers below are made from it.
std::shared_ptr<ForCastDetailNewViewController> ForCastDetailNewViewController::self() {
    return std::dynamic_pointer_cast<ForCastDetailNewViewController>(shared_from_this());
}

// The parameters arrive as time, content and are passed on as content, time; keep the swap when
// changing either side.
std::string ForCastDetailNewViewController::returnStringWithTime(const std::string& time,
                                                                 const std::string& content) {
    return forecastMarkup(content, time);
}

double ForCastDetailNewViewController::viewHeight() {
    return view()->bounds().height();
}

// The header is filled from the list's row before the request goes out, so there is something to
// see while waiting. The bar is added after the table and therefore lies above it, where the
// unfolded input row can cover the last rows.
void ForCastDetailNewViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    setTitle("预测详情");
    ForCastDetailNewViewController* raw = this;
    addBackButton(*this, [raw] { raw->backAction(); });
    view()->setBackgroundColor(Color::rgb(245, 245, 245));
    arrayList = Array::make();
    const double w = view()->bounds().width();
    headerView_ = std::make_shared<ForcastHeaderView>(Rect{0, 0, w, 100});

    _tableView = std::make_shared<TableView>(Rect{0, 0, w, viewHeight() - kBarHeight},
                                             TableViewStyle::Plain);
    _tableView->setBackgroundColor(Color::rgb(245, 245, 245));
    _tableView->separatorStyle = TableViewCellSeparatorStyle::None;
    _tableView->setDataSource(std::static_pointer_cast<TableViewDataSource>(self()));
    _tableView->setDelegate(std::static_pointer_cast<TableViewDelegate>(self()));

    headerView_->userHeadImage = userHeadImage;
    headerView_->setData(detailDict);
    // The height is asked after setData, and the frame is set before the table receives the
    // header, so the table starts with a header sized for this row.
    headerView_->setFrame({0, 0, _tableView->frame().width(), headerView_->getHeaderHeight()});
    _tableView->setTableHeaderView(headerView_);
    view()->addSubview(_tableView);

    initTab();
    // Remembers the height just used, so that a first layout pass at the same height changes
    // nothing.
    laidOutHeight_ = viewHeight();
    requestDetail();
}

void ForCastDetailNewViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    const double h = viewHeight();
    // Layout passes also come when the height is unchanged, and moving the bar then would undo
    // what the keyboard or the input row did to it. The table check covers a pass before
    // viewDidLoad has built the views.
    if (!_tableView || h == laidOutHeight_) return;
    laidOutHeight_ = h;
    _tableView->setFrame(detailWithHeight(_tableView->frame(), h - kBarHeight));
    // While the keyboard is up its own notifications place the bar, so here it moves to the bottom
    // only when the keyboard is down.
    if (!Keyboard::isShown()) {
        bottomTab_->setFrame(detailWithY(bottomTab_->frame(), h - bottomTab_->frame().height()));
    }
}

void ForCastDetailNewViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // A second appearance without a disappearance in between must not register again, or each
    // keyboard notification would be handled twice.
    if (observing_) return;
    observing_ = true;
    auto& center = NotificationCenter::defaultCenter();
    std::weak_ptr<ForCastDetailNewViewController> weak = self();
    std::weak_ptr<const void> owner = weak;
    // Showing and resizing share one handler. It works out the bar's place from the keyboard's end
    // frame and not from the last position, so getting both for one change does no harm.
    for (const char* name : {kKeyboardWillShowNotification, kKeyboardWillChangeFrameNotification}) {
        center.addObserver(owner, name, [weak](const Notification& n) {
            if (auto page = weak.lock()) page->keyboardWillShow(n);
        });
    }
    center.addObserver(owner, kKeyboardWillHideNotification, [weak](const Notification& n) {
        if (auto page = weak.lock()) page->keyboardWillHide(n);
    });
}

// Stops listening while another page is in front, so that page's keyboard does not move this bar.
// viewWillAppear registers again on return.
void ForCastDetailNewViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    if (!observing_) return;
    observing_ = false;
    std::weak_ptr<const void> owner = std::static_pointer_cast<const void>(self());
    NotificationCenter::defaultCenter().removeObserver(owner);
}

void ForCastDetailNewViewController::backAction() {
    if (auto nav = navigationController()) nav->popViewController(true);
}

// --- Requests ---

void ForCastDetailNewViewController::requestDetail() {
    // Weak, so that a waiting request does not keep a closed page alive; the reply is dropped if
    // the page has gone.
    std::weak_ptr<ForCastDetailNewViewController> weak = self();
    RequestManage::requestWithParams(
        Dictionary::make({{"Id", foreCastId}}), RequestManage::endpointURL(), "190362",
        [weak](const Value& reply) {
            auto page = weak.lock();
            if (!page) return;
            Dict row = reply["Data"].objectAtIndex(0).asDict();
            if (!row) return;  // the list's row stays
            page->detailDict = row;
            // The picture handed over by the list wins over the one in the reply, so it does not
            // change when the detail arrives. The row is already the page's detailDict, which
            // therefore gets the picture too.
            if (!page->userHeadImage.empty()) row->setObject(page->userHeadImage, "HeadImg");
            auto& header = page->headerView_;
            header->userHeadImage = page->userHeadImage;
            header->setData(row);
            header->setFrame({0, 0, page->_tableView->frame().width(), header->getHeaderHeight()});
            // The header is handed to the table again because its height may have changed with the
            // new data.
            page->_tableView->setTableHeaderView(header);
            page->_tableView->reloadData();
            if (auto label = page->getLabelWithTag(kPraiseLabelTag)) {
                label->setText(std::to_string(row->integerForKey("Praises")));
            }
        },
        nullptr);
}

void ForCastDetailNewViewController::requestCommentCount() {
    // One reply feeds two places: the count in the header and the number beside the share button.
    // A reply without a first row leaves both as they were.
    std::weak_ptr<ForCastDetailNewViewController> weak = self();
    RequestManage::requestWithParams(
        Dictionary::make({{"ForecastId", foreCastId}}), RequestManage::endpointURL(), "60096",
        [weak](const Value& reply) {
            auto page = weak.lock();
            const Value& first = reply["Data"].objectAtIndex(0);
            if (!page || first.isNone()) return;
            const int n = first["DataCount"].intValue();
            page->headerView_->setCount(n);
            if (auto label = page->getLabelWithTag(kShareLabelTag))
                label->setText(std::to_string(n));
        },
        nullptr);
}

void ForCastDetailNewViewController::requestComment() {
    // Loads the comments as a single page and replaces the whole list, so there is no paging state
    // to keep.
    std::weak_ptr<ForCastDetailNewViewController> weak = self();
    RequestManage::requestWithParams(
        Dictionary::make({{"ForecastId", foreCastId}, {"PageSize", "999999"}, {"PageIndex", "1"}}),
        RequestManage::endpointURL(), "60097",
        [weak](const Value& reply) {
            auto page = weak.lock();
            if (!page) return;
            // Emptied before the reply's list is looked at, so a reply without one leaves the
            // table with no comments rather than old ones.
            page->arrayList->removeAllObjects();
            if (List rows = reply["Data"].asList()) {
                for (const auto& row : *rows) page->arrayList->addObject(row);
            }
            page->_tableView->reloadData();
        },
        nullptr);
}

// --- The bottom bar ---

void ForCastDetailNewViewController::initTab() {
    // Builds the bar from two rows, the input row above and the tools row below, and leaves it
    // folded. Needs the view's size, and must run before anything that uses the bar, such as
    // hideText or getLabelWithTag.
    const double w = view()->bounds().width();
    bottomTab_ = std::make_shared<View>(Rect{0, viewHeight() - kBarHeight, w, kBarHeight});
    bottomTab_->setBackgroundColor(Color::rgb(230, 230, 230));
    auto divider = std::make_shared<ImageView>(Rect{0, 0, w, 1});
    divider->setImage("divider_lv_my_message");
    // Takes the picture's own height if it can be loaded; otherwise the divider stays 1 high.
    if (auto img = divider->image()) divider->setFrame({0, 0, w, img->size().height});
    bottomTab_->addSubview(divider);

    tabTopView_ = std::make_shared<View>(Rect{0, 0, w, kInputRowHeight});
    tabTopView_->setBackgroundColor(Color::clear());
    textview_ = std::make_shared<TextView>(Rect{10, 10, w - 80, kInputHeight});
    textview_->setBackgroundColor(Color::white());
    textview_->setBorderColor(Color::lightGray());
    textview_->setBorderWidth(0.8);
    textview_->setCornerRadius(5);
    textview_->setClipsToBounds(true);
    textview_->font = Font::system(15);
    textview_->returnKeyType = ReturnKeyType::Done;
    textview_->setDelegate(std::static_pointer_cast<TextViewDelegate>(self()));
    tabTopView_->addSubview(textview_);
    auto send = std::make_shared<Button>(Rect{w - 65, 10, 55, kInputHeight});
    send->setTitle("发送");
    send->setTitleColor(Color::darkGray());
    send->setBackgroundColor(Color::clear());
    send->setCornerRadius(5);
    send->setClipsToBounds(true);
    send->setBorderColor(Color::lightGray());
    send->setBorderWidth(0.8);
    // The actions hold a plain pointer, because a shared one kept by a button inside the page's
    // own view would make the page own itself.
    ForCastDetailNewViewController* raw = this;
    send->addAction(
        ControlEventTouchUpInside, [raw](Control&) { raw->sendButton(); }, this);
    tabTopView_->addSubview(send);

    tabEndView_ = std::make_shared<View>(Rect{0, kInputRowHeight, w, kBarHeight});
    tabEndView_->setBackgroundColor(Color::clear());
    // The tools use the right two thirds, half a third each for button and label. At width 300 the
    // praise button starts at 100 and its label at 150, the share button at 200 and its label at
    // 250.
    const double t = w / 3;
    const char* kinds[] = {"praise", "share"};
    for (int j = 0; j < 2; ++j) {
        auto b = std::make_shared<Button>(Rect{t + t * j, 0, t / 2, kBarHeight});
        // The share tags must be the praise tags plus 1, for the buttons as well as the labels,
        // because buttonAction and getLabelWithTag look them up by their named constants.
        b->setTag(kPraiseButtonTag + j);
        const std::string base = std::string("btn_tools_") + kinds[j];
        b->setImage(base + "_normal");
        b->setImage(base + "_pressed", ControlStateHighlighted);
        b->setImage(base + "_pressed", ControlStateSelected);
        b->setAccessibilityLabel(j == 0 ? "赞" : "分享");
        b->addAction(
            ControlEventTouchUpInside, [raw](Control& c) { raw->buttonAction(c.tag()); }, this);
        tabEndView_->addSubview(b);
        auto label = std::make_shared<Label>(Rect{t + t * j + t / 2, 0, t / 2, kBarHeight});
        label->setTag(kPraiseLabelTag + j);
        label->setBackgroundColor(Color::clear());
        label->setTextColor(Color::darkGray());
        label->setTextAlignment(TextAlignment::Left);
        label->setFont(Font::system(15));
        label->setText("0");
        tabEndView_->addSubview(label);
    }
    bottomTab_->addSubview(tabTopView_);
    bottomTab_->addSubview(tabEndView_);
    view()->addSubview(bottomTab_);
    // Must come last, since it sets the frames of the bar and of both rows built above.
    hideText();
}

// Folds the bar down to the tools row. The frames are set outright and not shifted, so repeated
// calls, as during scrolling, give the same result, and height the bar gained while typing is
// taken back.
void ForCastDetailNewViewController::hideText() {
    const double w = view()->bounds().width();
    bottomTab_->setFrame({0, viewHeight() - kBarHeight, w, kBarHeight});
    tabTopView_->setFrame({0, 0, w, kInputRowHeight});
    tabTopView_->setHidden(true);
    tabEndView_->setFrame({0, 0, w, kBarHeight});
}

void ForCastDetailNewViewController::showText() {
    const double w = view()->bounds().width();
    // The bar grows upwards: its top rises by kInputRowHeight and its height gains the same, so
    // the bottom edge stays at the bottom of the view.
    bottomTab_->setFrame(
        {0, viewHeight() - kBarHeight - kInputRowHeight, w, kBarHeight + kInputRowHeight});
    tabTopView_->setFrame({0, 0, w, kInputRowHeight});
    tabTopView_->setHidden(false);
    tabEndView_->setFrame({0, kInputRowHeight, w, kBarHeight});
}

// Null before initTab has run, or if the tagged view is not a label, so callers check the result
// before setting a text.
std::shared_ptr<Label> ForCastDetailNewViewController::getLabelWithTag(int tag) {
    if (!bottomTab_) return nullptr;
    return std::dynamic_pointer_cast<Label>(bottomTab_->viewWithTag(tag));
}

void ForCastDetailNewViewController::presentLogin() {
    // The login page gets a navigation controller of its own, as it is presented over this page
    // and not pushed onto its stack.
    auto nav = std::make_shared<XXNavigationController>(Pages::make("LoginViewViewController"));
    presentViewController(nav, true);
}

void ForCastDetailNewViewController::buttonAction(int tag) {
    if (tag == kPraiseButtonTag) {
        if (!detailLoggedIn()) {
            presentLogin();
            return;
        }
        // Built after the login check because the stored user id goes out as OwnerId.
        auto params = Dictionary::make({{"LiveYcId", foreCastId},
                                        {"OwnerId", detailUserId()},
                                        {"Type", "2"},
                                        {"AddTime", Utils::getNowTimestamp()}});
        std::weak_ptr<ForCastDetailNewViewController> weak = self();
        RequestManage::requestWithParams(
            params, RequestManage::endpointURL(), "131123",
            [weak](const Value& reply) {
                auto page = weak.lock();
                // A reply without a Code is not taken as success, hence the test before the
                // comparison with 0.
                if (!page || reply["Code"].isNone() || reply["Code"].intValue() != 0) return;
                if (auto label = page->getLabelWithTag(kPraiseLabelTag)) {
                    // Adds one to the number on screen instead of asking for the count again: "12"
                    // becomes "13". The next detail reply overwrites it with the service's own
                    // figure.
                    label->setText(std::to_string(Value(label->text()).integerValue() + 1));
                }
            },
            nullptr);
        return;
    }
    if (tag == kShareButtonTag) {
        char text[512];
        // kShareText is the format and the download address its argument. snprintf keeps the
        // result within the 512 bytes, terminator included, so a longer text would be cut.
        std::snprintf(text, sizeof text, kShareText, FL_APP_DOWNLOAD_URL);
        const ShareContent content = ShareContent::news(text, kAppDisplayName, FL_APP_DOWNLOAD_URL);
        // The callback captures nothing of the page, so the outcome is logged even if the page has
        // been closed by then.
        ShareSheet::show(content, true, [](const std::string& platform, ShareState state) {
            log("share: forecast to " + platform +
                (state == ShareState::Success  ? " done"
                 : state == ShareState::Cancel ? " cancelled"
                                               : " failed"));
        });
    }
}

// --- Comments ---

void ForCastDetailNewViewController::sendButton() {
    // Login is checked before the text, so a user who is not logged in sees the login page even
    // with nothing typed. What has been typed stays in the field meanwhile.
    if (!detailLoggedIn()) {
        presentLogin();
        return;
    }
    if (textview_->text().empty()) {
        WDAlert::alertWithMessage("评论内容不能为空", "提示");
        return;
    }
    // Puts the keyboard away but leaves the text, which sendComment reads next.
    textview_->resignFirstResponder();
    sendComment();
}

void ForCastDetailNewViewController::sendComment() {
    auto params = Dictionary::make({{"ForecastId", foreCastId},
                                    {"commentContent", textview_->text()},
                                    {"speakerId", detailUserId()}});
    std::weak_ptr<ForCastDetailNewViewController> weak = self();
    // Shared by the two callbacks below, which both outlive this call. The reply sets it before
    // looking at the page, so the closing callback stays quiet once there was an answer and two
    // messages never appear for one comment.
    auto answered = std::make_shared<bool>(false);
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "60095",
        [weak, answered](const Value& reply) {
            *answered = true;
            auto page = weak.lock();
            if (!page) return;
            // Success is a first Data element of 1. Otherwise the method stops here with the text
            // still in the field, so the user can send it again.
            if (reply["Data"].objectAtIndex(0).intValue() != 1) {
                WDAlert::showAlertWithMessage("评论失败", kToastSeconds);
                return;
            }
            WDAlert::showAlertWithMessage("评论成功", kToastSeconds);
            // Count and comments are asked for after a delay. The page may be closed in that time,
            // so the weak pointer is checked once more.
            RunLoop::main().schedule(secondsF(kReloadAfterComment), [weak] {
                if (auto p = weak.lock()) {
                    p->requestCommentCount();
                    p->requestComment();
                }
            });
            // Folding the bar and clearing the field wait for success, so a failed comment is not
            // lost.
            page->hideText();
            page->textview_->setText("");
        },
        nullptr,
        [answered] {
            // No reply (or one that is not JSON): the comment was not posted.
            if (!*answered) WDAlert::showAlertWithMessage("评论失败", kToastSeconds);
        });
}

// --- Keyboard and input ---

void ForCastDetailNewViewController::placeBarBottom(double bottom) {
    // Here bottom is where the bar's lower edge should go, in the page's coordinates. A bar 100
    // high with bottom 350 gets y 250, so folded and unfolded bars are placed alike. The bar is
    // held by its own pointer, so the animation does not need the page.
    auto bar = bottomTab_;
    View::animate(kAnimationSeconds, [bar, bottom] {
        bar->setFrame(detailWithY(bar->frame(), bottom - bar->frame().height()));
    });
}

void ForCastDetailNewViewController::keyboardWillShow(const Notification& n) {
    // The bar sits on the keyboard's top edge (the part of the view the keyboard covers).
    const Rect end = Keyboard::endFrame(n.userInfo);
    // Both edges are taken in window coordinates, because the view need not fill the window. With
    // the view's bottom at 568 and the keyboard's top at 315, 253 is covered, and in a view 504
    // high the bar's bottom goes to 251. A keyboard ending below the view covers 0, not a negative
    // amount.
    const double viewBottom = view()->frameInWindow().maxY();
    const double covered = std::max(0.0, viewBottom - end.y());
    placeBarBottom(viewHeight() - covered);
}

void ForCastDetailNewViewController::keyboardWillHide(const Notification&) {
    // Back to the view's bottom edge; whether the input row is unfolded does not change here.
    placeBarBottom(viewHeight());
}

bool ForCastDetailNewViewController::shouldChangeTextInRange(TextView& tv, TextRange,
                                                             const std::string& text) {
    // The return key ends the input and its line break is refused. Only a change that is exactly
    // one line break counts, so pasted text with breaks among other characters goes through.
    if (text == "\n") {
        tv.resignFirstResponder();
        return false;
    }
    return true;
}

// Fits the input field to its text after each change. The text is measured at the field's width
// and at size 15, which must stay the font set in initTab, with 80 passed as the height limit.
void ForCastDetailNewViewController::textViewDidChange(TextView& tv) {
    const double measured =
        FactoryFunction::getSizeWithStrig(tv.text(), {tv.frame().width(), 80}, 15).height;
    const double h = tv.frame().height();
    double grow = 0;
    // Shrinking goes straight back to kInputHeight, once the text needs less than that. A field 20
    // higher gives grow = -20. Text between the two heights leaves the field as it is.
    if (measured < kInputHeight && h > kInputHeight) {
        grow = kInputHeight - h;
    } else if (measured > h) {
        grow = measured - h;
    } else {
        return;
    }
    auto input = textview_;
    auto top = tabTopView_;
    auto end = tabEndView_;
    auto bar = bottomTab_;
    // The field, its row and the bar change by the same amount, and the tools row is then set
    // under the input row, so the input row's frame has to be changed first. The bar moves up by
    // what it gains: with grow 18, y 400 and height 90 become 382 and 108, and the bottom stays at
    // 490.
    View::animate(kAnimationSeconds, [=] {
        input->setFrame(detailWithHeight(input->frame(), input->frame().height() + grow));
        top->setFrame(detailWithHeight(top->frame(), top->frame().height() + grow));
        end->setFrame({end->frame().x(), top->frame().maxY(), end->frame().width(), kBarHeight});
        Rect b = bar->frame();
        b.origin.y -= grow;
        b.size.height += grow;
        bar->setFrame(b);
    });
}

void ForCastDetailNewViewController::scrollViewDidScroll(ScrollView& sv) {
    // Reacts to the comment table alone; scrolling in another view must not fold the bar while the
    // user is typing.
    if (&sv != _tableView.get()) return;
    hideText();
    textview_->resignFirstResponder();
}

// --- Comment rows ---

int ForCastDetailNewViewController::numberOfRowsInSection(TableView&, int) {
    // The list does not exist until viewDidLoad, so a table asking earlier gets 0 rows.
    return arrayList ? int(arrayList->count()) : 0;
}

std::shared_ptr<TableViewCell> ForCastDetailNewViewController::cellForRowAtIndexPath(
    TableView& t, const IndexPath& ip) {
    // The cast gives null both when no cell is waiting for reuse and when it is of another class;
    // a new one is made in either case.
    auto cell = std::dynamic_pointer_cast<CommentTableViewCell>(
        t.dequeueReusableCell(CommentTableViewCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<CommentTableViewCell>(TableViewCellStyle::Default,
                                                      CommentTableViewCell::kReuseIdentifier);
    }
    if (Dict row = arrayList->objectAtIndex(size_t(ip.row)).asDict()) cell->fill(*row);
    return cell;
}

double ForCastDetailNewViewController::heightForRowAtIndexPath(TableView&, const IndexPath& ip) {
    Dict row = arrayList->objectAtIndex(size_t(ip.row)).asDict();
    // Goes through the same shownText and getCellHeight as the cell's fill, so the row is as high
    // as the card drawn in it. An entry that is not a dictionary is measured as an empty text.
    return CommentTableViewCell::getCellHeight(CommentTableViewCell::shownText(
        row ? textOfValue(row->objectForKey("commentContent")) : ""));
}
