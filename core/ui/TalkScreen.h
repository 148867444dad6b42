// TalkScreen: what an opener hands the chat screen before pushing it: the peer's (or group's)
// id, nickname and head image address, the conversation's room id when it is known, and, for
// a group, the group flag and the group's row. The chat screen (messages/) implements it;
// other subsystems (the analyst page) make the screen through Pages ("TalkViewController"),
// set these, hide the bottom bar and push it. Main thread.
#pragma once

#include <string>

#include "platform/foundation/Value.h"

class TalkScreen {
  public:
    virtual ~TalkScreen() = default;
    virtual void setTalkAnaId(const std::string& id) = 0;
    virtual void setAnaHeadNickName(const std::string& nickName) = 0;
    virtual void setAnaHeadImage(const std::string& address) = 0;
    // Empty for a private conversation whose room id is not known yet.
    virtual void setRoomId(const std::string& roomId) = 0;
    virtual void setIsGroup(bool group) = 0;
    // The group's row ("Id", "GroupName", ...), kept as the same shared dictionary.
    virtual void setGroupDict(const platform::Dict& group) = 0;
};
