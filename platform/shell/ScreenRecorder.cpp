/*
 * Samples the key window on a timer that re-arms itself: start() runs the first tick, and each
 * tick schedules the next until stop() cancels it. A tick turns what is shown into a string key
 * and compares it with two remembered keys, the one being timed and the one last written. Once a
 * new key has held long enough, shot() writes the picture and records its path. A direct call to
 * shot() leaves both keys and the counter alone.
 */
#include "platform/shell/ScreenRecorder.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "platform/foundation/Log.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {

ScreenRecorder::ScreenRecorder(std::string dir, double scale)
    : dir_(std::move(dir)), scale_(scale) {}

ScreenRecorder::~ScreenRecorder() {
    stop();
}

void ScreenRecorder::start() {
    running_ = true;
    tick();
}

void ScreenRecorder::stop() {
    running_ = false;
    next_.cancel();
}

std::string ScreenRecorder::className(const ViewController& vc) {
    const char* mangled = typeid(vc).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // The demangled name is malloc'd and must be freed here; on failure it is null, which free()
    // accepts, and the mangled name is used.
    std::string name = (status == 0 && demangled) ? demangled : mangled;
    std::free(demangled);
    if (auto p = name.rfind("::"); p != std::string::npos) name = name.substr(p + 2);
    return name;
}

std::string ScreenRecorder::stateKey(Window& w) const {
    char buf[64];
    auto visible = w.visibleViewController();
    auto top = w.topPresentedController();
    std::snprintf(buf, sizeof buf, "%p/%p/%d", static_cast<void*>(visible.get()),
                  static_cast<void*>(top.get()), w.isLandscape() ? 1 : 0);
    return buf;
}

void ScreenRecorder::tick() {
    if (!running_) return;
    RunLoop& loop = RunLoop::main();
    if (auto w = Window::keyWindow()) {
        std::string key = stateKey(*w);
        MonoTime now = loop.clock().now();
        // A new key only starts the wait: a page first seen at 0.2 s is written no earlier than
        // 0.7 s. Going from A to B and back to A before B is written gives no second picture of A,
        // as shownKey_ still holds it.
        if (key != pendingKey_) {
            pendingKey_ = key;
            pendingSince_ = now;
        } else if (key != shownKey_ && now - pendingSince_ >= milliseconds(500)) {
            shownKey_ = key;
            auto vc = w->visibleViewController();
            char prefix[16];
            std::snprintf(prefix, sizeof prefix, "%03d-", ++count_);
            shot(prefix + (vc ? className(*vc) : std::string("Window")));
        }
    }
    next_ = loop.scheduleQuiet(milliseconds(100), [this] { tick(); });  // only looks
}

std::string ScreenRecorder::shot(const std::string& name) {
    auto w = Window::keyWindow();
    if (!w) {
        warn("shot " + name + ": no window is shown");
        return {};
    }
    std::string path = (dir_.empty() ? std::string(".") : dir_) + "/" + name + ".png";
    if (!w->writePng(path, scale_)) {
        warn("cannot write the screen to " + path);
        return {};
    }
    written_.push_back(path);
    return path;
}

}  // namespace platform
