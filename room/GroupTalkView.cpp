/*
 * Runs the room's chat panel: the message list, the input bar for text, voice and pictures, the
 * recording overlay and the picture upload. Records enter groupTalkArray, and reloadAndScrollToEnd
 * then brings the table up to date by comparing the list with shownRows_, the rows the table last
 * received. What the user does leaves through optional hooks such as sendButtonAction and
 * sendPictureAction, called if set. Row heights are remembered per record in heights_, and
 * uploads_ ties each running upload to its record, so both survive rows moving. Create the view
 * with initWithFrame, which also runs build.
 */
#include "room/GroupTalkView.h"

#include <algorithm>

#include "core/net/RequestManage.h"
#include "core/ui/LoginPage.h"
#include "core/ui/Pages.h"
#include "core/ui/WDAlert.h"
#include "core/ui/XXNavigationController.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Log.h"
#include "platform/net/ImageLoader.h"
#include "platform/render/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Gestures.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ViewController.h"
#include "room/CropTestViewController.h"
#include "room/GroupTalkCell.h"
#include "room/RoomIdentity.h"

using namespace platform;

namespace {

constexpr double kOverlaySide = 140;
constexpr int kLevelImageTag = 209;
// The input's text from its left and right border, in points.
constexpr double kTextInset = 9;

void outlineControl(View& v) {
    v.setBorderColor(Color::lightGray());
    v.setBorderWidth(1);
}

}  // namespace

// Construction takes two steps because build needs shared_from_this, which works only once a
// shared pointer owns the view, so not inside the constructor.
std::shared_ptr<GroupTalkView> GroupTalkView::initWithFrame(const Rect& frame) {
    auto view = std::make_shared<GroupTalkView>(frame);
    view->build();
    return view;
}

GroupTalkView::GroupTalkView(const Rect& frame) : View(frame) {}

// The keyboard observers hold a plain pointer to this view; left registered, they would call into
// a destroyed object.
GroupTalkView::~GroupTalkView() {
    NotificationCenter::defaultCenter().removeObserver(observerOwner_);
}

