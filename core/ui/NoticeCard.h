// NoticeCard: the card a room's notice is read on, 260 x 200 points: "公告" in white on a red
// strip, the notice text below it (not editable; a long one scrolls inside its area), a grey
// rule and the close button at the foot. The live room slides it up over the stage; the room
// lists lay it over the page. Whoever makes it places it and wires the close button.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"

struct NoticeCard {
    std::shared_ptr<platform::View> card;
    std::shared_ptr<platform::TextView> text;
    std::shared_ptr<platform::Button> close;

    // A white card at origin with the notice text; the close button carries closeLabel as
    // its accessibility label.
    static NoticeCard make(platform::Point origin, const std::string& notice,
                           const std::string& closeLabel);
};
