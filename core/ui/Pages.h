// Pages: how a page opens a page that another subsystem builds. The opener asks by the page's
// class name ("LoginViewViewController", "LookLineNewViewController", ...); the composition
// root registers one maker per name at launch, so no subsystem includes a sibling's or a
// higher folder's headers. A page that needs more than its class (the room's number and row)
// is given it through a small interface of its own beside this one (RoomScreen). A name with
// no maker yields an empty page titled with the name, and a log line. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/ViewController.h"

class Pages {
  public:
    using Maker = std::function<std::shared_ptr<platform::ViewController>()>;

    // Registers (or replaces) the maker for a class name; an empty maker removes it.
    static void registerPage(const std::string& className, Maker maker);
    // Whether a maker is registered for the name.
    static bool isRegistered(const std::string& className);
    // A new page of the named class.
    static std::shared_ptr<platform::ViewController> make(const std::string& className);
    // Forgets every maker (tests).
    static void resetForTesting();
};
