// The five tab roots. Each is built by its own subsystem; until a subsystem's page exists,
// its tab shows an empty page of that class with its title, declared here. When the real
// page's header is in the tree it is used instead (a page must then be removed from here
// only if its header moves elsewhere). Main thread.
#pragma once

#include <string>

#include "core/app/MoreViewController.h"
#include "directory/HomePlayViewController.h"
#include "platform/render/Color.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

// An empty page showing its title in its navigation bar.
class EmptyTabRootPage : public platform::ViewController {
  public:
    explicit EmptyTabRootPage(std::string title) { setTitle(title); }
    void viewDidLoad() override {
        platform::ViewController::viewDidLoad();
        view()->setBackgroundColor(platform::Color::white());
    }
};

#if __has_include("quotes/QuotesListViewController.h")
#include "quotes/QuotesListViewController.h"
#else
class QuotesListViewController : public EmptyTabRootPage {
  public:
    QuotesListViewController() : EmptyTabRootPage("行情") {}
};
#endif

#if __has_include("quotes/QuickViewController.h")
#include "quotes/QuickViewController.h"
#else
class QuickViewController : public EmptyTabRootPage {
  public:
    QuickViewController() : EmptyTabRootPage("快讯") {}
};
#endif

#if __has_include("messages/MessageViewController.h")
#include "messages/MessageViewController.h"
#else
class MessageViewController : public EmptyTabRootPage {
  public:
    MessageViewController() : EmptyTabRootPage("消息") {}
};
#endif
