// NotificationCenter: named notifications delivered synchronously to observers.
// The system's subsystems talk through it (link packets become notifications, pages tell
// each other about changes). post() delivers on the caller's thread, normally the main
// thread; observers are added and removed there. An observer tied to an owner is never
// called once its owner is gone, and is dropped then. Removing observers (even the one
// being called) during delivery is safe.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace platform {

struct Notification {
    std::string name;
    Value object;   // the sender's payload (any Value, or Value::object(record))
    Dict userInfo;  // may be nullptr
};

class NotificationCenter {
  public:
    using Callback = std::function<void(const Notification&)>;
    using ObserverId = std::uint64_t;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();
    // Replaces the default center (tests; TestLoop installs a fresh one). nullptr makes
    // the next defaultCenter() create a new one. Returns the previous one.
    static std::shared_ptr<NotificationCenter> setDefaultForTesting(
        std::shared_ptr<NotificationCenter> center);

    // Calls fn for every notification named name while owner lives. Pass
    // weak_from_this() (or any weak_ptr) as owner.
    ObserverId addObserver(std::weak_ptr<const void> owner, std::string name, Callback fn);
    // Calls fn for every notification named name until removeObserver(id).
    ObserverId addObserver(std::string name, Callback fn);

    void removeObserver(ObserverId id);
    // Every observer of this owner (identified by its control block: a weak_ptr taken in
    // the owner's destructor works too).
    void removeObserver(const std::weak_ptr<const void>& owner);
    void removeObserver(const std::weak_ptr<const void>& owner, std::string_view name);

    void postNotification(const Notification& n);
    void postNotificationName(std::string name, Value object = Value(), Dict userInfo = nullptr);

    // Live observers of a name (for tests).
    std::size_t observerCount(std::string_view name) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
