// The part of setImageWithURL that image views and buttons share: a picture the memory cache
// holds is shown at once, an address that is not http(s) ends at once with no picture, any
// other is loaded through ImageLoader::shared(). Main thread.
#pragma once

#include <functional>
#include <string>

#include "platform/net/ImageLoader.h"
#include "platform/ui/View.h"

namespace platform {

// `show` runs with the loaded picture, then `completed` (when given) with it or with null.
// The view keeps the handle: dropping it (the view reused for another address, or
// destroyed) means neither runs. A view owned by a shared_ptr is only reached while it lives.
[[nodiscard]] ImageLoadHandle loadImageForView(View& view, const std::string& url, unsigned options,
                                               std::function<void(const ImagePtr&)> show,
                                               std::function<void(const ImagePtr&)> completed);

}  // namespace platform
