// The chat screen's list rows, voice recording and voice playback.
#include "core/ui/WDAlert.h"
#include "messages/IntoTalkCell.h"
#include "messages/TalkViewController.h"
#include "platform/render/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Screen.h"

using platform::Rect;

// ---- Rows ----

int TalkViewController::numberOfRowsInSection(platform::TableView&, int) {
    return int(talkArray.size());
}

std::shared_ptr<platform::TableViewCell> TalkViewController::cellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<IntoTalkCell>(
        table.dequeueReusableCell(IntoTalkCell::kReuseIdentifier));
    if (!cell) cell = IntoTalkCell::load();
    cell->selectionStyle = platform::TableViewCellSelectionStyle::None;
    // A row outside the list gets a cell without content or targets instead of a read past the end
    // of talkArray.
    if (ip.row < 0 || ip.row >= int(talkArray.size())) return cell;
    cell->configure(*talkArray[size_t(ip.row)], ip.row, isGroup);
    auto self = selfAs<TalkViewController>();
    // A reused cell still carries the targets of its earlier row. Left in place, they could make
    // one tap call playSound twice, and the second call would stop what the first had started. The
    // head's target is removed in private chats too, where none is added again.
    cell->rightButtomView->removeTarget(this);
    cell->leftButtomView->removeTarget(this);
    cell->leftHeadButton->removeTarget(this);
    // The right bubble belongs to the user's own rows, whose soundName is a file path; the left
    // one to received rows, whose soundName is Base64 text. Hence the two different actions.
    cell->rightButtomView->addTarget(self, &TalkViewController::playSound,
                                     platform::ControlEventTouchUpInside);
    cell->leftButtomView->addTarget(self, &TalkViewController::playSoundURL,
                                    platform::ControlEventTouchUpInside);
    if (isGroup)
        cell->leftHeadButton->addTarget(self, &TalkViewController::intoPerson,
                                        platform::ControlEventTouchUpInside);
    // The remembered row's waves keep moving while it plays, also in a new cell.
    if (playingIndexPath == ip.row && RecordAndPlayViewController::sharedInstance()->isPlaying()) {
        // An issend of "0" marks an own row, drawn on the right; any other or missing value counts
        // as received.
        const bool own = talkArray[size_t(ip.row)]->issend.value_or("") == "0";
        (own ? cell->rightAnimaImage : cell->leftAnimaImage)->startAnimating();
    }
    return cell;
}

double TalkViewController::heightForRowAtIndexPath(platform::TableView&,
                                                   const platform::IndexPath& ip) {
    if (ip.row < 0 || ip.row >= int(talkArray.size())) return 10;
    // Each row is laid out once, in a cell kept for that.
    if (rowHeights_.size() != talkArray.size()) rowHeights_.assign(talkArray.size(), -1);
    // A reference into the cache, so the assignment below stores the height. The cache is dropped
    // only when its size differs from the list's: code that replaces rows but keeps their number
    // has to clear rowHeights_ itself.
    double& height = rowHeights_[size_t(ip.row)];
    if (height >= 0) return height;
    if (!sizingCell_) sizingCell_ = IntoTalkCell::load();
    // Has to receive the same arguments as the visible cell in cellForRowAtIndexPath, or the
    // height would not fit what is shown. The 10 points added below are the gap between rows.
    sizingCell_->configure(*talkArray[size_t(ip.row)], ip.row, isGroup);
    height = sizingCell_->frame().size.height + 10;
    return height;
}

// Null before the table is made and whenever it gives no cell for the row, so callers have to
// check the result.
std::shared_ptr<IntoTalkCell> TalkViewController::cellOfRow(int row) const {
    if (!talkTableView) return nullptr;
    return std::dynamic_pointer_cast<IntoTalkCell>(
        talkTableView->cellForRowAtIndexPath(platform::IndexPath::forRow(row, 0)));
}

// Without a cell there is no wave to stop. A cell made later starts its wave only if its row is
// still the remembered one and the player is running.
void TalkViewController::stopWaves(int row, bool left, bool right) {
    auto cell = cellOfRow(row);
    if (!cell) return;
    if (left) cell->leftAnimaImage->stopAnimating();
    if (right) cell->rightAnimaImage->stopAnimating();
}

// ---- Input mode ----

void TalkViewController::TalkVideoChangeButton(platform::Button* sender) {
    if (!sender) return;
    // The tag names the current mode and a tap moves to the other: 26 becomes 27 and back. The
    // picture shows the mode the next tap leads to.
    if (sender->tag() == kTextModeTag) {
        sender->setTag(kVoiceModeTag);
        const double H = platform::Screen::main().size().height;
        auto bar = talkView;
        // Brings the bar back from its place above the keyboard: y 460 on a 568-point screen. The
        // block holds the bar itself, not the screen.
        platform::Animation::animate(0.3, [bar, H] {
            Rect b = bar->frame();
            b.origin.y = H - 108;
            bar->setFrame(b);
        });
        messageTextField->resignFirstResponder();
        sender->setImage("btn_chat_keyboard_normal.png");
        messageTextField->setHidden(true);
        sendMessageButton->setHidden(true);
        sendAudioButton->setHidden(false);
    } else {
        sender->setTag(kTextModeTag);
        sender->setImage("btn_chat_voice_normal.png");
        sendMessageButton->setHidden(false);
        messageTextField->setHidden(false);
        sendAudioButton->setHidden(true);
    }
}

