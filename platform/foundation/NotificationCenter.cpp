/*
 * Keeps a list of observers behind a mutex and delivers notifications synchronously, in the order
 * the observers were added. A post copies the matching entries under the lock and calls them after
 * releasing it, so a callback may post, add or remove on the same center. The flag in each entry
 * carries a removal to a delivery already holding that entry. Entries whose owner has died are
 * swept out by the next add or removal rather than at the moment of death.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform {

namespace {

struct Observer {
    NotificationCenter::ObserverId id;
    std::string name;
    // Needed because an empty weak_ptr also reports expired(): without the flag, an observer added
    // without an owner would look dead at once.
    bool hasOwner;
    std::weak_ptr<const void> owner;
    NotificationCenter::Callback fn;
    std::shared_ptr<bool> removed = std::make_shared<bool>(false);

    bool ownerGone() const { return hasOwner && owner.expired(); }
};

// Equal when neither orders before the other, which compares control blocks. This still works
// after the owner has expired, when lock() would give only null.
bool sameOwner(const std::weak_ptr<const void>& a, const std::weak_ptr<const void>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

struct NotificationCenter::Impl {
    mutable std::mutex mu;
    std::vector<std::shared_ptr<Observer>> observers;
    // Starts at 1 and only counts up, so an id is not reused after its observer is removed.
    ObserverId nextId = 1;

    ObserverId add(std::shared_ptr<Observer> o) {
        std::lock_guard<std::mutex> lock(mu);
        o->id = nextId++;
        // Drop observers whose owners are gone.
        std::erase_if(observers, [](const std::shared_ptr<Observer>& x) {
            if (!x->ownerGone()) return false;
            *x->removed = true;
            return true;
        });
        observers.push_back(o);
        return o->id;
    }

    // Removes the entries pred picks and, whatever pred says, those whose owner is gone. pred runs
    // under the lock, so it must not call back into the center.
    template <class Pred>
    void removeIf(Pred pred) {
        // Declared before the lock, so destroyed after it is released. Destroying a callback can
        // run destructors that call removeObserver, which would lock the same non-recursive mutex
        // again.
        std::vector<std::shared_ptr<Observer>> dropped;  // callbacks die outside the lock
        std::lock_guard<std::mutex> lock(mu);
        std::erase_if(observers, [&](const std::shared_ptr<Observer>& x) {
            if (!pred(*x) && !x->ownerGone()) return false;
            *x->removed = true;
            dropped.push_back(x);
            return true;
        });
    }
};

namespace {
std::mutex g_defaultMu;
std::shared_ptr<NotificationCenter> g_default;
}  // namespace

NotificationCenter::NotificationCenter() : impl_(std::make_unique<Impl>()) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
    std::lock_guard<std::mutex> lock(g_defaultMu);
    if (!g_default) g_default = std::make_shared<NotificationCenter>();
    return *g_default;
}

std::shared_ptr<NotificationCenter> NotificationCenter::setDefaultForTesting(
    std::shared_ptr<NotificationCenter> center) {
    std::lock_guard<std::mutex> lock(g_defaultMu);
    // After the swap the parameter holds the former center, or nullptr if none had been created.
    std::swap(g_default, center);
    return center;
}

NotificationCenter::ObserverId NotificationCenter::addObserver(std::weak_ptr<const void> owner,
                                                               std::string name, Callback fn) {
    auto o = std::make_shared<Observer>();
    o->name = std::move(name);
    o->hasOwner = true;
    o->owner = std::move(owner);
    o->fn = std::move(fn);
    return impl_->add(std::move(o));
}

NotificationCenter::ObserverId NotificationCenter::addObserver(std::string name, Callback fn) {
    auto o = std::make_shared<Observer>();
    o->name = std::move(name);
    o->hasOwner = false;
    o->fn = std::move(fn);
    return impl_->add(std::move(o));
}

void NotificationCenter::removeObserver(ObserverId id) {
    impl_->removeIf([id](const Observer& o) { return o.id == id; });
}

void NotificationCenter::removeObserver(const std::weak_ptr<const void>& owner) {
    impl_->removeIf([&](const Observer& o) { return o.hasOwner && sameOwner(o.owner, owner); });
}

void NotificationCenter::removeObserver(const std::weak_ptr<const void>& owner,
                                        std::string_view name) {
    impl_->removeIf([&](const Observer& o) {
        return o.hasOwner && o.name == name && sameOwner(o.owner, owner);
    });
}

void NotificationCenter::postNotification(const Notification& n) {
    // Shared pointers keep an entry and its callback alive even when the callback removes itself
    // while running. Observers added during this delivery are not in the copy and wait for the
    // next post.
    std::vector<std::shared_ptr<Observer>> targets;
    {
        std::lock_guard<std::mutex> lock(impl_->mu);
        for (auto& o : impl_->observers) {
            if (o->name == n.name) targets.push_back(o);
        }
    }
    for (auto& o : targets) {
        // With A and B both copied, A's callback may remove B; B is still in targets but its flag
        // is now true, so it is skipped.
        if (*o->removed) continue;
        if (o->hasOwner) {
            auto alive = o->owner.lock();  // keeps the owner alive during the call
            if (!alive) {
                // Possible here only because the mutex was released after copying.
                removeObserver(o->id);
                continue;
            }
            o->fn(n);
        } else {
            o->fn(n);
        }
    }
}

void NotificationCenter::postNotificationName(std::string name, Value object, Dict userInfo) {
    postNotification(Notification{std::move(name), std::move(object), std::move(userInfo)});
}

std::size_t NotificationCenter::observerCount(std::string_view name) const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    // Pruning is lazy, so entries with a dead owner may still be listed and are left out of the
    // count.
    return static_cast<std::size_t>(std::count_if(
        impl_->observers.begin(), impl_->observers.end(),
        [&](const std::shared_ptr<Observer>& o) { return o->name == name && !o->ownerGone(); }));
}

}  // namespace platform
