// The live room's state pushes that concern several of its panels: the broadcast's start,
// pause and end, the analyst's pictures, and the analyst's profile that a start in an audio
// room brings.
#include "core/net/RequestManage.h"
#include "core/ui/WDAlert.h"
#include "core/util/Utils.h"
#include "room/LookLineNewViewController.h"
#include "room/TopAndBottomView.h"

using namespace platform;

namespace {

// A member of a kind-1 envelope's pair text; missing: empty.
std::string envelopeMember(const Value& envelope, const std::string& key) {
    // "Json" holds text rather than a nested object, so it is taken out as a string first and then
    // searched for the key.
    return Utils::componString(envelope.objectForKey("Json").description(), key);
}

int envelopeNumber(const Value& envelope, const std::string& key) {
    // Numbers travel quoted in the pair text, as in 'active':'2', hence the member is read as text
    // and converted here.
    return Value(envelopeMember(envelope, key)).intValue();
}

}  // namespace

void LookLineNewViewController::playClose(const Notification& n) {
    if (!n.object.isDict() || !isThisRoom(n.object)) return;
    const int active = envelopeNumber(n.object, "active");
    const int mode = envelopeNumber(n.object, "mode");
    // Stored before active is looked at, so pause and end pushes update the row's mode as well as
    // starts.
    context_.row->setObject(Value(mode), "mode");
    if (active == 2) {
        if (mode == 1) {
            playMovies();
            bars_->top()->categoryLabel->setText("超清直播");
        } else {
            // Every start whose mode is not 1 lands here. With mode 0 and operatorId 2002, anayId
            // becomes 2002 first, and the profile and the forecasts are then requested for that
            // analyst.
            stage_->startAudioBroadcast();
            anayId = envelopeMember(n.object, "operatorId");
            getAnayInfo(anayId);
            sentRequestForeCast(anayId);
            bars_->showAudioControls(true);
        }
    } else if (active == 4) {
        deleteVoice();
    } else if (active == 12) {
        deleteVoice();
        WDAlert::showAlertWithMessage("直播已经结束", 1.5, view());
        stage_->broadcastEnded();
    }
}

void LookLineNewViewController::recvPicture(const Notification& n) {
    if (stage_->recvPicture(n)) bars_->top()->categoryLabel->setText("直播");
}

void LookLineNewViewController::hidePicture() {
    stage_->hidePicture();
    const auto& top = bars_->top();
    if (!market_->kindType.empty())
        top->categoryLabel->setText("品种:" + market_->kindType + " " + market_->zhouqiType);
    // Runs after the chart label so that it wins in a video room. Elsewhere an empty kindType
    // leaves the label as it was.
    if (isVideoRoom()) top->categoryLabel->setText("超清直播");
}

void LookLineNewViewController::getAnayInfo(const std::string& analystId) {
    // The reply may arrive after the room is gone, so the callback holds it weakly and gives up
    // when lock() yields nothing.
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
            // Reached only when "Data" is a list starting with a dictionary; otherwise the row
            // keeps the previous analyst. The id written is the one asked for, not one read from
            // the reply.
            row->setObject(Value(analystId), "AnalystId");
            row->setObject(record.objectForKey("PrxHeadImg"), "AnalystOrgHeadImg");
            row->setObject(record.objectForKey("NickName"), "AnalystNickName");
            row->setObject(record.objectForKey("HeadImg"), "AnalystHeadImg");
            self->refreshAnalyst();
        },
        [](const Status&) {});
}
