/*
 * Builds the room's left bar and the container that slides in beside it, and keeps the two in step
 * with the room's side panels. initLeftBar comes first, then initLeftBarPopView; a press needs
 * both. A press goes to actionLeftBar, which swaps the container's contents, slides it through
 * showPopView or opens the wallet. The button marks are not set by the press: the side panels
 * report a new top and refreshMarks derives them from it. The calls rows come from a request or a
 * push into foreCastData_, which the table reads back through CallsList.
 */
#include "room/RoomLeftBarPanel.h"

#include "core/net/RequestManage.h"
#include "core/ui/RoomMoneyPacketDelegate.h"
#include "core/util/NullTolerance.h"
#include "core/util/Utils.h"
#include "platform/render/Color.h"
#include "platform/render/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"
#include "room/GroupTalkView.h"
#include "room/RoomAnalystList.h"
#include "room/RoomChatPanel.h"
#include "room/RoomIdentity.h"

using namespace platform;

namespace {

// A reused cell's labels are found again by these tags, so they must differ within one cell.
constexpr int kCallsTimeTag = 1452;
constexpr int kCallsTitleTag = 1531;
constexpr int kCallsContentTag = 1443;

// Copies the text between breaks and puts a newline for each: "a<br>b<br>c" gives "a\nb\nc". Only
// the exact spelling "<br>" is matched; a text without it comes back unchanged.
std::string linesOfBreaks(const std::string& text) {
    const std::string_view br = "<br>";
    std::string out;
    size_t from = 0;
    for (size_t at = text.find(br); at != std::string::npos; at = text.find(br, from)) {
        out.append(text, from, at - from);
        out.push_back('\n');
        from = at + br.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}

// Both the row height and the cell take their markup from here, so what is measured is what is
// shown. The time is left empty because the cell shows it in a label of its own.
std::string callsMarkup(const Dictionary& row) {
    return RoomLeftBarPanel::returnStringWithTime(
        "", linesOfBreaks(shownText(row.objectForKey("Contents"))));
}

}  // namespace

// The calls list's data source and delegate: the table holds them weakly, so they live in a
// shared object of their own that hands every question to the bar.
class RoomLeftBarPanel::CallsList : public TableViewDataSource, public TableViewDelegate {
  public:
    explicit CallsList(RoomLeftBarPanel& bar) : bar_(bar) {}
    int numberOfRowsInSection(TableView& table, int section) override {
        return bar_.numberOfRowsInSection(table, section);
    }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table,
                                                         const IndexPath& ip) override {
        return bar_.cellForRowAtIndexPath(table, ip);
    }
    double heightForRowAtIndexPath(TableView& table, const IndexPath& ip) override {
        return bar_.heightForRowAtIndexPath(table, ip);
    }

  private:
    // The bar owns this object through calls_, which is why a plain reference is enough.
    RoomLeftBarPanel& bar_;
};

// Keeps references to the room's context and the chat panel, so both must outlive the bar. No view
// exists until the two init methods run.
RoomLeftBarPanel::RoomLeftBarPanel(const RoomContext& room, RoomChatPanel& chat)
    : room_(room), chat_(chat), calls_(std::make_shared<CallsList>(*this)) {}

RoomLeftBarPanel::~RoomLeftBarPanel() {
    // topChanged captures a raw pointer to this bar; left set, the next change of the top panel
    // would call into a destroyed object.
    if (room_.sidePanels) room_.sidePanels->topChanged = nullptr;
}

std::string RoomLeftBarPanel::returnStringWithTime(const std::string& time,
                                                   const std::string& content) {
    if (time.empty()) return "<font color='#ffffff'>" + content + "</font>";
    return "<font color='#ffffff'><span> <font color='#ff0000'>" + time +
           "&nbsp;&nbsp;</span></font>" + content + "</font>";
}

