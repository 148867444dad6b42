// TypedRefusal: why the main link does not take a message the user typed now
// (CommonObject::typedRefusal), and what the chat screens (the room chat, private and group
// chats) say then. Main thread.
#pragma once

class TypedRefusal {
  public:
    enum class Reason {
        None,            // taken: sent, or kept to be sent
        TooManyWaiting,  // the link is coming back, and what waits for it is at its bound
        NetworkDown,     // the link was closed on purpose (the background) or never opened
    };

    // Said when a message is refused because too many wait for the link.
    static constexpr const char* kTooManyWaitingText = "网络未连接，待发送的消息太多，请稍后再发";
    // Said when a message is refused because the link is not there: what the app says
    // wherever the network is not reachable.
    static constexpr const char* kNetworkDownText = "网络不给力，请稍候再试！";

    // The text of a refusal; "" for None.
    static constexpr const char* textOf(Reason reason) {
        switch (reason) {
            case Reason::TooManyWaiting:
                return kTooManyWaitingText;
            case Reason::NetworkDown:
                return kNetworkDownText;
            case Reason::None:
                break;
        }
        return "";
    }
};
