// EmptyPage: a white page that shows only its title in the navigation bar. The composition
// root registers one for each page of a subsystem that is not built yet. Main thread.
#pragma once

#include <string>

#include "platform/render/Color.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

class EmptyPage : public platform::ViewController {
  public:
    explicit EmptyPage(const std::string& title) { setTitle(title); }
    void viewDidLoad() override {
        platform::ViewController::viewDidLoad();
        view()->setBackgroundColor(platform::Color::white());
    }
};
