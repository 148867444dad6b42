/*
 * Fills image views from typed photo records and deletes in two steps: deleteImageAtIndex() notes
 * the index and continuation, and handleDelPic() later posts the removal to the main loop. There
 * is room for one pending deletion, so a second request replaces the first.
 */
#include "core/ui/PhotoAlbumDataSource.h"

#include "core/util/Notifications.h"
#include "platform/foundation/RunLoop.h"

PhotoAlbumDataSource::~PhotoAlbumDataSource() {
    continuation = nullptr;
}

void PhotoAlbumDataSource::imageAtIndex(size_t index, platform::ImageView& view) {
    // A bad index or an empty slot leaves the view as it was.
    if (index >= photos.size() || !photos[index]) return;
    const ISSPhoto& p = *photos[index];
    switch (p.type) {
        case 1:
            view.setImage(platform::Image::fromFile(p.source));
            break;
        case 2:
            view.setImageWithURL(p.source, platform::Image::named("photoDefault.png"));
            break;
        case 3:
            view.setImage(p.image);
            break;
        default:
            break;
    }
}

void PhotoAlbumDataSource::deleteImageAtIndex(size_t index, Continuation c) {
    delIndex = index;
    continuation = std::move(c);
}

void PhotoAlbumDataSource::handleDelPic(const platform::Notification& n) {
    std::string error;
    // Copied out now because the posted closure runs after this call has returned.
    if (n.userInfo) error = (*n.userInfo)["error"].string();
    // Needs an object owned by a shared_ptr; otherwise the weak pointer is empty and the posted
    // work does nothing.
    std::weak_ptr<PhotoAlbumDataSource> weak = weak_from_this();
    platform::RunLoop::main().post([weak, error] {
        auto self = weak.lock();
        if (!self) return;
        // Each list is checked against its own length, since nothing here keeps the two equally
        // long.
        if (self->delIndex < self->photos.size())
            self->photos.erase(self->photos.begin() + long(self->delIndex));
        if (self->delIndex < self->imageStrs.size())
            self->imageStrs.erase(self->imageStrs.begin() + long(self->delIndex));
        // Posted after the erasing, so an observer that reads the lists finds them already
        // shortened.
        platform::NotificationCenter::defaultCenter().postNotificationName(
            Notifications::reloadPersonAlbum);
        if (self->continuation) self->continuation(true, error);
    });
}
