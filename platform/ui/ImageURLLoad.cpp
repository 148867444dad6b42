/*
 * Settles what it can before returning: an unloadable address or a cached picture yields an empty
 * handle, and just the remaining case starts a load.
 */
#include "platform/ui/ImageURLLoad.h"

namespace platform {

ImageLoadHandle loadImageForView(View& view, const std::string& url, unsigned options,
                                 std::function<void(const ImagePtr&)> show,
                                 std::function<void(const ImagePtr&)> completed) {
    if (!ImageLoader::isLoadable(url)) {
        if (completed) completed(nullptr);
        return {};
    }
    ImageLoader& loader = ImageLoader::shared();
    if (ImagePtr held = loader.cachedImage(url)) {
        show(held);
        if (completed) completed(held);
        return {};
    }
    std::weak_ptr<Responder> weak = view.weak_from_this();
    // A view no shared_ptr owns has an expired weak pointer from the start, so expiry means
    // destruction only if it was owned here.
    const bool owned = !weak.expired();
    return loader.load(
        url,
        [weak, owned, show = std::move(show),
         completed = std::move(completed)](const ImagePtr& image) {
            if (owned && weak.expired()) return;
            if (image) show(image);
            if (completed) completed(image);
        },
        options);
}

}  // namespace platform
