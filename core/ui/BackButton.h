// The back button of pushed and presented pages: a plain 33 x 32 button with the pictures
// "btn_back_normal.png" and "btn_back_pressed.png", set as the page's left bar button.
// Main thread.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"

std::shared_ptr<platform::Button> addBackButton(platform::ViewController& page,
                                                std::function<void()> action);