// Gives null before the bar is built or when the tag belongs to no button, so callers test the
// result.
std::shared_ptr<Button> RoomLeftBarPanel::leftBarButton(int tag) const {
    if (!leftBarView_) return nullptr;
    return std::dynamic_pointer_cast<Button>(leftBarView_->viewWithTag(tag));
}

void RoomLeftBarPanel::initLeftBar(Hooks hooks) {
    hooks_ = std::move(hooks);
    RoomLeftBarPanel* self = this;
    const double u = room_.u;
    // Four equal slots down the bar: with S = 320 the pitch is 60, and the calls button (i = 2)
    // starts at 120.
    const double pitch = (room_.S - 80) / 4;
    leftBarView_ = std::make_shared<View>(Rect{0, 20, u, room_.S - 80});
    leftBarView_->setBackgroundColor(Color::rgb(20, 26, 32));
    if (auto host = room_.view()) host->addSubview(leftBarView_);
    // Row 0 uses just its second name: the analyst button's normal face is his picture, set by
    // refreshAnalyst.
    static const char* const kFaces[4][2] = {{"", "ic_click_headimg_bg"},
                                             {"duihua_nor", "duihua_press"},
                                             {"handan_nor", "handan_press"},
                                             {"qianbao_nor", "qianbao_press"}};
    static const char* const kNames[4] = {"分析师", "聊天", "喊单", "钱包"};
    for (int i = 0; i < 4; ++i) {
        auto button = std::make_shared<Button>(Rect{0, i * pitch, u, u});
        // Tags run on from the analyst's in the order of these tables. actionLeftBar and
        // refreshMarks turn a tag back into an index by subtraction, so the order and the tag
        // constants must change together.
        button->setTag(kAnalystButtonTag + i);
        button->setBackgroundColor(Color::clear());
        button->setAccessibilityLabel(kNames[i]);
        if (i == 0) {
            button->setImage(kFaces[0][1], ControlStateSelected);
            button->setClipsToBounds(true);
        } else {
            button->setImage(kFaces[i][0]);
            button->setImage(kFaces[i][1], ControlStateHighlighted);
            button->setImage(kFaces[i][1], ControlStateSelected);
        }
        button->addAction(
            ControlEventTouchUpInside,
            [self](Control& c) { self->actionLeftBar(static_cast<Button&>(c)); }, this);
        // Only the chat and the calls get a red dot. It is a child of its button, near the top
        // right corner, and stays hidden until something new arrives.
        if (i == 1 || i == 2) {
            auto dot = std::make_shared<ImageView>(Rect{u - 20, 0, 10, 10});
            dot->setBackgroundColor(Color::rgb(252, 13, 27));
            dot->setCornerRadius(5);
            dot->setHidden(true);
            button->addSubview(dot);
            (i == 1 ? msgNew_ : forecastNew_) = dot;
        }
        leftBarView_->addSubview(button);
    }
    chatButton_ = leftBarButton(kChatButtonTag);
    // The card does not exist yet, so this call fills the button alone; initLeftBarPopView calls
    // it again for the card.
    refreshAnalyst();
}

void RoomLeftBarPanel::refreshAnalyst() {
    if (auto head = leftBarButton(kAnalystButtonTag))
        head->setImageWithURL(room_.row->stringForKey("AnalystHeadImg"), ControlStateNormal,
                              Image::named("touxiang.png"));
    if (!bigHeadImage_) return;
    if (auto picture =
            std::dynamic_pointer_cast<Button>(bigHeadImage_->viewWithTag(kCardPictureTag))) {
        const std::string url = room_.row->stringForKey("AnalystOrgHeadImg");
        // An empty address clears the picture; otherwise the previous analyst's would stay on the
        // card.
        if (url.empty())
            picture->setBackgroundImage(ImagePtr());
        else
            picture->setBackgroundImageWithURL(url);
    }
    if (auto name = std::dynamic_pointer_cast<Label>(bigHeadImage_->viewWithTag(kCardNameTag)))
        name->setText(room_.row->stringForKey("AnalystNickName"));
}

