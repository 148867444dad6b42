// AccountForm: the look shared by the identity pages (login, registration, recovery, binding,
// password change): the grey page, the white panel of 44-point rows with an icon (or a label)
// and a text field, the red buttons, the bar with its back button. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/render/Color.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace AccountForm {

inline constexpr double kRowHeight = 44;

platform::Color pageColor();    // RGB (235, 240, 245)
platform::Color borderColor();  // RGB (228, 228, 228)

// The grey page, the bar picture and white title, and the back button.
void stylePage(platform::ViewController& page, std::function<void()> backAction);

// The white panel of `rows` rows at (10, 20), added to the page's view.
std::shared_ptr<platform::View> addPanel(platform::ViewController& page, int rows);

// Row `row` of the panel: the icon and a text field beside it, `narrower` points narrower
// than a normal row's field.
std::shared_ptr<platform::TextField> addIconRow(platform::View& panel, int row,
                                                const std::string& icon,
                                                const std::string& placeholder,
                                                std::weak_ptr<platform::TextFieldDelegate> delegate,
                                                double narrower = 0);

// The red button of the identity pages (44 high, corner radius 5, white title).
std::shared_ptr<platform::Button> redButton(const platform::Rect& frame, const std::string& title,
                                            std::function<void()> action);

// A white-titled custom button in the bar's right slot.
std::shared_ptr<platform::Button> addRightBarButton(platform::ViewController& page,
                                                    const std::string& title, double width,
                                                    double height, double fontSize,
                                                    std::function<void()> action);

}  // namespace AccountForm
