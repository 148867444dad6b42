// Button: a control with a title, a picture and a background picture per
// state (normal, highlighted, selected, disabled), title colours per state,
// and insets for its content; taps reach targets through Control's
// target-action (usually ControlEventTouchUpInside). Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/net/ImageLoader.h"
#include "platform/render/Image.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace platform {

enum class ButtonType { Custom, System, RoundedRect, ContactAdd };
enum class ContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

class Button : public Control {
  public:
    Button();
    explicit Button(const Rect& frame);
    static std::shared_ptr<Button> withType(ButtonType type);

    ButtonType buttonType() const { return type_; }

    // Per state; a state with no value of its own shows the normal one (a
    // selected+highlighted state first tries selected).
    void setTitle(const std::string& title, unsigned state = ControlStateNormal);
    void setTitleColor(const Color& color, unsigned state = ControlStateNormal);
    void setTitleShadowColor(const Color& color, unsigned state = ControlStateNormal);
    void setImage(ImagePtr image, unsigned state = ControlStateNormal);
    void setBackgroundImage(ImagePtr image, unsigned state = ControlStateNormal);
    // By name (Image::named); an empty name clears the state's picture.
    void setImage(const std::string& name, unsigned state = ControlStateNormal);
    void setBackgroundImage(const std::string& name, unsigned state = ControlStateNormal);
    // From an address, as ImageView::setImageWithURL: the placeholder (null: none) until
    // the picture has loaded; a later picture or address for the same state drops the load,
    // the same address again (a layout pass) leaves it going.
    void setImageWithURL(const std::string& url, unsigned state = ControlStateNormal,
                         ImagePtr placeholder = nullptr);
    void setBackgroundImageWithURL(const std::string& url, unsigned state = ControlStateNormal,
                                   ImagePtr placeholder = nullptr);

    std::string titleForState(unsigned state) const;
    Color titleColorForState(unsigned state) const;
    ImagePtr imageForState(unsigned state) const;
    ImagePtr backgroundImageForState(unsigned state) const;
    // Only the value set for exactly this state (null/empty when none).
    ImagePtr ownBackgroundImage(unsigned state) const;
    ImagePtr ownImage(unsigned state) const;

    std::string currentTitle() const { return titleForState(state()); }
    ImagePtr currentImage() const { return imageForState(state()); }
    ImagePtr currentBackgroundImage() const { return backgroundImageForState(state()); }

    // Style holders: font, alignment, lines of the title; content mode of the picture.
    Label& titleLabel() { return *titleLabel_; }
    const Label& titleLabel() const { return *titleLabel_; }
    ImageView& imageView() { return *imageView_; }

    EdgeInsets contentEdgeInsets;
    EdgeInsets titleEdgeInsets;
    EdgeInsets imageEdgeInsets;
    ContentHorizontalAlignment contentHorizontalAlignment = ContentHorizontalAlignment::Center;
    ContentVerticalAlignment contentVerticalAlignment = ContentVerticalAlignment::Center;
    bool adjustsImageWhenHighlighted = true;
    bool showsTouchWhenHighlighted = false;

    // Where the picture and the title are drawn, in bounds coordinates.
    Rect imageRect() const;
    Rect titleRect() const;

    Size sizeThatFits(Size size) const override;
    void draw(GraphicsContext& g, const Rect& rect) override;
    Rect drawingExtent() const override;
    bool drawsNothing() const override {
        return !currentBackgroundImage() && !currentImage() && currentTitle().empty();
    }
    std::string displayText() const override { return currentTitle(); }
    const char* className() const override { return "Button"; }

  private:
    template <class T>
    static const T* lookup(const std::map<unsigned, T>& m, unsigned state);
    Size titleSize() const;

    ButtonType type_ = ButtonType::Custom;
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, Color> titleColors_;
    std::map<unsigned, Color> titleShadowColors_;
    std::map<unsigned, ImagePtr> images_;
    std::map<unsigned, ImagePtr> backgrounds_;
    // Loads from addresses under way, per state (pictures and background pictures).
    struct URLLoad {
        std::string url;
        ImageLoadHandle handle;
    };
    void loadURL(std::map<unsigned, URLLoad>& loads, std::map<unsigned, ImagePtr>& pictures,
                 const std::string& url, unsigned state, ImagePtr placeholder);
    std::map<unsigned, URLLoad> imageLoads_;
    std::map<unsigned, URLLoad> backgroundLoads_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
};

}  // namespace platform