void RoomLeftBarPanel::initLeftBarPopView(double followWidth) {
    // Two container sizes: a square for the analyst card and a wide one for the lists. With S =
    // 320, L = 568 and u = 45, side is 160 and wide is about 348.67.
    const double side = (room_.S - 80) * 2 / 3;
    const double wide = (room_.L - room_.u) * 2 / 3;
    // Starts one width left of the edge, out of sight, until showPopView slides it in.
    popbgView_ = std::make_shared<View>(Rect{-side, 20, side, side});
    if (auto host = room_.view()) host->addSubview(popbgView_);

    // Both background pieces start without a size; layoutPop gives them theirs.
    topBgImg_ = std::make_shared<ImageView>(Rect{});
    topBgImg_->setImage(Image::named("Shoutsingle_on_bg_01")->stretchable({20, 20, 20, 20}));
    topBgImg_->setBackgroundColor(Color::clear());
    bottomBgImg_ = std::make_shared<ImageView>(Rect{});
    bottomBgImg_->setImage(Image::named("Shoutsingle_down_bg_02")->stretchable({20, 20, 20, 20}));
    bottomBgImg_->setBackgroundColor(Color::clear());
    popbgView_->addSubview(topBgImg_);
    popbgView_->addSubview(bottomBgImg_);

    // The analyst card: his large picture with his name on a dark strip.
    bigHeadImage_ = std::make_shared<View>(Rect{15, 4, side - 20, side - 10});
    bigHeadImage_->setBackgroundColor(Color::clear());
    bigHeadImage_->setCornerRadius(7);
    bigHeadImage_->setClipsToBounds(true);
    const Size card = bigHeadImage_->frame().size;
    auto picture = std::make_shared<Button>(Rect{0, 0, card.width, card.height});
    picture->setTag(kCardPictureTag);
    picture->setCornerRadius(7);
    picture->setBorderWidth(1);
    picture->setClipsToBounds(true);
    picture->setBackgroundColor(Color::clear());
    // A button only for its background image from an address; it takes no touches.
    picture->setUserInteractionEnabled(false);
    bigHeadImage_->addSubview(picture);
    auto strip = std::make_shared<View>(Rect{0, card.height - 40, card.width, 40});
    strip->setBackgroundColor(Color::black());
    strip->setAlpha(0.5);
    bigHeadImage_->addSubview(strip);
    auto name =
        std::make_shared<Label>(Rect{5, card.height - 40, card.width - followWidth - 5, 40});
    name->setTag(kCardNameTag);
    name->setTextColor(Color::white());
    name->setFont(Font::system(12));
    name->setAdjustsFontSizeToFitWidth(true);
    bigHeadImage_->addSubview(name);
    popbgView_->addSubview(bigHeadImage_);
    refreshAnalyst();

    // The calls table, its empty text and the chat share this rectangle, and actionLeftBar shows
    // one of them at a time. For S = 320 it is 280 high in a container of 300, which leaves 10
    // above and below.
    const Rect list{25, 10, wide - 35, room_.S - 40};
    foreCastTable_ = std::make_shared<TableView>(list);
    foreCastTable_->setHidden(true);
    foreCastTable_->setBackgroundColor(Color::clear());
    foreCastTable_->separatorStyle = TableViewCellSeparatorStyle::None;
    foreCastTable_->setDataSource(std::static_pointer_cast<TableViewDataSource>(calls_));
    foreCastTable_->setDelegate(std::static_pointer_cast<TableViewDelegate>(calls_));
    popbgView_->addSubview(foreCastTable_);

    noForeCast_ = std::make_shared<Label>(list);
    noForeCast_->setHidden(true);
    noForeCast_->setBackgroundColor(Color::clear());
    noForeCast_->setTextColor(Color::white());
    noForeCast_->setFont(Font::boldSystem(20));
    noForeCast_->setTextAlignment(TextAlignment::Center);
    noForeCast_->setText("还没有喊单哦~");
    popbgView_->addSubview(noForeCast_);

    chat_.build(list, popbgView_);
    layoutPop(0, true);

    RoomLeftBarPanel* self = this;
    // A closed container stays in the room's view, merely slid out, so the panels have to ask
    // isShowPop_ whether it counts as open.
    room_.sidePanels->add(popbgView_, [self] { return self->isShowPop_; });
    room_.sidePanels->topChanged = [self] { self->refreshMarks(); };
}

