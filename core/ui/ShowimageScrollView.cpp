/*
 * Lays one page per picture side by side in a paging scroll view and places the page label and
 * save button on the window above it. Showing sets up the pages and offset that later calls rely
 * on: the page number and the picture to save are both worked out from the current offset and the
 * page width. Closing takes the label and button away at once, then shrinks the viewer and empties
 * it when the animation ends. The viewer must be owned by a shared_ptr, because it hands out
 * shared and weak references to itself.
 */
#include "core/ui/ShowimageScrollView.h"

#include <cmath>

#include "core/ui/ImageContentScrollView.h"
#include "core/ui/WDAlert.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/PhotoAlbum.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

using platform::Rect;

// Created on the first call and kept by the static pointer, so fields and subviews last from one
// showing to the next until remove() clears the pages.
std::shared_ptr<ShowimageScrollView> ShowimageScrollView::share() {
    static std::shared_ptr<ShowimageScrollView> viewer = std::make_shared<ShowimageScrollView>();
    return viewer;
}

ShowimageScrollView::ShowimageScrollView() {
    pageLabel = std::make_shared<platform::Label>();
    pageLabel->setBackgroundColor(platform::Color::clear());
    pageLabel->setTextColor(platform::Color::white());
    imagePageControl = std::make_shared<platform::PageControl>();
}

std::string ShowimageScrollView::pageText() const {
    return pageLabel->text();
}

// Does nothing without a key window or with an empty list. The index counts from 0 and is not
// checked against the list, so callers must pass one that lies within it.
void ShowimageScrollView::showWithImageArray(const std::vector<std::string>& images,
                                             const std::shared_ptr<platform::View>& current,
                                             int index) {
    auto window = platform::Window::keyWindow();
    if (!window || images.empty()) return;
    imageArray = images;
    originalImageView = current;
    // The viewer is its own scroll delegate, which is how scrollViewDidEndDecelerating reaches it
    // to update the page label.
    setDelegate(selfAs<platform::ScrollViewDelegate>());
    window->addSubview(sharedView());
    setBackgroundColor(platform::Color::black());
    pagingEnabled = true;
    showsHorizontalScrollIndicator = false;
    const platform::Size ws = window->bounds().size;
    // In a 320 by 568 window each page is 320 by 548; three pictures make the content 960 wide,
    // and index 2 starts at offset 640.
    setFrame({0, 20, ws.width, ws.height - 20});
    const double pw = frame().size.width, ph = frame().size.height;
    setContentSize({pw * double(images.size()), ph});
    for (size_t i = 0; i < images.size(); ++i) {
        // Only the page at the starting index is given the tapped view; the others get null.
        auto page = ImageContentScrollView::create(
            Rect(double(i) * pw, 0, pw, ph), int(i) == index ? current : nullptr, images[i], this);
        page->setBackgroundColor(platform::Color::black());
        addSubview(page);
    }
    const platform::Size screen = platform::Screen::main().size();
    pageLabel->setFrame({0, 0, 200, 30});
    pageLabel->setCenter(frame().center());
    Rect lf = pageLabel->frame();
    // Centring settles the horizontal place and the vertical one is replaced: on a 568-point
    // screen the label starts at 568 - 10 - 30 = 528.
    lf.origin.y = screen.height - 10 - lf.size.height;
    pageLabel->setFrame(lf);
    pageLabel->setTextColor(platform::Color(0.922, 0.388, 0.537, 1));
    pageLabel->setTextAlignment(platform::TextAlignment::Center);
    pageLabel->setText(std::to_string(index + 1) + "/" + std::to_string(images.size()));
    // The label and the button are children of the window, not of the scroll view, so they stay
    // put while pages move, and remove() has to take each away separately.
    window->addSubview(pageLabel);
    setContentOffset({double(index) * pw, 0});

    saveButton =
        std::make_shared<platform::Button>(Rect(screen.width - 60, screen.height - 60, 40, 40));
    saveButton->setBackgroundColor(platform::Color::clear());
    saveButton->setImage("download_normal", platform::ControlStateNormal);
    saveButton->setImage("download_press", platform::ControlStateHighlighted);
    saveButton->setAccessibilityLabel("save");
    saveButton->addTarget(std::static_pointer_cast<ShowimageScrollView>(sharedView()),
                          &ShowimageScrollView::saveImage, platform::ControlEventTouchUpInside);
    window->addSubview(saveButton);
}

void ShowimageScrollView::scrollViewDidEndDecelerating(platform::ScrollView& sv) {
    const double pw = sv.frame().size.width;
    if (pw <= 0) return;
    // With pages 320 wide, an offset of 640 gives page 3.
    pageLabel->setText(std::to_string(int(sv.contentOffset().x / pw) + 1) + "/" +
                       std::to_string(imageArray.size()));
}

void ShowimageScrollView::saveImage() {
    const double pw = frame().size.width;
    // The division rounds down, so between two pages the left one is chosen: an offset of 500 with
    // a width of 320 gives index 1. An index past the list leaves no picture and ends in the
    // failure message.
    const size_t p = pw > 0 ? size_t(contentOffset().x / pw) : 0;
    // A fresh picture view has the picture at once only when the image cache holds it.
    platform::ImagePtr picture;
    if (p < imageArray.size()) {
        auto probe = std::make_shared<platform::ImageView>();
        probe->setImageWithURL(imageArray[p]);
        picture = probe->image();
    }
    if (!picture) {
        WDAlert::showAlertWithMessage("图片保存失败!", 5);
        return;
    }
    // The callback holds the viewer weakly, so a pending save does not keep it alive.
    std::weak_ptr<ShowimageScrollView> weak =
        std::static_pointer_cast<ShowimageScrollView>(sharedView());
    platform::PhotoAlbum::saveImage(picture, [weak](const platform::Status& s) {
        if (auto self = weak.lock()) self->imageDidFinishSaving(s);
    });
}

void ShowimageScrollView::imageDidFinishSaving(const platform::Status& error) {
    if (!error.isError()) {
        WDAlert::showAlertWithMessage("图片已保存当前相册!", 5);
        return;
    }
    WDAlert::showAlertWithMessage("图片保存失败!", 5);
    // A refused album raises a second alert, which points to the privacy settings, on top of the
    // general failure message.
    if (error.code() == platform::PhotoAlbum::kErrorNotAccessible)
        WDAlert::alertWithMessage("请在“设置->隐私->照片”中确定“桐叶品札”是否为开启状态！",
                                  "数据不可用");
}

void ShowimageScrollView::remove() {
    std::weak_ptr<ShowimageScrollView> weak =
        std::static_pointer_cast<ShowimageScrollView>(sharedView());
    // Posting lets the caller return before its page can be removed. Both the posted step and the
    // completion lock the weak reference again, as the viewer may be gone by then.
    platform::RunLoop::main().post([weak] {
        auto self = weak.lock();
        if (!self) return;
        if (self->saveButton) self->saveButton->removeFromSuperview();
        // Stays a default Rect when the thumbnail no longer exists, and the viewer then shrinks to
        // that.
        Rect target;
        if (auto thumb = self->originalImageView.lock())
            target = thumb->convertRect(thumb->bounds(), nullptr);
        self->imagePageControl->removeFromSuperview();
        self->pageLabel->removeFromSuperview();
        platform::Animation::animate(
            0.2, [&] { self->setFrame(target); },
            [weak](bool) {
                if (auto s = weak.lock()) {
                    // The pages go only after the shrink, so the picture stays visible during it,
                    // and the next showing starts without old pages.
                    s->removeAllSubviews();
                    s->removeFromSuperview();
                }
            });
    });
}
