// The live room's state pushes: likes, room statistics and listeners, the broadcast's start,
// pause and end, its play time, the analyst's pictures and forecasts, and the analyst's
// profile that a start in an audio room brings.
#include <algorithm>

#include "core/net/RequestManage.h"
#include "core/ui/WDAlert.h"
#include "core/util/Utils.h"
#include "platform/render/Image.h"
#include "room/LookLineNewViewController.h"
#include "room/TopAndBottomView.h"

using namespace platform;

namespace {

// A member of a kind-1 envelope's pair text; missing: empty.
std::string envelopeMember(const Value& envelope, const std::string& key) {
    return Utils::componString(envelope.objectForKey("Json").description(), key);
}

int envelopeNumber(const Value& envelope, const std::string& key) {
    return Value(envelopeMember(envelope, key)).intValue();
}

}  // namespace

void LookLineNewViewController::zanCount(const Notification& n) {
    if (!n.object.isDict() || !isThisRoom(n.object)) return;
    MendView->zanLabel->setText(std::to_string(envelopeNumber(n.object, "count")));
}

void LookLineNewViewController::initPlayDetail(const Notification& n) {
    if (!n.object.isDict() || !isThisRoom(n.object)) return;
    const int command = n.object.objectForKey("SendCommand").intValue();
    if (command == 18) {
        MendView->zanLabel->setText(std::to_string(envelopeNumber(n.object, "praises")));
        MendView->listenPersonCount->setText(std::to_string(envelopeNumber(n.object, "lineuses")));
        MendView->shareButton->setTitle(" " + std::to_string(envelopeNumber(n.object, "shares")));
    } else if (command == 9) {
        const int now = Value(MendView->listenPersonCount->text()).intValue();
        // The count of listeners never goes below none.
        const int next = envelopeNumber(n.object, "status") == 101 ? now + 1 : std::max(now - 1, 0);
        MendView->listenPersonCount->setText(std::to_string(next));
    }
}

void LookLineNewViewController::playClose(const Notification& n) {
    if (!n.object.isDict() || !isThisRoom(n.object)) return;
    const int active = envelopeNumber(n.object, "active");
    const int mode = envelopeNumber(n.object, "mode");
    context_.row->setObject(Value(mode), "mode");
    if (active == 2) {
        if (mode == 1) {
            playMovies();
            MtopView->categoryLabel->setText("超清直播");
        } else {
            if (vPlayer) vPlayer->setHidden(true);
            openVoice();
            anayId = envelopeMember(n.object, "operatorId");
            getAnayInfo(anayId);
            sentRequestForeCast(anayId);
            MendView->playNowTime->setHidden(false);
            MendView->soundButton->setHidden(false);
        }
    } else if (active == 4) {
        deleteVoice();
    } else if (active == 12) {
        deleteVoice();
        WDAlert::showAlertWithMessage("直播已经结束", 1.5, view());
        if (mMPayer && mMPayer->isPlaying()) {
            mMPayer->pause();
            mMPayer->reset();
            showStageNotice(kStreamEndedText);
        }
    }
}

std::optional<LookLineNewViewController::PlayTime> LookLineNewViewController::readPlayTime(
    const Bytes& body) {
    if (body.size() < 2) return std::nullopt;
    const size_t n = (size_t(body[0]) << 8) | body[1];
    if (body.size() < n + 10) return std::nullopt;
    PlayTime out;
    out.text.assign(body.begin() + 2, body.begin() + 2 + long(n));
    uint64_t room = 0;
    for (size_t i = n + 2; i < n + 10; ++i) room = (room << 8) | body[i];
    out.room = int64_t(room);
    return out;
}

void LookLineNewViewController::viewPlayTime(const Notification& n) {
    if (!n.object.isData()) return;
    const auto time = readPlayTime(n.object.data());
    // The whole room number must match: a room whose low half is the same is another room.
    if (!time || std::to_string(time->room) != context_.roomId) return;
    MendView->playNowTime->setText(time->text);
}

void LookLineNewViewController::recvPicture(const Notification& n) {
    // A push whose bytes made no picture leaves the stage as it is.
    auto picture = n.object.object<Image>();
    if (!picture) return;
    topImgView->setImage(picture);
    topImgView->setHidden(false);
    MtopView->categoryLabel->setText("直播");
}

void LookLineNewViewController::hidePicture() {
    topImgView->setHidden(true);
    if (topHDImgView) topHDImgView->setHidden(true);
    if (!market_->kindType.empty())
        MtopView->categoryLabel->setText("品种:" + market_->kindType + " " + market_->zhouqiType);
    if (isVideoRoom()) MtopView->categoryLabel->setText("超清直播");
}

void LookLineNewViewController::getAnayInfo(const std::string& analystId) {
    std::weak_ptr<LookLineNewViewController> weak =
        std::static_pointer_cast<LookLineNewViewController>(shared_from_this());
    RequestManage::requestWithParams(
        Dictionary::make({{"UId", Value(analystId)}}), RequestManage::endpointURL(), "110061",
        [weak, analystId](const Value& reply) {
            auto self = weak.lock();
            if (!self || !reply.isDict()) return;
            const Value& data = reply.objectForKey("Data");
            if (!data.isList() || data.asList()->count() == 0) return;
            const Value& record = data.asList()->objectAtIndex(0);
            if (!record.isDict()) return;
            auto& row = self->context_.row;
            row->setObject(Value(analystId), "AnalystId");
            row->setObject(record.objectForKey("PrxHeadImg"), "AnalystOrgHeadImg");
            row->setObject(record.objectForKey("NickName"), "AnalystNickName");
            row->setObject(record.objectForKey("HeadImg"), "AnalystHeadImg");
            self->refreshAnalyst();
        },
        [](const Status&) {});
}