// Callbacks of the controls made here capture a plain pointer, as the view owns those controls.
// Delegates and data sources get weak pointers instead, so that no child keeps its parent alive.
void GroupTalkView::build() {
    auto self = std::static_pointer_cast<GroupTalkView>(shared_from_this());
    GroupTalkView* me = this;
    const double W = bounds().width(), H = bounds().height();
    auto voice = RecordAndPlayViewController::sharedInstance();
    voice->initRecord();
    voice->setRecordDelegate(std::weak_ptr<RecordAndPlayViewControllerDelegate>(self));
    groupTalkArray.clear();
    setBackgroundColor(Color::clear());

    groupTalkTable = std::make_shared<TableView>(Rect{0, 0, W, H - kInputBarHeight});
    groupTalkTable->setBackgroundColor(Color::clear());
    groupTalkTable->separatorStyle = TableViewCellSeparatorStyle::None;
    // A bubble shows its record alone: rows moved up by the ones dropped keep their cells.
    groupTalkTable->asksAgainForMovedRows = false;
    groupTalkTable->setDataSource(std::weak_ptr<TableViewDataSource>(self));
    groupTalkTable->setDelegate(std::weak_ptr<TableViewDelegate>(self));
    addSubview(groupTalkTable);

    inputBar = std::make_shared<View>(Rect{0, H - kInputBarHeight, W, kInputBarHeight});
    inputBar->setBackgroundColor(Color::rgb(232, 232, 232));
    inputBar->setUserInteractionEnabled(true);
    // A tap on the bar ends editing, except on the text view itself, which it starts.
    auto barTap = std::make_shared<TapGesture>([me](GestureRecognizer& g) {
        // In voice mode the text view is hidden and does not count, so a tap at its place ends
        // editing too.
        const auto& field = me->messageTextField;
        if (field && !field->isHidden() && field->bounds().contains(g.locationInView(field.get())))
            return;
        me->endEditing(true);
    });
    // The bar's controls still get their touches.
    barTap->setCancelsTouchesInView(false);
    inputBar->addGestureRecognizer(barTap);
    addSubview(inputBar);

    // The picture shows the mode a press leads to: the microphone side while typing, the keyboard
    // while selected, that is in voice mode.
    actionBtn = std::make_shared<Button>(Rect{0, 0, 30, 44});
    actionBtn->setImage("voice_nor_btn");
    actionBtn->setImage("keyboard_nor_btn", ControlStateSelected);
    actionBtn->setSelected(false);
    actionBtn->addAction(
        ControlEventTouchUpInside, [me](Control& c) { me->actionButton(static_cast<Button&>(c)); },
        this);
    pictureBtn = std::make_shared<Button>(Rect{30, 0, 30, 44});
    pictureBtn->setImage("picture_nor_btn");
    pictureBtn->setImage("picture_press_btn", ControlStateSelected);
    pictureBtn->addAction(
        ControlEventTouchUpInside, [me](Control&) { me->getphoto(); }, this);

    // On a 320-point panel the text view runs from 60 to 245 and the send button from 250 to 300.
    messageTextField = std::make_shared<TextView>(Rect{60, 5, W - 135, 34});
    outlineControl(*messageTextField);
    messageTextField->setCornerRadius(5);
    messageTextField->font = Font::system(18);
    // The text stands clear of the rounded border.
    messageTextField->textContainerInset.left = kTextInset;
    messageTextField->textContainerInset.right = kTextInset;
    messageTextField->setBackgroundColor(Color::white());
    messageTextField->setDelegate(std::weak_ptr<TextViewDelegate>(self));
    messageTextField->setTag(kMessageFieldTag);

    sendButton = std::make_shared<Button>(Rect{W - 70, 5, 50, 34});
    outlineControl(*sendButton);
    sendButton->setCornerRadius(5);
    sendButton->setBackgroundColor(Color::clear());
    sendButton->setTitle("发送");
    sendButton->setTitleColor(Color::black());
    sendButton->titleLabel().setFont(Font::system(14));
    // Starts disabled because the text view starts empty; textViewDidChange keeps the two in step
    // from then on.
    sendButton->setEnabled(false);
    sendButton->addAction(
        ControlEventTouchUpInside,
        [me](Control& c) { me->sendButtonPressed(static_cast<Button&>(c)); }, this);

    // Runs from 60 to the right edge, over both the text view and the send button. Pressing starts
    // a recording, letting go on the button sends it, and letting go outside cancels it.
    recordBtn = std::make_shared<Button>(Rect{60, 5, W - 60, 34});
    recordBtn->setBackgroundColor(Color::white());
    outlineControl(*recordBtn);
    recordBtn->setTitle("按下开始录音");
    recordBtn->setTitleColor(Color::darkGray());
    recordBtn->setHidden(true);
    recordBtn->addAction(
        ControlEventTouchDown, [me](Control& c) { me->beginRecord(static_cast<Button&>(c)); },
        this);
    recordBtn->addAction(
        ControlEventTouchUpInside, [me](Control& c) { me->sendRecord(static_cast<Button&>(c)); },
        this);
    recordBtn->addAction(
        ControlEventTouchUpOutside, [me](Control& c) { me->cancelSend(static_cast<Button&>(c)); },
        this);
    // The record button goes in last and so lies on top: actionButton hides the text view in voice
    // mode but not the send button, which is merely covered.
    for (const auto& v : std::vector<std::shared_ptr<View>>{actionBtn, pictureBtn, messageTextField,
                                                            sendButton, recordBtn})
        inputBar->addSubview(v);

    // The recording overlay: a dark plate, the microphone and the level picture.
    voiceView =
        std::make_shared<View>(Rect{(W - kOverlaySide) / 2, 50, kOverlaySide, kOverlaySide});
    voiceView->setBackgroundColor(Color::clear());
    auto plate = std::make_shared<View>(Rect{0, 0, kOverlaySide, kOverlaySide});
    // Opaque: the bubbles under it do not show through while the user records.
    plate->setBackgroundColor(Color::rgb(44, 44, 44));
    plate->setCornerRadius(8);
    voiceView->addSubview(plate);
    auto mic = std::make_shared<ImageView>(Rect{30, 34, 50, 50});
    mic->setImage(Image::named("talk_record_mic"));
    voiceView->addSubview(mic);
    // The picture starts at its lowest level, 8 high from y 99, so its bottom is at 107;
    // changeVoiceSound keeps that bottom line.
    auto level = std::make_shared<ImageView>(Rect{90, kOverlaySide - 33 - 8, 24, 8});
    level->setTag(kLevelImageTag);
    voiceView->addSubview(level);
    vioceImageView = std::dynamic_pointer_cast<ImageView>(voiceView->viewWithTag(kLevelImageTag));
    vioceImageView->setImage(Image::named("amp1.png"));
    voiceView->setHidden(true);
    // Added after the table and the bar, so that the overlay is drawn above the messages.
    addSubview(voiceView);

    // All three registrations share observerOwner_, so the destructor can drop them with one call.
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(observerOwner_, kKeyboardWillShowNotification,
                       [me](const Notification& n) { me->keyboardWillShowGroup(n); });
    center.addObserver(observerOwner_, kKeyboardWillChangeFrameNotification,
                       [me](const Notification& n) { me->keyboardWillChangeGroup(n); });
    center.addObserver(observerOwner_, kKeyboardWillHideNotification,
                       [me](const Notification& n) { me->keyboardWillHideGroup(n); });
}