// The two background pieces meet at the pressed button's centre. For the chat (index 1) with S =
// 320 and u = 45 the seam is 22.5 + 60 = 82.5, which leaves the lower piece 217.5 of the 300.
void RoomLeftBarPanel::layoutPop(int index, bool square) {
    const double S = room_.S;
    Rect frame = popbgView_->frame();
    frame.size = square ? Size{(S - 80) * 2 / 3, (S - 80) * 2 / 3}
                        : Size{(room_.L - room_.u) * 2 / 3, S - 20};
    popbgView_->setFrame(frame);
    const double seam = room_.u / 2 + index * (S - 80) / 4;
    topBgImg_->setFrame({0, 0, frame.width(), seam});
    bottomBgImg_->setFrame({0, seam, frame.width(), frame.height() - seam});
}

void RoomLeftBarPanel::actionLeftBar(Button& sender) {
    auto& panels = *room_.sidePanels;
    // Handled before the radio code, so opening the wallet leaves isShowPop_ and leftBarSelectTag_
    // alone and the container stays open underneath.
    if (sender.tag() == kWalletButtonTag) {
        auto host = room_.view();
        if (!host) return;
        if (auto open = walletShown()) {
            // One panel only: the one there comes back over the others.
            panels.raise(open);
            return;
        }
        // Asked only when no wallet panel is there; one already open is raised without this test.
        if (!RoomIdentity::isLoggedIn()) {
            room_.askForLogin();
            return;
        }
        if (auto wallet = RoomMoneyPacketMaker::make({room_.u, 20, room_.L - room_.u, room_.S - 20},
                                                     hooks_.wallet)) {
            // walletShown finds the panel by this tag, which is what keeps a second press from
            // making another.
            wallet->setTag(kWalletPanelTag);
            host->addSubview(wallet);
            // Held weakly, so the side panels' question does not keep a closed wallet alive; once
            // it is gone or hidden the answer is no.
            std::weak_ptr<View> weak = wallet;
            panels.add(wallet, [weak] {
                auto w = weak.lock();
                return w && !w->isHidden();
            });
            panels.changed();
        }
        return;
    }
    const int index = sender.tag() - kAnalystButtonTag;
    // Must be worked out before the next line overwrites the selection, or a press on another
    // button would look like a second press on the open one. With the chat open (1), a press on
    // the calls (2) gives false and the contents are swapped.
    const bool showing = isShowPop_ && leftBarSelectTag_ == index;
    leftBarSelectTag_ = index;
    if (showing && panels.isOnTop(*popbgView_)) {
        // The pop view on top, its button marked: the press slides it away.
        showPopView(false);
        return;
    }
    // Skipped when this view is open but covered by another panel: its contents are still in
    // place, so it is only raised and the calls are not loaded again.
    if (!showing) {
        const bool analyst = sender.tag() == kAnalystButtonTag;
        const bool calls = sender.tag() == kCallsButtonTag;
        const bool chat = sender.tag() == kChatButtonTag;
        bigHeadImage_->setHidden(!analyst);
        chat_.table()->setHidden(!chat);
        // The empty text stays away until the table next asks for its row count;
        // numberOfRowsInSection then decides, from the hidden states set here.
        noForeCast_->setHidden(true);
        foreCastTable_->setHidden(!calls);
        if (calls) {
            forecastNew_->setHidden(true);
            sentRequestForeCast(hooks_.analystId ? hooks_.analystId() : std::string());
        }
        if (chat) msgNew_->setHidden(true);
        layoutPop(leftBarSelectTag_, analyst);
    }
    showPopView(true);
    // Opened last (or opened again while another panel lay over it): over the others.
    panels.raise(popbgView_);
}

