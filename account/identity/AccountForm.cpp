#include "account/identity/AccountForm.h"

#include "core/ui/BackButton.h"
#include "core/util/ColorHelper.h"
#include "platform/render/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"

using platform::Color;
using platform::Rect;

namespace AccountForm {

Color pageColor() {
    return Color::rgb(235, 240, 245);
}

Color borderColor() {
    return Color::rgb(228, 228, 228);
}

void stylePage(platform::ViewController& page, std::function<void()> backAction) {
    page.view()->setBackgroundColor(pageColor());
    if (auto nav = page.navigationController()) {
        nav->navigationBar().setBackgroundImage("top_bg");
        nav->navigationBar().setTitleTextColor(Color::white());
    }
    addBackButton(page, std::move(backAction));
}

std::shared_ptr<platform::View> addPanel(platform::ViewController& page, int rows) {
    const double sw = platform::Screen::main().size().width;
    auto panel = std::make_shared<platform::View>(Rect(10, 20, sw - 20, kRowHeight * rows));
    panel->setBackgroundColor(Color::white());
    panel->setBorderWidth(1);
    panel->setBorderColor(borderColor());
    for (int i = 1; i < rows; ++i) {
        auto line = std::make_shared<platform::View>(Rect(0, kRowHeight * i, sw - 20, 1));
        line->setBackgroundColor(borderColor());
        panel->addSubview(line);
    }
    page.view()->addSubview(panel);
    return panel;
}

std::shared_ptr<platform::TextField> addIconRow(platform::View& panel, int row,
                                                const std::string& icon,
                                                const std::string& placeholder,
                                                std::weak_ptr<platform::TextFieldDelegate> delegate,
                                                double narrower) {
    const double top = kRowHeight * row;
    auto picture = platform::Image::named(icon);
    const platform::Size size = picture ? picture->size() : platform::Size{24, 24};
    auto iconView = std::make_shared<platform::ImageView>(picture);
    iconView->setFrame(Rect(10, top + 22 - size.height / 2, size.width, size.height));
    panel.addSubview(iconView);
    const double left = 10 + size.width + 10;
    auto field = std::make_shared<platform::TextField>(
        Rect(left, top + 5, panel.frame().width() - left - 10 - narrower, 34));
    field->setPlaceholder(placeholder);
    field->placeholderColor = Color::rgb(170, 170, 175);
    field->setBackgroundColor(Color::clear());
    field->clearButtonMode = platform::TextFieldViewMode::WhileEditing;
    field->setDelegate(std::move(delegate));
    panel.addSubview(field);
    return field;
}

std::shared_ptr<platform::Button> redButton(const Rect& frame, const std::string& title,
                                            std::function<void()> action) {
    auto button = std::make_shared<platform::Button>(frame);
    button->setTitle(title);
    button->setTitleColor(Color::white());
    button->setCornerRadius(5);
    button->setClipsToBounds(true);
    button->setBackgroundImage(ColorImage::imageWithColor(Color::rgb(252, 13, 27)),
                               platform::ControlStateNormal);
    button->setBackgroundImage(ColorImage::imageWithColor(Color::rgb(253, 80, 91)),
                               platform::ControlStateHighlighted);
    button->setBackgroundImage(ColorImage::imageWithColor(Color::rgb(253, 80, 91)),
                               platform::ControlStateSelected);
    button->addAction(platform::ControlEventTouchUpInside,
                      [action = std::move(action)](platform::Control&) {
                          if (action) action();
                      });
    return button;
}

std::shared_ptr<platform::Button> addRightBarButton(platform::ViewController& page,
                                                    const std::string& title, double width,
                                                    double height, double fontSize,
                                                    std::function<void()> action) {
    auto button = std::make_shared<platform::Button>(Rect(0, 0, width, height));
    button->setTitle(title);
    button->setTitleColor(Color::white());
    button->titleLabel().setFont(platform::Font::system(fontSize));
    button->addAction(platform::ControlEventTouchUpInside,
                      [action = std::move(action)](platform::Control&) {
                          if (action) action();
                      });
    page.navigationItem().rightBarButtonItem = std::make_shared<platform::BarButtonItem>(button);
    return button;
}

}  // namespace AccountForm