// --- The chat list ---

void GroupTalkView::appendRecords(const std::vector<std::shared_ptr<LiveMessageBody>>& records) {
    // Adds the records at the end, then drops the oldest ones beyond kMaxRows. The table is not
    // touched here; until reloadAndScrollToEnd runs, it still shows the earlier rows.
    groupTalkArray.insert(groupTalkArray.end(), records.begin(), records.end());
    if (groupTalkArray.size() > kMaxRows) {
        const size_t drop = groupTalkArray.size() - kMaxRows;
        // The heights are keyed by record address, so they are removed while the list still holds
        // the records.
        for (size_t i = 0; i < drop; ++i) heights_.erase(groupTalkArray[i].get());
        groupTalkArray.erase(groupTalkArray.begin(), groupTalkArray.begin() + long(drop));
        // The playing row moved up with the list (or is gone).
        if (playingIndexPath) {
            // With 3 rows dropped, playing row 5 becomes 2, while row 1 would become -2 and is
            // forgotten.
            const int moved = *playingIndexPath - int(drop);
            playingIndexPath = moved >= 0 ? std::optional<int>(moved) : std::nullopt;
        }
    }
}

void GroupTalkView::reloadAndScrollToEnd(bool animated) {
    // Heights of records no longer listed (a history push replaced the list) are let go.
    if (heights_.size() > 2 * groupTalkArray.size() + 16) {
        // With 100 rows listed the sweep starts only beyond 216 remembered heights, so most
        // reloads skip its cost. Only entries for listed records are carried over.
        std::unordered_map<const LiveMessageBody*, RowHeight> kept;
        for (const auto& r : groupTalkArray)
            if (auto it = heights_.find(r.get()); it != heights_.end()) kept.insert(*it);
        heights_.swap(kept);
    }
    // The table has to know the new rows before it can be asked to scroll to the last of them.
    syncTable();
    if (groupTalkArray.size() >= 2)
        groupTalkTable->scrollToRowAtIndexPath(IndexPath::forRow(int(groupTalkArray.size()) - 1, 0),
                                               TableViewScrollPosition::Bottom, animated);
}

