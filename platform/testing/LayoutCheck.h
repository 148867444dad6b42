// LayoutCheck: what a user would call a broken screen, measured on the window's drawing (a
// RecordingGraphicsContext, which knows which view drew each text and picture): text cut or
// drawn taller than its view, text over other text or over a control's picture, text or a
// control partly outside the window, text or a control partly under an opaque view drawn
// later (a bar, a panel), pictures drawn as the neutral placeholder, and a multi-line input
// being typed in whose caret's line is scrolled out of its view. Used by the crawler
// and by screen tests; main thread.
//
//   for (const auto& f : checkLayout(window)) ADD_FAILURE() << f.describe();
#pragma once

#include <string>
#include <vector>

namespace platform {

class View;
class Window;

struct LayoutFault {
    enum class Kind {
        TextCut,
        TextOverText,
        TextOverControl,
        OutsideWindow,
        UnderView,
        Placeholder,
        // The text input being typed in does not show the line with its caret (the end of
        // its text).
        CaretOutOfView
    };
    Kind kind = Kind::TextCut;
    // The page (controller class) the faulty view belongs to, the view's class and what it
    // shows, and what it collides with: stable texts for reports and allow-lists.
    std::string page;
    std::string subject;
    std::string other;

    static const char* kindName(Kind k);
    std::string describe() const;
};

// The faults of the window as drawn now (one per subject and kind).
std::vector<LayoutFault> checkLayout(Window& window);

// A demangled class name (typeid(x).name()), for reports.
std::string demangledName(const char* mangled);
std::string viewTypeName(const View& v);
// The class of the controller whose view holds v ("-" when none).
std::string pageNameOf(const View& v);

}  // namespace platform
