/*
 * Runs the start-up requests as a chain: the reply handlers for the addresses and the guest
 * identity start the next step, and the user defaults carry the results between steps. Both must
 * be stored before initTcp opens the links and asks for the lists. From there the room and
 * category requests go out without waiting for each other, and the category reply stops the
 * time-out timer.
 */
#include "core/net/InitDataClass.h"

#include "core/net/CommonObject.h"
#include "core/net/NetReport.h"
#include "core/net/RequestManage.h"
#include "core/net/TcpObject.h"
#include "core/store/SaveRoom.h"
#include "core/util/Notifications.h"
#include "core/util/Utils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

namespace {

platform::UserDefaults& defaults() {
    return platform::UserDefaults::standardUserDefaults();
}

// Reads a setting as text whether it was saved as a string or a number. A missing value or another
// type gives an empty string, which callers take as not set.
std::string storedText(std::string_view key) {
    const platform::Value v = defaults().objectForKey(key);
    if (v.isString()) return v.string();
    if (v.isNumber()) return v.description();
    return {};
}

// "host:port" into two settings; a value without ":" is skipped.
void storeAddress(const std::string& value, const char* hostKey, const char* portKey) {
    const size_t colon = value.find(':');
    if (colon == std::string::npos) {
        platform::logf("service address for %s has no port; kept the stored one", hostKey);
        return;
    }
    // The split is at the first colon and both halves are saved as text: "host:9000" has its colon
    // at index 4, giving "host" and "9000".
    defaults().setObject(platform::Value(value.substr(0, colon)), hostKey);
    defaults().setObject(platform::Value(value.substr(colon + 1)), portKey);
}

void storeServiceAddresses(const platform::Value& data) {
    if (!data.isList()) return;
    for (const platform::Value& record : *data.asList()) {
        const std::string key = record["Key"].string();
        const std::string value =
            record["Value"].isString() ? record["Value"].string() : record["Value"].description();
        if (key == "LIVE_SHARE_SERVICE") {
            storeAddress(value, "TCP_KLINE_HOST", "TCP_KLINE_PORT");
        } else if (key == "LIVE_SESSION_SERVICE") {
            storeAddress(value, "TCP_MESSAGE_HOST", "TCP_MESSAGE_PORT");
        } else if (key == "LIVE_AUDIO_SERVICE") {
            storeAddress(value, "TCP_AUDIO_HOST", "TCP_AUDIO_PORT");
        } else if (key == "IOS_ABOUT_URL") {
            defaults().setObject(platform::Value(value), "TCP_ABOUT_CENTER_HOST");
        } else if (key == "IOS_HELP_URL") {
            defaults().setObject(platform::Value(value), "TCP_HELP_CENTER_HOST");
        } else if (key == "IOS_FEEDBACK_URL") {
            defaults().setObject(platform::Value(value), "TCP_FEEDBACK_HOST");
        }
    }
}

}  // namespace

// Does nothing without a timer, so a run that began at initTcp after a login can end through it
// too.
void InitDataClass::stopTimer() {
    if (timerHud) timerHud->invalidate();
    timerHud.reset();
}

void InitDataClass::getUserHost() {
    NetReport::loading("请稍等...");
    stopTimer();
    std::weak_ptr<InitDataClass> weak = weak_from_this();
    // The object owns the timer, so a strong capture would tie the two in a cycle; with the weak
    // one a late firing finds no object and does nothing.
    timerHud = platform::Timer::scheduledTimer(kTimeout, false, [weak] {
        if (auto self = weak.lock()) self->hideHud();
    });
    // Keeps the object alive until the reply even if its creator has let go; it must already be
    // held by a shared_ptr, as create() returns it.
    auto self = shared_from_this();
    RequestManage::requestWithParams(
        platform::Dictionary::make({{"IsFormal", "true"}}), RequestManage::endpointURL(), "90385",
        [self](const platform::Value& reply) {
            // A non-zero code leaves the stored addresses alone but does not end the chain; the
            // next step runs on the old ones.
            if (reply["Code"].intValue() == 0) {
                storeServiceAddresses(reply["Data"]);
                defaults().synchronize();
            }
            if (!storedText("TempUserId").empty()) {
                self->initTcp();
            } else {
                self->getTempUserId();
            }
        },
        nullptr);
}

void InitDataClass::getTempUserId() {
    auto self = shared_from_this();
    RequestManage::requestWithParams(
        platform::Dictionary::make({{"DeviceId", platform::Value(Utils::getNowTime())},
                                    {"ClientType", platform::Value("1500")}}),
        RequestManage::endpointURL(), "10014",
        [self](const platform::Value& reply) {
            const platform::Value& guest = reply["Data"].objectAtIndex(0);
            // Stored before initTcp, because fetchRooms reads TempUserId back as the owner when no
            // UserId is set.
            defaults().setObject(guest["UserId"], "TempUserId");
            defaults().setObject(guest["UserName"], "TempUserName");
            defaults().synchronize();
            self->initTcp();
        },
        nullptr);
}

void InitDataClass::initTcp() {
    CommonObject::sharedInstance()->initTcp();
    TcpObject::sharedInstance()->initOtherTcp();
    getMyLikeAnA();
    fetchRooms();
    requestQuoteKind();
}

void InitDataClass::getMyLikeAnA() {
    CommonObject::sharedInstance()->reloadLike();
}

void InitDataClass::fetchRooms() {
    std::string owner = storedText("UserId");
    if (owner.empty()) owner = storedText("TempUserId");
    RequestManage::requestWithParams(
        platform::Dictionary::make(
            {{"OwnerId", owner}, {"PageSize", "999999"}, {"PageIndex", "1"}}),
        RequestManage::endpointURL(), "32234",
        [](const platform::Value& reply) {
            (void)SaveRoom::saveAllRoom(reply["Data"].asList());
            NetReport::loaded();
        },
        nullptr);
}

void InitDataClass::requestQuoteKind() {
    auto self = shared_from_this();
    RequestManage::requestWithParams(
        platform::Dictionary::make({{"edittime", "0"}}), RequestManage::endpointURL(), "150624",
        [self](const platform::Value& reply) {
            // Only a dictionary reply posts finishLoading, and by then the timer is stopped, so
            // observers run with no time-out pending. Other replies just end the indicator and the
            // timer.
            if (reply.isDict()) {
                (void)SaveRoom::saveAllKind(reply["Data"].asList());
                NetReport::loaded();
                self->stopTimer();
                platform::NotificationCenter::defaultCenter().postNotificationName(
                    Notifications::finishLoading);
            } else {
                NetReport::loaded();
                self->stopTimer();
            }
        },
        nullptr);
}

// The one-shot timer has already fired, so its reference is dropped without invalidating it.
// Requests in flight are not cancelled here: a late reply still carries the chain on.
void InitDataClass::hideHud() {
    timerHud.reset();
    NetReport::loaded();
    NetReport::message("数据请求超时", 3);
}

void InitDataClass::login() {
    CommonObject::sharedInstance()->postData(CommonObject::identifyPacket());
}