// ---- Recording ----

void TalkViewController::recordButton() {
    voiceView->setHidden(false);
    // Stays true until sendVoice or cancelSendVoice ends the recording. The first of them clears
    // it, so the other returns without stopping the recorder again or sending anything.
    recording_ = true;
    RecordAndPlayViewController::sharedInstance()->recordStar();
}

void TalkViewController::cancelSendVoice() {
    voiceView->setHidden(true);
    if (!recording_) return;
    recording_ = false;
    RecordAndPlayViewController::sharedInstance()->recordStop();
}

void TalkViewController::sendVoice() {
    if (!recording_) return;
    recording_ = false;
    auto alert = WDAlert::shareAlert();
    alert->showLodingWithTitle("请稍后");
    voiceView->setHidden(true);
    auto recorder = RecordAndPlayViewController::sharedInstance();
    // The recorder has to stop before its Base64 text, path and time are read below. A hold of 2.5
    // seconds gives the soundTime "3".
    recorder->recordStop();
    // A recording that could not be converted has nothing to send.
    if (recorder->recordBase64String().empty()) {
        alert->hiddenHUD();
        return;
    }
    // Asked before anything is stored, so a refused recording leaves no row that looks sent.
    if (refusedWhileDown()) {
        alert->hiddenHUD();
        return;
    }
    PrivateData row;
    row.content = "";
    row.soundName = recorder->outPutFilePath();
    row.soundTime = std::to_string(recorder->recordTime());
    row.isvoice = "2";
    // Stored first because appendNewRows reads the new row back from the database. storeOwnRow
    // works on its own copy, so what it changes does not reach the row sent below.
    storeOwnRow(row);
    sendServiceWithMessage("voice", row);
    appendNewRows();
    alert->hiddenHUD();
}

// Each limit belongs to the band below it: 0.2 still gives amp1 with height 8, while 0.21 gives
// amp2 with height 19. The tests must run in rising order, and whatever exceeds 0.79 gets amp7.
TalkViewController::LevelBand TalkViewController::levelBand(double level) {
    if (level <= 0.2) return {"amp1.png", 8};
    if (level <= 0.235) return {"amp2.png", 19};
    if (level <= 0.27) return {"amp3.png", 30};
    if (level <= 0.48) return {"amp4.png", 42};
    if (level <= 0.69) return {"amp5.png", 53};
    if (level <= 0.79) return {"amp6.png", 65};
    return {"amp7.png", 76};
}

void TalkViewController::changeVoiceSound(double level) {
    if (!vioceImageView || !voiceView) return;
    const LevelBand band = levelBand(level);
    vioceImageView->setImage(platform::Image::named(band.image));
    Rect f = vioceImageView->frame();
    f.size.height = band.height;
    // Keeps the picture's bottom 33 points above the overlay's, so it grows upwards. In an overlay
    // 150 high, height 8 gives y 109 and height 76 gives y 41; both end at 117.
    f.origin.y = voiceView->frame().size.height - 33 - band.height;
    vioceImageView->setFrame(f);
}

// ---- Playback ----

void TalkViewController::playSoundURL(platform::Button* sender) {
    if (!sender) return;
    const int row = sender->tag() - IntoTalkCell::kVoiceBubbleTag;
    if (row < 0 || row >= int(talkArray.size())) return;
    auto player = RecordAndPlayViewController::sharedInstance();
    // A second tap on the playing row only stops it. The row stays remembered, but since the
    // player is no longer running, the next tap starts it again.
    if (playingIndexPath == row && player->isPlaying()) {
        player->playerStop();
        stopWaves(row, true, true);
        return;
    }
    // Both waves: the row played before may be the user's own.
    if (playingIndexPath) stopWaves(*playingIndexPath, true, true);
    player->playerStop();
    player->playBase64File(talkArray[size_t(row)]->soundName.value_or(""));
    if (auto cell = cellOfRow(row)) cell->leftAnimaImage->startAnimating();
    // Set last, so that a recordOver arriving while the earlier playback is being stopped cannot
    // clear the new row.
    playingIndexPath = row;
}

// Follows the steps of playSoundURL for the user's own rows, but hands the player a file path and
// moves the right wave.
void TalkViewController::playSound(platform::Button* sender) {
    if (!sender) return;
    const int row = sender->tag() - IntoTalkCell::kVoiceBubbleTag;
    if (row < 0 || row >= int(talkArray.size())) return;
    auto player = RecordAndPlayViewController::sharedInstance();
    if (playingIndexPath == row && player->isPlaying()) {
        player->playerStop();
        stopWaves(row, true, true);
        return;
    }
    if (playingIndexPath) stopWaves(*playingIndexPath, true, true);
    player->playerStop();
    player->playerStart(talkArray[size_t(row)]->soundName.value_or(""));
    if (auto cell = cellOfRow(row)) cell->rightAnimaImage->startAnimating();
    playingIndexPath = row;
}

// Forgets the row as well as stopping its waves, so a later playback does not treat it as the one
// to stop.
void TalkViewController::recordOver() {
    if (playingIndexPath) stopWaves(*playingIndexPath, true, true);
    playingIndexPath.reset();
}
