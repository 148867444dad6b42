/*
 * Builds a pager that wraps around: a copy of the last picture stands before the first and a copy
 * of the first after the last, so n pictures make n + 2 pages. While the view moves,
 * scrollViewDidScroll turns the offset into the current page and updates the dots and the title.
 * Once it rests, scrollViewDidEndDecelerating uses that page to jump from a copy to the real
 * picture, which looks the same, so the user can keep swiping.
 */
#include "core/ui/EScrollerView.h"

#include <cmath>

#include "platform/ui/Gestures.h"
#include "platform/ui/ImageView.h"

using platform::Rect;

std::shared_ptr<EScrollerView> EScrollerView::create(const Rect& frame,
                                                     const std::vector<std::string>& images,
                                                     const std::vector<std::string>& titles) {
    auto v = std::make_shared<EScrollerView>();
    v->setFrame(frame);
    v->viewSize = frame;
    const double w = frame.size.width, h = frame.size.height;
    const size_t n = images.size();
    // Without pictures, or with fewer titles than pictures, the view is returned with its frame
    // but no subviews; pageControl and noteTitle then stay null.
    if (n == 0 || titles.size() < n) return v;
    // Pictures A, B, C become C, A, B, C, A, so the real ones are pages 1 to 3.
    v->imageArray.push_back(images.back());
    v->imageArray.insert(v->imageArray.end(), images.begin(), images.end());
    v->imageArray.push_back(images.front());
    v->titleArray = titles;

    v->scrollView = std::make_shared<platform::ScrollView>(Rect(0, 0, w, h));
    v->scrollView->pagingEnabled = true;
    v->scrollView->setContentSize({double(n + 2) * w, h});
    v->scrollView->showsHorizontalScrollIndicator = false;
    v->scrollView->showsVerticalScrollIndicator = false;
    v->scrollView->scrollsToTop = false;
    v->scrollView->setDelegate(v->selfAs<platform::ScrollViewDelegate>());
    // The view owns the pictures and, through them, these tap callbacks; a shared pointer here
    // would keep it alive for good.
    std::weak_ptr<EScrollerView> weak = v;
    for (size_t i = 0; i < v->imageArray.size(); ++i) {
        auto iv = std::make_shared<platform::ImageView>(Rect(double(i) * w, 0, w, h));
        iv->setTag(int(i));
        iv->setUserInteractionEnabled(true);
        if (v->imageArray[i].rfind("http://", 0) == 0)
            iv->setImageWithURL(v->imageArray[i]);  // empty until it has loaded
        else
            iv->setImage(v->imageArray[i]);
        const int tag = int(i);
        auto tap =
            std::make_shared<platform::TapGesture>([weak, tag](platform::GestureRecognizer&) {
                if (auto self = weak.lock()) self->imagePressed(tag);
            });
        iv->addGestureRecognizer(tap);
        v->scrollView->addSubview(iv);
    }
    v->addSubview(v->scrollView);

    auto bar = std::make_shared<platform::View>(Rect(0, h - 33, w, 33));
    bar->setBackgroundColor(platform::Color(0.8, 0.8, 0.8, 0.5));
    const double p = double(n) * 10 + 40;
    v->pageControl = std::make_shared<platform::PageControl>(Rect(w - p, 6, p, 20));
    v->pageControl->setNumberOfPages(int(n));
    v->pageControl->setCurrentPage(0);
    bar->addSubview(v->pageControl);
    v->noteTitle = std::make_shared<platform::Label>(Rect(5, 6, w - p - 15, 20));
    v->noteTitle->setBackgroundColor(platform::Color::clear());
    v->noteTitle->setFont(platform::Font::system(13));
    v->noteTitle->setText(titles.front());
    bar->addSubview(v->noteTitle);
    v->addSubview(bar);
    // Starts on page 1, the first real picture, as page 0 is the copy of the last.
    v->scrollView->setContentOffset({w, 0});
    return v;
}

void EScrollerView::scrollViewDidScroll(platform::ScrollView& sv) {
    const double w = viewSize.size.width;
    if (w <= 0 || titleArray.empty() || !pageControl || !noteTitle) return;
    // The page changes at the halfway point: with w = 320, offset 479 still gives page 1 and
    // offset 480 gives page 2.
    const int page = int(std::floor((sv.contentOffset().x - w / 2) / w)) + 1;
    currentPageIndex = page;
    pageControl->setCurrentPage(page - 1);
    // The copies take the title of the picture they repeat: with three pictures and three titles,
    // page 4 shows title 0, and page 0 gives -1, which becomes 2.
    int k = page == int(titleArray.size()) + 1 ? 0 : page - 1;
    if (k == -1) k = int(titleArray.size()) - 1;
    if (k >= 0 && k < int(titleArray.size())) noteTitle->setText(titleArray[size_t(k)]);
}

void EScrollerView::scrollViewDidEndDecelerating(platform::ScrollView& sv) {
    const double w = viewSize.size.width;
    const int n = int(imageArray.size()) - 2;
    // With three pictures, page 0 jumps to offset 3w and page 4 to w; the real pages stay put.
    if (currentPageIndex == 0)
        sv.setContentOffset({double(n) * w, 0});
    else if (currentPageIndex == n + 1)
        sv.setContentOffset({w, 0});
}

// The tag is the page, not the index in the caller's list: the first picture reports 1, and the
// copy before it 0.
void EScrollerView::imagePressed(int tag) {
    if (delegate) delegate->EScrollerViewDidClicked(unsigned(tag));
}