// Turns the difference between the rows shown and the present list into deletions and insertions,
// so unchanged rows keep their cells. Records are compared by identity, not content. From a, b, c
// to b, c, d, row 0 is deleted and row 2 inserted.
void GroupTalkView::syncTable() {
    const auto& now = groupTalkArray;
    const auto& was = shownRows_;
    // Where the list now starts among the rows shown: the rows above it were dropped.
    size_t dropped = was.size();
    // An empty list leaves dropped at the full count, so every shown row is deleted below and none
    // is added.
    if (!now.empty()) {
        auto at = std::find(was.begin(), was.end(), now.front());
        dropped = size_t(at - was.begin());
    }
    if (!groupTalkTable->hasLoadedData() ||
        (!now.empty() && dropped == was.size() && !was.empty())) {
        // Not shown yet, or a list that starts with none of the rows shown.
        groupTalkTable->reloadData();
        // shownRows_ has to equal what the table was last given on both ways out; the next
        // comparison builds its row numbers on it.
        shownRows_ = now;
        return;
    }
    // Deletions count in the old rows and insertions in the new ones, hence dropped + i for the
    // first and plain i for the second. Replacing the second of three rows, with none dropped,
    // deletes row 1 and inserts row 1.
    std::vector<IndexPath> gone, added;
    for (size_t i = 0; i < dropped; ++i) gone.push_back(IndexPath::forRow(int(i), 0));
    // The rows shown from the new first record onwards. They are compared pairwise with the list;
    // a surplus on the old side is deleted and one on the new side inserted.
    const size_t stayed = was.size() - dropped;
    for (size_t i = 0; i < std::min(stayed, now.size()); ++i) {
        if (was[dropped + i] == now[i]) continue;
        // Replaced in place (a picture's placeholder by the picture).
        gone.push_back(IndexPath::forRow(int(dropped + i), 0));
        added.push_back(IndexPath::forRow(int(i), 0));
    }
    for (size_t i = now.size(); i < stayed; ++i)
        gone.push_back(IndexPath::forRow(int(dropped + i), 0));
    for (size_t i = stayed; i < now.size(); ++i) added.push_back(IndexPath::forRow(int(i), 0));
    groupTalkTable->beginUpdates();
    groupTalkTable->deleteRowsAtIndexPaths(gone, TableViewRowAnimation::None);
    groupTalkTable->insertRowsAtIndexPaths(added, TableViewRowAnimation::None);
    groupTalkTable->endUpdates();
    shownRows_ = now;
}

// --- Table ---

int GroupTalkView::numberOfRowsInSection(TableView&, int) {
    return int(groupTalkArray.size());
}

// The row must lie within groupTalkArray, since it is used unchecked.
std::shared_ptr<GroupTalkCell> GroupTalkView::cellFor(int row) {
    auto cell = std::dynamic_pointer_cast<GroupTalkCell>(
        groupTalkTable->dequeueReusableCell(GroupTalkCell::kReuseIdentifier));
    // load has already run awakeFromNib, so a new cell and a reused one are equally ready for
    // initCell.
    if (!cell) cell = GroupTalkCell::load(bounds().width());
    cell->selectionStyle = TableViewCellSelectionStyle::None;
    cell->setBackgroundView(std::make_shared<View>());
    cell->setBackgroundColor(Color::clear());
    GroupTalkView* me = this;
    cell->showImageAction = [me](const std::string& address) { me->showPicture(address); };
    cell->initCell(groupTalkArray[size_t(row)]);
    const auto& record = groupTalkArray[size_t(row)];
    // The layout just done also gives the height, so a later question about this row needs no
    // sizing cell.
    heights_[record.get()] = {record, cell->height()};
    return cell;
}

// The map's key is a bare address, which a new record may get after an old one is freed. Comparing
// the weak pointer with the record asked about keeps such a newcomer from inheriting the old
// height.
std::optional<double> GroupTalkView::knownHeight(
    const std::shared_ptr<LiveMessageBody>& record) const {
    auto it = heights_.find(record.get());
    if (it == heights_.end() || it->second.record.lock() != record) return std::nullopt;
    return it->second.height;
}

std::shared_ptr<TableViewCell> GroupTalkView::cellForRowAtIndexPath(TableView&,
                                                                    const IndexPath& ip) {
    return cellFor(ip.row);
}

