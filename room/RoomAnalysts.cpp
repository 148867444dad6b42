/*
 * Asks for a room's analysts in one request and hands the list to the caller, who has to guard
 * against its own object being gone by then.
 */
#include "room/RoomAnalysts.h"

#include "core/net/RequestManage.h"
#include "core/ui/WDAlert.h"

using namespace platform;

void requestRoomAnalysts(const Value& analystId, const std::string& roomId,
                         std::function<void(const List&)> onList) {
    WDAlert::shareAlert()->showLodingWithTitle("");
    // Page 1 with this page size is the sole request, as no further pages are fetched.
    auto params = Dictionary::make({{"OwnerId", analystId},
                                    {"PageIndex", Value(1)},
                                    {"PageSize", Value(999999)},
                                    {"RoomId", Value(roomId)}});
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "32218",
        [onList = std::move(onList)](const Value& reply) {
            // The type is checked as well as the code, so onList gets a real list, which may be
            // empty.
            if (reply["Code"].intValue() != 0 || !reply["Data"].isList()) return;
            onList(reply["Data"].asList());
        },
        [](const Status&) {}, [] { WDAlert::shareAlert()->hiddenHUD(); });
}
