// RoomPasswordPanel: the "进入密码" panel shown over a page before a room with an entry
// password opens, on a dimmed cover that keeps every touch from the page under it
// (ModalCover). "确定" hands the typed password (when not empty) to onConfirm; either button
// then removes the panel with its cover. Used by the room lists through RoomEntry. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

class RoomPasswordPanel : public platform::View {
  public:
    RoomPasswordPanel();

    std::function<void(const std::string& password)> onConfirm;

    const std::shared_ptr<platform::TextField>& field() const { return field_; }
    void confirm();
    void cancel();
    const char* className() const override { return "RoomPasswordPanel"; }

  private:
    std::shared_ptr<platform::Label> title_;
    std::shared_ptr<platform::TextField> field_;
    std::shared_ptr<platform::Button> cancelButton_;
    std::shared_ptr<platform::Button> okButton_;
};