double GroupTalkView::heightForRowAtIndexPath(TableView&, const IndexPath& ip) {
    // A row outside the list has no height; without this check the access below would run past the
    // array.
    if (ip.row < 0 || size_t(ip.row) >= groupTalkArray.size()) return 0;
    const auto& record = groupTalkArray[size_t(ip.row)];
    if (auto known = knownHeight(record)) return *known;
    // Laid out once in a cell of its own, then remembered.
    if (!sizingCell_) sizingCell_ = GroupTalkCell::load(bounds().width());
    sizingCell_->initCell(record);
    heights_[record.get()] = {record, sizingCell_->height()};
    return sizingCell_->height();
}

// Stops both sides without asking whose message it was, since only one of them can have been
// started. If the table has no cell for the row there is nothing to stop. playingIndexPath stays
// set.
void GroupTalkView::stopWaves() {
    if (!playingIndexPath) return;
    if (auto cell = std::dynamic_pointer_cast<GroupTalkCell>(
            groupTalkTable->cellForRowAtIndexPath(IndexPath::forRow(*playingIndexPath, 0)))) {
        cell->leftAnimaImage->stopAnimating();
        cell->rightAnimaImage->stopAnimating();
    }
}

// A tap first ends a recording under way and the waves of the row played before, then acts only on
// voice rows: the row now playing is stopped, any other is started.
void GroupTalkView::didSelectRowAtIndexPath(TableView&, const IndexPath& ip) {
    auto voice = RecordAndPlayViewController::sharedInstance();
    // Only a recording under way is stopped: stopping converts the last recording again.
    if (recording_) {
        recording_ = false;
        voice->recordStop();
        voiceView->setHidden(true);
    }
    // Must come before playingIndexPath changes, as it finds the cell to calm by the old value.
    stopWaves();
    if (ip.row < 0 || size_t(ip.row) >= groupTalkArray.size()) return;
    const auto& record = groupTalkArray[size_t(ip.row)];
    if (record->pattern != 2) return;
    // Both tests are needed: playingIndexPath keeps its value after playback ends, so the row
    // number alone does not show that a voice is running.
    if (voice->isPlaying() && playingIndexPath == ip.row) {
        voice->playerStop();
        if (stopVoice) stopVoice();
        return;
    }
    // The wave starts on the side the message lies on; a row without a cell still plays, just
    // without animation.
    if (auto cell =
            std::dynamic_pointer_cast<GroupTalkCell>(groupTalkTable->cellForRowAtIndexPath(ip)))
        (record->status == "0" ? cell->rightAnimaImage : cell->leftAnimaImage)->startAnimating();
    voice->playerStartWithData(record->voiceData);
    if (playVioce) playVioce();
    playingIndexPath = ip.row;
}

void GroupTalkView::recordOver() {
    stopWaves();
    if (stopVoice) stopVoice();
}

// --- Text ---

bool GroupTalkView::shouldChangeTextInRange(TextView&, TextRange, const std::string&) {
    // Return is a new line of the message. Editing goes on after it: the keys typed next
    // belong to the same message (a keyboard of keys would otherwise type into nothing).
    return true;
}

void GroupTalkView::textViewDidChange(TextView& view) {
    sendButton->setEnabled(!view.text().empty());
}

void GroupTalkView::sendButtonPressed(Button&) {
    // The hook gets no text, so it must run while messageTextField still holds the message;
    // clearing first would leave it nothing to read.
    if (sendButtonAction) sendButtonAction();
    endEditing(true);
    messageTextField->setText("");
    // Set directly, so the state does not depend on whether setText reports a change.
    sendButton->setEnabled(false);
}

// --- Voice ---

void GroupTalkView::actionButton(Button& sender) {
    // Selected means voice mode. The record button and the text view share one place in the bar,
    // so exactly one of them is shown after each press.
    sender.setSelected(!sender.isSelected());
    recordBtn->setHidden(!sender.isSelected());
    messageTextField->setHidden(sender.isSelected());
}