// With the wallet hidden, the subviews are searched from the last to the first for the form
// standing in for it; if there is none, the hidden wallet itself is returned.
std::shared_ptr<View> RoomLeftBarPanel::walletShown() const {
    auto host = room_.view();
    if (!host) return nullptr;
    auto wallet = host->viewWithTag(kWalletPanelTag);
    if (!wallet || !wallet->isHidden()) return wallet;
    // Hidden: the red-packet form opened from it stands in its place.
    for (auto it = host->subviews().rbegin(); it != host->subviews().rend(); ++it)
        if (std::dynamic_pointer_cast<RoomAnalystList>(*it)) return *it;
    return wallet;
}

// Works the marks out anew from the panel on top, so a container that is open but covered has no
// marked button.
void RoomLeftBarPanel::refreshMarks() {
    auto top = room_.sidePanels->top();
    const bool popOnTop = top && top == popbgView_;
    for (int tag = kAnalystButtonTag; tag <= kCallsButtonTag; ++tag)
        if (auto button = leftBarButton(tag))
            button->setSelected(popOnTop && isShowPop_ &&
                                leftBarSelectTag_ == tag - kAnalystButtonTag);
    // The test for null matters: with no panel on top and no wallet, both sides would be null and
    // equal, and the button would be marked.
    if (auto wallet = leftBarButton(kWalletButtonTag))
        wallet->setSelected(top && top == walletShown());
}

void RoomLeftBarPanel::showPopView(bool show) {
    auto pop = popbgView_;
    if (show) {
        isShowPop_ = true;
        const double x = room_.u;
        // The animation holds the view itself, not the bar, and changes just the origin, so the
        // size from layoutPop is kept.
        Animation::animate(0.25, [pop, x] {
            Rect f = pop->frame();
            f.origin = {x, 20};
            pop->setFrame(f);
        });
        if (hooks_.popShown) hooks_.popShown();
    } else {
        isShowPop_ = false;
        Animation::animate(0.25, [pop] {
            Rect f = pop->frame();
            // Moves out by its own width, so either size ends fully past the edge: -160 for the
            // square, about -348.67 for the wide one.
            f.origin.x = -f.width();
            pop->setFrame(f);
        });
        setNoSele();
        // The text field leaves with the container, so it gives up the keyboard.
        chat_.table()->messageTextField->resignFirstResponder();
        if (hooks_.popHidden) hooks_.popHidden();
    }
    // Comes last because the panels' question reads isShowPop_, which must already hold its new
    // value.
    room_.sidePanels->changed();
}

void RoomLeftBarPanel::setNoSele() {
    for (int tag = kAnalystButtonTag; tag <= kCallsButtonTag; ++tag)
        if (auto button = leftBarButton(tag)) button->setSelected(false);
}

// Does nothing before the bar is built, and does not look at whether the chat is open.
void RoomLeftBarPanel::markNewMessage() {
    if (msgNew_) msgNew_->setHidden(false);
}

void RoomLeftBarPanel::sentRequestForeCast(const std::string& analystId) {
    auto params = Dictionary::make(
        {{"PageIndex", Value("1")}, {"OwnerId", Value(analystId)}, {"OrganId", Value(0)}});
    // The answer can arrive after the bar is gone. This token expires with the bar and is tested
    // before self is touched.
    std::weak_ptr<int> alive = alive_;
    RoomLeftBarPanel* self = this;
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "190360",
        [alive, self](const Value& reply) {
            if (alive.expired() || !reply.isDict()) return;
            const Value& data = reply.objectForKey("Data");
            // Only a list replaces the rows; a reply without one, or a failed request, leaves the
            // old rows standing. The reply's "Code" is not looked at.
            if (!data.isList()) return;
            // A mutable copy, since recvForecast inserts into this list.
            self->foreCastData_ = data.asList()->mutableCopy();
            if (self->foreCastTable_) self->foreCastTable_->reloadData();
        },
        [](const Status&) {});
}

