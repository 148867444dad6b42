// RoomChatPanel: the live room's chat. It owns the chat list view (a GroupTalkView that the
// left bar's pop container shows), fills it from the "GROUNTALK" and "GROUNTALK_HISTORY"
// pushes of this room and sends the user's own text, voice and picture messages, which it
// shows at once without waiting for the server. A history that comes before the service has
// one of them (it went after the enter the history answers: typed while the link was down, or
// just after an enter) leaves it shown after the history's records (RoomChatSent says until
// when); once a history or the echo holds it, it shows once. The room screen makes it with the
// room's context and what it asks of the room, the left bar builds it into its pop container, and
// the screen forwards the pushes to it. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/ui/View.h"
#include "room/LiveMessageBody.h"
#include "room/RoomChatSent.h"
#include "room/RoomContext.h"

class GroupTalkView;

class RoomChatPanel {
  public:
    // What the chat asks of the rest of the room.
    struct Hooks {
        // The chat is the open pop view (a live message then needs no mark).
        std::function<bool()> isOpen;
        // Lights the left bar's new-message mark.
        std::function<void()> markNew;
        // The live audio goes off while a voice is recorded or played, and comes back after.
        std::function<void()> liveAudioOff;
        std::function<void()> liveAudioOn;
    };

    RoomChatPanel(const RoomContext& room, Hooks hooks) : room_(room), hooks_(std::move(hooks)) {}
    ~RoomChatPanel();

    // Builds the chat list, hidden, with the given frame in the container (which moves up
    // with the keyboard), and adds it there.
    void build(const platform::Rect& frame, const std::shared_ptr<platform::View>& container);

    // "GROUNTALK": appends the live messages (the echo of one's own is dropped).
    void groupTalkRecevice(const platform::Notification& n);
    // "GROUNTALK_HISTORY": the history replaces the list. What the user sent that it does not
    // hold yet, and pictures still uploading, stay after it (see RoomChatSent).
    void groupTalkHistoryRecevice(const platform::Notification& n);
    // The send button: a guest gets the login page, an empty or blank text a toast.
    void groupTalkSend();
    // Empty, or spaces alone (blanks, tabs, full-width and no-break spaces): a text that says
    // nothing, which the send button refuses. A line break is a text of its own.
    [[nodiscard]] static bool isBlank(const std::string& text);
    // Sends and shows a text message (any text). While the main link cannot take it (too many
    // wait for it) a toast says so and the text stays in the field; so for the others.
    void sendMessage(const std::string& text);
    // Sends and shows a voice message (AMR bytes, whole seconds).
    void sendVoice(const platform::Bytes& amr, int seconds);
    // A placeholder row (index past the list: appended, not sent) or the uploaded picture
    // in place of the row at index (sent; refused, the placeholder goes).
    void sendPictureImgUrl(const std::string& thumb, const std::string& full, int index);

    // The chat list view; null before build.
    const std::shared_ptr<GroupTalkView>& table() const { return groupTalkTable_; }
    // The user's messages sent that no history or echo has been seen to hold yet.
    size_t waitingForHistory() const { return sent_.waiting(); }

  private:
    std::shared_ptr<LiveMessageBody> ownRecord(int pattern) const;
    // False, with a toast, when the main link can take no more typed messages now.
    [[nodiscard]] bool postChat(const std::shared_ptr<LiveMessageBody>& body);

    const RoomContext& room_;
    Hooks hooks_;
    std::shared_ptr<GroupTalkView> groupTalkTable_;
    RoomChatSent sent_;
};
