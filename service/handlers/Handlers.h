// Registration of every request and packet handler of the stand-in. To add a family: write
// handlers/<Family>Handlers.cpp with a register function, declare it here and call it from
// registerAllHandlers() in Handlers.cpp.
#pragma once

#include "service/HandlerTable.h"

namespace service {

void registerAllHandlers(HandlerTable& table);

void registerStartupHandlers(HandlerTable& table);    // 90385, 10014
void registerLinkHandlers(HandlerTable& table);       // identify 10001 on the main link
void registerFollowHandlers(HandlerTable& table);     // 150060
void registerRoomHandlers(HandlerTable& table);       // 32234
void registerQuoteKindHandlers(HandlerTable& table);  // 150624

}  // namespace service
