// AppShell: what the pages below the composition root ask of the application object: the
// version check, leaving the guide pages for the tab frame, the application's version
// text, the push-token upload after a login and the start of a recharge. The application
// delegate in app/ implements it; pages reach it through shared(), which is null while no
// such delegate is installed (as in a page's own tests). Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class AppShell {
  public:
    virtual ~AppShell() = default;

    // The installed application delegate when it is an AppShell, else null.
    static std::shared_ptr<AppShell> shared();
    // The application's short version string.
    static const char* shortVersion();

    // The version check: kind 2 is the silent automatic one, kind 1 the user's.
    virtual void checkVision(int kind) = 0;
    // Makes the tab frame the window's root (the guide pages are left).
    virtual void showTabFrame() = 0;
    // Whether a live room is on screen (the room leaves when the application comes back to
    // the foreground).
    virtual void setIsAppearVedioRoom(bool appear) { (void)appear; }
    // Uploads the push token for the logged-in user (after a login or a registration).
    virtual void sendToken() {}
    // Starts a recharge: pay type 1 (Alipay) or 2 (WeChat Pay) and the amount as typed.
    virtual void sendPayRequest(int32_t payType, const std::string& amount) {
        (void)payType;
        (void)amount;
    }
};
