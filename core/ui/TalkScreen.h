// TalkScreen: what the analyst page hands the private chat page before pushing it: the peer's
// user id, head picture address and nickname (the page's title), and the conversation's room
// id ("" lets the chat page ask the service for it). The chat page implements it; the analyst
// page makes it through Pages ("TalkViewController"). Main thread.
#pragma once

#include <string>

class TalkScreen {
  public:
    virtual ~TalkScreen() = default;
    virtual void setTalkAnaId(const std::string& anaId) = 0;
    virtual void setAnaHeadImage(const std::string& address) = 0;
    virtual void setAnaHeadNickName(const std::string& nickName) = 0;
    virtual void setRoomId(const std::string& roomId) = 0;
};