void GroupTalkView::beginRecord(Button&) {
    voiceView->setHidden(false);
    // Lets didSelectRowAtIndexPath tell a running recording from a finished one.
    recording_ = true;
    RecordAndPlayViewController::sharedInstance()->recordStar();
    if (beginRecordAction) beginRecordAction();
}

void GroupTalkView::sendRecord(Button&) {
    recording_ = false;
    // The recorder is stopped before the hook is told, so the hook meets a finished recording.
    RecordAndPlayViewController::sharedInstance()->recordStop();
    voiceView->setHidden(true);
    if (sendRecordAction) sendRecordAction();
}

// Stops exactly as sendRecord does. Only the hook differs, so it is up to cancelAction's owner
// that nothing is sent.
void GroupTalkView::cancelSend(Button&) {
    recording_ = false;
    RecordAndPlayViewController::sharedInstance()->recordStop();
    voiceView->setHidden(true);
    if (cancelAction) cancelAction();
}

// Upper limits belong to their band: 0.235 still gives amp2.png, while 0.3 gives amp4.png at a
// height of 42. Zero and negative levels fall into the first band, and everything above 0.79 into
// the last.
GroupTalkView::LevelBand GroupTalkView::levelBand(double level) {
    if (level <= 0.2) return {"amp1.png", 8};
    if (level <= 0.235) return {"amp2.png", 19};
    if (level <= 0.27) return {"amp3.png", 30};
    if (level <= 0.48) return {"amp4.png", 42};
    if (level <= 0.69) return {"amp5.png", 53};
    if (level <= 0.79) return {"amp6.png", 65};
    return {"amp7.png", 76};
}

void GroupTalkView::changeVoiceSound(double level) {
    const LevelBand band = levelBand(level);
    vioceImageView->setImage(Image::named(band.image));
    Rect f = vioceImageView->frame();
    f.size.height = band.height;
    // The bottom stays at 140 - 33 = 107 while the height changes: a band of 42 starts at 65, one
    // of 8 at 99, so the bar seems to grow upwards.
    f.origin.y = voiceView->frame().height() - 33 - band.height;
    vioceImageView->setFrame(f);
}

// --- Keyboard ---

void GroupTalkView::moveBottomView(double y) {
    // bottomView is held weakly, so without it there is nothing to move. The animation captures
    // the locked pointer, which keeps the view alive while its frame is changed.
    auto moved = bottomView.lock();
    if (!moved) return;
    Animation::animate(0.25, [moved, y] {
        Rect f = moved->frame();
        f.origin.y = y;
        moved->setFrame(f);
    });
}

void GroupTalkView::keyboardWillShowGroup(const Notification& n) {
    // While the keyboard is up the mode cannot be switched; keyboardWillHideGroup brings the
    // button back.
    actionBtn->setHidden(true);
    keyboardWillChangeGroup(n);
}

void GroupTalkView::keyboardWillChangeGroup(const Notification& n) {
    const Rect end = Keyboard::endFrame(n.userInfo);
    // The shorter side is taken as the keyboard's height, which also holds if the rectangle
    // arrives with its sides swapped. A 320 by 216 keyboard moves the panel to -196; 20 is its
    // place at rest.
    moveBottomView(20 - std::min(end.height(), end.width()));
    // The list's top goes up out of sight with the panel: its newest messages, at its end,
    // stay in view above the input.
    if (!groupTalkArray.empty())
        groupTalkTable->scrollToRowAtIndexPath(IndexPath::forRow(int(groupTalkArray.size()) - 1, 0),
                                               TableViewScrollPosition::Bottom, false);
}

void GroupTalkView::keyboardWillHideGroup(const Notification&) {
    actionBtn->setHidden(false);
    moveBottomView(20);
}

// --- Pictures ---

