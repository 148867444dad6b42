/*
 * Fills one handler table by passing it to each family's register function in turn.
 */
#include "service/handlers/Handlers.h"

namespace service {

// A register function that is declared but not called here still builds, yet its handlers stay out
// of the table.
void registerAllHandlers(HandlerTable& table) {
    registerStartupHandlers(table);
    // The handler added here stores the identity that connectionIdentity() looks up among open
    // main-link connections.
    registerLinkHandlers(table);
    registerRoomLinkHandlers(table);
    registerFollowHandlers(table);
    registerRoomHandlers(table);
    registerQuoteKindHandlers(table);
    // Adds both kinds of entry: four main-link packets through addPacket() and request 50544
    // through addRequest().
    registerMarketHandlers(table);
    registerAppHandlers(table);
    registerAnalystHandlers(table);
    registerAnalystRoomHandlers(table);
    registerForecastHandlers(table);
    registerMessageHandlers(table);
    registerGroupHandlers(table);
    registerNewsFlashListHandlers(table);
    registerAccountHandlers(table);
    registerRechargeHandlers(table);
    registerNewsCalendarHandlers(table);
    registerNewsScoopHandlers(table);
    registerRoomChatHandlers(table);
    registerRoomPacketHandlers(table);
    registerCallRobotHandlers(table);
    registerFollowedRoomHandlers(table);
    registerMarketListHandlers(table);
    registerBannerHandlers(table);
    registerOrganRoomHandlers(table);
    registerCollectHandlers(table);
    registerWalletHandlers(table);
}

}  // namespace service
