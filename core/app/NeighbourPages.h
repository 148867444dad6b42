// The pages of other subsystems that the app core opens (login, wallet, profile, registration,
// phone binding, analyst square, analyst page, chat page). Each is built by its own subsystem;
// until its header is in the tree, an empty page of the same class with its title stands in.
// Main thread.
#pragma once

#include <string>

#include "core/app/TabRootPages.h"

#if __has_include("account/LoginViewViewController.h")
#include "account/LoginViewViewController.h"
#else
class LoginViewViewController : public EmptyTabRootPage {
  public:
    LoginViewViewController() : EmptyTabRootPage("用户登录") {}
};
#endif

#if __has_include("account/MoneyPacketViewController.h")
#include "account/MoneyPacketViewController.h"
#else
class MoneyPacketViewController : public EmptyTabRootPage {
  public:
    MoneyPacketViewController() : EmptyTabRootPage("我的钱包") {}
};
#endif

#if __has_include("account/ChangeMineViewController.h")
#include "account/ChangeMineViewController.h"
#else
class ChangeMineViewController : public EmptyTabRootPage {
  public:
    ChangeMineViewController() : EmptyTabRootPage("个人资料") {}
};
#endif

#if __has_include("account/RegistViewController.h")
#include "account/RegistViewController.h"
#else
class RegistViewController : public EmptyTabRootPage {
  public:
    RegistViewController() : EmptyTabRootPage("用户注册") {}
};
#endif

#if __has_include("account/LockTelephoneViewController.h")
#include "account/LockTelephoneViewController.h"
#else
class LockTelephoneViewController : public EmptyTabRootPage {
  public:
    LockTelephoneViewController() : EmptyTabRootPage("绑定手机") {}
};
#endif

#if __has_include("directory/AnaSquareViewController.h")
#include "directory/AnaSquareViewController.h"
#else
class AnaSquareViewController : public EmptyTabRootPage {
  public:
    AnaSquareViewController() : EmptyTabRootPage("分析师广场") {}
};
#endif

#if __has_include("directory/PersonDeatilViewController.h")
#include "directory/PersonDeatilViewController.h"
#else
class PersonDeatilViewController : public EmptyTabRootPage {
  public:
    PersonDeatilViewController() : EmptyTabRootPage("分析师") {}
};
#endif

#if __has_include("messages/TalkViewController.h")
#include "messages/TalkViewController.h"
#else
// The chat page: the application object only reads roomId and calls its appearance methods.
class TalkViewController : public EmptyTabRootPage {
  public:
    TalkViewController() : EmptyTabRootPage("聊天") {}
    std::string roomId;
};
#endif