void GroupTalkView::getphoto() {
    // Outside a controller's view there is nobody to present a page, so the press is ignored.
    auto owner = viewController();
    if (!owner) return;
    if (!RoomIdentity::isLoggedIn()) {
        // The upload needs a user: a guest gets the login page, as the other send paths do.
        auto login = Pages::make("LoginViewViewController");
        // The delegate is set only on a page that is a LoginPage; an owner that is no
        // LoginPageDelegate gives a null pointer here.
        if (auto page = std::dynamic_pointer_cast<LoginPage>(login))
            page->setDelegete(std::dynamic_pointer_cast<LoginPageDelegate>(owner));
        owner->presentViewController(std::make_shared<XXNavigationController>(login), true);
        return;
    }
    // Kept in a member because cropDone has to close it later, after the crop page has finished.
    picker = std::make_shared<ImagePickerController>();
    picker->sourceType = ImagePickerSourceType::PhotoLibrary;
    // Asks for every type the library offers, videos included, so the finish callback has to cope
    // with a choice that has no image.
    picker->mediaTypes = ImagePickerController::availableMediaTypesForSourceType(
        ImagePickerSourceType::PhotoLibrary);
    picker->allowsEditing = false;
    picker->setDelegate(
        std::dynamic_pointer_cast<ImagePickerControllerDelegate>(shared_from_this()));
    owner->presentViewController(picker, true);
    Application::shared().setStatusBarStyle(StatusBarStyle::Default);
}

void GroupTalkView::imagePickerControllerDidCancel(ImagePickerController& p) {
    p.dismissViewController(true);
    picker.reset();
}

void GroupTalkView::imagePickerControllerDidFinishPickingMediaWithInfo(
    ImagePickerController& p, const ImagePickerMediaInfo& info) {
    ImagePtr image = info.editedImage ? info.editedImage : info.originalImage;
    if (!image) return;  // a video: the picker stays open
    auto crop = std::make_shared<CropTestViewController>();
    crop->setShowImage(image);
    // The crop page may outlive this view. The weak pointer is tested before the plain one is
    // used, so a late answer is dropped.
    GroupTalkView* me = this;
    auto alive = std::weak_ptr<Responder>(shared_from_this());
    crop->setSendAction([me, alive](const ImagePtr& cropped) {
        if (alive.lock()) me->cropDone(cropped);
    });
    // The crop page is pushed inside the picker, so dismissing the picker in cropDone closes both.
    p.pushViewController(crop, true);
}

// A null image means nothing is uploaded, but the picker is closed all the same.
void GroupTalkView::cropDone(const ImagePtr& cropped) {
    if (cropped) {
        const auto jpeg = cropped->encodeJpeg(int(kJpegQuality * 100));
        chengeUserHeadBase64(Base64::encode(Bytes(jpeg.begin(), jpeg.end())));
    }
    // The local copy keeps the picker alive through its dismissal while the member is already
    // empty.
    if (auto open = picker) {
        picker.reset();
        open->dismissViewController(
            true, [] { Application::shared().setStatusBarStyle(StatusBarStyle::LightContent); });
    }
}