// Needs both init methods to have run, as it uses the dot and the table directly.
void RoomLeftBarPanel::recvForecast(const Notification& n) {
    if (!n.object.isDict()) return;
    foreCastData_->insertObject(n.object, 0);
    // Index 2 is the calls button (1361 - 1359). The dot stays off while the calls are the open
    // view, even under another panel.
    if (!(isShowPop_ && leftBarSelectTag_ == 2)) forecastNew_->setHidden(false);
    foreCastTable_->reloadData();
}

// --- The calls list ---

int RoomLeftBarPanel::numberOfRowsInSection(TableView&, int) {
    const int count = int(foreCastData_->count());
    // The row count query also settles the empty text: it shows only when there are no rows and
    // both the chat and the analyst card are hidden, so an empty reply arriving after a switch to
    // the chat does not write over it.
    noForeCast_->setHidden(!(count == 0 && chat_.table()->isHidden() && bigHeadImage_->isHidden()));
    return count;
}

double RoomLeftBarPanel::heightForRowAtIndexPath(TableView& table, const IndexPath& ip) {
    // Same width as the cell's text label, so the lines wrap alike and the height fits them.
    RichTextLabel measure(Rect{0, 0, table.frame().width() - 100, 500});
    measure.setMarkup(callsMarkup(*foreCastData_->objectAtIndex(size_t(ip.row)).asDict()));
    return measure.optimumSize().height + 20;
}

std::shared_ptr<TableViewCell> RoomLeftBarPanel::cellForRowAtIndexPath(TableView& table,
                                                                       const IndexPath& ip) {
    const double width = table.frame().width() - 100;
    auto cell = table.dequeueReusableCell("IntoTalkCell");
    // Labels are made once per cell and tagged; the code below refills them for new and reused
    // cells alike.
    if (!cell) {
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Value2, "IntoTalkCell");
        cell->setBackgroundColor(Color::clear());
        cell->selectionStyle = TableViewCellSelectionStyle::None;
        auto time = std::make_shared<Label>(Rect{10, 10, 80, 20});
        time->setTag(kCallsTimeTag);
        time->setTextColor(Color::lightGray());
        time->setFont(Font::system(12));
        auto title = std::make_shared<Label>(Rect{80, 10, width, 20});
        title->setTag(kCallsTitleTag);
        title->setTextColor(Color::white());
        title->setFont(Font::system(15));
        auto content = std::make_shared<RichTextLabel>(Rect{80, 30, width, 500});
        content->setTag(kCallsContentTag);
        cell->contentView().addSubview(time);
        cell->contentView().addSubview(title);
        cell->contentView().addSubview(content);
    }
    const Dict row = foreCastData_->objectAtIndex(size_t(ip.row)).asDict();
    if (!row) return cell;
    auto& content = cell->contentView();
    if (auto time = std::dynamic_pointer_cast<Label>(content.viewWithTag(kCallsTimeTag))) {
        // A call without a time shows none (not the first day of 1970).
        const std::string added = shownText(row->objectForKey("AddTime"));
        time->setText(added.empty() ? std::string() : Utils::calcCreateTime(added));
    }
    if (auto title = std::dynamic_pointer_cast<Label>(content.viewWithTag(kCallsTitleTag)))
        title->setText(shownText(row->objectForKey("Title")));
    if (auto text =
            std::dynamic_pointer_cast<RichTextLabel>(content.viewWithTag(kCallsContentTag))) {
        // The text starts under the title: the label takes the height its lines need.
        text->setFrame({80, 30, width, 500});
        // A reused label still has its former row's height, so it is first set back to 500 and cut
        // to the needed height only once the new markup is in.
        text->setMarkup(callsMarkup(*row));
        text->setFrame({80, 30, width, text->optimumSize().height});
    }
    return cell;
}