// Shows a placeholder row at once, then uploads. The first sendPictureAction call, with empty
// addresses, is expected to append that row before it returns; the second, after the reply, names
// the row to fill with the real addresses.
void GroupTalkView::chengeUserHeadBase64(const std::string& base64) {
    // The list length is just a starting point: with 40 rows the tag is 40, or 41 if an upload
    // with tag 40 is still running.
    long long tag = (long long)groupTalkArray.size();
    // Two uploads under way never share a tag (the list may stay at its row limit).
    while (uploads_.count(tag)) ++tag;
    const size_t before = groupTalkArray.size();
    if (sendPictureAction) sendPictureAction("", "", int(before));
    std::weak_ptr<LiveMessageBody> placeholder;
    // Read only after the hook has run, since the placeholder is the row it has just added. A weak
    // pointer is enough: a row dropped from the list need not be kept for its upload.
    if (!groupTalkArray.empty()) placeholder = groupTalkArray.back();
    // The raw JPEG bytes are kept to be shown later under the addresses the service returns; text
    // that cannot be decoded leaves them empty and skips that step.
    const auto picture = Base64::decode(base64);
    // Entered before the request goes out, so that a reply finds it however soon it comes.
    uploads_[tag] = {placeholder, picture ? std::string(picture->begin(), picture->end()) : ""};

    auto params = Dictionary::make({{"userId", Value(RoomIdentity::userId())},
                                    {"orgImg", Value(base64)},
                                    {"tag", Value(tag)}});
    GroupTalkView* me = this;
    auto alive = std::weak_ptr<Responder>(shared_from_this());
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "110205",
        [me, alive, tag](const Value& reply) {
            // The request can outlast the panel, and me may be used only after this test.
            if (!alive.lock()) return;
            if (reply.objectForKey("Code").intValue() != 0) {
                // The entry is removed on refusal too; otherwise isUploading would go on reporting
                // the row as busy.
                me->uploads_.erase(tag);
                WDAlert::showAlertWithMessage("发送失败", 1);
                return;
            }
            const Value& row = reply.objectForKey("Data").objectAtIndex(0);
            const long long answered = row.objectForKey("tag").integerValue();
            auto it = me->uploads_.find(answered);
            // The reply is matched by the tag it carries, and a tag with no upload waiting is
            // ignored.
            if (it == me->uploads_.end()) return;
            auto record = it->second.row.lock();
            // Record and bytes are taken out before the erase, which ends the life of the entry
            // they come from.
            const std::string picture = std::move(it->second.picture);
            me->uploads_.erase(it);
            // The reply goes to the row it was started for, wherever that row is now.
            const auto& rows = me->groupTalkArray;
            // Looks the record up by identity, because trimming may have moved it: a placeholder
            // added at 40 is at 37 after three rows were dropped. A record already freed is null,
            // and the next test sorts that out.
            auto at = std::find(rows.begin(), rows.end(), record);
            if (!record || at == rows.end()) {
                logf("picture upload %lld: its row is gone", answered);
                return;
            }
            const std::string thumb = row.objectForKey("img").description();
            const std::string full = row.objectForKey("orgimg").description();
            // A name the service gave before (it may count its names again from the start)
            // must not show the picture once loaded under it: both show the one sent.
            if (!picture.empty()) {
                auto& loader = ImageLoader::shared();
                loader.replace(thumb, picture);
                if (full != thumb) loader.replace(full, picture);
            }
            if (me->sendPictureAction) me->sendPictureAction(thumb, full, int(at - rows.begin()));
        },
        [me, alive, tag](const Status&) {
            // A transport failure leaves the placeholder as it is.
            if (alive.lock()) me->uploads_.erase(tag);
        });
}

bool GroupTalkView::isUploading(const std::shared_ptr<LiveMessageBody>& row) const {
    // Needed for correctness: an upload whose row is gone locks to null and would otherwise match
    // a null argument.
    if (!row) return false;
    return std::any_of(uploads_.begin(), uploads_.end(),
                       [&](const auto& upload) { return upload.second.row.lock() == row; });
}

// Lays the full-size picture over the panel with a margin of 10 points, so 300 wide on a 320-point
// panel; the loading picture stands in at first. A tap on it takes it away.
void GroupTalkView::showPicture(const std::string& address) {
    const double W = bounds().width(), H = bounds().height();
    fullPicture = std::make_shared<ImageView>(Rect{10, 10, W - 20, H - 20});
    fullPicture->setContentMode(ContentMode::ScaleAspectFit);
    fullPicture->setImageWithURL(address, Image::named("loadpicture"));
    fullPicture->setUserInteractionEnabled(true);
    // The gesture belongs to the picture view, so it holds that view weakly; a shared pointer
    // would make the two keep each other alive.
    std::weak_ptr<ImageView> shown = fullPicture;
    GroupTalkView* me = this;
    fullPicture->addGestureRecognizer(std::make_shared<TapGesture>([me, shown](GestureRecognizer&) {
        if (auto v = shown.lock()) v->removeFromSuperview();
        // The member is cleared only if it still points to the tapped picture, so a newer one
        // opened meanwhile is kept.
        if (me->fullPicture == shown.lock()) me->fullPicture.reset();
    }));
    addSubview(fullPicture);
}
